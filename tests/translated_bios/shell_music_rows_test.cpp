// The music player's row tick: the sequencer and its row commands over small modules laid
// out by the test and loaded by the player's own loader (samples already in sound RAM), on
// the machine's SPU model: the fields each command sets, the position requests and their
// bounds, speed and tempo, the pattern loop and delay, how a note starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/sound/spu.h"
#include "tests/translated_bios/bios_machine.h"
#include "translated_bios/shell_music_addresses.h"

namespace {

using namespace biostest;
using namespace virezazi::shell;

constexpr u32 kModule = 0x80100000;
constexpr u32 kChannels = 4;

u32 record(u32 n)
{
    return kMusicChannelTable + 16 * n;
}

struct Cell {
    u32 period = 0, sample = 0, command = 0, parameter = 0;
};

struct ShellMusicRows : ::testing::Test {
    ShellMusicRows()
    {
        spu_init();
        const SyntheticImage image = SyntheticImage::standard();
        m.put_bytes(kMusicFxTable, std::string(image.data().begin() + (kMusicFxTable - 0x80030000 + 0xA500),
                                               image.data().begin() + (kMusicTickHblanks - 0x80030000 + 0xA500)));
    }
    // Samples 1-3 (volumes 64, 32, 20), the orders given, patterns 0-7 empty.
    void module(const std::vector<u8>& orders)
    {
        std::string bytes(1084 + 8 * kChannels * 256, '\0');
        const u8 volumes[] = {64, 32, 20};
        for (u32 i = 0; i < 3; ++i) {
            bytes[43 + 30 * i] = 0x40;
            bytes[45 + 30 * i] = static_cast<char>(volumes[i]);
        }
        bytes[950] = static_cast<char>(orders.size());
        for (size_t i = 0; i < orders.size(); ++i)
            bytes[952 + i] = static_cast<char>(orders[i]);
        bytes[952 + 127] = 7;  // patterns 0-7
        std::memcpy(&bytes[1080], "HIT4", 4);
        m.put_bytes(kModule, bytes);
    }
    void cell(u32 pattern, u32 row, u32 channel, Cell c)
    {
        const u32 at = kModule + 1084 + ((pattern * 64 + row) * kChannels + channel) * 4;
        m.put_bytes(at, std::string{static_cast<char>((c.sample & 0xF0) | (c.period >> 8)), static_cast<char>(c.period),
                                    static_cast<char>(((c.sample & 15) << 4) | c.command),
                                    static_cast<char>(c.parameter)});
    }
    void load() { ASSERT_EQ(m.call(kMusicLoad, {kModule, 0xFFFFFFFF}), End::Returned); }
    // One sequencer call: the voice writes it made.
    std::vector<DeviceWrite> tick()
    {
        const size_t from = m.device_writes().size();
        EXPECT_EQ(m.call(kMusicSequencer), End::Returned);
        std::vector<DeviceWrite> out;
        for (size_t i = from; i < m.device_writes().size(); ++i) {
            DeviceWrite w = m.device_writes()[i];
            w.address &= 0x1FFFFFFF;
            if (w.address >= kShellSpuVoices && w.address < 0x1F801D90)
                out.push_back(w);
        }
        return out;
    }
    void row_tick() { m.put_word(kMusicTick, m.word(kMusicSpeed) - 1), tick(); }
    u32 byte_at(u32 address) const { return m.word(address & ~3u) >> (8 * (address & 3)) & 0xFF; }
    u32 half_at(u32 address) const { return m.word(address & ~3u) >> (8 * (address & 2)) & 0xFFFF; }
    void byte(u32 address, u32 v) { m.put_bytes(address, std::string(1, static_cast<char>(v))); }
    u32 position() const { return m.word(kMusicOrder) << 8 | m.word(kMusicRow); }
    size_t effect_passes() const { return m.calls_to(kMusicTickEffects).size(); }

