// The sound library's reverb: the attribute setter that loads a type's register preset from
// the game's table (refused while sound banks use SPU RAM in its work area), derives the
// delay and feedback registers of the two types that have them, sets the output volumes and
// can clear the new work area; the masked register write it uses; the work-area checks
// against the SPU block table; the clear by DMA chunks of a block of the game's data, each
// waited for through the kernel's event wait (B0:0Ah); and the small entry points that fill
// the library's `reverb_attr` and call the setter, with the master-enable switch. The SPU
// register block is reached through the SPU layer's pointer word, read again before every
// register access.
//
// The routines lie back to back, each range running to the next routine's entry; the
// instructions the steps leave over are charged with a block every call runs once.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/sound_engine_steps.h"

using namespace kit;
using namespace game;

namespace {

// A working `reverb_regs` value's address on the setter's stack (its copy at sp+16).
constexpr u32 kWorkCopy = 16;
constexpr u32 work_value(u32 i)
{
    return kWorkCopy + 4 + 2 * i;
}
constexpr u32 kClearFlag = 88;

} // namespace


// An SPU register through the layer's pointer word: the word, then the register.
#define SPU_READ(reg) (r[V0] = LOAD32(kSpuBasePointer), LOAD16U(r[V0] + (reg)))
#define SPU_WRITE(reg, value)                                                                              \
    r[V0] = LOAD32(kSpuBasePointer);                                                                       \
    STORE16(r[V0] + (reg), value)

// ---- Work-area checks ----

// 1 when a block in use of the SPU block table begins at or above the start (a0, shifted by
// `shift`), or begins below it and reaches past it; 0 at the terminator. Free blocks are
// passed over. A leaf without a frame.
#define AREA_SCAN(name, instructions, shift, entry, term, above, reach, next, busy, clear)                   \
    GAME_ROUTINE(name, instructions, label(entry), not_taken(term), not_taken(above), not_taken(reach),     \
                 label(next), label(busy), label(clear))                                                   \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(7);                                                                                        \
            shift();                                                                                       \
            r[T0] = LOAD32(kSpuBlockTablePtr);                                                             \
            RUN(1);                                                                                        \
        LABEL(entry)                                                                                       \
            r[V0] = LOAD32(r[T0]);                                                                         \
            RUN(3);                                                                                        \
            GOTO_IF((r[V0] & kSpuBlockFreeBit) != 0, next);                                                \
        NOT_TAKEN(term)                                                                                    \
            RUN(2);                                                                                        \
            GOTO_IF((r[V0] & kSpuBlockTerminatorBit) != 0, clear);                                         \
        NOT_TAKEN(above)                                                                                   \
            RUN(3);                                                                                        \
            r[T1] = r[V0] & kSpuBlockAddressMask;                                                          \
            GOTO_IF(r[T1] >= r[A0], busy);                                                                 \
        NOT_TAKEN(reach)                                                                                   \
            r[V1] = LOAD32(r[T0] + kSpuBlockSize);                                                         \
            RUN(3);                                                                                        \
            GOTO_IF(r[A0] < r[T1] + r[V1], busy);                                                          \
        LABEL(next)                                                                                        \
            RUN(2);                                                                                        \
            r[T0] += kSpuBlockBytes;                                                                       \
            GOTO(entry);                                                                                   \
        LABEL(busy)                                                                                        \
            RUN(2);                                                                                        \
            r[V0] = 1;                                                                                     \
            RETURN();                                                                                      \
        LABEL(clear)                                                                                       \
            RUN(2);                                                                                        \
            r[V0] = 0;                                                                                     \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

// The start: a0 as it is, or in units shifted by the address shift (two instructions).
#define AS_GIVEN()
#define IN_UNITS()                                                                                         \
    r[V1] = LOAD32(kSpuAddrShift);                                                                         \
    RUN(1);                                                                                                \
    r[A0] <<= (r[V1] & 31)

// a0 an SPU byte address.
AREA_SCAN(kReverbAreaBusyBytes, 28, AS_GIVEN, 0x800C7F8C, 0x800C7F9C, 0x800C7FA4, 0x800C7FB0, 0x800C7FC0, 0x800C7FC8, 0x800C7FD0)
// a0 a start in units, shifted by the address shift.
AREA_SCAN(kReverbAreaBusy, 30, IN_UNITS, 0x800C8004, 0x800C8014, 0x800C801C, 0x800C8028, 0x800C8038, 0x800C8040, 0x800C8048)

// ---- The attribute setter ----

