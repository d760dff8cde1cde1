#!/usr/bin/env python3
"""Writes IPS, IPS32 and BPS patches from a source and a target file, straight from the
published formats, so the launcher's appliers are checked against an encoder of their own.

usage: patch_writer.py ips|ips32|bps SOURCE TARGET PATCH
"""
import sys
import zlib


def ips(source, target, wide):
    out = bytearray(b"IPS32" if wide else b"PATCH")
    width = 4 if wide else 3
    i = 0
    n = len(target)
    while i < n:
        if i < len(source) and source[i] == target[i]:
            i += 1
            continue
        j = i
        while j < n and j - i < 0xFFFF and not (j < len(source) and source[j] == target[j]):
            j += 1
        # A long run of one byte goes in a run-length record.
        if j - i >= 8 and all(b == target[i] for b in target[i:j]):
            out += i.to_bytes(width, "big") + b"\0\0" + (j - i).to_bytes(2, "big") + bytes([target[i]])
        else:
            out += i.to_bytes(width, "big") + (j - i).to_bytes(2, "big") + target[i:j]
        i = j
    out += b"EEOF" if wide else b"EOF"
    return bytes(out)


def number(value):
    out = bytearray()
    while True:
        x = value & 0x7F
        value >>= 7
        if value == 0:
            out.append(0x80 | x)
            return out
        out.append(x)
        value -= 1


def signed(delta):
    return number((abs(delta) << 1) | (1 if delta < 0 else 0))


def bps(source, target):
    out = bytearray(b"BPS1")
    out += number(len(source)) + number(len(target)) + number(0)
    index = {}
    for k in range(len(source) - 7):
        index.setdefault(source[k:k + 8], k)
    out_pos = 0
    source_rel = 0
    target_rel = 0
    pending = bytearray()

    def flush():
        nonlocal pending
        if pending:
            out.extend(number(((len(pending) - 1) << 2) | 1))
            out.extend(pending)
            pending = bytearray()

    while out_pos < len(target):
        # Runs of one byte: a target copy from the byte just written.
        if out_pos > 0 and target[out_pos] == target[out_pos - 1]:
            run = 0
            while out_pos + run < len(target) and target[out_pos + run] == target[out_pos - 1]:
                run += 1
            if run >= 4:
                flush()
                out.extend(number(((run - 1) << 2) | 3))
                out.extend(signed(out_pos - 1 - target_rel))
                target_rel = out_pos - 1 + run
                out_pos += run
                continue
        same = 0
        while (out_pos + same < len(target) and out_pos + same < len(source)
               and source[out_pos + same] == target[out_pos + same]):
            same += 1
        if same >= 4:
            flush()
            out.extend(number(((same - 1) << 2) | 0))
            out_pos += same
            continue
        key = bytes(target[out_pos:out_pos + 8])
        if len(key) == 8 and key in index:
            at = index[key]
            length = 0
            while (out_pos + length < len(target) and at + length < len(source)
                   and source[at + length] == target[out_pos + length]):
                length += 1
            flush()
            out.extend(number(((length - 1) << 2) | 2))
            out.extend(signed(at - source_rel))
            source_rel = at + length
            out_pos += length
            continue
        pending.append(target[out_pos])
        out_pos += 1
    flush()
    out += zlib.crc32(source).to_bytes(4, "little") + zlib.crc32(target).to_bytes(4, "little")
    out += zlib.crc32(out).to_bytes(4, "little")
    return bytes(out)


def main():
    kind, source_path, target_path, patch_path = sys.argv[1:5]
    source = open(source_path, "rb").read()
    target = open(target_path, "rb").read()
    if kind == "bps":
        patch = bps(source, target)
    else:
        patch = ips(source, target, kind == "ips32")
    open(patch_path, "wb").write(patch)


if __name__ == "__main__":
    main()
