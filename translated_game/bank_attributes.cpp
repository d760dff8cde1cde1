// The sound banks' records as the voice engine reaches them: the resolver that checks a bank
// and a program and makes them the current selection (the tables of the bank and the
// program's tone block), and the access to a program's or a tone's attributes through it:
// a program's or a tone's fields copied into a record of the caller's, a tone's written back
// from one, and a program's volume and pan read and set. Every field of a copy is reached
// through the selection's globals as they stand when it is copied.
//
// The writers refuse (-1, nothing written) where the record they would change lies outside
// the selected bank's own tables: a program beyond its program table (the program limit is
// that of the header opened last, which may be another bank's), a tone number outside 0-15
// or a tone block beyond the tone table. The routines lie back to back, each range running
// to the next routine's entry; the instructions the steps leave over are charged with a
// block every call runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

// One field of the selected program (s1) copied: the program table read afresh, the byte or
// halfword at `offset`, stored at the same offset of the caller's record at s2 (three
// instructions). PROGRAM_COPY copies the six fields.
#define PROGRAM_BYTE(offset, LOAD, STORE)                                                                  \
    r[V0] = LOAD32(kCurProgTable);                                                                         \
    r[V1] = LOAD(r[V0] + kProgramAttrBytes * r[S1] + (offset));                                                \
    STORE(r[S2] + (offset), r[V1]);
#define PROGRAM_COPY()                                                                                     \
    PROGRAM_BYTE(kPrToneCount, LOAD8U, STORE8)                                                             \
    PROGRAM_BYTE(kPrVolume, LOAD8U, STORE8)                                                                \
    PROGRAM_BYTE(kPrAux2, LOAD8U, STORE8)                                                                  \
    PROGRAM_BYTE(kPrAux3, LOAD8U, STORE8)                                                                  \
    PROGRAM_BYTE(kPrPan, LOAD8U, STORE8)                                                                   \
    PROGRAM_BYTE(kPrAux6, LOAD16U, STORE16)

// The selected tone (s2 of the program's block) in v0, through the tone table and the tone
// block read afresh: table + 32 x (16 x block + tone), the index narrowed to 16 bits signed
// (two instructions).
#define TONE_RECORD()                                                                                      \
    r[V0] = LOAD32(kCurToneTable);                                                                         \
    r[V1] = LOAD8U(kCurToneBlock);                                                                         \
    r[V0] += kToneAttrBytes * sext16(kTonesPerProgram * r[V1] + r[S2])

// One field between the selected tone and the caller's record at s3, both at `offset`: out
// of the tone (TONE_OUT) or into it (TONE_IN), four instructions each; the 18 fields a copy
// carries (bytes +0 to +13, halfwords +16 to +22).
#define TONE_OUT(offset, LOAD, STORE)                                                                      \
    TONE_RECORD();                                                                                         \
    r[T0] = LOAD(r[V0] + (offset));                                                                        \
    STORE(r[S3] + (offset), r[T0]);
#define TONE_IN(offset, LOAD, STORE)                                                                       \
    TONE_RECORD();                                                                                         \
    r[T0] = LOAD(r[S3] + (offset));                                                                        \
    STORE(r[V0] + (offset), r[T0]);
#define TONE_FIELDS(M)                                                                                     \
    M(0, LOAD8U, STORE8) M(1, LOAD8U, STORE8) M(2, LOAD8U, STORE8) M(3, LOAD8U, STORE8)                    \
    M(4, LOAD8U, STORE8) M(5, LOAD8U, STORE8) M(6, LOAD8U, STORE8) M(7, LOAD8U, STORE8)                    \
    M(8, LOAD8U, STORE8) M(9, LOAD8U, STORE8) M(10, LOAD8U, STORE8) M(11, LOAD8U, STORE8)                  \
    M(12, LOAD8U, STORE8) M(13, LOAD8U, STORE8) M(kToneEnvLow, LOAD16U, STORE16)                              \
    M(kToneEnvHigh, LOAD16U, STORE16) M(kTnAux20, LOAD16U, STORE16) M(kTnSample, LOAD16U, STORE16)

