"""Measures the wave back end's file of the engine-sound run: within each
speed step, away from its edges, the dominant frequency is the pitched
sample's, and the level is the samples' own (sines of half full scale)
times the step's gain, also relative to the first step's."""
import struct
import sys

import numpy as np

MARGIN_MS = 150.0
SAMPLE_RMS = 0.5 * 32768.0 / np.sqrt(2.0)


def read_mono(path):
    """PCM samples of a RIFF file, the extensible layout the back end writes
    included, averaged over the channels."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path} is no RIFF wave file")
    position = 12
    channels = rate = width = 0
    frames = b""
    while position + 8 <= len(data):
        name, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if name == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            width = bits // 8
        elif name == b"data":
            frames = body
        position += 8 + size + (size & 1)
    if not channels or not frames:
        raise SystemExit(f"{path} has no format or no samples")
    frames = frames[:len(frames) - len(frames) % (width * channels)]
    kinds = {1: np.uint8, 2: np.int16, 4: np.int32}
    if width not in kinds:
        raise SystemExit(f"unexpected sample width {width}")
    samples = np.frombuffer(frames, dtype=kinds[width]).astype(np.float64)
    if width == 1:
        samples -= 128.0
    return samples.reshape(-1, channels).mean(axis=1), rate


def main(wave_path, cases_path):
    samples, rate = read_mono(wave_path)
    steps = []
    with open(cases_path) as cases:
        for line in cases:
            if line.startswith("#") or not line.strip():
                continue
            start, end, frequency, gain = (float(v) for v in line.split())
            steps.append((start, end, frequency, gain))
    if len(steps) != 3:
        raise SystemExit(f"{len(steps)} steps in {cases_path}")
    failures = []
    levels = []
    for start, end, frequency, gain in steps:
        first = int((start + MARGIN_MS) * rate / 1000.0)
        last = int((end - MARGIN_MS) * rate / 1000.0)
        part = samples[first:last]
        if len(part) < rate // 10:
            failures.append(f"step {start:.0f}-{end:.0f} ms: only {len(part)} samples in the file")
            continue
        part = part - part.mean()
        spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))
        peak = np.fft.rfftfreq(len(part), 1.0 / rate)[int(np.argmax(spectrum))]
        rms = float(np.sqrt(np.mean(part * part)))
        levels.append((rms, gain))
        print(f"step {start:.0f}-{end:.0f} ms: {peak:.1f} Hz (want {frequency:.0f}), rms {rms:.1f}")
        if abs(peak - frequency) > 0.02 * frequency:
            failures.append(f"step at {start:.0f} ms: {peak:.1f} Hz, not {frequency:.0f} Hz")
        if abs(rms - SAMPLE_RMS * gain) > 0.1 * SAMPLE_RMS * gain:
            failures.append(f"step at {start:.0f} ms: rms {rms:.1f}, not {SAMPLE_RMS * gain:.1f}")
    if len(levels) == 3:
        reference_rms, reference_gain = levels[0]
        if reference_rms < 100.0:
            failures.append(f"the first step is silent (rms {reference_rms:.1f})")
        for rms, gain in levels[1:]:
            want = gain / reference_gain
            got = rms / reference_rms if reference_rms > 0 else 0.0
            print(f"level ratio {got:.3f} (want {want:.3f})")
            if abs(got - want) > 0.1 * want:
                failures.append(f"level ratio {got:.3f}, not {want:.3f}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