// The 68 bytes of preset `type` (a register) copied byte by byte into the working copy: the
// set-up (three instructions), then the loop from its head at `loop` (six).
#define PRESET_SETUP(type)                                                                                 \
    RUN(3);                                                                                                \
    r[T8] = kReverbPresetTable + kReverbRegsBytes * r[type];                                               \
    r[T9] = 0
#define PRESET_LOOP(loop)                                                                                  \
    r[T0] = LOAD8U(r[T8] + r[T9]);                                                                         \
    RUN(1);                                                                                                \
    STORE8(r[SP] + kWorkCopy + r[T9], r[T0]);                                                              \
    RUN(3);                                                                                                \
    r[T9] += 1;                                                                                            \
    GOTO_IF(r[T9] < kReverbRegsBytes, loop)

// a0 a `reverb_attr`: its masked attributes applied (mask 0: all five). A type (bit 8 asks
// for the clear of its work area) not below 10 or whose work area holds SPU RAM in use is
// refused with -1 before anything changes; a type loads its preset into the working copy,
// moves the work area and sets the delay and feedback state to the type's defaults; delay
// and feedback are taken only by types 7 and 8 (their registers derived over the preset,
// which is loaded again when the call sets no type), else their state words become 0; a call
// that sets the type zeroes the output volumes (the master enable off around the change,
// then on again if it was on), any other sets the asked depths; the working copy is written
// when anything went into it, then the area cleared when asked and the area start register
// set; v0 0. 144-byte frame: the working copy at +16, the clear request at +88, s0-s7 and fp
// at +104..+136, ra at +140; s0 the record, s1 its mask, s2 type set, s3 delay done, s4
// feedback done, s5 was on, s6 all.
GAME_ROUTINE(kReverbSetAttr, 324, not_taken(0x800C81B0), label(0x800C81B8), not_taken(0x800C81C8), label(0x800C81D4),
             not_taken(0x800C81DC), 0x800C81EC, not_taken(0x800C81F4), label(0x800C8220), not_taken(0x800C8238),
             not_taken(0x800C8244), not_taken(0x800C824C), label(0x800C8254), label(0x800C825C),
             label(0x800C8264), not_taken(0x800C8270), not_taken(0x800C8284), not_taken(0x800C8290),
             label(0x800C829C), not_taken(0x800C82B4), label(0x800C82C0), label(0x800C8354), label(0x800C835C),
             not_taken(0x800C8368), not_taken(0x800C837C), not_taken(0x800C8388),
             not_taken(0x800C8390), label(0x800C83A4), label(0x800C83B0), not_taken(0x800C83C8),
             label(0x800C83D0), label(0x800C8410), label(0x800C8418), not_taken(0x800C8420),
             not_taken(0x800C8430), label(0x800C8448), label(0x800C846C), not_taken(0x800C8478),
             label(0x800C848C), not_taken(0x800C8498), label(0x800C84AC), not_taken(0x800C84B4),
             not_taken(0x800C84BC), label(0x800C84C4), 0x800C84CC, not_taken(0x800C84D8), 0x800C84E8, not_taken(0x800C84F0), 0x800C8504, not_taken(0x800C850C), label(0x800C8520), label(0x800C8528),
             label(0x800C852C))
{
    ROUTINE_BEGIN
        RUN(67);
        r[SP] -= 144;
        STORE32(r[SP] + 104, r[S0]);
        STORE32(r[SP] + 108, r[S1]);
        STORE32(r[SP] + 112, r[S2]);
        STORE32(r[SP] + 116, r[S3]);
        STORE32(r[SP] + 120, r[S4]);
        STORE32(r[SP] + 124, r[S5]);
        STORE32(r[SP] + 128, r[S6]);
        STORE32(r[SP] + 132, r[S7]);
        STORE32(r[SP] + 136, r[FP]);
        STORE32(r[SP] + 140, r[RA]);
        RUN(5);
        r[S0] = r[A0];
        r[S2] = 0;
        r[S3] = 0;
        r[S4] = 0;
        r[S5] = 0;
        STORE32(r[SP] + kClearFlag, 0);
        STORE32(r[SP] + kWorkCopy, 0);
        r[S1] = LOAD32(r[S0] + kRaMask);
        RUN(3);
        r[S6] = r[S1] == 0 ? 1 : 0;
        GOTO_IF(r[S6] != 0, 0x800C81B8);
        // The type.
    NOT_TAKEN(0x800C81B0)
        RUN(2);
        GOTO_IF((r[S1] & kRaTypeBit) == 0, 0x800C8264);
    LABEL(0x800C81B8)
        r[S7] = LOAD32(r[S0] + kRaType);
        RUN(3);
        GOTO_IF((r[S7] & kReverbClearRequest) == 0, 0x800C81D4);
    NOT_TAKEN(0x800C81C8)
        RUN(1);
        STORE32(r[SP] + kClearFlag, 1);
        RUN(1);
        r[S7] &= ~kReverbClearRequest;
    LABEL(0x800C81D4)
        RUN(2);
        GOTO_IF(r[S7] >= kReverbTypes, 0x800C8528);
    NOT_TAKEN(0x800C81DC)
        RUN(1);
        r[A0] = LOAD32(kReverbWorkStartTable + 4 * r[S7]);
        RUN(2);
        CALL(kReverbAreaBusy, 0x800C81EC);
    RESUME(0x800C81EC)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C8528);
    NOT_TAKEN(0x800C81F4)
        RUN(2);
        r[S2] = 1;
        STORE32(kSpuReverbState + kRsType, r[S7]);
        r[V1] = LOAD32(kSpuReverbState + kRsType);
        RUN(1);
        r[V0] = LOAD32(kReverbWorkStartTable + 4 * r[V1]);
        RUN(1);
        STORE32(kSpuReverbState + kRsWorkStart, r[V0]);
        PRESET_SETUP(V1);
    LABEL(0x800C8220)
        PRESET_LOOP(0x800C8220);
    NOT_TAKEN(0x800C8238)
        RUN(3);
        r[T0] = kTrFullVolume;
        r[T1] = kTrFullVolume;
        GOTO_IF(r[V1] == kReverbDelayType, 0x800C825C);
    NOT_TAKEN(0x800C8244)
        RUN(2);
        GOTO_IF(r[V1] != kReverbEchoType, 0x800C8254);
    NOT_TAKEN(0x800C824C)
        RUN(2);
        r[T1] = 0;
        GOTO(0x800C825C);
    LABEL(0x800C8254)
        RUN(2);
        r[T0] = 0;
        r[T1] = 0;
    LABEL(0x800C825C)
        STORE32(kSpuReverbState + kRsDelay, r[T0]);
        STORE32(kSpuReverbState + kRsFeedback, r[T1]);
        // The delay.
    LABEL(0x800C8264)
        RUN(3);
        GOTO_IF(r[S6] == 0 && (r[S1] & kRaDelayBit) == 0, 0x800C835C);
    NOT_TAKEN(0x800C8270)
        r[V1] = LOAD32(kSpuReverbState + kRsType);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V1]) < 9) || static_cast<i32>(r[V1]) < 7, 0x800C8354);
    NOT_TAKEN(0x800C8284)
        RUN(3);
        r[S3] = 1;
        GOTO_IF(r[S2] != 0, 0x800C82C0);
    NOT_TAKEN(0x800C8290)
        PRESET_SETUP(V1);
    LABEL(0x800C829C)
        PRESET_LOOP(0x800C829C);
    NOT_TAKEN(0x800C82B4)
        RUN(2);
        STORE32(r[SP] + kWorkCopy, kReverbDelayRegsMask);
    LABEL(0x800C82C0)
        r[T2] = LOAD32(r[S0] + kRaDelay);
        RUN(1);
        STORE32(kSpuReverbState + kRsDelay, r[T2]);
        RUN(1);
        r[T3] = r[T2] << 13;
        DIV127(T6, T3);
        RUN(1);
        r[T4] = r[T2] << 12;
        DIV127(T7, T4);
        r[T5] = LOAD16U(r[SP] + work_value(0));
        RUN(1);
        STORE16(r[SP] + work_value(10), r[T6] - r[T5]);
        r[T5] = LOAD16U(r[SP] + work_value(1));
        RUN(1);
        STORE16(r[SP] + work_value(11), r[T7] - r[T5]);
        r[T5] = LOAD16U(r[SP] + work_value(17));
        RUN(1);
        STORE16(r[SP] + work_value(16), r[T5] + r[T7]);
        r[T5] = LOAD16U(r[SP] + work_value(13));
        RUN(1);
        STORE16(r[SP] + work_value(12), r[T5] + r[T7]);
        r[T5] = LOAD16U(r[SP] + work_value(28));
        RUN(1);
        STORE16(r[SP] + work_value(26), r[T5] + r[T7]);
        r[T5] = LOAD16U(r[SP] + work_value(29));
        RUN(1);
        STORE16(r[SP] + work_value(27), r[T5] + r[T7]);
        RUN(2);
        GOTO(0x800C835C);
    LABEL(0x800C8354)
        RUN(1);
        STORE32(kSpuReverbState + kRsDelay, 0);
        // The feedback.
    LABEL(0x800C835C)
        RUN(3);
        GOTO_IF(r[S6] == 0 && (r[S1] & kRaFeedbackBit) == 0, 0x800C8418);
    NOT_TAKEN(0x800C8368)
        r[V1] = LOAD32(kSpuReverbState + kRsType);
        RUN(4);
        GOTO_IF(!(static_cast<i32>(r[V1]) < 9) || static_cast<i32>(r[V1]) < 7, 0x800C8410);
    NOT_TAKEN(0x800C837C)
        RUN(3);
        r[S4] = 1;
        GOTO_IF(r[S2] != 0, 0x800C83D0);
    NOT_TAKEN(0x800C8388)
        RUN(2);
        GOTO_IF(r[S3] == 0, 0x800C83A4);
    NOT_TAKEN(0x800C8390)
        r[T0] = LOAD32(r[SP] + kWorkCopy);
        RUN(1);
        STORE32(r[SP] + kWorkCopy, r[T0] | kReverbFeedbackRegMask);
        RUN(2);
        GOTO(0x800C83D0);
    LABEL(0x800C83A4)
        PRESET_SETUP(V1);
    LABEL(0x800C83B0)
        PRESET_LOOP(0x800C83B0);
    NOT_TAKEN(0x800C83C8)
        RUN(1);
        STORE32(r[SP] + kWorkCopy, kReverbFeedbackRegMask);
    LABEL(0x800C83D0)
        r[T2] = LOAD32(r[S0] + kRaFeedback);
        RUN(1);
        STORE32(kSpuReverbState + kRsFeedback, r[T2]);
        RUN(3);
        r[T3] = ((r[T2] << 7) + r[T2]) << 8;
        DIV127(T6, T3);
        RUN(1);
        STORE16(r[SP] + work_value(7), r[T6]);
        RUN(2);
        GOTO(0x800C8418);
    LABEL(0x800C8410)
        RUN(1);
        STORE32(kSpuReverbState + kRsFeedback, 0);
        // The output volumes.
    LABEL(0x800C8418)
        RUN(2);
        GOTO_IF(r[S2] == 0, 0x800C846C);
    NOT_TAKEN(0x800C8420)
        r[V1] = SPU_READ(kSpuControlReg);
        RUN(2);
        GOTO_IF((r[V1] & kSpuReverbMasterEnable) == 0, 0x800C8448);
    NOT_TAKEN(0x800C8430)
        RUN(1);
        r[S5] = 1;
        r[V1] = SPU_READ(kSpuControlReg);
        RUN(1);
        SPU_WRITE(kSpuControlReg, r[V1] & 0xFF7F);
    LABEL(0x800C8448)
        SPU_WRITE(kSpuReverbDepthLeftReg, 0);
        SPU_WRITE(kSpuReverbDepthRightReg, 0);
        RUN(1);
        STORE16(kReverbDepthShadow, 0);
        STORE16(kReverbDepthShadow + 2, 0);
        RUN(2);
        GOTO(0x800C84C4);
    LABEL(0x800C846C)
        RUN(3);
        GOTO_IF(r[S6] == 0 && (r[S1] & kRaDepthLeftBit) == 0, 0x800C848C);
    NOT_TAKEN(0x800C8478)
        r[V1] = LOAD16U(r[S0] + kRaDepthLeft);
        SPU_WRITE(kSpuReverbDepthLeftReg, r[V1]);
        RUN(1);
        STORE16(kReverbDepthShadow, r[V1]);
    LABEL(0x800C848C)
        RUN(3);
        GOTO_IF(r[S6] == 0 && (r[S1] & kRaDepthRightBit) == 0, 0x800C84AC);
    NOT_TAKEN(0x800C8498)
        r[V1] = LOAD16U(r[S0] + kRaDepthRight);
        SPU_WRITE(kSpuReverbDepthRightReg, r[V1]);
        RUN(1);
        STORE16(kReverbDepthShadow + 2, r[V1]);
        // The working copy written when anything went into it.
    LABEL(0x800C84AC)
        RUN(2);
        GOTO_IF(r[S2] != 0, 0x800C84C4);
    NOT_TAKEN(0x800C84B4)
        RUN(2);
        GOTO_IF(r[S3] != 0, 0x800C84C4);
    NOT_TAKEN(0x800C84BC)
        RUN(2);
        GOTO_IF(r[S4] == 0, 0x800C84E8);
    LABEL(0x800C84C4)
        RUN(2);
        r[A0] = r[SP] + kWorkCopy;
        CALL(kReverbWriteRegs, 0x800C84CC);
    RESUME(0x800C84CC)
        r[V0] = LOAD32(r[SP] + kClearFlag);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C84E8);
    NOT_TAKEN(0x800C84D8)
        RUN(1);
        r[A0] = LOAD32(kSpuReverbState + kRsType);
        RUN(2);
        CALL(kReverbClearArea, 0x800C84E8);
    RESUME(0x800C84E8)
        RUN(2);
        GOTO_IF(r[S2] == 0, 0x800C8520);
    NOT_TAKEN(0x800C84F0)
        RUN(2);
        r[A1] = LOAD32(kSpuReverbState + kRsWorkStart);
        RUN(2);
        r[A0] = kSpuReverbWorkIndex;
        r[A2] = 0;
        CALL(kSpuRegisterWrite, 0x800C8504);
    RESUME(0x800C8504)
        RUN(2);
        GOTO_IF(r[S5] == 0, 0x800C8520);
    NOT_TAKEN(0x800C850C)
        r[V1] = SPU_READ(kSpuControlReg);
        RUN(1);
        SPU_WRITE(kSpuControlReg, r[V1] | kSpuReverbMasterEnable);
    LABEL(0x800C8520)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800C852C);
    LABEL(0x800C8528)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C852C)
        r[RA] = LOAD32(r[SP] + 140);
        r[FP] = LOAD32(r[SP] + 136);
        r[S7] = LOAD32(r[SP] + 132);
        r[S6] = LOAD32(r[SP] + 128);
        r[S5] = LOAD32(r[SP] + 124);
        r[S4] = LOAD32(r[SP] + 120);
        r[S3] = LOAD32(r[SP] + 116);
        r[S2] = LOAD32(r[SP] + 112);
        r[S1] = LOAD32(r[SP] + 108);
        r[S0] = LOAD32(r[SP] + 104);
        RUN(3);
        r[SP] += 144;
        RETURN();
    ROUTINE_END
}

