// The music player's SPU routines on the machine's SPU model and DMA controller: the
// SPU reset's stores in order and what the SPU shows after it, one voice's reset and
// volume pair over a table of voices and scales, the idle wait on the status register,
// and the sample upload by DMA channel 4 seen in SPU RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

// MIPS register numbers used as indexes into m.r: v0 and v1 carry results, a0 to a3 arguments.
constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7;
constexpr u32 kSp = 29;

// Mask for one register in the word changed_registers returns; n has to stay below 32, or the
// shift is undefined.
u32 bit(u32 n)
{
    return 1u << n;
}

// Stores to the SPU's registers and to DPCR, in order.
std::vector<DeviceWrite> sound_writes(const BiosMachine& m, size_t from = 0)
{
    std::vector<DeviceWrite> out;
    // `from` counts entries of the unfiltered log, so callers take it from device_writes().size()
    // before a call, not from the size of an earlier filtered list.
    for (size_t i = from; i < m.device_writes().size(); ++i) {
        DeviceWrite w = m.device_writes()[i];
        // Drops the segment bits, so a store through 0xBF801DAA and one through 0x1F801DAA compare
        // equal.
        w.address &= 0x1FFFFFFF;
        if ((w.address >= 0x1F801C00 && w.address < 0x1F801E00) || w.address == kDpcr ||
            (w.address >= kDma4Base && w.address <= kDma4Control) || w.address == kSpuBusDelay)
            out.push_back(w);
    }
    return out;
}

// The last field is the store's width in bytes, so the expected lists tell a halfword store from a
// word store.
DeviceWrite h(u32 address, u32 value)
{
    return {address, value, 2};
}
DeviceWrite w32(u32 address, u32 value)
{
    return {address, value, 4};
}

// Wraps the array because C++ can't return a bare one by value. Callers read snapshot(m).v within
// one full expression, which is as long as the temporary lives.
struct Regs {
    u32 v[32];
};
Regs snapshot(const BiosMachine& m)
{
    Regs out;
    std::memcpy(out.v, m.r, sizeof out.v);
    return out;
}

struct ShellSpu : ::testing::Test {
    // m is constructed before this body runs, so the SPU model starts fresh with the machine
    // already in place.
    ShellSpu() { spu_init(); }
    BiosMachine m;
};

TEST_F(ShellSpu, InitStoresInOrderAndLeavesTheSpuOnAndMuted)
{
    // Channel 4 owns bits 16 to 19, so the word stored is 0x07604321. With that digit at 0, the
    // 0x000B0000 the routine adds shows exactly: 0x076B4321.
    psx_write_word(kDpcr, 0x07654321 & ~0x000F0000u);  // other channels' bits, channel 4 off
    psx_write_half(kShellSpuControl, 0xC0FF);
    u32 before[32];
    std::memcpy(before, m.r, sizeof before);
    ASSERT_EQ(m.call(kSpuInit), End::Returned);
    const u32 dpcr = 0x07604321 | 0x000B0000;
    EXPECT_EQ(psx_read_word(kDpcr), dpcr) << "exactly 0x000B0000 on top of the bits found";
    // The order is part of the check: control drops to 0 in the fourth store and gets 0x8000 in
    // the last, so the stores between them reach an SPU that is switched off. 0x8000 has bit 15
    // (on) set and bit 14 (unmute) clear.
    const std::vector<DeviceWrite> expected = {
        w32(kDpcr, dpcr),       h(0x1F801D80, 0x3800), h(0x1F801D82, 0x3800), h(kShellSpuControl, 0),
        h(0x1F801D88, 0),       h(0x1F801D8A, 0),      h(0x1F801D8C, 0xFFFF), h(0x1F801D8E, 0xFFFF),
        h(0x1F801DAC, 4),       h(0x1F801DB0, 0),      h(0x1F801DB2, 0),      h(0x1F801D90, 0),
        h(0x1F801D92, 0),       h(0x1F801D94, 0),      h(0x1F801D96, 0),      h(0x1F801D98, 0),
        h(0x1F801D9A, 0),       h(0x1F801DB4, 0),      h(0x1F801DB6, 0),      h(kShellSpuControl, 0x8000),
    };
    EXPECT_EQ(sound_writes(m), expected);
    EXPECT_EQ(spu_ctrl_read(), 0x8000u);
    EXPECT_EQ(psx_read_half(kShellSpuStatus) & 0x07FF, 0u) << "a quiet status: the idle wait will return";
    // ra and sp are left out of the comparison. Equality with the mask works both ways: a further
    // changed register fails, and so does one of these three staying as it was.
    EXPECT_EQ(changed_registers(before, snapshot(m).v) & ~(bit(31) | bit(kSp)), bit(kV0) | bit(kV1) | bit(kA0));
    EXPECT_EQ(m.r[kV0], 0x8000u);
    EXPECT_EQ(m.r[kV1], kShellIoBase);
}

