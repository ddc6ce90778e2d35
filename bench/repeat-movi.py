#!/usr/bin/env python3
"""Makes a long cut-off recording for the rebuild's memory benchmark: the header list of
SOURCE with RIFF and movi sizes 0 (as a power loss leaves them), then SOURCE's whole chunks
repeated until BYTES, ending inside a chunk.

    repeat-movi.py SOURCE TARGET BYTES
"""
import struct
import sys


def main():
    source, target, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
    data = open(source, "rb").read()
    header_size = 20 + struct.unpack_from("<I", data, 16)[0]
    movi = data.find(b"movi", header_size)
    if data[:4] != b"RIFF" or movi < 8:
        sys.exit(f"{source}: not an AVI recording with a movi list")
    first = movi + 4
    end = first
    while end + 8 <= len(data):  # whole chunks only
        size = struct.unpack_from("<I", data, end + 4)[0]
        step = 8 + size + (size & 1)
        if end + step > len(data):
            break
        end += step
    chunks = data[first:end]
    if not chunks:
        sys.exit(f"{source}: no whole chunk")
    with open(target, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 0) + data[8:header_size])
        out.write(b"LIST" + struct.pack("<I", 0) + b"movi")
        written = 0
        while written < wanted:
            out.write(chunks)
            written += len(chunks)
        out.write(chunks[: min(len(chunks) - 1, 12345)])


if __name__ == "__main__":
    main()
