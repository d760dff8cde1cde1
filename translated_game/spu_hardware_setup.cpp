// The lowest routines of the game library's SPU layer: the key-on and key-off writer, a
// control-register pulse nothing calls, the hardware set-up (the common registers and state
// words, and for mode 0 every voice, SPU RAM at 0x1000 and one key-on and key-off of all
// voices), the upload into SPU RAM through the transfer FIFO in blocks of 64 bytes, and the
// completion callback of the SPU's DMA channel. Every register is reached through
// `spu_reg_base`, loaded again for each access, apart from the pulse's first write, which
// goes through the block address its caller left in v1.
#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/spu_layer_idioms.h"

using namespace kit;
using namespace game;

// One register written through `spu_reg_base` (three instructions).
#define SPU_WRITE(offset, value)                                                                           \
    RUN(1);                                                                                                \
    r[V1] = LOAD32(kSpuBasePointer);                                                                           \
    STORE16(r[V1] + (offset), value)

// Key on (a0 = 1) or key off (a0 = 0) of the voices in a1 (bits 24-31 dropped); both
// registers written, then `spu_key_on_bits`. Any other a0 does nothing.
GAME_ROUTINE(kSpuKeyWrite, 30, not_taken(0x800C0C0C), not_taken(0x800C0C18), label(0x800C0C40), label(0x800C0C68))
{
    ROUTINE_BEGIN
        RUN(3);
        r[A1] &= 0x00FFFFFF;
        RUN(2);
        GOTO_IF(r[A0] == 0, 0x800C0C40);
    NOT_TAKEN(0x800C0C0C)
        RUN(3);
        GOTO_IF(r[A0] != 1, 0x800C0C68);
    NOT_TAKEN(0x800C0C18)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        STORE16(r[V1] + kSpuKeyOnLow, r[A1] & 0xFFFF);
        RUN(1);
        STORE16(r[V1] + kSpuKeyOnHigh, r[A1] >> 16);
        RUN(1);
        r[V0] = LOAD32(kSpuKeyOnBits);
        RUN(1);
        r[V0] |= r[A1];
        STORE32(kSpuKeyOnBits, r[V0]);
        RUN(1);
        GOTO(0x800C0C68);
    LABEL(0x800C0C40)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        STORE16(r[V1] + kSpuKeyOffLow, r[A1] & 0xFFFF);
        RUN(1);
        STORE16(r[V1] + kSpuKeyOffHigh, r[A1] >> 16);
        RUN(1);
        r[V0] = LOAD32(kSpuKeyOnBits);
        RUN(2);
        r[V0] &= ~r[A1];
        STORE32(kSpuKeyOnBits, r[V0]);
    LABEL(0x800C0C68)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// The control value with the enable and transfer-mode bits cleared to v1 + 0x1AA, a delay,
// then with the mode bits cleared to the control register; v0 = 0.
GAME_ROUTINE(kSpuControlPulse, 31, label(0x800C0C98), not_taken(0x800C0CD0))
{
    ROUTINE_BEGIN
        RUN(2);
        r[SP] -= 8;
        STORE16(r[V1] + kSpuControlReg, r[A0] & 0x7FCF);
        SPU_DELAY_SETUP(0);
    SPU_DELAY_BODY(0, 0x800C0C98)
    NOT_TAKEN(0x800C0CD0)
        RUN(2);
        r[V1] = LOAD32(kSpuBasePointer);
        STORE16(r[V1] + kSpuControlReg, r[A0] & 0xFFCF);
        RUN(7);
        r[V0] = 0;
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}

// The hardware set-up; mode a0 (0: the full set-up). 32-byte frame: the delay words at +16
// and +20, s0 (the mode) at +24, ra at +28.
GAME_ROUTINE(kSpuHardwareSetUp, 327, label(0x800C0D70), not_taken(0x800C0DA8), label(0x800C0DC0), label(0x800C0DE0),
             not_taken(0x800C0E00), not_taken(0x800C0E10), label(0x800C0E18), 0x800C0E30, not_taken(0x800C0EB8),
             0x800C0F38, label(0x800C0F4C), not_taken(0x800C0F74), label(0x800C0FA4), not_taken(0x800C0FDC),
             label(0x800C0FE8), not_taken(0x800C1020), label(0x800C102C), not_taken(0x800C1064), label(0x800C1070),
             not_taken(0x800C10A8), label(0x800C10D8), not_taken(0x800C1110), label(0x800C111C),
             not_taken(0x800C1154), label(0x800C1160), not_taken(0x800C1198), label(0x800C11A4), label(0x800C11DC))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[RA]);
        RUN(1);
        r[S0] = r[A0];
        // SPU DMA enabled at priority 3 in the console's DMA control.
        RUN(2);
        r[V1] = LOAD32(kDmaControlPtr);
        RUN(1);
        r[V0] = LOAD32(r[V1]);
        RUN(3);
        STORE32(r[V1], r[V0] | kDmaSpuChannelEnable);
        SPU_WRITE(kSpuMainVolLeft, 0);
        SPU_WRITE(kSpuMainVolRight, 0);
        SPU_WRITE(kSpuControlReg, 0);
        SPU_DELAY_SETUP(16);
        // Before the delay loop's first test.
        RUN(1);
        STORE32(kSpuTransferFifo, 0);
        STORE32(kSpuSetUpWord, 0);
        STORE16(kSpuTransferUnits, 0);
    SPU_DELAY_BODY(16, 0x800C0D70)
    NOT_TAKEN(0x800C0DA8)
        SPU_WRITE(kSpuMainVolLeft, 0);
        SPU_WRITE(kSpuMainVolRight, 0);
    SPU_BOUNDED_WAIT(kSpuStatusMask, 0, kSpuSetUpWaitText, 0x800C0DC0, 0x800C0DE0, 0x800C0E00, 0x800C0E10, 0x800C0E18,
                     0x800C0E30)
        RUN(2);
        STORE32(kSpuAddrRound, 2);
        RUN(1);
        STORE32(kSpuAddrShift, 3);
        RUN(1);
        STORE32(kSpuAddrUnit, 8);
        RUN(1);
        STORE32(kSpuAddrMask, 7);
        RUN(1);
        SPU_WRITE(kSpuTransferCtrlReg, 4);
        SPU_WRITE(kSpuReverbDepthLeftReg, 0);
        SPU_WRITE(kSpuReverbDepthRightReg, 0);
        RUN(1);
        SPU_WRITE(kSpuKeyOffLow, 0xFFFF);
        SPU_WRITE(kSpuKeyOffHigh, 0xFFFF);
        SPU_WRITE(kSpuReverbOnLow, 0);
        SPU_WRITE(kSpuReverbOnHigh, 0);
        RUN(2);
        GOTO_IF(r[S0] != 0, 0x800C11DC);
    NOT_TAKEN(0x800C0EB8)
        SPU_WRITE(kSpuPitchModLow, 0);
        SPU_WRITE(kSpuPitchModHigh, 0);
        SPU_WRITE(kSpuNoiseLow, 0);
        SPU_WRITE(kSpuNoiseHigh, 0);
        SPU_WRITE(kSpuCdVolLeft, 0);
        SPU_WRITE(kSpuCdVolRight, 0);
        SPU_WRITE(kSpuExtVolLeft, 0);
        SPU_WRITE(kSpuExtVolRight, 0);
        RUN(2);
        STORE16(kSpuTransferUnits, 0x200);
        // `spu_init_block` to SPU RAM byte address 0x1000.
        RUN(5);
        r[A0] = kSpuInitBlock;
        r[A1] = kSpuInitBlockBytes;
        CALL(kSpuFifoUpload, 0x800C0F38);
    RESUME(0x800C0F38)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(3);
        r[V0] = kSpuVoices;
    LABEL(0x800C0F4C)
        // One voice: silent, pitch 0x3FFF, start 0x200 (byte 0x1000), no envelope.
        STORE16(r[V1] + kSpuVoiceVolLeft, 0);
        STORE16(r[V1] + kSpuVoiceVolRight, 0);
        STORE16(r[V1] + kSpuVoicePitchReg, 0x3FFF);
        STORE16(r[V1] + kSpuVoiceStartReg, 0x200);
        STORE16(r[V1] + kSpuVoiceEnvLow, 0);
        STORE16(r[V1] + kSpuVoiceEnvHigh, 0);
        RUN(4);
        r[V0] -= 1;
        r[V1] += kSpuVoiceBytes;
        GOTO_IF(r[V0] != 0, 0x800C0F4C);
    NOT_TAKEN(0x800C0F74)
        // Every voice keyed on: 0xFFFF low (the value read is dropped), the high half ORed.
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuKeyOnLow);
        RUN(1);
        STORE16(r[V1] + kSpuKeyOnLow, 0xFFFF);
        r[V0] = LOAD16U(r[V1] + kSpuKeyOnHigh);
        RUN(2);
        STORE16(r[V1] + kSpuKeyOnHigh, r[V0] | 0x00FF);
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C0FA4)
    NOT_TAKEN(0x800C0FDC)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C0FE8)
    NOT_TAKEN(0x800C1020)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C102C)
    NOT_TAKEN(0x800C1064)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C1070)
    NOT_TAKEN(0x800C10A8)
        // And keyed off the same way.
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuKeyOffLow);
        RUN(1);
        STORE16(r[V1] + kSpuKeyOffLow, 0xFFFF);
        r[V0] = LOAD16U(r[V1] + kSpuKeyOffHigh);
        RUN(2);
        STORE16(r[V1] + kSpuKeyOffHigh, r[V0] | 0x00FF);
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C10D8)
    NOT_TAKEN(0x800C1110)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C111C)
    NOT_TAKEN(0x800C1154)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C1160)
    NOT_TAKEN(0x800C1198)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C11A4)
    LABEL(0x800C11DC)
        // Both modes: no transfer outstanding, the SPU on with transfer mode 0.
        RUN(2);
        STORE32(kSpuTransferDone, 1);
        RUN(1);
        SPU_WRITE(kSpuControlReg, kSpuControlOn);
        RUN(1);
        STORE32(kSpuTransferCallback, 0);
        STORE32(kSpuSetUpWord2, 0);
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(3);
        r[V0] = 0;
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The FIFO upload: a1 bytes from a0 into SPU RAM at `spu_transfer_addr` (the transfer
// address register written once), in blocks of at most 64 bytes. 56-byte frame: the delay
// words at +16 and +20, s0-s4 at +32..+48, ra at +52; s0 the data, s1 the bytes left, s2
// the status the last wait comes back to, s3 the block's bytes, s4 its half-words left.
GAME_ROUTINE(kSpuFifoUpload, 205, label(0x800C127C), not_taken(0x800C12B4), label(0x800C12BC), label(0x800C12F4),
             not_taken(0x800C1310), label(0x800C1348), label(0x800C1380), label(0x800C13A0), not_taken(0x800C13C0),
             not_taken(0x800C13D0), label(0x800C13D8), 0x800C13F0, label(0x800C13FC), not_taken(0x800C1434),
             label(0x800C1440), not_taken(0x800C1478), label(0x800C1484), label(0x800C14AC), label(0x800C14CC),
             not_taken(0x800C14EC), not_taken(0x800C14FC), label(0x800C1504), 0x800C151C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 56;
        STORE32(r[SP] + 32, r[S0]);
        STORE32(r[SP] + 36, r[S1]);
        STORE32(r[SP] + 40, r[S2]);
        STORE32(r[SP] + 44, r[S3]);
        STORE32(r[SP] + 48, r[S4]);
        STORE32(r[SP] + 52, r[RA]);
        RUN(7);
        r[S0] = r[A0];
        r[S1] = r[A1];
        RUN(1);
        r[V0] = LOAD16U(kSpuTransferUnits);
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[A0] = LOAD16U(r[V1] + kSpuStatusReg);
        RUN(2);
        r[S2] = r[A0] & kSpuStatusMask;
        STORE16(r[V1] + kSpuTransferAddrReg, r[V0]);
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C127C)
    NOT_TAKEN(0x800C12B4)
        RUN(2);
        GOTO_IF(r[S1] == 0, 0x800C1484);
    LABEL(0x800C12BC)
        // One block: its bytes, its half-words (the last one's second byte may lie past the
        // data), through the FIFO.
        RUN(10);
        r[S3] = r[S1] <= 64 ? r[S1] : 64;
        r[S4] = (r[S3] + 1) >> 1;
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        RUN(2);
    LABEL(0x800C12F4)
        r[V0] = LOAD16U(r[S0]);
        RUN(1);
        STORE16(r[V1] + kSpuFifoReg, r[V0]);
        RUN(4);
        r[S0] += 2;
        r[S4] -= 1;
        GOTO_IF(r[S4] != 0, 0x800C12F4);
    NOT_TAKEN(0x800C1310)
        // Transfer mode 1: the FIFO written out.
        RUN(2);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(6);
        STORE16(r[V1] + kSpuControlReg, (r[V0] & ~kSpuControlModeBits) | kSpuControlFifoWrite);
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C1348)
    SPU_BOUNDED_WAIT(kSpuStatusBusy, 0, kSpuBlockWaitText, 0x800C1380, 0x800C13A0, 0x800C13C0, 0x800C13D0, 0x800C13D8,
                     0x800C13F0)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C13FC)
    NOT_TAKEN(0x800C1434)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C1440)
    NOT_TAKEN(0x800C1478)
        RUN(3);
        r[S1] -= r[S3];
        GOTO_IF(r[S1] != 0, 0x800C12BC);
    LABEL(0x800C1484)
        // Transfer mode 0, then back to the status the upload began with.
        RUN(3);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(4);
        STORE16(r[V1] + kSpuControlReg, r[V0] & ~kSpuControlModeBits);
    SPU_BOUNDED_WAIT(kSpuStatusMask, r[S2], kSpuUploadWaitText, 0x800C14AC, 0x800C14CC, 0x800C14EC, 0x800C14FC,
                     0x800C1504, 0x800C151C)
        r[RA] = LOAD32(r[SP] + 52);
        r[S4] = LOAD32(r[SP] + 48);
        r[S3] = LOAD32(r[SP] + 44);
        r[S2] = LOAD32(r[SP] + 40);
        r[S1] = LOAD32(r[SP] + 36);
        r[S0] = LOAD32(r[SP] + 32);
        RUN(6);
        r[SP] += 56;
        RETURN();
    ROUTINE_END
}