// a0 a `reverb_regs`: register i (0x1C0 + 2i) written from value i, in ascending order, for
// every bit i of the mask word (0: all 32). A leaf.
GAME_ROUTINE(kReverbWriteRegs, 308, label(0x800C89FC), not_taken(0x800C8A0C), label(0x800C8A1C), not_taken(0x800C8A28))
{
    ROUTINE_BEGIN
        RUN(293);
        r[A1] = LOAD32(r[A0]);
        RUN(1);
        r[T0] = 0;
    LABEL(0x800C89FC)
        RUN(4);
        GOTO_IF(r[A1] != 0 && ((r[A1] >> r[T0]) & 1) == 0, 0x800C8A1C);
    NOT_TAKEN(0x800C8A0C)
        r[T1] = LOAD16U(r[A0] + 4 + 2 * r[T0]);
        RUN(1);
        SPU_WRITE(kSpuReverbRegs + 2 * r[T0], r[T1]);
    LABEL(0x800C8A1C)
        RUN(3);
        r[T0] += 1;
        GOTO_IF(r[T0] < kReverbRegCount, 0x800C89FC);
    NOT_TAKEN(0x800C8A28)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// ---- The work area's clear ----
// One guest routine entered at six places, each a routine of its own: the set-up, the loop
// head with the three transfer calls, the wait, its delay-slot instruction alone, the loop
// test with the restore, and the epilogue. 56-byte frame: the saved completion callback at
// +16, s0-s5 at +24..+44, ra at +48; s0 the SPU address, s1 the bytes left, s2 whether the
// I/O mode was changed, s3 the type, s4 whether the chunk is the last, s5 its size.

// a0 type: refused (-1, through the epilogue) when not below 10 or when its work area holds
// SPU RAM in use; otherwise the area (type 0: the last 16 units whatever its table entry
// says), the I/O mode held at DMA and the completion callback at none while it runs.
GAME_ROUTINE(kReverbClearArea, 59, not_taken(0x800C8A7C), 0x800C8A8C, not_taken(0x800C8A94), not_taken(0x800C8AA4), label(0x800C8AB4),
             label(0x800C8ACC), not_taken(0x800C8AE0), label(0x800C8AEC), not_taken(0x800C8AFC), label(0x800C8B0C), label(0x800C8B14))
{
    ROUTINE_BEGIN
        RUN(7);
        r[SP] -= 56;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[S2]);
        STORE32(r[SP] + 36, r[S3]);
        STORE32(r[SP] + 40, r[S4]);
        STORE32(r[SP] + 44, r[S5]);
        STORE32(r[SP] + 48, r[RA]);
        STORE32(r[SP] + 16, 0);
        RUN(4);
        r[S2] = 0;
        r[S3] = r[A0];
        GOTO_IF(r[A0] >= kReverbTypes, 0x800C8B0C);
    NOT_TAKEN(0x800C8A7C)
        RUN(1);
        r[A0] = LOAD32(kReverbWorkStartTable + 4 * r[S3]);
        RUN(2);
        CALL(kReverbAreaBusy, 0x800C8A8C);
    RESUME(0x800C8A8C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C8B0C);
    NOT_TAKEN(0x800C8A94)
        RUN(1);
        r[V1] = LOAD32(kSpuAddrShift);
        RUN(2);
        GOTO_IF(r[S3] != 0, 0x800C8AB4);
    NOT_TAKEN(0x800C8AA4)
        RUN(4);
        r[S0] = 0xFFF0u << (r[V1] & 31);
        r[S1] = 16u << (r[V1] & 31);
        GOTO(0x800C8ACC);
    LABEL(0x800C8AB4)
        RUN(1);
        r[T0] = LOAD32(kReverbWorkStartTable + 4 * r[S3]);
        RUN(4);
        r[S0] = r[T0] << (r[V1] & 31);
        r[S1] = (kSpuRamUnits - r[T0]) << (r[V1] & 31);
    LABEL(0x800C8ACC)
        RUN(1);
        r[V0] = LOAD32(kSpuTransferFifo);
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x800C8AEC);
    NOT_TAKEN(0x800C8AE0)
        RUN(1);
        STORE32(kSpuTransferFifo, 0);
        RUN(1);
        r[S2] = 1;
    LABEL(0x800C8AEC)
        RUN(1);
        r[V0] = LOAD32(kSpuTransferCallback);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C8B14);
    NOT_TAKEN(0x800C8AFC)
        STORE32(r[SP] + 16, r[V0]);
        STORE32(kSpuTransferCallback, 0);
        RUN(2);
        GOTO(0x800C8B14);
    LABEL(0x800C8B0C)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        JUMP(kReverbClearExit);
    LABEL(0x800C8B14)
        RUN(2);
        FALL_THROUGH(kReverbClearLoop);
    ROUTINE_END
}

