#!/usr/bin/env python3
"""The four pixel writes of "Write Mode" over arrays of 32-bit ARGB pixels.

Reads two little-endian uint32 arrays of equal length from the input file
(destinations, then sources) and writes four arrays to the output file: the
destinations after Replace, Blend, Add Saturate and Add Unsat.
"""
import sys

import numpy as np


def channels(pixels):
    return [((pixels >> shift) & 0xFF).astype(np.uint64) for shift in (0, 8, 16, 24)]


def main(source, target):
    pixels = np.fromfile(source, dtype="<u4")
    destination, written = np.split(pixels.astype(np.uint64), 2)
    sums = [d + s for d, s in zip(channels(destination), channels(written))]
    shifts = (0, 8, 16, 24)
    replace = written
    blend = sum((total >> 1) << shift for total, shift in zip(sums, shifts))
    saturate = sum(np.minimum(total, 255) << shift for total, shift in zip(sums, shifts))
    # Each sum in its channel's place, ORed: a carry sets the next channel's
    # lowest bit and the alpha's carry falls off the top.
    unsaturated = np.zeros_like(destination)
    for total, shift in zip(sums, shifts):
        unsaturated |= total << shift
    unsaturated &= 0xFFFFFFFF
    np.concatenate([replace, blend, saturate, unsaturated]).astype("<u4").tofile(target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
