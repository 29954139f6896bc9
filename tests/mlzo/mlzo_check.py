#!/usr/bin/python3
# Independent reader of MLZO files for the tests: parses the layout itself and decompresses each
# block with python3-lzo. Writes the content, cut to the total length, to OUT.
#   mlzo_check.py FILE OUT     prints "blocks <count> sizes <n1,n2,...>"; exits 1 on any fault
import struct
import sys

import lzo


def fail(why):
    print("fault: " + why)
    sys.exit(1)


data = open(sys.argv[1], "rb").read()
if len(data) < 12 or data[8:12] != b"MLZO":
    fail("header")
block_size, total = struct.unpack(">II", data[:8])
pos = 12
content = b""
sizes = []
while True:
    if pos + 4 > len(data):
        fail("no end mark")
    (n,) = struct.unpack(">I", data[pos:pos + 4])
    pos += 4
    if n == 0:
        break
    padded = (n + 3) & ~3
    if pos + padded > len(data):
        fail("block data")
    if data[pos + n:pos + padded] != b"\xff" * (padded - n):
        fail("padding")
    out = lzo.decompress(data[pos:pos + n], False, block_size)
    if len(out) != block_size:
        fail("a block of %d bytes" % len(out))
    content += out
    sizes.append(n)
    pos += padded
if data[pos:] != data[:12]:
    fail("trailing header")
if len(content) < total or content[total:] != b"\xff" * (len(content) - total):
    fail("fill")
open(sys.argv[2], "wb").write(content[:total])
print("blocks %d sizes %s" % (len(sizes), ",".join(str(s) for s in sizes)))