// The frame of the three copies (40 bytes: s0-s3 at +16..+28, ra at +32): s0 the bank and s1
// the program (both narrowed), s2 the third argument, s3 the fourth.
#define COPY_FRAME()                                                                                       \
    RUN(1);                                                                                                \
    r[SP] -= 40;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[S1]);                                                                            \
    STORE32(r[SP] + 24, r[S2]);                                                                            \
    STORE32(r[SP] + 28, r[S3]);                                                                            \
    STORE32(r[SP] + 32, r[RA]);                                                                            \
    RUN(5);                                                                                                \
    r[S0] = sext16(r[A0]);                                                                                 \
    r[S1] = sext16(r[A1]);                                                                                 \
    r[S2] = r[A2];                                                                                         \
    r[S3] = r[A3]
#define COPY_FRAME_RELEASE()                                                                               \
    r[RA] = LOAD32(r[SP] + 32);                                                                            \
    r[S3] = LOAD32(r[SP] + 28);                                                                            \
    r[S2] = LOAD32(r[SP] + 24);                                                                            \
    r[S1] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16);                                                                            \
    RUN(3);                                                                                                \
    r[SP] += 40

// ---- Program attributes ----

// a0 bank, a1 program, a2 the caller's 8-byte record: a ready bank (else -1 before any
// selection) and a selected program get `tone_count`, `prog_volume`, the two attribute bytes,
// `prog_pan` and `prog_aux6` copied (byte +5 of the record untouched); v0 0 or -1.
GAME_ROUTINE(kProgramRead, 66, not_taken(0x800C7A4C), not_taken(0x800C7A5C), 0x800C7A68, not_taken(0x800C7A70), label(0x800C7AC0),
             label(0x800C7AC4))
{
    ROUTINE_BEGIN
        RUN(15);
        COPY_FRAME();
        RUN(2);
        GOTO_IF(r[S0] >= kBankSlots, 0x800C7AC0);
    NOT_TAKEN(0x800C7A4C)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S0]);
        RUN(2);
        GOTO_IF(r[V0] != kBankReady, 0x800C7AC0);
    NOT_TAKEN(0x800C7A5C)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kBankProgSelect, 0x800C7A68);
    RESUME(0x800C7A68)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C7AC0);
    NOT_TAKEN(0x800C7A70)
        PROGRAM_COPY();
        RUN(2);
        r[V0] = 0;
        GOTO(0x800C7AC4);
    LABEL(0x800C7AC0)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7AC4)
        COPY_FRAME_RELEASE();
        RETURN();
    ROUTINE_END
}

// ---- The selection ----

// a0 bank (low 16 bits), a1 program (low 16 bits, signed): a ready bank and a program from 0
// below `prog_slot_count` become the current selection (bank and program bytes, the bank's
// tone table, header and program table, the program's tone block); v0 0, or -1 with the
// earlier selection kept. A leaf.
GAME_ROUTINE(kBankProgSelect, 49, not_taken(0x800C7B28), not_taken(0x800C7B3C), not_taken(0x800C7B48), not_taken(0x800C7B5C),
             label(0x800C7BA0))
{
    ROUTINE_BEGIN
        RUN(17);
        r[T0] = r[A0] & 0xFFFF;
        GOTO_IF(r[T0] >= kBankSlots, 0x800C7BA0);
    NOT_TAKEN(0x800C7B28)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[T0]);
        RUN(3);
        GOTO_IF(r[V0] != kBankReady, 0x800C7BA0);
    NOT_TAKEN(0x800C7B3C)
        RUN(3);
        r[T1] = sext16(r[A1]);
        GOTO_IF(static_cast<i32>(r[T1]) < 0, 0x800C7BA0);
    NOT_TAKEN(0x800C7B48)
        RUN(1);
        r[V0] = LOAD16S(kProgSlotCount);
        RUN(3);
        GOTO_IF(!(static_cast<i32>(r[T1]) < static_cast<i32>(r[V0])), 0x800C7BA0);
    NOT_TAKEN(0x800C7B5C)
        RUN(1);
        STORE8(kCurBank, r[A0]);
        STORE8(kCurProg, r[A1]);
        RUN(1);
        r[V0] = LOAD32(kBankToneTable + 4 * r[T0]);
        STORE32(kCurToneTable, r[V0]);
        r[V0] = LOAD32(kBankHeaderAddr + 4 * r[T0]);
        STORE32(kCurBankHeader, r[V0]);
        r[V1] = LOAD32(kBankProgTable + 4 * r[T0]);
        STORE32(kCurProgTable, r[V1]);
        RUN(2);
        r[V0] = LOAD8U(r[V1] + kProgramAttrBytes * r[T1] + kPrToneBlock);
        RUN(1);
        STORE8(kCurToneBlock, r[V0]);
        RUN(2);
        r[V0] = 0;
        RETURN();
    LABEL(0x800C7BA0)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        RETURN();
    ROUTINE_END
}

