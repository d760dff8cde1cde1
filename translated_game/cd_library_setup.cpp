// The CD library's start-up (up to five full resets with the audio path, then the default
// callbacks), its default callbacks (each delivers the kernel's CD-ROM event), the reset in
// its three modes, the forwarders into the read layer and the interrupt manager (drive
// interface reset, audio mix, sector transfer, DMA channel 3's callback, the DMA wait), and
// the conversions between sector numbers and BCD disc positions (sector n at n + 150 frames).
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_addresses.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/one_call_routine.h"

using namespace kit;
using namespace game;

namespace {

// The reciprocals the sector conversion divides by (high word of the signed product).
constexpr u32 kRecip75 = 0x1B4E81B5;   // then >> 3
constexpr u32 kRecip60 = 0x88888889;   // then + dividend, >> 5
constexpr u32 kRecip10 = 0x66666667;   // then >> 2

constexpr u32 sign_of(u32 v)
{
    return static_cast<u32>(static_cast<i32>(v) >> 31);
}

constexpr u32 sra(u32 v, u32 n)
{
    return static_cast<u32>(static_cast<i32>(v) >> n);
}

} // namespace

// A 24-byte frame with s0 at +16 and ra at +20 (four instructions in and five out).
#define S0_FRAME_ENTRY()                                                                                   \
    RUN(1);                                                                                                \
    r[SP] -= 24;                                                                                           \
    STORE32(r[SP] + 16, r[S0]);                                                                            \
    STORE32(r[SP] + 20, r[RA])
#define S0_FRAME_EXIT()                                                                                    \
    r[RA] = LOAD32(r[SP] + 20);                                                                            \
    r[S0] = LOAD32(r[SP] + 16);                                                                            \
    RUN(3);                                                                                                \
    r[SP] += 24;                                                                                           \
    RETURN();

// ---- Start-up: s0 the resets left ----
GAME_ROUTINE(kCdStartUp, 36, 0x800CEC34, 0x800CEC3C, 0x800CEC48, 0x800CEC58, 0x800CEC68, 0x800CEC78, 0x800CEC80,
             0x800CEC8C, 0x800CEC9C, 0x800CECA0)
{
    ROUTINE_BEGIN
        S0_FRAME_ENTRY();
        RUN(1);
        r[S0] = kCdStartUpResets - 1;
    RESUME(0x800CEC34)
        RUN(2);
        r[A0] = kCdResetWithAudio;  // in the call's delay slot
        CALL(kCdReset, 0x800CEC3C);
    RESUME(0x800CEC3C)
        // Only a result of exactly 1 counts.
        RUN(3);
        r[S0] -= 1;  // in the branch's delay slot
        GOTO_IF(r[V0] != 1, 0x800CEC80);
    RESUME(0x800CEC48)
        RUN(4);
        r[A0] = kCdDefaultSyncCallback;
        CALL(kCdSetSyncCallback, 0x800CEC58);
    RESUME(0x800CEC58)
        RUN(4);
        r[A0] = kCdDefaultReadyCallback;
        CALL(kCdSetReadyCallback, 0x800CEC68);
    RESUME(0x800CEC68)
        RUN(4);
        r[A0] = kCdDefaultReadCallback;
        CALL(kCdSetReadCallback, 0x800CEC78);
    RESUME(0x800CEC78)
        RUN(2);
        r[V0] = 1;  // in the jump's delay slot
        GOTO(0x800CECA0);
    RESUME(0x800CEC80)
        RUN(3);
        GOTO_IF(r[S0] != 0xFFFFFFFF, 0x800CEC34);
    RESUME(0x800CEC8C)
        RUN(4);
        r[A0] = kCdStartUpFailedText;
        CALL(kPrintfStub, 0x800CEC9C);
    RESUME(0x800CEC9C)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800CECA0)
        S0_FRAME_EXIT()
    ROUTINE_END
}

// The default callbacks: the kernel's CD-ROM event delivered, their own arguments ignored.
#define DEFAULT_CALLBACK(entry, resume, spec)                                                              \
    ONE_CALL_ROUTINE(entry, 10, resume, kDeliverEventStub, 4, r[A0] = kCdEventClass; r[A1] = spec, 3, )
DEFAULT_CALLBACK(kCdDefaultSyncCallback, 0x800CECCC, kCdEventSyncSpec)
DEFAULT_CALLBACK(kCdDefaultReadyCallback, 0x800CECF4, kCdEventReadySpec)
DEFAULT_CALLBACK(kCdDefaultReadCallback, 0x800CED1C, kCdEventReadySpec)

