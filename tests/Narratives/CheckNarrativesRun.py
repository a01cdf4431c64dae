"""Reads the log of the player's run of the narrative composition and checks
what its probes wrote: the object file's root loaded and unloaded, the
mover put back where its initial condition holds it, the called script
ended within the frame of the call, the texture loaded by its worker a few
frames after the start with the picture in its slot, and the tone played
to its end under the master gain's fade."""
import re
import sys

PROBE = re.compile(r"Probe: (.+?) \(frame (-?\d+)\) (.*)$")


def main(log_path):
    probes = {}
    with open(log_path, errors="replace") as log:
        for line in log:
            match = PROBE.search(line.rstrip("\n"))
            if match:
                probes.setdefault(match.group(1), []).append((int(match.group(2)), match.group(3)))
    failures = []

    def first(name):
        found = probes.get(name)
        if not found:
            failures.append(f"no probe '{name}'")
            return None, ""
        return found[0]

    for never in ("load failed", "texture failed"):
        if never in probes:
            failures.append(f"probe '{never}' was reached")

    loaded_frame, loaded = first("loaded")
    unloaded_frame, _ = first("unloaded")
    gone_frame, gone = first("gone")
    if loaded_frame is not None and loaded != "at 0.00 0.00 0.00":
        failures.append(f"the loaded master object: {loaded}")
    if unloaded_frame is not None and unloaded_frame <= loaded_frame:
        failures.append(f"unloaded in frame {unloaded_frame} after {loaded_frame}")
    if gone_frame is not None and gone != "missing":
        failures.append(f"the master object after the unload: {gone}")

    _, moved = first("moved")
    _, restored = first("restored")
    if moved and moved != "at 6.00 0.00 0.00":
        failures.append(f"moved: {moved}")
    if restored and restored != "at 1.00 0.00 0.00":
        failures.append(f"restored: {restored}")

    finished_frame, _ = first("callee finished")
    called_frame, _ = first("called")
    if finished_frame is not None and finished_frame != called_frame:
        failures.append(f"the callee ended in frame {finished_frame}, the call in frame {called_frame}")

    started_frame, _ = first("texture started")
    texture_frame, texture = first("texture loaded")
    if texture_frame is not None:
        if texture != "slots 1 size 16x8 pixel 0xFF336699":
            failures.append(f"the texture: {texture}")
        if texture_frame <= started_frame:
            failures.append(f"the texture loaded in frame {texture_frame}, started in {started_frame}")

    sound_started, _ = first("sound started")
    sound_ended, _ = first("sound ended")
    faded_frame, _ = first("faded in")
    if sound_ended is not None and sound_ended <= sound_started:
        failures.append(f"the sound ended in frame {sound_ended}, started in {sound_started}")
    if faded_frame is not None and faded_frame <= sound_started:
        failures.append(f"the fade ended in frame {faded_frame}")

    for failure in failures:
        print(failure)
    print("narrative run checked:", "failed" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