TEST_F(ShellSpu, VoiceResetSilencesOneVoice)
{
    // The first voice, one in the middle and the last of 24. After voice 23 the next halfword is
    // no longer a voice but 0x1F801D80, the left main volume.
    for (u32 voice : {0u, 5u, 23u}) {
        SCOPED_TRACE(voice);
        const u32 base = kShellSpuVoices + 16 * voice;
        // Fills the eight halfwords with nonzero values, so a zero read back later must come from
        // the routine.
        for (u32 off = 0; off < 16; off += 2)
            psx_write_half(base + off, 0x1234 + off);
        psx_write_half(base + 16, 0x5555);  // the next voice's left volume, or main volume
        const size_t from = m.device_writes().size();
        m.r[kA1] = 0xA1A1A1A1;
        m.r[kV1] = 0xB1B1B1B1;
        m.r[kV0] = 0;
        u32 before[32];
        std::memcpy(before, m.r, sizeof before);
        // Must follow the copy: the register file gets the voice number just after it, and a0
        // should count as changed against the argument passed in.
        before[kA0] = voice;
        m.r[kA0] = voice;
        ASSERT_EQ(m.call(kVoiceReset, {voice, 0xA1A1A1A1}), End::Returned);
        // Offset 8 gets 0x000F and the other seven halfwords 0. Offset 10 comes last, after 12 and
        // 14, so a loop over rising offsets wouldn't match.
        EXPECT_EQ(sound_writes(m, from), (std::vector<DeviceWrite>{h(base, 0), h(base + 2, 0), h(base + 4, 0),
                                                                   h(base + 6, 0), h(base + 8, 0x000F),
                                                                   h(base + 12, 0), h(base + 14, 0),
                                                                   h(base + 10, 0)}));
        EXPECT_EQ(spu_read(base + 8), 0x000Fu);
        EXPECT_EQ(spu_read(base + 4), 0u);
        EXPECT_EQ(spu_read(base + 16), 0x5555u) << "nothing written past the voice";
        EXPECT_EQ(m.r[kA0], base);
        EXPECT_EQ(m.r[kV0], 15u);
        EXPECT_EQ(m.r[kA1], 0xA1A1A1A1u);
        EXPECT_EQ(m.r[kV1], 0xB1B1B1B1u);
        EXPECT_EQ(changed_registers(before, snapshot(m).v) & ~(bit(31) | bit(kSp)), bit(kV0) | bit(kA0));
    }
}

