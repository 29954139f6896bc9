#!/usr/bin/env python3
"""Writes a firmware update program for the update finder's tests: a shell script that appends
its own path to a record file, then the program's name (zero-terminated) and the trailer:
name offset, 4 unused bytes, "PROM", file length, CRC-16 (0x1021, initial 0) of all bytes before.

  make_update_program.py OUT NAME RECORD [--bad-crc] [--length N] [--name-offset N] [--size N]

--size N makes the file N bytes long with a hole (zero bytes that take no disk space) between the
name and the trailer.
"""
import argparse
import binascii
import os
import struct

parser = argparse.ArgumentParser()
parser.add_argument("out")
parser.add_argument("name")
parser.add_argument("record")
parser.add_argument("--bad-crc", action="store_true")
parser.add_argument("--length", type=int)
parser.add_argument("--name-offset", type=int)
parser.add_argument("--size", type=int)
args = parser.parse_args()

script = b"#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" + args.record.encode() + b"'\nexit 0\n"
offset = len(script)
name = os.fsencode(args.name)  # the bytes as given
body = script + name
body += b"\0"
hole = 0 if args.size is None else args.size - len(body) - 18
assert hole >= 0, "--size is shorter than the program"
length = len(body) + hole + 18
if args.name_offset is not None:
    offset = args.name_offset
stated = args.length if args.length is not None else length
unused = b"\0\0\0\0"
trailer = struct.pack("<I", offset) + unused + b"PROM" + struct.pack("<I", stated)
crc = binascii.crc_hqx(body, 0)
zeros = bytes(1 << 20)
left = hole
while left > 0:
    crc = binascii.crc_hqx(zeros[:min(left, len(zeros))], crc)
    left -= min(left, len(zeros))
crc = binascii.crc_hqx(trailer, crc)
if args.bad_crc:
    crc ^= 0x0100
with open(args.out, "wb") as f:
    f.write(body)
    f.seek(hole, os.SEEK_CUR)
    f.write(trailer + struct.pack("<H", crc))
os.chmod(args.out, 0o755)
