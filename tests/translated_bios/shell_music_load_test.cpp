// The music player's loader and stop on the machine's SPU model, with a small module laid
// out in guest RAM by the test: the sample table, the pattern count over all 128 order
// entries, the three upload choices (after the patterns, from an address, none) seen in
// SPU RAM and the DMA registers, the start position and cleared state, the voice resets
// in order and the SPU switched on before the tempo; an unknown signature; the stop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/sound/spu.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

// These index m.r by the MIPS register numbers: v0 carries the return value, and s0, s1 and sp
// must come back from a call as they went in.
constexpr u32 kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kS0 = 16, kS1 = 17, kSp = 29;
constexpr u32 kModule = 0x80100000;
constexpr u32 kElsewhere = 0x80180000;

// The module that lay_out writes. The lengths are counted in bytes as stored, so the defaults take
// 0x518 bytes of samples, and the highest order entry, 2, makes three patterns.
struct Module {
    std::string signature = "HIT4";
    u32 channels = 4;
    std::vector<u32> lengths = {0x0400, 0x0100, 0, 0x0018};
    std::vector<u8> orders = {0, 1, 0, 2};
    u8 song_length = 4;
    u8 beyond = 0;  // an order entry past the song length (position 100)
};

// The module holds no pattern count, so it follows from the highest order entry plus one. The
// entry past the song length counts too: with beyond at 200 the result is 201 although the song is
// four positions long.
u32 patterns_of(const Module& mod)
{
    u32 top = mod.beyond;
    for (u8 o : mod.orders)
        top = std::max<u32>(top, o);
    return top + 1;
}

// The sum needs 32 bits, since eight lengths near 0xFFFF come to 0x7EFC0.
u32 sample_bytes(const Module& mod)
{
    u32 t = 0;
    for (u32 l : mod.lengths)
        t += l;
    return t;
}

// A step of 7 is odd, so 256 neighbouring bytes all differ, and data copied from a shifted place
// shows. Byte 0 is 3, which differs from cleared RAM.
u8 sample_byte(u32 i)
{
    return static_cast<u8>(i * 7 + 3);
}

