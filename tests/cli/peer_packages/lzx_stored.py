#!/usr/bin/env python3
"""Writes a cabinet whose one folder is LZX-compressed (window 2^15), its data
one LZX block of the kind "uncompressed": the form no cabinet maker on Debian
writes, but every LZX reader must take. Usage: lzx_stored.py FILE OUT.cab"""
import os
import struct
import sys
import time


def checksum(data, seed=0):
    # The cabinet format's CFDATA checksum: 32-bit words XORed, the tail
    # bytes taken high first.
    for i in range(0, len(data) - len(data) % 4, 4):
        seed ^= struct.unpack_from('<I', data, i)[0]
    tail = data[len(data) - len(data) % 4:]
    last = 0
    for b in tail:
        last = (last << 8) | b
    return seed ^ last


def lzx_stored(payload):
    assert len(payload) < 32768
    # 1 bit: no E8 translation; 3 bits: block type 3 (uncompressed); 24 bits:
    # its length. Bits fill 16-bit little-endian words from the top.
    bits = '0' + '011' + format(len(payload), '024b')
    bits += '0' * (32 - len(bits))
    words = [int(bits[i:i + 16], 2) for i in (0, 16)]
    out = struct.pack('<HH', *words)
    out += struct.pack('<III', 1, 1, 1)  # R0, R1, R2
    out += payload
    if len(payload) % 2:
        out += b'\0'
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    payload = open(source, 'rb').read()
    name = os.path.basename(source).encode() + b'\0'
    data = lzx_stored(payload)
    t = time.localtime(os.stat(source).st_mtime)
    dos_date = ((t.tm_year - 1980) << 9) | (t.tm_mon << 5) | t.tm_mday
    dos_time = (t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec // 2)
    header_size, folder_size = 36, 8
    files_at = header_size + folder_size
    cffile = struct.pack('<IIHHHH', len(payload), 0, 0, dos_date, dos_time, 0x20) + name
    data_at = files_at + len(cffile)
    sizes = struct.pack('<HH', len(data), len(payload))
    block = struct.pack('<I', checksum(sizes, checksum(data))) + sizes + data
    total = data_at + len(block)
    header = b'MSCF' + struct.pack('<IIIIIBBHHHHH', 0, total, 0, files_at, 0, 3, 1, 1, 1, 0, 0x4c5a, 0)
    folder = struct.pack('<IHH', data_at, 1, 3 | (15 << 8))
    open(target, 'wb').write(header + folder + cffile + block)


main()
