"""Checks the player's particle runs: in the 260-frame log, the fountain
never falls through its floor, its "Exit Off" comes in the frame after
which no particle of it is drawn, and the wave and object systems draw
too; in the screenshots of frames 60 and 150, the places the probes gave
for the particles of the frame show them, and the sky away from them is
dark. The screenshots are kept as PNG pictures."""
import os
import re
import sys

from PIL import Image

LINE = re.compile(r"\]: (Drawn|More|Event) (.*)$")
BRIGHT = 80
SHOWN = 0.8


def read(path):
    """The drawn frames {time: {label: (count, [(x, y, height)])}} and the events [(time, text)]."""
    frames, events, last = {}, [], None
    with open(path, errors="replace") as lines:
        for line in lines:
            match = LINE.search(line)
            if not match:
                continue
            kind, rest = match.groups()
            words = rest.split()
            if kind == "Event":
                events.append((float(words[0]), " ".join(words[1:])))
                continue
            if kind == "More":
                numbers = [float(w) for w in words]
            else:
                time, label, count = float(words[0]), words[1], int(words[2])
                last = frames.setdefault(time, {}).setdefault(label, [count, []])
                numbers = [float(w) for w in words[3:]]
            if last is not None:
                last[1].extend(numbers)
    for labels in frames.values():
        for entry in labels.values():
            values = entry[1]
            entry[1] = [tuple(values[i:i + 3]) for i in range(0, len(values) - 2, 3)]
    return frames, events


def check_run(frames, events):
    failures = []
    exits = [time for time, text in events if text == "fountain exit off"]
    if len(exits) != 1:
        return [f"expected one fountain exit off, found {exits}"]
    exit_time = exits[0]
    times = sorted(frames)
    fountain = {t: frames[t].get("fountain", [0, []]) for t in times}
    if fountain.get(exit_time, [1])[0] != 0:
        failures.append(f"the fountain still draws {fountain.get(exit_time)} at its exit off {exit_time}")
    before = max(t for t in times if t < exit_time)
    if fountain[before][0] == 0:
        failures.append(f"the fountain drew nothing already at {before}, before its exit off at {exit_time}")
    if any(fountain[t][0] for t in times if t > exit_time):
        failures.append("the fountain draws after its exit off")
    heights = [p[2] for t in times for p in fountain[t][1]]
    if not heights or min(heights) < -0.02 or max(heights) < 1.5:
        failures.append(f"fountain heights {min(heights, default=None)} to {max(heights, default=None)}")
    low = sum(1 for h in heights if h < 0.3)
    if low < 50:
        failures.append(f"only {low} fountain places near the floor")
    for label in ("wave", "object"):
        if max(frames[t].get(label, [0])[0] for t in times) == 0:
            failures.append(f"the {label} system drew nothing")
    print(f"{len(times)} frames drawn, fountain exit off at {exit_time} ms, heights {min(heights):.3f} to "
          f"{max(heights):.3f}, {low} near the floor")
    return failures


def check_picture(frames, picture, saved):
    image = Image.open(picture).convert("RGB")
    image.save(saved)
    width, height = image.size
    pixels = image.load()
    last = frames[max(frames)]
    failures = []
    for label, (count, places) in sorted(last.items()):
        inside = [(x, y) for x, y, _ in places if 1 <= x < width - 1 and 1 <= y < height - 1]
        shown = 0
        for x, y in inside:
            best = max(max(pixels[int(x) + dx, int(y) + dy]) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
            shown += best >= BRIGHT
        print(f"{os.path.basename(picture)}: {label} {count} particles, {len(inside)} on the screen, {shown} shown")
        if count == 0 or len(inside) < count // 2 or shown < SHOWN * len(inside):
            failures.append(f"{picture}: {label} shows {shown} of {len(inside)} places")
    corner = [max(pixels[x, y]) for x in range(0, 40) for y in range(0, 40)]
    if sum(corner) / len(corner) > 60:
        failures.append(f"{picture}: the sky is not dark ({sum(corner) / len(corner):.0f})")
    return failures


def main(run_folder, pictures):
    os.makedirs(pictures, exist_ok=True)
    failures = check_run(*read(os.path.join(run_folder, "Particles260.log")))
    for frames in (60, 150):
        drawn, _ = read(os.path.join(run_folder, f"Particles{frames}.log"))
        failures += check_picture(drawn, os.path.join(run_folder, f"Particles{frames}.bmp"),
                                  os.path.join(pictures, f"ParticleFountain{frames}.png"))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