// ---- Tone attributes ----

// a0 bank, a1 program, a2 tone, a3 the caller's record: a ready bank and a selected program
// get the tone's 18 fields copied out (bytes +14 and +15 of the record untouched); v0 0 or -1.
GAME_ROUTINE(kToneRead, 143, not_taken(0x800C7C74), not_taken(0x800C7C84), 0x800C7C90, not_taken(0x800C7C98), label(0x800C7DC0),
             label(0x800C7DC4))
{
    ROUTINE_BEGIN
        RUN(38);
        COPY_FRAME();
        RUN(2);
        GOTO_IF(r[S0] >= kBankSlots, 0x800C7DC0);
    NOT_TAKEN(0x800C7C74)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S0]);
        RUN(2);
        GOTO_IF(r[V0] != kBankReady, 0x800C7DC0);
    NOT_TAKEN(0x800C7C84)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kBankProgSelect, 0x800C7C90);
    RESUME(0x800C7C90)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C7DC0);
    NOT_TAKEN(0x800C7C98)
        TONE_FIELDS(TONE_OUT)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800C7DC4);
    LABEL(0x800C7DC0)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7DC4)
        COPY_FRAME_RELEASE();
        RETURN();
    ROUTINE_END
}

// a0 bank, a1 program, a2 tone, a3 the caller's record: the record's 18 fields written into
// the tone (its bytes +14, +15 and +24 to +31 untouched), for a ready bank, a selected
// program inside the bank's program table and a tone of its block inside the tone table;
// v0 0 or -1.
GAME_ROUTINE(kToneWrite, 114, not_taken(0x800C8D58), not_taken(0x800C8D68), 0x800C8D74, not_taken(0x800C8D7C),
             not_taken(0x800C8D8C), not_taken(0x800C8DA0), label(0x800C8EC8), label(0x800C8ECC))
{
    ROUTINE_BEGIN
        COPY_FRAME();
        RUN(2);
        GOTO_IF(r[S0] >= kBankSlots, 0x800C8EC8);
    NOT_TAKEN(0x800C8D58)
        RUN(1);
        r[V0] = LOAD8U(kBankState + r[S0]);
        RUN(2);
        GOTO_IF(r[V0] != kBankReady, 0x800C8EC8);
    NOT_TAKEN(0x800C8D68)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[S1];
        CALL(kBankProgSelect, 0x800C8D74);
    RESUME(0x800C8D74)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C8EC8);
    NOT_TAKEN(0x800C8D7C)
        r[V0] = LOAD32(kCurProgTable);
        r[V1] = LOAD32(kCurToneTable);
        RUN(2);
        GOTO_IF(kProgramAttrBytes * r[S1] >= r[V1] - r[V0], 0x800C8EC8);
    NOT_TAKEN(0x800C8D8C)
        r[V0] = LOAD32(kCurBankHeader);
        r[V0] = LOAD16U(r[V0] + kBhToneBlocks);
        r[V1] = LOAD8U(kCurToneBlock);
        RUN(2);
        r[T0] = sext16(kTonesPerProgram * r[V1] + r[S2]) - kTonesPerProgram * r[V1];
        GOTO_IF(r[T0] >= kTonesPerProgram || r[V1] >= r[V0], 0x800C8EC8);
    NOT_TAKEN(0x800C8DA0)
        TONE_FIELDS(TONE_IN)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800C8ECC);
    LABEL(0x800C8EC8)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C8ECC)
        COPY_FRAME_RELEASE();
        RETURN();
    ROUTINE_END
}

// ---- Program volume and pan ----

