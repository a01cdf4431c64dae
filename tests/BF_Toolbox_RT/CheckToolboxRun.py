"""Reads the log and "Debug.log" of the player's toolbox run and checks what
they show: the chase camera on its goal behind the walking ball, one frame
apart at most; the small ball orbiting the extra at radius 2 until the ball
arrives; hits, then the extra's end; the typed name arriving letter by
letter without its caret; and the debug lines in the log file."""
import re
import sys

PROBE = re.compile(r"Probe (.+?): (\S+) (\S+) (\S+)")
CAMERA_OFFSET = (0.0, 2.0, -5.0)
NAME = "zentrix"


def main(log_path, debug_log_path):
    probes = {}
    hits = ready = 0
    first_ready_after_hit = False
    names = []
    owner = None
    with open(log_path, errors="replace") as log:
        for line in log:
            if "Owner \t\t: " in line:
                owner = line.split("Owner \t\t: ", 1)[1].strip()
            if "Comment \t: " in line and owner == "Name Entry":
                names.append(line.split("Comment \t: ", 1)[1].rstrip("\n"))
            match = PROBE.search(line)
            if match:
                probes.setdefault(match.group(1), []).append(tuple(float(v) for v in match.group(2, 3, 4)))
            if "Comment \t: Extra hit" in line or "Comment : Extra hit" in line:
                hits += 1
            if "Extra ready" in line:
                ready += 1
                first_ready_after_hit = hits > 0
    failures = []

    balls = probes.get("Ball", [])
    cameras = probes.get("Chase Camera", [])
    if len(balls) < 100 or len(cameras) < 100:
        failures.append(f"probes: {len(balls)} ball and {len(cameras)} camera samples")
    else:
        goals = [tuple(b[i] + CAMERA_OFFSET[i] for i in range(3)) for b in balls]
        for frame in range(1, min(len(goals), len(cameras))):
            near = [goals[frame], goals[frame - 1]]
            if min(max(abs(cameras[frame][i] - goal[i]) for i in range(3)) for goal in near) > 1e-3:
                failures.append(f"frame {frame}: camera {cameras[frame]} off the goals {near}")
                break
        if abs(balls[-1][0]) > 1e-3:
            failures.append(f"the ball ends at {balls[-1]}, not at the extra")

    small = probes.get("Extra_Zentri__Ball1", [])
    orbiting = [sample for sample in small[1:10]]
    if not orbiting or any(abs(sum(v * v for v in sample) ** 0.5 - 2.0) > 1e-3 for sample in orbiting):
        failures.append(f"the small ball does not orbit at radius 2: {orbiting[:3]}")
    if not any(sample[2] < -0.1 or sample[2] > 0.1 for sample in orbiting):
        failures.append("the small ball does not move around the extra")

    if hits < 1:
        failures.append("no hit was written")
    if ready != 1 or not first_ready_after_hit:
        failures.append(f"{ready} ready lines, after a hit: {first_ready_after_hit}")

    # The echo runs when the text input's update reaches it, which may be
    # after the next letter: the texts it sees grow by prefixes to the name.
    growing = all(NAME.startswith(name) for name in names) and all(
        len(before) <= len(after) for before, after in zip(names, names[1:]))
    if not names or not growing or names[-1] != NAME:
        failures.append(f"typed names {names} do not grow to {NAME}")

    with open(debug_log_path, errors="replace") as debug_log:
        text = debug_log.read()
    if text.count("Extra hit") != hits or text.count("Extra ready") != 1:
        failures.append(f"Debug.log holds {text.count('Extra hit')} hits and {text.count('Extra ready')} ends")

    for failure in failures:
        print("FAILED:", failure)
    print(f"{len(balls)} frames, {hits} hit lines, {ready} ready lines, names {names}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