// DMA channel 4's completion: three delays after a write (none after a read), the transfer
// mode back to 0 (polled up to 3,840 further reads, silently), then the routine in
// `spu_transfer_callback` (a0 = 0xF0000000) or else the SPU transfer event delivered.
// 32-byte frame: the delay words at +16 and +20, ra at +24.
GAME_ROUTINE(kSpuDmaCompletion, 104, not_taken(0x800C1568), label(0x800C1574), not_taken(0x800C15AC), label(0x800C15B8),
             not_taken(0x800C15F0), label(0x800C15FC), label(0x800C1634), label(0x800C1660), not_taken(0x800C1674),
             label(0x800C1680), not_taken(0x800C1694), 0x800C16A0, label(0x800C16B8), 0x800C16D8)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kSpuTransferDir);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800C1634);
    NOT_TAKEN(0x800C1568)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C1574)
    NOT_TAKEN(0x800C15AC)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C15B8)
    NOT_TAKEN(0x800C15F0)
        SPU_DELAY_SETUP(16);
    SPU_DELAY_BODY(16, 0x800C15FC)
    LABEL(0x800C1634)
        RUN(1);
        r[V1] = LOAD32(kSpuBasePointer);
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(2);
        STORE16(r[V1] + kSpuControlReg, r[V0] & ~kSpuControlModeBits);
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(4);
        r[A1] = 0;
        GOTO_IF((r[V0] & kSpuControlModeBits) == 0, 0x800C1680);
    LABEL(0x800C1660)
        RUN(1);
        r[A1] += 1;
        r[V0] = LOAD16U(r[V1] + kSpuControlReg);
        RUN(3);
        GOTO_IF((r[V0] & kSpuControlModeBits) == 0, 0x800C1680);
    NOT_TAKEN(0x800C1674)
        RUN(3);
        GOTO_IF(static_cast<i32>(r[A1]) < static_cast<i32>(kSpuPollRetries), 0x800C1660);
    LABEL(0x800C1680)
        RUN(1);
        r[V0] = LOAD32(kSpuTransferCallback);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800C16B8);
    NOT_TAKEN(0x800C1694)
        RUN(1);
        r[A0] = kSpuCallbackArgument;
        RUN(2);
        CALL(r[V0], 0x800C16A0);
    RESUME(0x800C16A0)
        RUN(3);
        r[RA] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    LABEL(0x800C16B8)
        RUN(6);
        r[A0] = kSpuEventClass;
        r[A1] = kSpuEventSpec;
        RUN(2);
        CALL(kDeliverEventStub, 0x800C16D8);
    RESUME(0x800C16D8)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(4);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}