// ---- Reset: mode 2 the light reset (always 1); any other the full reset, mode 1 then the
// audio path; 0 when either step returns non-zero. s0 the mode ----
GAME_ROUTINE(kCdReset, 27, 0x800CED84, 0x800CED8C, 0x800CED94, 0x800CED9C, 0x800CEDA4, 0x800CEDB0, 0x800CEDB8,
             0x800CEDC0, 0x800CEDC4)
{
    ROUTINE_BEGIN
        S0_FRAME_ENTRY();
        RUN(3);
        r[S0] = r[A0];  // in the branch's delay slot
        GOTO_IF(r[A0] != kCdResetLight, 0x800CED94);
    RESUME(0x800CED84)
        RUN(2);
        CALL(kCdLightReset, 0x800CED8C);
    RESUME(0x800CED8C)
        RUN(2);
        r[V0] = 1;  // in the jump's delay slot
        GOTO(0x800CEDC4);
    RESUME(0x800CED94)
        RUN(2);
        CALL(kCdFullReset, 0x800CED9C);
    RESUME(0x800CED9C)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800CEDC0);
    RESUME(0x800CEDA4)
        RUN(3);
        r[V0] = 1;  // in the branch's delay slot
        GOTO_IF(r[S0] != kCdResetWithAudio, 0x800CEDC4);
    RESUME(0x800CEDB0)
        RUN(2);
        CALL(kCdAudioPathSetUp, 0x800CEDB8);
    RESUME(0x800CEDB8)
        RUN(2);
        const bool done = r[V0] == 0;
        r[V0] = 1;  // in the branch's delay slot
        GOTO_IF(done, 0x800CEDC4);
    RESUME(0x800CEDC0)
        RUN(1);
        r[V0] = 0;
    RESUME(0x800CEDC4)
        S0_FRAME_EXIT()
    ROUTINE_END
}

// ---- Forwarders ----
FORWARDER(kCdInterfaceReset, 0x800CEDE8, kCdDriveReset)
// The mixing record to the controller's volumes; v0 = 1.
ONE_CALL_ROUTINE(kCdMix, 9, 0x800CF2A0, kCdVolumeWrite, 2, , 4, r[V0] = 1)
// The sector data into RAM; v0 = 1 when the transfer returned 0.
ONE_CALL_ROUTINE(kCdTransfer, 9, 0x800CF2C4, kCdSectorTransfer, 2, , 4, r[V0] = r[V0] == 0 ? 1u : 0u)
// DMA channel 3's completion callback through the manager; v0 the one before.
ONE_CALL_ROUTINE(kCdSetDmaCallback, 9, 0x800CF2EC, kSetDmaCallback, 3, r[A1] = r[A0]; r[A0] = kCdDmaChannel, 3, )
FORWARDER(kCdDmaWait, 0x800CF30C, kCdDmaWaitBody)

// ---- Sector number to position: a0 sector, a1 the 3 bytes; v0 = a1 ----
// Every division truncates toward zero: the high word of the product with the reciprocal,
// shifted, less the dividend's sign. A field is stored as (x / 10) * 16 + x % 10, low 8 bits.
#define DIV_BY(value, recipe, shift, add)                                                                  \
    MULT(value, recipe);                                                                                   \
    r[V1] = MFHI();                                                                                        \
    RUN(3);                                                                                                \
    r[V1] = sra(r[V1] + ((add) ? (value) : 0u), shift) - sign_of(value)
#define BCD_OF(value)                                                                                      \
    DIV_BY(value, kRecip10, 2, false);                                                                     \
    RUN(5);                                                                                                \
    r[V0] = (r[V1] << 4) + ((value) - 10 * r[V1])

GAME_ROUTINE(kCdSectorToPosition, 65)
{
    ROUTINE_BEGIN
        // n = a0 + 150; q = n / 75 (t0), frame = n - 75q (t1).
        RUN(2);
        r[A0] += kCdPositionSectorOffset;
        DIV_BY(r[A0], kRecip75, 3, false);
        RUN(5);
        r[T0] = r[V1];
        r[T1] = r[A0] - kCdFramesPerSecond * r[T0];
        // minute = q / 60 (t2), second = q - 60 minute (t3).
        RUN(2);
        DIV_BY(r[T0], kRecip60, 5, true);
        RUN(5);
        r[T2] = r[V1];
        r[T3] = r[T0] - 60 * r[T2];
        // Second at +1, frame at +2, minute at +0.
        RUN(2);
        BCD_OF(r[T3]);
        STORE8(r[A1] + 1, r[V0]);
        RUN(2);
        BCD_OF(r[T1]);
        STORE8(r[A1] + 2, r[V0]);
        RUN(2);
        BCD_OF(r[T2]);
        STORE8(r[A1], r[V0]);
        RUN(2);
        r[V0] = r[A1];  // in the return's delay slot
        RETURN();
    ROUTINE_END
}

// ---- Position to sector: a0 the 3 bytes; v0 = 75 (60 minute + second) + frame - 150 ----
// Each byte decoded as (b >> 4) * 10 + (b & 15), the nibbles not checked.
GAME_ROUTINE(kCdPositionToSector, 32)
{
    ROUTINE_BEGIN
        r[V0] = LOAD8U(r[A0]);
        r[V1] = LOAD8U(r[A0] + 1);
        r[A1] = LOAD8U(r[A0] + 2);
        RUN(27);
        r[V0] = (r[V0] >> 4) * 10 + (r[V0] & 15);
        r[V1] = (r[V1] >> 4) * 10 + (r[V1] & 15);
        r[A1] = (r[A1] >> 4) * 10 + (r[A1] & 15);
        r[V0] = kCdFramesPerSecond * (60 * r[V0] + r[V1]) + r[A1] - kCdPositionSectorOffset;
        RUN(2);
        RETURN();
    ROUTINE_END
}