    BiosMachine m;
};

TEST_F(ShellMusicRows, TheFirstTickReadsRowZeroAndTheSeventhRowOne)
{
    module({0});
    load();
    cell(0, 0, 0, {428, 1});
    cell(0, 1, 1, {428, 2});
    EXPECT_FALSE(tick().empty());
    EXPECT_EQ(m.word(kMusicRow), 1u);
    EXPECT_EQ(effect_passes(), 0u);
    for (u32 t = 1; t <= 5; ++t)
        EXPECT_TRUE(tick().empty()) << "effect tick " << t;
    EXPECT_EQ(effect_passes(), 5u);
    const std::vector<DeviceWrite> row1 = tick();
    ASSERT_FALSE(row1.empty());
    EXPECT_EQ(row1[0].address, kShellSpuVoices + 16 + 0) << "channel 1's note";
    // Speed 1: every tick is a row tick.
    m.put_word(kMusicSpeed, 1);
    for (u32 t = 0; t < 3; ++t)
        tick();
    EXPECT_EQ(effect_passes(), 5u);
    EXPECT_EQ(m.word(kMusicRow), 5u);
}

TEST_F(ShellMusicRows, HowANoteStarts)
{
    module({0});
    load();
    const u32 v = kShellSpuVoices;
    // A sample without a period: its volume (64 plays as 63) and start address only.
    cell(0, 0, 0, {0, 1});
    EXPECT_EQ(tick(), (std::vector<DeviceWrite>{{v + 0, 0x3F00, 2}, {v + 2, 0x3F00, 2}, {v + 6, 0x202, 2}}));
    EXPECT_EQ(byte_at(record(0) + 7), 63u);
    EXPECT_EQ(byte_at(record(0) + 8), 0u);
    // Sample 3 with command 7: the record's volume, no voice volume.
    m.put_word(kMusicTick, 5);
    cell(0, 1, 0, {0, 3, 7, 0});
    EXPECT_EQ(tick(), (std::vector<DeviceWrite>{{v + 6, 0x212, 2}}));
    EXPECT_EQ(byte_at(record(0) + 7), 20u);
    // A period with command 3: no key-on, the old period's pitch, the note's place kept.
    m.put_bytes(record(0) + 2, std::string("\x2C\x01", 2));  // period 300
    m.put_word(kMusicTick, 5);
    cell(0, 2, 0, {428, 0, 3, 0});
    const std::vector<DeviceWrite> glide = tick();
    ASSERT_EQ(glide.size(), 1u);
    EXPECT_EQ(glide[0].address, v + 4);
    EXPECT_EQ(half_at(record(0) + 2), 300u);
    EXPECT_EQ(half_at(record(0) + 0), 12u) << "428 is place 12 of the first row";
    EXPECT_EQ(half_at(record(0) + 4), 428u);
    // A period with command 0: key-on (both halves), then the pitch.
    m.put_word(kMusicTick, 5);
    cell(0, 3, 1, {428, 0, 0, 0});
    const std::vector<DeviceWrite> note = tick();
    ASSERT_EQ(note.size(), 3u);
    EXPECT_EQ(note[0], (DeviceWrite{0x1F801D88, 2, 2}));
    EXPECT_EQ(note[1], (DeviceWrite{0x1F801D8A, 0, 2}));
    EXPECT_EQ(note[2], (DeviceWrite{v + 16 + 4, 0x301, 2}));
}

TEST_F(ShellMusicRows, RowCommandsSetTheirFields)
{
    struct Case {
        const char* what;
        Cell cell;
        u32 offset, before, after;  // the record byte (or half-word at an even offset above 13)
    };
    const Case cases[] = {
        {"vibrato 37", {0, 0, 4, 0x37}, 11, 0x00, 0x33},
        {"vibrato 30", {0, 0, 4, 0x30}, 11, 0x00, 0x03},
        {"vibrato 05", {0, 0, 4, 0x05}, 11, 0xA7, 0x07},
        {"tremolo 37", {0, 0, 7, 0x37}, 12, 0x00, 0x73},
        {"volume 64", {0, 0, 12, 64}, 7, 10, 64},
        {"volume 65", {0, 0, 12, 65}, 7, 10, 63},
        {"volume 80", {0, 0, 12, 0x80}, 7, 10, 63},
        {"fine volume up 5", {0, 0, 14, 0xA5}, 7, 60, 63},
        {"fine volume down 5", {0, 0, 14, 0xB5}, 7, 3, 0},
        {"extended 0", {0, 0, 14, 0x05}, 7, 33, 33},
        {"extended 15", {0, 0, 14, 0xF5}, 7, 33, 33},
        {"vibrato waveform", {0, 0, 14, 0x42}, 13, 0x50, 0x52},
        {"tremolo waveform", {0, 0, 14, 0x73}, 13, 0x52, 0x32},
        {"tone portamento speed", {0, 0, 3, 0x20}, 6, 0, 0x20},
        {"tone portamento 0", {0, 0, 3, 0}, 6, 9, 9},
        {"sample offset", {0, 0, 9, 0x10}, 14, 0, 0x800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module({0});
        load();
        cell(0, 0, 2, c.cell);
        if (c.offset == 14)
            m.put_bytes(record(2) + 14, std::string(2, '\0'));
        else
            byte(record(2) + c.offset, c.before);
        tick();
        EXPECT_EQ(c.offset == 14 ? half_at(record(2) + 14) : byte_at(record(2) + c.offset), c.after);
    }
}

TEST_F(ShellMusicRows, PositionJumpsBreaksAndTheirBounds)
{
    struct Case {
        const char* what;
        std::vector<u8> orders;
        u32 order, row;         // where the commands stand
        std::vector<Cell> cells;
        u32 next;               // order << 8 | row read at the next row tick
    };
    const Case cases[] = {
        {"two jumps: the first holds", {0, 1, 2, 3, 4, 5, 6, 7}, 0, 10, {{0, 0, 11, 4}, {0, 0, 11, 7}}, 0x400},
        {"a jump past the song", {0, 1, 2, 3, 4}, 0, 10, {{0, 0, 11, 9}}, 0x000},
        {"two breaks: the first holds", {0, 1, 2, 3, 4}, 1, 5, {{0, 0, 13, 0x16}, {0, 0, 13, 0x20}}, 0x310},
        {"a break past row 63", {0, 1, 2, 3, 4}, 1, 5, {{0, 0, 13, 0x70}}, 0x300},
        {"a jump and a break", {0, 1, 2, 3, 4}, 0, 5, {{0, 0, 11, 2}, {0, 0, 13, 0x12}}, 0x20C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        module(c.orders);
        load();
        for (size_t n = 0; n < c.cells.size(); ++n)
            cell(c.order, c.row, static_cast<u32>(n), c.cells[n]);
        m.put_word(kMusicOrder, c.order);
        m.put_word(kMusicPattern, c.order);
        m.put_word(kMusicRow, c.row);
        tick();
        cell(c.next >> 8, c.next & 0xFF, 3, {428, 1});  // a note to see the row that is read
        row_tick();
        EXPECT_EQ(half_at(record(3) + 0), 12u) << "the row read holds the note";
        EXPECT_EQ(position(), c.next + 1);
    }
    // Row 63 of the last order position: on to order 0, row 0.
    module({0, 1});
    load();
    m.put_word(kMusicOrder, 1);
    m.put_word(kMusicPattern, 1);
    m.put_word(kMusicRow, 63);
    tick();
    EXPECT_EQ(position(), 0x000u);
    EXPECT_EQ(m.word(kMusicPattern), 0u);
}

TEST_F(ShellMusicRows, SpeedTempoLoopAndDelay)
{
    module({0});
    load();
    cell(0, 0, 0, {0, 0, 15, 31});
    tick();
    EXPECT_EQ(m.word(kMusicSpeed), 31u);
    cell(0, 1, 0, {0, 0, 15, 32});
    row_tick();
    EXPECT_EQ(m.word(kMusicSpeed), 31u);
    EXPECT_EQ(m.word(kMusicTempo), 32u);
    const u32 hblanks = m.word(kMusicTickHblanks);
    cell(0, 2, 0, {0, 0, 15, 0});
    row_tick();
    EXPECT_EQ(m.word(kMusicSpeed), 31u);
    EXPECT_EQ(m.word(kMusicTempo), 32u);
    EXPECT_EQ(m.word(kMusicTickHblanks), hblanks);

    // The loop at row 3 back to the loop row (0, so row 1 is read next): count 2, 1, 0, 2.
    module({0});
    load();
    m.put_word(kMusicSpeed, 1);
    cell(0, 3, 1, {0, 0, 14, 0x62});
    std::vector<u32> counts;
    for (u32 visit = 0; visit < 4; ++visit) {
        while (m.word(kMusicRow) != 3)
            tick();
        tick();
        counts.push_back(m.word(kMusicLoopCount));
        EXPECT_EQ(m.word(kMusicRow), counts.back() != 0 ? 1u : 4u) << "visit " << visit;
    }
    EXPECT_EQ(counts, (std::vector<u32>{2, 1, 0, 2}));

    // A delay of 2 set on a row: the next two row boundaries run the tick effects instead.
    module({0});
    load();
    m.put_word(kMusicSpeed, 1);
    cell(0, 0, 0, {0, 0, 14, 0xE2});
    tick();
    EXPECT_EQ(m.word(kMusicRow), 1u);
    const size_t passes = effect_passes();
    tick();
    tick();
    EXPECT_EQ(effect_passes(), passes + 2);
    EXPECT_EQ(m.word(kMusicRow), 1u) << "no row read meanwhile";
    tick();
    EXPECT_EQ(m.word(kMusicRow), 2u);
    EXPECT_EQ(m.word(kMusicPatternDelay) & 0xFF, 0u);
}

TEST_F(ShellMusicRows, FinetuneWithoutASampleChangesTheFirstSample)
{
    module({0});
    load();
    cell(0, 0, 2, {0, 0, 14, 0x57});
    tick();
    EXPECT_EQ(byte_at(kMusicSampleTable + 2), 7u);
    cell(0, 1, 2, {0, 3, 14, 0x54});
    row_tick();
    EXPECT_EQ(byte_at(kMusicSampleTable + 4 * 2 + 2), 4u) << "the cell's own sample";
    EXPECT_EQ(byte_at(kMusicSampleTable + 2), 7u);
}

} // namespace