// The loop head: the chunk (the rest when 1024 bytes or fewer, the last), then the transfer
// address, the write direction and the DMA of the chunk from the game's clear block; the
// completion event's handle into a0.
GAME_ROUTINE(kReverbClearLoop, 17, 0x800C8B34, 0x800C8B40, 0x800C8B54)
{
    ROUTINE_BEGIN
        RUN(6);
        r[S4] = r[S1] <= kReverbClearChunk ? 1 : 0;
        r[S5] = r[S4] != 0 ? r[S1] : kReverbClearChunk;
        r[A0] = 2;
        r[A1] = r[S0];
        CALL(kSpuTransferControl, 0x800C8B34);
    RESUME(0x800C8B34)
        RUN(3);
        r[A0] = 1;
        CALL(kSpuTransferControl, 0x800C8B40);
    RESUME(0x800C8B40)
        RUN(5);
        r[A0] = 3;
        r[A1] = kReverbClearSource;
        r[A2] = r[S5];
        CALL(kSpuTransferControl, 0x800C8B54);
    RESUME(0x800C8B54)
        RUN(2);
        r[A0] = LOAD32(kSpuTransferEvent);
        FALL_THROUGH(kReverbClearWait);
    ROUTINE_END
}

// The wait: the bytes left less 1024, then the event waited for (B0:0Ah), the address moved
// on by 1024 in the call's delay slot (the word the next entry is). The wait returns to the
// loop test.
GAME_ROUTINE(kReverbClearWait, 3)
{
    ROUTINE_BEGIN
        RUN(3);
        r[S1] -= kReverbClearChunk;
        r[S0] += kReverbClearChunk;
        CALL(kWaitEventStub, kReverbClearTest);
    ROUTINE_END
}

