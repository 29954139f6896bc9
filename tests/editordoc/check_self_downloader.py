#!/usr/bin/env python3
"""Checks a self-downloading program's layout from its end, word by word:
  check_self_downloader.py FILE P L NAME DISTRIBUTOR COMMENTS
P is the Download program's size, L the configuration's. Exits 0 when the layout holds."""
import struct
import sys

path, p, l, name, distributor, comments = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), *sys.argv[4:7]
data = open(path, "rb").read()
name, distributor, comments = (t.encode("cp1252") for t in (name, distributor, comments))
want = p + l + 4 + 4 + len(name) + 4 + len(distributor) + 4 + len(comments) + 4 + 8
problems = []
if len(data) != want:
    problems.append("size %d, expected %d" % (len(data), want))
if data[-8:] != b"!DW_EXE!":
    problems.append("end mark %r" % data[-8:])
end = len(data) - 8
for label, text in (("comments", comments), ("distributor", distributor), ("name", name)):
    (n,) = struct.unpack("<I", data[end - 4:end])
    got = data[end - 4 - n:end - 4]
    if got != text:
        problems.append("%s %r, expected %r" % (label, got, text))
    end -= 4 + n
offset, length = struct.unpack("<II", data[end - 8:end])
if (offset, length) != (p, l):
    problems.append("offset %d length %d, expected %d %d" % (offset, length, p, l))
for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
