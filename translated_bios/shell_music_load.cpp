// The music player's module loader and its stop. The loader builds the sample table
// (SPU addresses from 0x1010 on, in 16-byte units, with each sample's finetune and volume),
// finds the pattern count as the largest order entry plus one, uploads the sample data
// (from after the patterns, from a given address, or not at all), resets the 24 voices,
// stands the player before row 0 of order 0 with speed 6, switches the SPU's output on and
// sets tempo 125. Its registers: t0 = module, t1 = sample source, t2 = the data page,
// a3 = the running SPU address (then the sample bytes), s1 = patterns x channels.
#include "translated_bios/shell_kit.h"
#include "translated_bios/shell_music_addresses.h"

using namespace kit;
using namespace virezazi::shell;

namespace {

constexpr u32 kDataPage = 0x80040000;
constexpr u32 kSampleRamBase = 0x1010;
constexpr u32 kSampleHeaders = 42;  // 30 bytes a sample from here: length, finetune, volume
constexpr u32 kSongLength = 950;
constexpr u32 kOrderTable = 952;
constexpr u32 kOrderTableEnd = 1080;
constexpr u32 kPatterns = 1084;
constexpr u32 kNoUpload = 0xFFFFFFFF;
constexpr u32 kNoSource = 0;
constexpr u32 kSoundRamBytes = 0x80000;

} // namespace

