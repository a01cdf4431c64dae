"""Reads the log and the wave back end's file of the player's run of the
toolbox's folder and engine-sound blocks: the listing holds the "*.txt"
names that Python's own matching finds in the folder, in case-folded order
(each listing appends them again); the sound steps through the three
samples in their bands, in order, each long enough and at its level."""
import fnmatch
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from MotorWaveOracle import SAMPLE_RMS, read_mono  # noqa: E402

import numpy as np  # noqa: E402

LISTING = re.compile(r"Array Listing: (\d+) rows: (.*)$")
WINDOW_MS = 100
BANDS = [300.0, 440.0, 600.0]
VOLUME = 0.8
SHORTEST_BAND_MS = 600


def check_listing(log_path, folder):
    expected = sorted((n for n in os.listdir(folder) if fnmatch.fnmatchcase(n.casefold(), "*.txt")),
                      key=lambda n: (n.casefold(), n))
    last = None
    with open(log_path, errors="replace") as log:
        for line in log:
            match = LISTING.search(line.rstrip("\n"))
            if match:
                last = (int(match.group(1)), match.group(2).split("|"))
    if last is None:
        return ["no listing in the log"]
    count, rows = last
    failures = []
    if count == 0 or count % len(expected):
        failures.append(f"{count} rows, not a multiple of {len(expected)}")
    if rows[:len(expected)] != expected:
        failures.append(f"rows {rows[:len(expected)]}, expected {expected}")
    print(f"listing: {count} rows, first {rows[:len(expected)]}")
    return failures


def check_sound(wave_path):
    samples, rate = read_mono(wave_path)
    size = rate * WINDOW_MS // 1000
    runs = []
    for start in range(0, len(samples) - size, size):
        part = samples[start:start + size]
        part = part - part.mean()
        rms = float(np.sqrt(np.mean(part * part)))
        if rms < 0.1 * SAMPLE_RMS:
            band = None
        else:
            spectrum = np.abs(np.fft.rfft(part * np.hanning(size)))
            peak = np.fft.rfftfreq(size, 1.0 / rate)[int(np.argmax(spectrum))]
            band = min(range(3), key=lambda b: abs(BANDS[b] - peak))
            if abs(BANDS[band] - peak) > 20.0:
                band = -1
        if runs and runs[-1][0] == band:
            runs[-1][1] += 1
            runs[-1][2].append(rms)
        else:
            runs.append([band, 1, [rms]])
    heard = [(band, count, float(np.median(levels))) for band, count, levels in runs if band is not None]
    print("sound:", [(b, c * WINDOW_MS, round(level)) for b, c, level in heard])
    long_runs = [(b, c, level) for b, c, level in heard if c * WINDOW_MS >= SHORTEST_BAND_MS]
    failures = []
    if [b for b, _, _ in long_runs] != [0, 1, 2]:
        failures.append(f"bands heard in order {[b for b, _, _ in long_runs]}, not [0, 1, 2]")
    for band, _, level in long_runs:
        if abs(level - SAMPLE_RMS * VOLUME) > 0.1 * SAMPLE_RMS * VOLUME:
            failures.append(f"band {band} at rms {level:.0f}, not {SAMPLE_RMS * VOLUME:.0f}")
    return failures


def main(log_path, wave_path, folder):
    failures = check_listing(log_path, folder) + check_sound(wave_path)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