// The delay-slot instruction alone: the address moved on by 1024. Nothing in the game enters
// here.
GAME_ROUTINE(kReverbClearWaitSlot, 1)
{
    ROUTINE_BEGIN
        RUN(1);
        r[S0] += kReverbClearChunk;
        FALL_THROUGH(kReverbClearTest);
    ROUTINE_END
}

// The loop test: back to the loop head until the last chunk has gone; then the I/O mode and
// the completion callback put back as they were, v0 = 0.
GAME_ROUTINE(kReverbClearTest, 14, not_taken(0x800C8B78), not_taken(0x800C8B80), label(0x800C8B8C), not_taken(0x800C8B98), label(0x800C8BA0))
{
    ROUTINE_BEGIN
        RUN(3);
        JUMP_IF(r[S4] == 0, kReverbClearLoop);
    NOT_TAKEN(0x800C8B78)
        RUN(2);
        GOTO_IF(r[S2] == 0, 0x800C8B8C);
    NOT_TAKEN(0x800C8B80)
        RUN(2);
        STORE32(kSpuTransferFifo, 1);
    LABEL(0x800C8B8C)
        r[V0] = LOAD32(r[SP] + 16);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800C8BA0);
    NOT_TAKEN(0x800C8B98)
        RUN(1);
        STORE32(kSpuTransferCallback, r[V0]);
    LABEL(0x800C8BA0)
        RUN(1);
        r[V0] = 0;
        FALL_THROUGH(kReverbClearExit);
    ROUTINE_END
}