BIOS_ROUTINE(VireZAZI, 1FC0D698, 123, 0x800331B0, 0x800331B8, 0x800331C4, 0x800331DC, 0x80033214,
             0x80033230, 0x80033244, 0x80033248, 0x80033254, 0x8003326C, 0x80033274, 0x8003327C,
             0x800332D8, 0x800332E0, 0x800332E8, 0x80033324, 0x80033338, 0x80033350, 0x80033364,
             0x8003336C)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 24, r[S1]);
        STORE32(r[SP] + 20, r[S0]);
        RUN(2);
        r[T0] = r[A0];
        CALL(kSpuInit, 0x800331B0);
    RESUME(0x800331B0)
        RUN(2);
        r[A0] = r[T0];
        CALL(kMusicChannelCount, 0x800331B8);
    RESUME(0x800331B8)
        RUN(2);
        r[T2] = kDataPage;
        // More channels than the player has records and voices (or a count below 0) is no
        // module either: its rows would run past both.
        if (r[V0] - 1 >= kMusicMaxChannels)
            r[V0] = 0;
        STORE32(kMusicChannels, r[V0]);  // in the test's delay slot: stored either way
        GOTO_IF(r[V0] == 0, 0x80033350);
    RESUME(0x800331C4)
        RUN(6);
        r[T1] = r[A1];
        r[A3] = kSampleRamBase;
        r[A2] = r[T0] + kSampleHeaders + 31 * 30;  // the header pointer's end
        r[A0] = r[T0] + kSampleHeaders;
        r[A1] = kMusicSampleTable;
    RESUME(0x800331DC)  // one sample entry
        RUN(1);
        r[V0] = r[A3] >> 4;
        STORE16(r[A1], r[V0]);
        r[V0] = LOAD8U(r[A0] + 2);
        STORE8(r[A1] + 2, r[V0]);
        r[V0] = LOAD8U(r[A0] + 3);
        STORE8(r[A1] + 3, r[V0]);
        r[V0] = LOAD8U(r[A0] + 0);
        r[V1] = LOAD8U(r[A0] + 1);
        RUN(6);
        r[A3] += (r[V0] << 8) + r[V1];
        r[V0] <<= 8;
        r[A0] += 30;
        r[A1] += 4;
        GOTO_IF(r[A0] != r[A2], 0x800331DC);
    RESUME(0x80033214)
        r[V0] = LOAD8U(r[T0] + kSongLength);
        RUN(1);
        // A song longer than the order table, or samples that do not fit in sound RAM after
        // 0x1010 in whole blocks, would be played past the module's end: no module. The
        // block's store then clears the channel count instead, and the block ends in the
        // way out (v0 = 0) instead of going on into the order scan.
        const bool refused = r[V0] > kMusicOrderEntries ||
                             kSampleRamBase + ((r[A3] - kSampleRamBase + 63) & ~63u) > kSoundRamBytes;
        STORE32(refused ? kMusicChannels : kMusicSongLength, refused ? 0 : r[V0]);
        RUN(4);
        r[V1] = 0;
        r[A0] = r[T0] + kOrderTable;
        r[A1] = r[T0] + kOrderTableEnd;
        r[A3] -= kSampleRamBase;  // the bytes to upload
        if (refused)
            r[V0] = 0;
        GOTO_IF(refused, 0x80033350);
    RESUME(0x80033230)  // the largest pattern number
        r[V0] = LOAD8U(r[A0]);
        RUN(4);
        r[A2] = r[V1] < r[V0] ? 1 : 0;
        GOTO_IF(r[A2] == 0, 0x80033248);
    RESUME(0x80033244)
        RUN(1);
        r[V1] = r[V0];
    RESUME(0x80033248)
        RUN(3);
        r[A0] += 1;
        GOTO_IF(r[A0] != r[A1], 0x80033230);
    RESUME(0x80033254)
        r[A1] = LOAD32(kMusicChannels);
        RUN(1);
        r[V1] += 1;  // the pattern count
        OP(mult, V1, A1);  // patterns x channels, taken from LO after the upload
        RUN(3);
        r[A2] = kNoUpload;
        GOTO_IF(r[T1] == kNoSource, 0x80033364);
    RESUME(0x8003326C)  // the samples from the address given, unless there are none to send
        RUN(2);
        r[A0] = r[T1];
        GOTO_IF(r[T1] == r[A2], 0x8003327C);
    RESUME(0x80033274)
        RUN(2);
        r[A1] = r[A3];
        CALL(kSpuUpload, 0x8003327C);
    RESUME(0x8003327C)  // the start position
        OP(mflo, S1);
        RUN(1);
        r[V0] = r[T0] + kOrderTable;
        STORE32(kMusicOrderTable, r[V0]);
        STORE32(kMusicOrder, 0);
        r[V0] = LOAD8U(r[T0] + kOrderTable);
        RUN(1);
        STORE32(kMusicPattern, r[V0]);
        STORE32(kMusicRow, 0);
        RUN(1);
        r[V1] = 6;
        STORE32(kMusicSpeed, r[V1]);
        STORE32(kMusicTick, r[V1]);  // equal to the speed: the first tick is a row tick
        r[V1] = LOAD32(kMusicChannels);
        RUN(1);
        OP(mult, V0, V1);
        OP(mflo, V0);
        RUN(3);
        r[V0] = (r[V0] << 8) + r[T0] + kPatterns;
        STORE32(kMusicRowCells, r[V0]);
        RUN(2);
        r[V1] = 0;
        r[A1] = 23;
        RUN(2);
    RESUME(0x800332D8)  // voices 0-23
        RUN(2);
        r[A0] = r[V1];
        CALL(kVoiceReset, 0x800332E0);
    RESUME(0x800332E0)
        RUN(2);
        const bool more = r[V1] != r[A1];
        r[V1] += 1;
        GOTO_IF(more, 0x800332D8);
    RESUME(0x800332E8)
        STORE32(kMusicBreakPending, 0);
        STORE32(kMusicJumpPending, 0);
        STORE32(kMusicLoopRow, 0);
        STORE32(kMusicLoopCount, 0);
        RUN(4);
        r[A0] = kMusicChannelTable;
        r[A1] = 0;
        r[A2] = 384;
        RUN(6);  // the arguments and the call
        STORE8(kMusicPatternDelay, 0);  // in the call's delay slot
        CALL(kShellMemset, 0x80033324);
    RESUME(0x80033324)
        RUN(2);
        r[V1] = kShellIoBase;
        r[V0] = 0xC000;
        STORE16(kShellSpuControl, r[V0]);  // on and unmuted
        RUN(2);
        r[A0] = 125;
        CALL(kMusicSetTempo, 0x80033338);
    RESUME(0x80033338)
        RUN(2);
        r[V0] = (r[S1] << 8) + 132;
        RUN(4);
    RESUME(0x80033350)
        r[RA] = LOAD32(r[SP] + 28);
        r[S1] = LOAD32(r[SP] + 24);
        r[S0] = LOAD32(r[SP] + 20);
        RUN(2);
        r[SP] += 32;
        RETURN();
    RESUME(0x80033364)  // the samples from after the patterns
        OP(mflo, A0);
        RUN(1);
        r[A0] <<= 8;
    RESUME(0x8003336C)
        RUN(6);
        r[A0] += r[T0] + kPatterns;
        GOTO(0x80033274);
    ROUTINE_END
}

// music_load_module: the module's own samples (a1 = 0), in the jump's delay slot.
BIOS_ROUTINE(VireZAZI, 1FC0D884, 2)
{
    ROUTINE_BEGIN
        RUN(2);
        r[A1] = 0;
        JUMP(kMusicLoad);
    ROUTINE_END
}

// music_stop: the SPU reset (a1 = 24 in the call's delay slot), then voices 0-23 with v1
// counting in the delay slots; the player's variables are left as they are.
BIOS_ROUTINE(VireZAZI, 1FC0D88C, 14, 0x8003339C, 0x800333A4, 0x800333AC, 0x800333B4)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 20, r[RA]);
        RUN(2);
        r[A1] = 24;
        CALL(kSpuInit, 0x8003339C);
    RESUME(0x8003339C)
        RUN(2);
        r[V1] = 0;
        r[A0] = r[V1];
    RESUME(0x800333A4)
        RUN(2);
        r[V1] += 1;
        CALL(kVoiceReset, 0x800333AC);
    RESUME(0x800333AC)
        RUN(2);
        const bool more = r[V1] != r[A1];
        r[A0] = r[V1];
        GOTO_IF(more, 0x800333A4);
    RESUME(0x800333B4)
        r[RA] = LOAD32(r[SP] + 20);
        RUN(3);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}