TEST_F(ShellSpu, VoiceVolumeIsScaledByTheShellsWord)
{
    struct Case {
        u32 scale, left, right, out_left, out_right;
    };
    // The scale is a 16.16 factor: output = low 16 bits of (scale * volume) >> 16. Half of 0x3F00
    // is 0x8000 * 0x3F00 = 0x1F800000, giving 0x1F80; with -0x3F00 the product is 0xE0800000,
    // giving 0xE080.
    const Case cases[] = {
        {0x00010000, 0x3F00, 0x1000, 0x3F00, 0x1000},                  // unscaled
        {0x00008000, 0x3F00, 0x2000, 0x1F80, 0x1000},                  // half
        {0x00010000, static_cast<u32>(-0x100), 0, 0xFF00, 0},          // a negative volume (tremolo)
        {0x00008000, static_cast<u32>(-0x3F00), 0x3F00, 0xE080, 0x1F80},
        {0x00018000, 0x3F00, 0x0100, 0x5E80, 0x0180},                  // above one
        {0, 0x3F00, 0x3F00, 0, 0},
    };
    u32 voice = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m.put_word(kMusicVolumeScale, c.scale);
        const u32 base = kShellSpuVoices + 16 * voice;
        const size_t from = m.device_writes().size();
        // Gives registers 8 to 25 a value of their own, so the loop at the end of the case catches
        // a scratch register the routine uses, even if it only swaps two.
        for (u32 t = 8; t <= 25; ++t)
            m.r[t] = 0x0DD00000 + t;
        m.r[kA3] = 0x0A3A3A3A;
        ASSERT_EQ(m.call(kVoiceSetVolume, {voice, c.left, c.right, 0x0A3A3A3A}), End::Returned);
        EXPECT_EQ(sound_writes(m, from), (std::vector<DeviceWrite>{h(base, c.out_left), h(base + 2, c.out_right)}));
        if (c.out_left < 0x8000) {  // bit 15 would ask the SPU for a sweep: the model's own reading
            EXPECT_EQ(spu_read(base), c.out_left);
        }
        // Needs no guard like the left side: the table has no right output with bit 15 set.
        EXPECT_EQ(spu_read(base + 2), c.out_right);
        // Both factors become signed 32-bit values before widening, as a signed multiply takes
        // them; a plain u32 product would lose the sign and the high half.
        const i64 second = static_cast<i64>(static_cast<i32>(c.scale)) * static_cast<i32>(c.right);
        EXPECT_EQ(m.ctx->lo, static_cast<u32>(second)) << "HI/LO hold the second product";
        EXPECT_EQ(m.ctx->hi, static_cast<u32>(static_cast<u64>(second) >> 32));
        EXPECT_EQ(m.r[kV0], static_cast<u32>(second) >> 16);
        EXPECT_EQ(m.r[kV1], c.scale);
        EXPECT_EQ(m.r[kA0], base);
        EXPECT_EQ(m.r[kA1], c.left);
        EXPECT_EQ(m.r[kA2], c.right);
        EXPECT_EQ(m.r[kA3], 0x0A3A3A3Au);
        for (u32 t = 8; t <= 25; ++t)
            EXPECT_EQ(m.r[t], 0x0DD00000 + t) << "register " << t;
        // Steps through voices 3, 10, 17, 0, 7 and 14, so the address calculation is tried on a
        // different voice per case.
        voice = (voice + 7) % 24;
    }
}

TEST_F(ShellSpu, IdleWaitReturnsOnAQuietStatus)
{
    psx_write_half(kShellSpuControl, 0x8000);
    const u64 start = psx_get_cycle_count();
    ASSERT_EQ(m.call(kSpuWaitIdle), End::Returned);
    const u64 quiet = psx_get_cycle_count() - start;
    EXPECT_EQ(m.r[kV0], 2045u);
    EXPECT_EQ(m.r[kV1], kShellIoBase);
    // At no less than three cycles a pass, 2045 passes take at least 6135 cycles. The upper bound,
    // 49080, leaves room for slower passes but not for a wait that goes on.
    EXPECT_GE(quiet, 3u * 2045u) << "one whole delay first";
    EXPECT_LT(quiet, 2u * 3u * 2045u * 4u) << "and only one";
}

TEST_F(ShellSpu, IdleWaitKeepsWaitingWhileTheStatusShowsAMode)
{
    psx_write_half(kShellSpuControl, 0x8020);  // DMA-write mode shows in status bits 5 and 7
    // Without a mode bit showing, the call below would return and the test would say nothing about
    // waiting.
    ASSERT_NE(psx_read_half(kShellSpuStatus) & 0x07FF, 0u);
    // The 2 is the run's time budget; running out of it is the expected result, since nothing
    // changes the status.
    EXPECT_EQ(m.call(kSpuWaitIdle, {}, 2), End::OutOfTime);
}

// ---- The sample upload ----

constexpr u32 kSamples = 0x80100000;
// The upload stores 514 in the transfer address register, which counts in units of 8 bytes: 514 *
// 8 = 0x1010.
constexpr u32 kSpuSampleBase = 0x1010;

// Writes whole words, so a length that isn't a multiple of 4 is rounded up. The unsigned products
// wrap, and the seed makes the data differ between cases.
void put_pattern(BiosMachine& m, u32 address, u32 bytes, u32 seed)
{
    for (u32 i = 0; i < bytes; i += 4)
        m.put_word(address + i, seed * 0x9E3779B1u + i * 0x01000193u);
}