// A setter of one byte of the selected program: a0 bank, a1 program, a2 the value (its low
// byte stored at `offset`); v0 the byte read back, or -1 (the selection refused, or the
// program beyond the bank's own program table). 32-byte frame: s0 the program, s1 the value,
// ra at +24.
#define PROGRAM_BYTE_SETTER(entry, offset, selected, program_test, set, refuse, exit)                        \
    GAME_ROUTINE(entry, 29, selected, not_taken(program_test), not_taken(set), label(refuse), label(exit))   \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(6);                                                                                        \
            r[SP] -= 32;                                                                                   \
            STORE32(r[SP] + 16, r[S0]);                                                                    \
            STORE32(r[SP] + 20, r[S1]);                                                                    \
            STORE32(r[SP] + 24, r[RA]);                                                                    \
            RUN(3);                                                                                        \
            r[S0] = sext16(r[A1]);                                                                         \
            r[S1] = r[A2];                                                                                 \
            CALL(kBankProgSelect, selected);                                                               \
        RESUME(selected)                                                                                   \
            RUN(2);                                                                                        \
            GOTO_IF(r[V0] != 0, refuse);                                                                   \
        NOT_TAKEN(program_test)                                                                            \
            r[V0] = LOAD32(kCurProgTable);                                                                 \
            r[V1] = LOAD32(kCurToneTable);                                                                 \
            RUN(2);                                                                                        \
            GOTO_IF(kProgramAttrBytes * r[S0] >= r[V1] - r[V0], refuse);                                       \
        NOT_TAKEN(set)                                                                                     \
            RUN(1);                                                                                        \
            STORE8(r[V0] + kProgramAttrBytes * r[S0] + (offset), r[S1]);                                       \
            r[V0] = LOAD8U(r[V0] + kProgramAttrBytes * r[S0] + (offset));                                      \
            RUN(1);                                                                                        \
            GOTO(exit);                                                                                    \
        LABEL(refuse)                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = 0xFFFFFFFF;                                                                            \
        LABEL(exit)                                                                                        \
            r[RA] = LOAD32(r[SP] + 24);                                                                    \
            r[S1] = LOAD32(r[SP] + 20);                                                                    \
            r[S0] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 32;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// Its getter: v0 the byte, or -1. 24-byte frame: s0 the program, ra at +20.
#define PROGRAM_BYTE_GETTER(entry, offset, selected, get, refuse, exit)                                      \
    GAME_ROUTINE(entry, 21, selected, not_taken(get), label(refuse), label(exit))                            \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(4);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[S0]);                                                                    \
            STORE32(r[SP] + 20, r[RA]);                                                                    \
            RUN(3);                                                                                        \
            r[S0] = sext16(r[A1]);                                                                         \
            CALL(kBankProgSelect, selected);                                                               \
        RESUME(selected)                                                                                   \
            RUN(2);                                                                                        \
            GOTO_IF(r[V0] != 0, refuse);                                                                   \
        NOT_TAKEN(get)                                                                                     \
            r[V0] = LOAD32(kCurProgTable);                                                                 \
            RUN(1);                                                                                        \
            r[V0] = LOAD8U(r[V0] + kProgramAttrBytes * r[S0] + (offset));                                      \
            RUN(1);                                                                                        \
            GOTO(exit);                                                                                    \
        LABEL(refuse)                                                                                      \
            RUN(1);                                                                                        \
            r[V0] = 0xFFFFFFFF;                                                                            \
        LABEL(exit)                                                                                        \
            r[RA] = LOAD32(r[SP] + 20);                                                                    \
            r[S0] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

PROGRAM_BYTE_SETTER(kProgramVolume, kPrVolume, 0x800CC550, 0x800CC558, 0x800CC568, 0x800CC578, 0x800CC57C)
PROGRAM_BYTE_GETTER(kProgramVolumeGet, kPrVolume, 0x800CC5B8, 0x800CC5C0, 0x800CC5D0, 0x800CC5D4)
PROGRAM_BYTE_SETTER(kProgramPanSet, kPrPan, 0x800CC618, 0x800CC620, 0x800CC630, 0x800CC640, 0x800CC644)
PROGRAM_BYTE_GETTER(kProgramPanGet, kPrPan, 0x800CC680, 0x800CC688, 0x800CC698, 0x800CC69C)
