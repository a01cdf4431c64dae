"""Reads the log of the player's recording run and checks what it shows:
the recorded path posing the walker again on the places it walked, in
order; the key presses in the synchro array (A at 0.5, B at 1, A again, the
end row) and each replayed as an impulse in the first frame at or after its
recorded time; the score read back from the configuration store; and the
turret turning towards the point while it stays upright."""
import math
import re
import sys

FRAME = 20.0
WALK = re.compile(r"Walk (\d+): (\S+) (\S+) (\S+)")
POSE = re.compile(r"Pose (\d+): (\S+) (\S+) (\S+)")
ROW = re.compile(r"Row (\d+): (\S+) (\S+) (\S+)")
MARK = re.compile(r"Mark (.+?): (\S+) (\S+)")
VALUE = re.compile(r"Value: (-?\d+)")
AXES = re.compile(r"Axes Turret: (\S+) (\S+) (\S+) (\S+) (\S+) (\S+)")


def close(a, b, tolerance=1e-3):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def main(log_path):
    walks, poses, rows, marks, values, axes = [], [], [], [], [], []
    ended = False
    with open(log_path, errors="replace") as log:
        for line in log:
            for pattern, into in ((WALK, walks), (POSE, poses), (ROW, rows)):
                match = pattern.search(line)
                if match:
                    into.append(tuple(float(v) for v in match.group(2, 3, 4)))
            match = MARK.search(line)
            if match:
                marks.append((match.group(1), float(match.group(2)), float(match.group(3))))
            match = VALUE.search(line)
            if match:
                values.append(int(match.group(1)))
            match = AXES.search(line)
            if match:
                axes.append(tuple(float(v) for v in match.groups()))
            ended = ended or "Synchro playback ended" in line
    failures = []

    # The poses walk the recorded places again, in the walker's order.
    if len(walks) < 25 or len(poses) < 25:
        failures.append(f"{len(walks)} walks and {len(poses)} poses")
    else:
        last = -1
        for index, pose in enumerate(poses):
            found = [i for i, walk in enumerate(walks) if close(walk, pose)]
            if not found or found[-1] < last:
                failures.append(f"pose {index} {pose} is no walked place after walk {last}")
                break
            last = found[-1]
        if not close(poses[0], walks[0]) or not close(poses[-1], walks[-1]):
            failures.append(f"poses run from {poses[0]} to {poses[-1]}, walks from {walks[0]} to {walks[-1]}")

    # A, B, A, then the end row; lengths of the held keys positive.
    amplitudes = [row[1] for row in rows]
    if amplitudes != [0.5, 1.0, 0.5, 0.0]:
        failures.append(f"recorded amplitudes {amplitudes}")
    elif any(row[2] <= 0 for row in rows[:3]) or sorted(row[0] for row in rows) != [row[0] for row in rows]:
        failures.append(f"recorded rows {rows}")

    starts = [time for text, time, _ in marks if text == "Playback start"]
    impulses = [(time, value) for text, time, value in marks if text == "Impulse"]
    finished = [time for text, time, _ in marks if text == "Playback end"]
    if not starts or not finished or not ended:
        failures.append(f"playback marks: start {starts}, end {finished}, console end {ended}")
    elif len(rows) == 4:
        start = starts[0]
        if [value for _, value in impulses] != amplitudes[:3]:
            failures.append(f"impulse amplitudes {impulses}")
        else:
            # Each row fires in the first frame at or after its time, and
            # never in the frame of the row before it.
            earliest = 0.0
            for (time, _), row in zip(impulses, rows):
                due = max(row[0], earliest)
                if not (due - 1e-3 <= time - start < due + FRAME + 1e-3):
                    failures.append(f"impulse at {time - start} for a row at {row[0]}")
                earliest = time - start + FRAME
            if finished[0] - start < rows[3][0] - 1e-3:
                failures.append(f"end at {finished[0] - start} before the end row's {rows[3][0]}")

    if values != [4242]:
        failures.append(f"configuration values read back: {values}")

    if len(axes) < 50:
        failures.append(f"{len(axes)} turret samples")
    else:
        target = (1 / math.sqrt(2), 0.0, -1 / math.sqrt(2))
        angles = [math.acos(max(-1.0, min(1.0, sum(a * t for a, t in zip(sample[:3], target))))) for sample in axes]
        # The axes are logged to five decimals: near the point the angle
        # reads within 0.01 of 0.
        if any(not close(sample[3:], (0.0, 1.0, 0.0)) for sample in axes):
            failures.append("the turret left the upright")
        if angles[-1] > 0.01 or any(b > a + 1e-2 for a, b in zip(angles, angles[1:])):
            failures.append(f"turret angles to the point: {angles[:3]} ... {angles[-1]}")
        if angles[1] < 0.1:
            failures.append("the turret faced the point at once instead of turning to it")

    for failure in failures:
        print(failure)
    print("recording run:", "FAILED" if failures else "OK",
          f"({len(walks)} walks, {len(poses)} poses, {len(rows)} rows, {len(impulses)} impulses)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
