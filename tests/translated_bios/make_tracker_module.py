#!/usr/bin/env python3
"""Writes the small tracker module the intro shell's music player is tested with.

The layout is the Amiga module's: a 20-byte title, 31 sample headers of 30 bytes (22-byte
name, length, finetune, volume, repeat start and length), the song length, a restart byte,
a 128-entry order table, the four-letter signature at byte 1080, then the patterns (64 rows
of one 4-byte cell per channel) and the sample data. The player takes "HIT" and a digit
(or "HM" and two) as its signature, reads its lengths in bytes, and sends the sample data
to the SPU as it is, so the samples are written in the SPU's own format: 16-byte blocks of
28 four-bit samples, looping from their first block.

    make_tracker_module.py OUTPUT
"""

import math
import struct
import sys

CHANNELS = 4
ROWS = 64

# Periods of the notes used (the first row of the player's period table).
C2, D2, E2, G2, A2, C3 = 428, 381, 339, 285, 254, 214


def spu_blocks(values, shift=3):
    """Four-bit samples (-8..7) as SPU blocks with filter 0; the first block starts the
    loop, the last one ends it and repeats."""
    assert len(values) % 28 == 0
    blocks = []
    count = len(values) // 28
    for b in range(count):
        flags = 0
        if b == 0:
            flags |= 4
        if b == count - 1:
            flags |= 3
        data = bytearray([shift & 0x0F, flags])
        chunk = values[28 * b:28 * b + 28]
        for i in range(0, 28, 2):
            data.append((chunk[i] & 0x0F) | ((chunk[i + 1] & 0x0F) << 4))
        blocks.append(bytes(data))
    return b"".join(blocks)


def square(n, period):
    return [7 if (i % period) < period // 2 else -7 for i in range(n)]


def sine(n, period):
    return [int(round(7 * math.sin(2 * math.pi * i / period))) for i in range(n)]


def saw(n, period):
    return [-8 + (15 * (i % period)) // (period - 1) for i in range(n)]


# (name, data, finetune, volume)
SAMPLES = [
    ("square", spu_blocks(square(224, 28)), 0, 64),   # volume 64: played as 63
    ("sine", spu_blocks(sine(448, 56)), 0, 48),
    ("saw", spu_blocks(saw(224, 14)), 2, 40),        # finetune 2
]


def cell(period=0, sample=0, command=0, parameter=0):
    return bytes([(sample & 0xF0) | ((period >> 8) & 0x0F), period & 0xFF,
                  ((sample & 0x0F) << 4) | (command & 0x0F), parameter & 0xFF])


def pattern(rows):
    """rows: {row: [cell per channel]}; the rest are empty."""
    data = bytearray()
    for r in range(ROWS):
        cells = rows.get(r, [cell()] * CHANNELS)
        assert len(cells) == CHANNELS
        for c in cells:
            data += c
    return bytes(data)


EMPTY = cell()

PATTERNS = [
    # Order 0: every tick effect and most row commands over the first rows.
    pattern({
        0: [cell(C3, 2, 0xE, 0x78),     # tremolo depth (waveform high nibble) 8
            cell(E2, 2, 0xC, 0x20),     # set volume 32
            cell(G2, 3, 0x4, 0x46),     # vibrato: speed 4, depth from x
            cell(C2, 1, 0x0, 0x37)],    # arpeggio +3/+7
        1: [cell(0, 0, 0x7, 0x58),      # tremolo: speed 5
            cell(0, 0, 0xA, 0x02),      # volume slide down 2
            cell(0, 0, 0x4, 0x00),      # vibrato goes on
            cell(0, 0, 0x1, 0x08)],     # portamento up 8
        2: [cell(0, 0, 0x2, 0x04),      # portamento down 4
            cell(0, 0, 0xA, 0x30),      # volume slide up 3
            cell(0, 0, 0x6, 0x01),      # vibrato and volume slide down 1
            cell(0, 0, 0xE, 0x93)],     # retrigger every third tick
        3: [cell(D2, 1, 0x3, 0x10),     # tone portamento toward D-2, speed 16
            cell(0, 0, 0xE, 0xC2),      # note cut at tick 2
            cell(A2, 2, 0x9, 0x10),     # sample offset
            cell(0, 0, 0xE, 0xA4)],     # fine volume up 4
        4: [cell(0, 0, 0x5, 0x02),      # tone portamento and volume slide down 2
            cell(C2, 2, 0xE, 0x13),     # a note, then fine portamento up 3
            cell(0, 0, 0xE, 0x24),      # fine portamento down 4
            cell(0, 0, 0xE, 0xB8)],     # fine volume down 8
        5: [cell(0, 0, 0xF, 0x03),      # speed 3
            cell(E2, 3, 0x0, 0x00),     # a note of the finetuned sample
            cell(0, 0, 0xE, 0x41),      # vibrato waveform: the ramp
            cell(0, 0, 0xE, 0x51)],     # finetune 1 (no sample in the cell: sample 1's)
        6: [cell(0, 0, 0xF, 0x96),      # tempo 150
            cell(0, 0, 0x0, 0x00),
            cell(0, 0, 0x4, 0x00),      # vibrato on the ramp
            cell(C2, 1, 0x0, 0x00)],    # sample 1, now finetune 1
        7: [cell(0, 0, 0xE, 0x62),      # pattern loop: rows 1-7 twice more
            EMPTY, EMPTY, EMPTY],
        8: [cell(0, 0, 0xE, 0xE1),      # pattern delay: one row
            cell(C3, 2, 0xD, 0x05),     # pattern break to row 5
            EMPTY, EMPTY],
    }),
    # Order 1: skipped by the break (the break moves on twice).
    pattern({0: [cell(C3, 3, 0, 0)] * CHANNELS}),
    # Order 2, row 5: two position jumps (the first one holds) and a break with them.
    pattern({
        5: [cell(C2, 1, 0xB, 0x03),
            cell(E2, 2, 0xB, 0x01),
            cell(G2, 3, 0xD, 0x10),
            cell(0, 0, 0xF, 0x00)],     # speed 0: nothing
    }),
    # Order 3, played from row 10: the tempo back to 125, then speed 2 to the end.
    pattern({
        10: [cell(C3, 1, 0xF, 0x7D), cell(G2, 2, 0, 0), cell(E2, 3, 0, 0), EMPTY],
        11: [cell(0, 0, 0xF, 0x02), EMPTY, EMPTY, cell(A2, 2, 0xA, 0x01)],
        20: [cell(D2, 3, 0, 0), cell(C2, 1, 0, 0), EMPTY, EMPTY],
    }),
]

ORDERS = [0, 1, 2, 3]


def module():
    out = bytearray(b"durezavor test".ljust(20, b"\0"))
    for i in range(31):
        if i < len(SAMPLES):
            name, data, finetune, volume = SAMPLES[i]
            out += name.encode().ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data), finetune, volume, 0, 1)
        else:
            out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(ORDERS), 0x7F])
    out += bytes(ORDERS).ljust(128, b"\0")
    out += b"HIT4"
    assert len(out) == 1084
    for p in PATTERNS:
        out += p
    for _, data, _, _ in SAMPLES:
        out += data
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as f:
        f.write(module())


if __name__ == "__main__":
    main()