TEST_F(ShellSpu, UploadMovesWholeBlocksToSpuRam0x1010)
{
    struct Case {
        u32 bytes, bcr;
    };
    // The high half of the block word is the size in 64-byte blocks, rounded up: 65 bytes take 2,
    // 1000 take 16 (0x10). The low half, 0x10, is the block length in words.
    for (const Case& c : {Case{64, 0x00010010}, Case{65, 0x00020010}, Case{1000, 0x00100010}, Case{4096, 0x00400010}}) {
        SCOPED_TRACE(c.bytes);
        // The zero checks on both sides of the uploaded block count on a fresh SPU model for each
        // size.
        spu_init();
        ASSERT_EQ(m.call(kSpuInit), End::Returned);
        const u32 moved = (c.bcr >> 16) * 64;
        put_pattern(m, kSamples, moved + 64, c.bytes);
        psx_write_word(kSpuBusDelay, 0x2F0F31E1);
        const size_t from = m.device_writes().size();
        ASSERT_EQ(m.call(kSpuUpload, {kSamples, c.bytes}), End::Returned);
        // The SPU is put in DMA-write mode and the bus delay loses bits 24 to 27 before the
        // channel is set up. The channel control word, whose bit 24 starts the transfer, has to
        // come last.
        EXPECT_EQ(sound_writes(m, from),
                  (std::vector<DeviceWrite>{h(kShellSpuTransferAddress, 514), h(kShellSpuControl, 0x8020),
                                            w32(kSpuBusDelay, 0x200F31E1), w32(kDma4Base, kSamples),
                                            w32(kDma4Block, c.bcr), w32(kDma4Control, 0x01000201)}));
        const u8* ram = spu_get_ram();
        std::string want = m.bytes(kSamples, moved);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(ram + kSpuSampleBase), moved), want)
            << "n whole blocks at 0x1010";
        EXPECT_EQ(ram[kSpuSampleBase + moved], 0) << "nothing past the last block";
        EXPECT_EQ(ram[kSpuSampleBase - 1], 0);
        // A clear bit 24 means the transfer was over when the routine returned, so SPU RAM can be
        // compared at once.
        EXPECT_EQ(psx_read_word(kDma4Control) & 0x01000000, 0u);
        EXPECT_EQ(m.r[kA0], kShellIoBase);
        EXPECT_EQ(m.r[kV1], 0x01000000u);
        EXPECT_EQ(m.r[kV0], 0u);
        EXPECT_EQ(m.r[kA2], 0xF0FFFFFFu);
        EXPECT_EQ(m.r[kA1], 0x200F31E1u);
    }
}

TEST_F(ShellSpu, UploadKeepsTheOtherControlAndDelayBits)
{
    struct Case {
        u32 control, delay;
    };
    // Bits 4 and 5 of control become 2 and the rest stays: 0xC0FF turns into 0xC0EF, 0xC01F into
    // 0xC02F. The delay loses bits 24 to 27: 0xFFFFFFFF turns into 0xF0FFFFFF.
    for (const Case& c : {Case{0xC0FF, 0x00001325}, Case{0x8000, 0x0F000000}, Case{0xC01F, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.control);
        ASSERT_EQ(m.call(kSpuInit), End::Returned);
        psx_write_half(kShellSpuControl, c.control);
        psx_write_word(kSpuBusDelay, c.delay);
        const size_t from = m.device_writes().size();
        ASSERT_EQ(m.call(kSpuUpload, {kSamples, 0}), End::Returned);
        const std::vector<DeviceWrite> seen = sound_writes(m, from);
        // A length of 0 still makes the same six stores, so the indexes below follow the order of
        // the upload test above.
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_EQ(seen[1], h(kShellSpuControl, (c.control & 0xFFCF) | 0x20));
        EXPECT_EQ(seen[2], w32(kSpuBusDelay, c.delay & 0xF0FFFFFF));
        EXPECT_EQ(seen[4], w32(kDma4Block, 0x00000010)) << "no bytes, no blocks";
        EXPECT_EQ(m.r[kA1], c.delay & 0xF0FFFFFF);
    }
}

} // namespace
