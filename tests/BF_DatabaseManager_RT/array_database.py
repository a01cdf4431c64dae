#!/usr/bin/env python3
"""The array database file, read and written from its record table alone.

    array_database.py decode FILE [--scrambled]   prints the records as JSON
    array_database.py craft JSON FILE [--scrambled]  writes the records of JSON

A record: name, zero; payload size P (int32); then C, R, key column (int32);
C column descriptors (name, zero, type int32: 1 int, 2 float, 3 string);
the values column by column, row by row: 4 bytes for int and float, a text
and its zero for string. Integers are little-endian. Scrambled files hold
each byte b as ror3((-b mod 256) ^ 0xA5).
"""
import json
import struct
import sys

ROTATION, MASK = 3, 0xA5


def scramble(data):
    out = bytearray()
    for b in data:
        x = ((-b) & 0xFF) ^ MASK
        out.append(((x >> ROTATION) | (x << (8 - ROTATION))) & 0xFF)
    return bytes(out)


def unscramble(data):
    out = bytearray()
    for s in data:
        y = ((s << ROTATION) | (s >> (8 - ROTATION))) & 0xFF
        out.append((-(y ^ MASK)) & 0xFF)
    return bytes(out)


def text(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def decode(data):
    records, at = [], 0
    while at < len(data):
        name, at = text(data, at)
        (payload,) = struct.unpack_from("<i", data, at)
        at += 4
        end = at + payload
        columns, rows, key = struct.unpack_from("<iii", data, at)
        at += 12
        descriptors = []
        for _ in range(columns):
            column, at = text(data, at)
            (kind,) = struct.unpack_from("<i", data, at)
            at += 4
            descriptors.append([column, kind])
        values = []
        for _, kind in descriptors:
            cells = []
            for _ in range(rows):
                if kind == 3:
                    cell, at = text(data, at)
                else:
                    (cell,) = struct.unpack_from("<i" if kind == 1 else "<f", data, at)
                    at += 4
                cells.append(cell)
            values.append(cells)
        records.append({"name": name, "payload": payload, "key": key, "rows": rows,
                        "columns": descriptors, "values": values})
        at = end
    return records


def craft(records):
    out = bytearray()
    for record in records:
        body = struct.pack("<iii", len(record["columns"]), record["rows"], record["key"])
        for column, kind in record["columns"]:
            body += column.encode("latin-1") + b"\0" + struct.pack("<i", kind)
        for (_, kind), cells in zip(record["columns"], record["values"]):
            for cell in cells:
                if kind == 3:
                    body += cell.encode("latin-1") + b"\0"
                else:
                    body += struct.pack("<i" if kind == 1 else "<f", cell)
        out += record["name"].encode("latin-1") + b"\0" + struct.pack("<i", len(body)) + body
    return bytes(out)


def main():
    scrambled = "--scrambled" in sys.argv
    arguments = [a for a in sys.argv[1:] if a != "--scrambled"]
    if arguments[0] == "decode":
        data = open(arguments[1], "rb").read()
        print(json.dumps(decode(unscramble(data) if scrambled else data)))
    elif arguments[0] == "craft":
        data = craft(json.loads(open(arguments[1]).read()))
        open(arguments[2], "wb").write(scramble(data) if scrambled else data)
    elif arguments[0] == "table":
        # The scramble of every byte, for the reader's own table to meet.
        print(" ".join(str(b) for b in scramble(bytes(range(256)))))


if __name__ == "__main__":
    main()
