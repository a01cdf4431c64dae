#!/usr/bin/env python3
"""Reads composition files with nothing but the byte layout, as a check of
the engine's writer that shares no code with the engine's reader.

Usage: read_composition.py FILE...            check the files
       read_composition.py --run TESTS FILTER  let the test program write
                                               files, then check them
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

MAGIC = b"Orla Fi\0"
ENGINE_VERSION = 0x13022002
PACKING_MODES = 0x1 | 0x8
EXPECTED_NAMES = {"first", "middle", "last", "team", "red", "blue", "score"}


class FormatError(Exception):
    pass


class Reader:
    def __init__(self, data, what):
        self.data = data
        self.position = 0
        self.what = what

    def take(self, count):
        if count < 0 or self.position + count > len(self.data):
            raise FormatError("%s: %d bytes wanted at %d of %d"
                              % (self.what, count, self.position, len(self.data)))
        piece = self.data[self.position:self.position + count]
        self.position += count
        return piece

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def at_end(self):
        return self.position == len(self.data)


def adler_from_zero(pieces):
    # Adler-32 arithmetic started from 0 rather than 1.
    low, high = 0, 0
    for piece in pieces:
        for byte in piece:
            low = (low + byte) % 65521
            high = (high + low) % 65521
    return (high << 16) | low


def section(stored, unpacked_size, packed_mode, what):
    if len(stored) == unpacked_size:
        return stored
    if not packed_mode:
        raise FormatError("%s: packed without a packing write mode" % what)
    inflated = zlib.decompress(stored)
    if len(inflated) != unpacked_size:
        raise FormatError("%s: inflates to %d bytes, not %d" % (what, len(inflated), unpacked_size))
    return inflated


def read_file(path):
    with open(path, "rb") as stream:
        data = stream.read()
    if len(data) < 64:
        raise FormatError("shorter than the header")
    magic = data[:8]
    checksum, engine, version, reserved, write_mode = struct.unpack("<5I", data[8:28])
    (hdr1_packed,) = struct.unpack("<i", data[28:32])
    data_packed, data_unpacked, managers, objects, max_id = struct.unpack("<5i", data[32:52])
    product_version, product_build = struct.unpack("<2I", data[52:60])
    (hdr1_unpacked,) = struct.unpack("<i", data[60:64])
    if magic != MAGIC:
        raise FormatError("magic %r" % magic)
    if engine != ENGINE_VERSION or version != 8 or reserved != 0:
        raise FormatError("engine %#x version %d reserved %d" % (engine, version, reserved))
    hdr1_end = 64 + hdr1_packed
    data_end = hdr1_end + data_packed
    if hdr1_packed < 0 or data_packed < 0 or data_end > len(data):
        raise FormatError("stored sections pass the end of the file")
    zeroed = data[:8] + b"\0\0\0\0" + data[12:64]
    if adler_from_zero([zeroed, data[64:data_end]]) != checksum:
        raise FormatError("checksum mismatch")
    packed_mode = (write_mode & PACKING_MODES) != 0
    header1 = section(data[64:hdr1_end], hdr1_unpacked, packed_mode, "header 1")
    body = section(data[hdr1_end:data_end], data_unpacked, packed_mode, "data section")

    reader = Reader(header1, "header 1")
    table = []
    for _ in range(objects):
        file_id, class_id, offset, name_length = reader.i32(), reader.i32(), reader.i32(), reader.i32()
        name = reader.take(name_length).decode("latin-1")
        table.append((file_id, class_id, offset, name))
    for _ in range(reader.i32()):
        reader.i32()
        reader.take(8 * reader.i32())
    included_size = reader.i32()
    included_count = 0
    if included_size > 0:
        included_count = reader.i32()
        reader.take(included_size - 4)
    if not reader.at_end():
        raise FormatError("header 1 has bytes left")

    reader = Reader(body, "data section")
    manager_part = 0
    for _ in range(managers):
        reader.take(8)
        size = reader.i32()
        reader.take(size)
        manager_part += 12 + size
    expected_offset = 64 + hdr1_unpacked + manager_part
    for file_id, class_id, offset, name in table:
        if offset != expected_offset:
            raise FormatError("object %s: offset %d, expected %d" % (name, offset, expected_offset))
        size = reader.i32()
        reader.take(size)
        expected_offset += 4 + size
    if not reader.at_end():
        raise FormatError("data section has bytes left")

    reader = Reader(data[data_end:], "included files")
    included = []
    for _ in range(included_count):
        name = reader.take(reader.i32()).decode("latin-1")
        if "/" in name or "\\" in name:
            raise FormatError("included file name %r has a folder" % name)
        reader.take(reader.i32())
        included.append(name)
    if not reader.at_end():
        raise FormatError("bytes after the included files")
    if max_id < max((entry[0] & 0x7FFFFFFF for entry in table), default=0):
        raise FormatError("max id saved below a saved id")
    return {"names": {entry[3] for entry in table}, "included": included,
            "product": (product_version, product_build)}


def check(paths):
    failures = 0
    for path in paths:
        try:
            summary = read_file(path)
            missing = EXPECTED_NAMES - summary["names"]
            if missing:
                raise FormatError("objects missing: %s" % ", ".join(sorted(missing)))
            print("%s: %d objects, included %s" % (path, len(summary["names"]), summary["included"]))
        except (FormatError, zlib.error, struct.error) as error:
            print("%s: %s" % (path, error))
            failures += 1
    return 1 if failures else 0


def main(arguments):
    if len(arguments) == 3 and arguments[0] == "--run":
        with tempfile.TemporaryDirectory() as folder:
            prefix = os.path.join(folder, "composition")
            environment = dict(os.environ, OX_COMPOSITION_EXPORT=prefix)
            subprocess.run([arguments[1], "--gtest_filter=" + arguments[2]], env=environment, check=True)
            files = sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.endswith(".olc"))
            if not files:
                print("the test program wrote no composition")
                return 1
            return check(files)
    if not arguments:
        print(__doc__)
        return 2
    return check(arguments)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