// The module at kModule and its sample data after the patterns.
void lay_out(BiosMachine& m, const Module& mod)
{
    // 1084 bytes is the header up to the first pattern: the 31 sample records, the song length at
    // 950, 128 order entries from 952 and the signature at 1080.
    std::string bytes(1084, '\0');
    for (u32 i = 0; i < 31; ++i) {
        const u32 len = i < mod.lengths.size() ? mod.lengths[i] : 0;
        // Lengths are stored high byte first, so 0x0400 becomes 04 00, the reverse of the guest's
        // own byte order.
        bytes[42 + 30 * i] = static_cast<char>(len >> 8);
        bytes[43 + 30 * i] = static_cast<char>(len);
        // Finetune and volume change with the index, so an entry read from a neighbouring sample's
        // record is noticed.
        bytes[44 + 30 * i] = static_cast<char>(i % 16);       // finetune
        bytes[45 + 30 * i] = static_cast<char>(64 - i);       // volume
    }
    bytes[950] = static_cast<char>(mod.song_length);
    for (size_t i = 0; i < mod.orders.size(); ++i)
        bytes[952 + i] = static_cast<char>(mod.orders[i]);
    bytes[952 + 100] = static_cast<char>(mod.beyond);
    std::memcpy(&bytes[1080], mod.signature.data(), 4);
    m.put_bytes(kModule, bytes);
    // A pattern has 64 rows of 4 bytes for each channel, hence 256 bytes a channel. Three patterns
    // of four channels take 3072 bytes.
    const u32 pattern_bytes = patterns_of(mod) * mod.channels * 256;
    m.fill(kModule + 1084, pattern_bytes, 0xEE);
    // The data runs 64 bytes past the last sample because uploads go in whole 64-byte blocks. The
    // default 0x518 bytes are sent as 0x540, and the tail must hold known values to be compared.
    std::string samples(sample_bytes(mod) + 64, '\0');
    for (u32 i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<char>(sample_byte(i));
    m.put_bytes(kModule + 1084 + pattern_bytes, samples);
}

// Garbage where the loader must clear or set, and in the two words it must leave alone.
void dirty_state(BiosMachine& m)
{
    // A word that still reads 0xBAD0BAD0 after the call was not written by the loader, which
    // zeroed memory could not show.
    for (u32 a = 0x80043D48; a < 0x80043D8C; a += 4)
        m.put_word(a, 0xBAD0BAD0);
    m.fill(kMusicChannelTable, 384, 0x5A);
}

struct ShellMusicLoad : ::testing::Test {
    // Sound RAM and the SPU registers are reached through free functions and are not part of m, so
    // each test resets them itself.
    ShellMusicLoad() { spu_init(); }
    // Returns the base addresses given to DMA channel 4 since log position `from`, which shows
    // both how many transfers began and where they read. The log grows over the whole life of the
    // machine, so callers note its size before the call. The mask lets addresses from different
    // MIPS segments compare equal.
    std::vector<u32> dma_bases(size_t from) const
    {
        std::vector<u32> out;
        for (size_t i = from; i < m.device_writes().size(); ++i)
            if ((m.device_writes()[i].address & 0x1FFFFFFF) == kDma4Base)
                out.push_back(m.device_writes()[i].value);
        return out;
    }
    BiosMachine m;
};

TEST_F(ShellMusicLoad, LoadsAFourChannelModuleAndItsSamples)
{
    const Module mod;
    lay_out(m, mod);
    dirty_state(m);
    m.r[kS0] = 0x50505050;
    m.r[kS1] = 0x51515151;
    const size_t from = m.device_writes().size();
    ASSERT_EQ(m.call(kMusicLoad, {kModule, 0}), End::Returned);
    // The value is the distance from the order table to the samples: 128 orders and 4 signature
    // bytes, then 3072 bytes of patterns.
    EXPECT_EQ(m.r[kV0], 3204u) << "132 + 3 patterns x 4 channels x 256";
    EXPECT_EQ(m.r[kS0], 0x50505050u);
    EXPECT_EQ(m.r[kS1], 0x51515151u);
    EXPECT_EQ(m.r[kSp], kStack);

    // The sample table: SPU addresses in 16-byte units from 0x1010, truncated.
    const u32 expected_address[] = {0x101, 0x141, 0x151, 0x151, 0x152, 0x152};
    // Starts are the running byte address divided by 16: 0x1010 + 0x400 gives 0x141, and + 0x100
    // gives 0x151. The empty sample 2 shares its start with sample 3, whose 0x18 bytes lead to
    // 0x1528, stored as 0x152. The rest are empty and stay there, so index 5 stands for all of
    // them.
    for (u32 i = 0; i < 31; ++i) {
        SCOPED_TRACE(i);
        // An entry packs the address in the low half-word, the finetune in the next byte and the
        // volume in the top byte.
        const u32 e = m.word(kMusicSampleTable + 4 * i);
        EXPECT_EQ(e & 0xFFFF, expected_address[std::min<u32>(i, 5)]);
        EXPECT_EQ((e >> 16) & 0xFF, i % 16) << "finetune";
        EXPECT_EQ(e >> 24, 64 - i) << "volume";
    }

    // The samples from after the patterns, in whole 64-byte blocks at SPU RAM 0x1010.
    const u32 source = kModule + 1084 + 3 * 4 * 256;
    EXPECT_EQ(dma_bases(from), std::vector<u32>{source});
    const u8* ram = spu_get_ram();
    for (u32 i = 0; i < 0x540; ++i)
        ASSERT_EQ(ram[0x1010 + i], sample_byte(i)) << "byte " << i;
    // One block too many would have put sample_byte(0x540), 0xC3, here.
    EXPECT_EQ(ram[0x1010 + 0x540], 0);

    EXPECT_EQ(m.word(kMusicChannels), 4u);
    EXPECT_EQ(m.word(kMusicSongLength), 4u);
    EXPECT_EQ(m.word(kMusicOrderTable), kModule + 952);
    EXPECT_EQ(m.word(kMusicOrder), 0u);
    EXPECT_EQ(m.word(kMusicPattern), 0u);
    EXPECT_EQ(m.word(kMusicRow), 0u);
    EXPECT_EQ(m.word(kMusicSpeed), 6u);
    EXPECT_EQ(m.word(kMusicTick), 6u) << "the first tick is a row tick";
    EXPECT_EQ(m.word(kMusicRowCells), kModule + 1084);
    EXPECT_EQ(m.word(kMusicBreakPending), 0u);
    EXPECT_EQ(m.word(kMusicJumpPending), 0u);
    EXPECT_EQ(m.word(kMusicLoopRow), 0u);
    EXPECT_EQ(m.word(kMusicLoopCount), 0u);
    // The delay is a single byte, the lowest of its word in little-endian memory, so the three
    // bytes above it must keep the garbage.
    EXPECT_EQ(m.word(kMusicPatternDelay) & 0xFF, 0u);
    EXPECT_EQ(m.word(kMusicPatternDelay) >> 8, 0xBAD0BAu) << "only the byte";
    EXPECT_EQ(m.word(kMusicJumpOrder), 0xBAD0BAD0u) << "left for its pending flag";
    EXPECT_EQ(m.word(kMusicBreakRow), 0xBAD0BAD0u);
    EXPECT_EQ(m.bytes(kMusicChannelTable, 384), std::string(384, '\0'));
    EXPECT_EQ(m.word(kMusicTempo), 125u);
    // 125 beats a minute means 50 ticks a second in trackers. With some 15,700 lines a second that
    // is about 314 lines a tick, and the range leaves room for rounding.
    EXPECT_GE(m.word(kMusicTickHblanks), 311u);
    EXPECT_LE(m.word(kMusicTickHblanks), 315u);

    // Voices 0-23 reset in order, then the SPU on and unmuted, then the tempo.
    const std::vector<Dispatch> resets = m.calls_to(kVoiceReset);
    ASSERT_EQ(resets.size(), 24u);
    for (u32 v = 0; v < 24; ++v)
        EXPECT_EQ(resets[v].a[0], v);
    // Bit 15 switches the SPU on and bit 14 lifts its mute.
    EXPECT_EQ(spu_ctrl_read(), 0xC000u);
    // sequence_of keeps calls to the listed routines in the order made, so a repeated, missing or
    // swapped step changes the list.
    const std::vector<u32> order = m.sequence_of({kSpuInit, kMusicChannelCount, kSpuUpload, kVoiceReset,
                                                  kShellMemset, kMusicSetTempo});
    std::vector<u32> want = {kSpuInit, kMusicChannelCount, kSpuUpload};
    want.insert(want.end(), 24, kVoiceReset);
    want.push_back(kShellMemset);
    want.push_back(kMusicSetTempo);
    ASSERT_EQ(order.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(order[i] & 0x1FFFFFFF, want[i] & 0x1FFFFFFF) << "call " << i;
    const std::vector<Dispatch> fill = m.calls_to(kShellMemset);
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_EQ(fill[0].a[0], kMusicChannelTable);
    EXPECT_EQ(fill[0].a[1], 0u);
    EXPECT_EQ(fill[0].a[2], 384u);
    // The call order alone does not show when the registers change, so the store log is searched
    // for the final control write and the final write to voice 23, the last voice reset.
    size_t last_control = 0, last_reset = 0;
    for (size_t i = from; i < m.device_writes().size(); ++i) {
        const DeviceWrite& w = m.device_writes()[i];
        if ((w.address & 0x1FFFFFFF) == kShellSpuControl)
            last_control = i;
        if ((w.address & 0x1FFFFFFF) == kShellSpuVoices + 16 * 23 + 10)
            last_reset = i;
    }
    EXPECT_EQ(m.device_writes()[last_control].value, 0xC000u);
    EXPECT_GT(last_control, last_reset) << "on only after the voices are reset";
}

TEST_F(ShellMusicLoad, UploadChoicesAndThePatternCountOverAllOrders)
{
    // A source of 0xFFFFFFFF asks for no upload and another non-zero value is the address to
    // upload from. Zero, the samples behind the patterns, is covered by the other tests.
    struct Case {
        u32 source;
        u8 beyond;
        u32 patterns;
    };
    for (const Case& c : {Case{0xFFFFFFFF, 7, 8}, Case{kElsewhere, 0, 3}, Case{kElsewhere, 200, 201}}) {
        SCOPED_TRACE(c.source);
        spu_init();
        Module mod;
        mod.beyond = c.beyond;
        lay_out(m, mod);
        // 0x77 differs from the module's own first sample byte, 3, so the byte found in sound RAM
        // tells which source was used.
        m.fill(kElsewhere, 0x540, 0x77);
        const size_t from = m.device_writes().size();
        ASSERT_EQ(m.call(kMusicLoad, {kModule, c.source}), End::Returned);
        // The returned size depends on the patterns alone, wherever the samples come from.
        EXPECT_EQ(m.r[kV0], 132 + c.patterns * 4 * 256);
        if (c.source == 0xFFFFFFFF) {
            EXPECT_TRUE(dma_bases(from).empty()) << "no transfer at all";
            EXPECT_EQ(spu_get_ram()[0x1010], 0);
            EXPECT_EQ(spu_ctrl_read(), 0xC000u);
        } else {
            EXPECT_EQ(dma_bases(from), std::vector<u32>{kElsewhere});
            EXPECT_EQ(spu_get_ram()[0x1010], 0x77);
        }
        // The dispatch log keeps the earlier cases, so the count goes 24, 48, 72.
        EXPECT_EQ(m.calls_to(kVoiceReset).size() % 24, 0u);
    }
}

TEST_F(ShellMusicLoad, TheModuleEntryLoadsItsOwnSamples)
{
    const Module mod;
    lay_out(m, mod);
    const size_t from = m.device_writes().size();
    // Had this 0xFFFFFFFF been passed on to the loader, no transfer would have taken place.
    ASSERT_EQ(m.call(kMusicLoadModule, {kModule, 0xFFFFFFFF}), End::Returned);
    EXPECT_EQ(m.r[kV0], 3204u);
    EXPECT_EQ(dma_bases(from), std::vector<u32>{kModule + 1084 + 3072}) << "a1 = 0 whatever the caller had";
}

TEST_F(ShellMusicLoad, AnUnknownSignatureLoadsNothing)
{
    Module mod;
    mod.signature = "M.K.";
    lay_out(m, mod);
    dirty_state(m);
    m.put_word(kMusicSampleTable, 0x12345678);
    const size_t from = m.device_writes().size();
    ASSERT_EQ(m.call(kMusicLoad, {kModule, 0}), End::Returned);
    EXPECT_EQ(m.r[kV0], 0u);
    EXPECT_EQ(m.word(kMusicChannels), 0u) << "stored also when there is no module";
    EXPECT_EQ(m.word(kMusicSampleTable), 0x12345678u);
    EXPECT_EQ(m.word(kMusicSpeed), 0xBAD0BAD0u);
    EXPECT_EQ(m.bytes(kMusicChannelTable, 4), std::string(4, '\x5A'));
    EXPECT_TRUE(m.calls_to(kVoiceReset).empty());
    EXPECT_TRUE(dma_bases(from).empty());
    EXPECT_EQ(m.calls_to(kSpuInit).size(), 1u) << "the SPU reset comes first all the same";
    // The SPU is on but still muted, as the reset leaves it; the unmuting step was not reached.
    EXPECT_EQ(spu_ctrl_read(), 0x8000u);
    EXPECT_EQ(m.r[kSp], kStack);
}

TEST_F(ShellMusicLoad, StopResetsTheSpuAndEveryVoiceOnce)
{
    const Module mod;
    lay_out(m, mod);
    ASSERT_EQ(m.call(kMusicLoad, {kModule, 0}), End::Returned);
    // A copy of the player's variables, taken after a real load so that they hold more than zeros.
    const std::string state = m.bytes(0x80043D44, 0x80045088 - 0x80043D44);
    const size_t before = m.dispatches().size();
    ASSERT_EQ(m.call(kMusicStop), End::Returned);
    std::vector<u32> seen;
    for (size_t i = before; i < m.dispatches().size(); ++i) {
        const u32 pc = m.dispatches()[i].pc;
        // Logged program counters lack the segment bits that the constants carry, hence the mask.
        // The SPU reset is noted as 100, which cannot be mistaken for a voice from 0 to 23.
        if (pc == (kSpuInit & 0x1FFFFFFF))
            seen.push_back(100);
        if (pc == (kVoiceReset & 0x1FFFFFFF))
            seen.push_back(m.dispatches()[i].a[0]);
    }
    std::vector<u32> want = {100};
    for (u32 v = 0; v < 24; ++v)
        want.push_back(v);
    EXPECT_EQ(seen, want);
    EXPECT_EQ(m.r[kA1], 24u);
    EXPECT_EQ(m.r[kV1], 24u);
    EXPECT_EQ(m.r[kSp], kStack);
    EXPECT_EQ(spu_ctrl_read(), 0x8000u);
    EXPECT_EQ(m.bytes(0x80043D44, 0x80045088 - 0x80043D44), state) << "the player's variables kept";
}

// Modules whose rows, orders or samples would run past the player's records and voices,
// the order table or sound RAM are refused as no module is, and the largest that fit load.
TEST_F(ShellMusicLoad, AModuleThatDoesNotFitIsRefused)
{
    struct Case {
        const char* what;
        std::string signature;
        u32 channels;
        u8 song_length;
        std::vector<u32> lengths;
        bool loads;
    };
    // A length is limited to 16 bits, so filling sound RAM takes several samples. These end at
    // 0x1010 + 0x7EFC0 = 0x7FFD0, inside the 0x80000 bytes. One byte more rounds up to 0x7F000 and
    // would end at 0x80010.
    const std::vector<u32> fits = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xEFC7};  // 0x7EFC0
    std::vector<u32> past = fits;
    past.back() += 1;  // one more 64-byte block than sound RAM holds after 0x1010
    // The cases stand on both sides of each limit: 24 voices, 128 order entries and the end of
    // sound RAM. The slash is the character just before 0, so as a digit it would count as -1.
    const Case cases[] = {
        {"24 channels", "HM24", 24, 4, {0x100}, true},
        {"25 channels", "HM25", 25, 4, {0x100}, false},
        {"99 channels", "HM99", 99, 4, {0x100}, false},
        {"a digit below 0", "HIT/", 4, 4, {0x100}, false},
        {"128 orders", "HIT4", 4, 128, {0x100}, true},
        {"129 orders", "HIT4", 4, 129, {0x100}, false},
        {"255 orders", "HIT4", 4, 255, {0x100}, false},
        {"samples filling sound RAM", "HIT4", 4, 4, fits, true},
        {"samples past sound RAM", "HIT4", 4, 4, past, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spu_init();
        Module mod;
        mod.signature = c.signature;
        mod.channels = c.channels;
        mod.song_length = c.song_length;
        mod.lengths = c.lengths;
        lay_out(m, mod);
        dirty_state(m);
        const size_t from = m.device_writes().size();
        // Calls from earlier cases stay in the log, so the checks below use the difference.
        const size_t resets = m.calls_to(kVoiceReset).size();
        ASSERT_EQ(m.call(kMusicLoad, {kModule, 0}, 120), End::Returned);
        if (c.loads) {
            EXPECT_EQ(m.r[kV0], 132 + 3 * c.channels * 256);
            EXPECT_EQ(m.word(kMusicChannels), c.channels);
            EXPECT_EQ(m.word(kMusicSongLength), c.song_length);
            EXPECT_EQ(dma_bases(from).size(), 1u);
            EXPECT_EQ(m.calls_to(kVoiceReset).size() - resets, 24u);
        } else {
            // A refusal has to leave the state as dirty_state made it, apart from the channel
            // count, which becomes 0.
            EXPECT_EQ(m.r[kV0], 0u);
            EXPECT_EQ(m.word(kMusicChannels), 0u) << "the sequencer then plays no channel";
            EXPECT_EQ(m.word(kMusicSpeed), 0xBAD0BAD0u) << "no start position";
            EXPECT_EQ(m.word(kMusicSongLength), 0xBAD0BAD0u);
            EXPECT_TRUE(dma_bases(from).empty());
            EXPECT_EQ(m.calls_to(kVoiceReset).size(), resets);
        }
    }
}

} // namespace