// The epilogue: s0-s5 and ra back, the frame released; v0 as it stands.
GAME_ROUTINE(kReverbClearExit, 10)
{
    ROUTINE_BEGIN
        r[RA] = LOAD32(r[SP] + 48);
        r[S5] = LOAD32(r[SP] + 44);
        r[S4] = LOAD32(r[SP] + 40);
        r[S3] = LOAD32(r[SP] + 36);
        r[S2] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// ---- Entry points ----

// a0 type (signed 16-bit; -t asks for type t with its work area cleared): -1 outside -9 to 9
// with nothing written; otherwise the type word (with 0x100 for the clear) and the type mask
// in `reverb_attr`, reverb switched off first for type 0, then the setter (its result not
// used); v0 the type. 24-byte frame: s0 the type at +16, ra at +20.
GAME_ROUTINE(kReverbType, 41, not_taken(0x800C7E18), label(0x800C7E20), not_taken(0x800C7E2C), not_taken(0x800C7E54), 0x800C7E5C, 0x800C7E68,
             label(0x800C7E70), label(0x800C7E74))
{
    ROUTINE_BEGIN
        RUN(7);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(4);
        r[V1] = 0;
        GOTO_IF(static_cast<i32>(sext16(r[A0])) >= 0, 0x800C7E20);
    NOT_TAKEN(0x800C7E18)
        RUN(2);
        r[A0] = 0u - r[A0];
        r[V1] = 1;
    LABEL(0x800C7E20)
        RUN(3);
        GOTO_IF((r[A0] & 0xFFFF) >= kReverbTypes, 0x800C7E70);
    NOT_TAKEN(0x800C7E2C)
        RUN(2);
        STORE32(kReverbAttr + kRaMask, kRaTypeBit);
        RUN(3);
        STORE32(kReverbAttr + kRaType, sext16(r[V1] != 0 ? r[A0] | kReverbClearRequest : r[A0]));
        RUN(3);
        r[S0] = sext16(r[A0]);
        GOTO_IF(r[S0] != 0, 0x800C7E5C);
    NOT_TAKEN(0x800C7E54)
        RUN(2);
        r[A0] = 0;
        CALL(kReverbSwitch, 0x800C7E5C);
    RESUME(0x800C7E5C)
        RUN(3);
        r[A0] = kReverbAttr;
        CALL(kReverbSetAttr, 0x800C7E68);
    RESUME(0x800C7E68)
        RUN(2);
        r[V0] = r[S0];
        GOTO(0x800C7E74);
    LABEL(0x800C7E70)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800C7E74)
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// v0 the type word's low half, sign-extended (0x100 included when a clear was asked).
GAME_ROUTINE(kReverbTypeGet, 4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = LOAD16S(kReverbAttr + kRaType);
        RUN(2);
        RETURN();
    ROUTINE_END
}

// a0 0 off, 1 on (unless the reserve word is 1, only while no SPU RAM in use reaches into the
// work area; else off), anything else no change; v0 the reverb-on word. 24-byte frame: s0 a0
// at +16, ra at +20.
GAME_ROUTINE(kReverbSwitch, 52, not_taken(0x800C7ED4), not_taken(0x800C7EE0), not_taken(0x800C7EF4), 0x800C7F04, label(0x800C7F0C),
             label(0x800C7F30), label(0x800C7F4C))
{
    ROUTINE_BEGIN
        RUN(10);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        GOTO_IF(r[A0] == 0, 0x800C7F30);
    NOT_TAKEN(0x800C7ED4)
        RUN(3);
        GOTO_IF(r[S0] != 1, 0x800C7F4C);
    NOT_TAKEN(0x800C7EE0)
        RUN(1);
        r[V0] = LOAD32(kSpuReverbState + kRsReserved);
        RUN(3);
        GOTO_IF(r[V0] == 1, 0x800C7F0C);
    NOT_TAKEN(0x800C7EF4)
        RUN(1);
        r[A0] = LOAD32(kSpuReverbState + kRsWorkStart);
        RUN(2);
        CALL(kReverbAreaBusy, 0x800C7F04);
    RESUME(0x800C7F04)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800C7F30);
    LABEL(0x800C7F0C)
        r[V1] = SPU_READ(kSpuControlReg);
        RUN(2);
        STORE32(kSpuReverbState + kRsOn, 1);
        SPU_WRITE(kSpuControlReg, r[V1] | kSpuReverbMasterEnable);
        RUN(2);
        GOTO(0x800C7F4C);
    LABEL(0x800C7F30)
        r[V1] = SPU_READ(kSpuControlReg);
        RUN(1);
        STORE32(kSpuReverbState + kRsOn, 0);
        RUN(1);
        SPU_WRITE(kSpuControlReg, r[V1] & 0xFF7F);
    LABEL(0x800C7F4C)
        RUN(1);
        r[V0] = LOAD32(kSpuReverbState + kRsOn);
        r[RA] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// The switch's two wrappers.
NARROWING_ENTRY(kReverbOn, 8, 0x800C8BDC, 2, kReverbSwitch, r[A0] = 1)
NARROWING_ENTRY(kReverbOff, 8, 0x800C8BFC, 2, kReverbSwitch, r[A0] = 0)

// An attribute set alone: its mask word and its field (a0 sign-extended from 16 bits) in
// `reverb_attr`; v0 the setter's result. 24-byte frame, ra at +16.
#define ONE_ATTRIBUTE(entry, back, mask, field)                                                              \
    GAME_ROUTINE(entry, 16, back)                                                                            \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[RA]);                                                                    \
            RUN(4);                                                                                        \
            STORE32(kReverbAttr + kRaMask, mask);                                                          \
            STORE32(kReverbAttr + (field), sext16(r[A0]));                                                 \
            RUN(4);                                                                                        \
            r[A0] = kReverbAttr;                                                                           \
            CALL(kReverbSetAttr, back);                                                                    \
        RESUME(back)                                                                                       \
            r[RA] = LOAD32(r[SP] + 16);                                                                    \
            RUN(3);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }

ONE_ATTRIBUTE(kReverbFeedback, 0x800C8C3C, kRaFeedbackBit, kRaFeedback)
ONE_ATTRIBUTE(kReverbDelay, 0x800C8D14, kRaDelayBit, kRaDelay)

// a0 left, a1 right (signed 16-bit): each x 32767, as (x << 15) - x, in a2 and a3, the left
// one's multiply by the reciprocal read and the right one's started; on into the second piece,
// which needs them so. No frame.
GAME_ROUTINE(kReverbDepthPair, 13)
{
    ROUTINE_BEGIN
        RUN(8);
        r[A2] = (sext16(r[A0]) << 15) - sext16(r[A0]);
        r[A3] = (sext16(r[A1]) << 15) - sext16(r[A1]);
        MULT(r[A2], kBy127s);
        r[V0] = MFHI();
        RUN(1);
        MULT(r[A3], kBy127s);
        RUN(1);
        FALL_THROUGH(kReverbDepthTail);
    ROUTINE_END
}

// The depth's second piece: both divisions by 127 finished (the left one's high word in v0,
// the right one's product in HI), the depth mask and both depths in `reverb_attr`, then the
// setter; v0 its result. 24-byte frame, ra at +16.
GAME_ROUTINE(kReverbDepthTail, 25, 0x800C8CD4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(5);
        r[T0] = by127_quotient(r[V0], r[A2]);
        r[V1] = MFHI();
        RUN(4);
        r[T1] = by127_quotient(r[V1], r[A3]);
        RUN(3);
        STORE32(kReverbAttr + kRaMask, kRaDepthLeftBit | kRaDepthRightBit);
        STORE16(kReverbAttr + kRaDepthLeft, r[T0]);
        STORE16(kReverbAttr + kRaDepthRight, r[T1]);
        RUN(3);
        r[A0] = kReverbAttr;
        CALL(kReverbSetAttr, 0x800C8CD4);
    RESUME(0x800C8CD4)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
