// A stage area's tile animation: the set-up of the three records from the area's set (an
// unused entry idles its record, a used one raises `active` and queues frame 0 at once), the
// steps that count the records down and advance them along their timing sequences (a
// countdown of 0 lasting 256 steps, a loop mark going back, one of 0x80 staying put), each
// advance's upload entry against the test's own model over hundreds of steps, the
// destination codes worked out by hand, the frames reaching VRAM step by step through the
// vertical blank's upload flush, one path's cycles and every block start resumed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kA1 = 5;

// Where the test lays the area's data: the stage's word table, the set's entries, the
// sequences (32 bytes each).
constexpr u32 kStageTable = 0x801E0000;
constexpr u32 kEntries = 0x801E0040;
constexpr u32 kSequences = 0x801E0100;
constexpr u8 kStageNumber = 2, kSetNumber = 1;

struct EntryData {
    u16 dest;
    u8 tiles, first;
    std::vector<u8> timing;
};

struct Upload {
    u32 source;
    u16 x, y, w, h;
    bool operator==(const Upload&) const = default;
};

// The area's set: tile_anim_tables[stage] -> a table whose word `set` is the entries.
void put_area(GameMachine& g, const std::vector<EntryData>& entries)
{
    put_byte(g, kStageVars + kStage, kStageNumber);
    put_byte(g, kStageVars + kStageTileAnimSet, kSetNumber);
    g.put_word(kTileAnimTables + 4 * kStageNumber, kStageTable);
    g.put_word(kStageTable + 4 * kSetNumber, kEntries);
    for (u32 i = 0; i < entries.size(); ++i) {
        const EntryData& e = entries[i];
        const u32 at = kEntries + kTileEntryBytes * i, sequence = kSequences + 32 * i;
        g.put_half(at + kTileEntryDest, e.dest);
        put_byte(g, at + kTileEntryTiles, e.tiles);
        put_byte(g, at + kTileEntryFirst, e.first);
        g.put_word(at + kTileEntryCursor, sequence);
        g.put_bytes(sequence, std::string(e.timing.begin(), e.timing.end()));
    }
}

// The test's own account of the records, the entries' cursors and the upload list, from the
// rules of the set-up, the step and the advance.
struct Model {
    struct Record {
        u8 active, frame, countdown;
        u32 entry;
    } rec[3] = {};
    std::vector<EntryData> entries;
    u32 cursor[3] = {};
    u8 count = 0;
    std::vector<std::pair<u8, Upload>> uploads;  // the list index each went to, and what it holds

    u8 timing_at(u32 i, u32 address) const { return entries[i].timing[address - (kSequences + 32 * i)]; }

    void advance(u32 k)
    {
        Record& r = rec[k];
        const u32 i = (r.entry - kEntries) / kTileEntryBytes;
        const EntryData& e = entries[i];
        uploads.push_back({count, {kTileAnimSource + 128u * e.first + 128u * e.tiles * r.frame,
                           static_cast<u16>(512 + 64 * ((e.dest >> 8) & 15) + 4 * (e.dest & 15)),
                           static_cast<u16>(256 + (e.dest & 0xF0)), static_cast<u16>(4 * e.tiles), 16}});
        ++count;
        cursor[i] += 1;
        const u8 b = timing_at(i, cursor[i]);
        if (b & 0x80) {
            cursor[i] -= b & 0x7F;
            r.frame = 0;
        } else {
            ++r.frame;
        }
        r.countdown = timing_at(i, cursor[i]);
    }
    void setup()
    {
        for (u32 k = 0; k < 3; ++k) {
            if (entries[k].dest == 0) {
                rec[k].active = 0;
                continue;
            }
            ++rec[k].active;
            rec[k].frame = 0;
            rec[k].countdown = timing_at(k, cursor[k]);
            rec[k].entry = kEntries + kTileEntryBytes * k;
            advance(k);
        }
    }
    void step()
    {
        for (u32 k = 0; k < 3; ++k)
            if (rec[k].active != 0 && --rec[k].countdown == 0)
                advance(k);
    }
};

Model model_of(const std::vector<EntryData>& entries)
{
    Model m;
    m.entries = entries;
    for (u32 i = 0; i < 3; ++i)
        m.cursor[i] = kSequences + 32 * i;
    return m;
}

void put_records(GameMachine& g, const Model& m)
{
    for (u32 k = 0; k < 3; ++k) {
        const u32 at = kTileAnimRecords + kTileAnimRecordBytes * k;
        put_byte(g, at + kTileAnimActive, m.rec[k].active);
        put_byte(g, at + kTileAnimFrameIndex, m.rec[k].frame);
        put_byte(g, at + kTileAnimCountdown, m.rec[k].countdown);
        g.put_word(at + kTileAnimEntryWord, m.rec[k].entry);
    }
}

Upload upload_at(const GameMachine& g, u32 index)
{
    const u32 at = kVramUploadList + kVramRequestBytes * (index & 0xFF);
    return {g.word(at), g.half(at + 4), g.half(at + 6), g.half(at + 8), g.half(at + 10)};
}

// What the machine holds differs from the model: a line naming the first difference.
std::string differences(const GameMachine& g, const Model& m, u32 uploads_before)
{
    std::string out;
    for (u32 k = 0; k < 3; ++k) {
        const u32 at = kTileAnimRecords + kTileAnimRecordBytes * k;
        if (byte_at(g, at + kTileAnimActive) != m.rec[k].active || byte_at(g, at + kTileAnimFrameIndex) != m.rec[k].frame ||
            byte_at(g, at + kTileAnimCountdown) != m.rec[k].countdown || g.word(at + kTileAnimEntryWord) != m.rec[k].entry)
            out += "record " + std::to_string(k) + "; ";
        if (g.word(kEntries + kTileEntryBytes * k + kTileEntryCursor) != m.cursor[k])
            out += "cursor " + std::to_string(k) + "; ";
    }
    if (byte_at(g, kVramUploadCount) != m.count)
        out += "count " + std::to_string(byte_at(g, kVramUploadCount)) + " not " + std::to_string(m.count) + "; ";
    for (u32 i = uploads_before; i < m.uploads.size(); ++i)
        if (!(upload_at(g, m.uploads[i].first) == m.uploads[i].second))
            out += "upload " + std::to_string(i) + "; ";
    return out;
}

// Entry 0: two tiles, a countdown of 0 in its sequence (256 steps) and a loop mark going back
// three; entry 1 unused; entry 2: one tile, the destination's top bits set, and a loop mark
// of 0x80 that stays where it is.
const std::vector<EntryData> kArea = {
    {0x0123, 2, 5, {9, 3, 0, 2, 0x83}},
    {0, 1, 0, {1, 1}},
    {0xF3A5, 1, 7, {4, 6, 0x80, 0x81}},
};

TEST(TileAnimation, SetUpAndStepsFollowTheTimingSequences)
{
    GameMachine g;
    put_area(g, kArea);
    Model m = model_of(kArea);
    // Record 0 was running (raised, not set, to 2), record 1 was running on an entry now unused.
    m.rec[0] = {1, 9, 9, 0x80001111};
    m.rec[1] = {5, 3, 3, 0x80002222};
    m.count = 250;  // the list's count wraps past 255 on the way
    put_records(g, m);
    put_byte(g, kVramUploadCount, m.count);

    ASSERT_EQ(g.call(kTileAnimSetup), End::Returned);
    m.setup();
    EXPECT_EQ(differences(g, m, 0), "") << "after the set-up";
    EXPECT_EQ(m.rec[0].active, 2);
    EXPECT_EQ(m.rec[1].active, 0);
    for (u32 step = 1; step <= 700; ++step) {
        const u32 before = static_cast<u32>(m.uploads.size());
        ASSERT_EQ(g.call(kTileAnimStep), End::Returned);
        m.step();
        ASSERT_EQ(differences(g, m, before), "") << "step " << step;
    }
    EXPECT_GE(m.uploads.size(), 6u) << "the list's count wrapped";
}

// Destinations and sources worked out by hand: x 512 + 64 x bits 8-11 + 4 x bits 0-3, y 256
// + bits 4-7, bits 12-15 ignored; the frame's tiles from 128 x (first + tiles x frame).
TEST(TileAnimation, AnAdvanceQueuesOneEntryForItsFrame)
{
    struct Case {
        u16 dest;
        u8 tiles, first, frame;
        Upload want;
    } cases[] = {
        {0x0123, 2, 5, 0, {0x801C3384 + 640, 588, 288, 8, 16}},
        {0xF3A5, 1, 7, 3, {0x801C3384 + 1280, 724, 416, 4, 16}},
        {0x0710, 4, 0, 2, {0x801C3384 + 1024, 960, 272, 16, 16}},
        {0x00FF, 8, 1, 1, {0x801C3384 + 1152, 572, 496, 32, 16}},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_area(g, {{c.dest, c.tiles, c.first, {1, 2, 3}}});
        const u32 record = kTileAnimRecords + kTileAnimRecordBytes;
        put_byte(g, record + kTileAnimFrameIndex, c.frame);
        g.put_word(record + kTileAnimEntryWord, kEntries);
        put_byte(g, kVramUploadCount, 7);
        ASSERT_EQ(g.call(kTileAnimAdvance, {record}), End::Returned);
        EXPECT_EQ(byte_at(g, kVramUploadCount), 8) << std::hex << c.dest;
        EXPECT_TRUE(upload_at(g, 7) == c.want) << std::hex << c.dest << ": source " << upload_at(g, 7).source << " x "
                                               << upload_at(g, 7).x << " y " << upload_at(g, 7).y;
        EXPECT_EQ(byte_at(g, record + kTileAnimFrameIndex), c.frame + 1);
        EXPECT_EQ(byte_at(g, record + kTileAnimCountdown), 2);
        EXPECT_EQ(g.word(kEntries + kTileEntryCursor), kSequences + 1);
    }
}

// The frames in VRAM after each step, with the blank's flush uploading what was queued:
// timing {5, 1, 2, 0x82} shows frames 0 | 1 1 2 | 0 0 1 | 0 0 1, frame 2 never again after the
// loop, since the frames restart at 0 while the sequence resumes at its second byte.
TEST(TileAnimation, FramesReachVramStepByStep)
{
    GpuMachine g;
    g.record_calls(kGpuLoadImage, 0, 0, [&g](CPUState* c) {
        const VramRect rect = vram_rect_from(g.bytes(c->gpr[kA0], 8));
        std::vector<u16> pixels;
        for (u32 i = 0; i < static_cast<u32>(rect.w) * rect.h; ++i)
            pixels.push_back(g.half(c->gpr[kA1] + 2 * i));
        sprites::upload_vram(rect.x, rect.y, rect.w, rect.h, pixels);
    });
    constexpr u8 kTiles = 2, kFirst = 3;
    put_area(g, {{0x0210, kTiles, kFirst, {5, 1, 2, 0x82}}, {0, 0, 0, {0}}, {0, 0, 0, {0}}});
    // Every halfword of the source buffer says which tile and where in it.
    std::string source;
    for (u32 tile = 0; tile < kFirst + 3 * kTiles; ++tile)
        for (u32 i = 0; i < 64; ++i)
            source += le16(static_cast<u16>(tile << 8 | i));
    g.put_bytes(kTileAnimSource, source);
    const u32 x0 = 512 + 128, y0 = 256 + 16;
    const auto frame_in_vram = [&](u32 frame) {
        for (u32 row = 0; row < 16; ++row)
            for (u32 unit = 0; unit < 4 * kTiles; ++unit) {
                // Frame data is row-major over the rectangle, 4 x tiles units a row.
                const u32 halfword = row * 4 * kTiles + unit;
                const u16 want = static_cast<u16>((kFirst + kTiles * frame + halfword / 64) << 8 | halfword % 64);
                if (gpu_vram_peek(x0 + unit, y0 + row) != want)
                    return false;
            }
        return true;
    };
    const u32 shown[] = {0, 1, 1, 2, 0, 0, 1, 0, 0, 1};
    put_byte(g, kVramUploadCount, 0);
    ASSERT_EQ(g.call(kTileAnimSetup), End::Returned);
    for (u32 step = 0; step < std::size(shown); ++step) {
        if (step > 0) {
            ASSERT_EQ(g.call(kTileAnimStep), End::Returned);
        }
        ASSERT_EQ(g.call(kVramUploadFlush), End::Returned);
        EXPECT_TRUE(frame_in_vram(shown[step])) << "step " << step << ": frame " << shown[step];
    }
}

// A step over three idle records: the entry, three passes of the test and the count, the exit;
// with loads untimed, less the three `active` loads and the three restored registers.
TEST(TileAnimation, AnIdleStepCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kTileAnimStep), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kTileAnimStep, 0x801033B4}, {0x801033F8, kTileAnimAdvance}}) +
                              3 * instructions_of({{0x801033B4, 0x801033C4}, {kTileAnimStepAfterAdvance, 0x801033F8}}) - 6);
}

TEST(TileAnimation, EveryBlockStartResumes)
{
    GameMachine g;
    put_area(g, kArea);
    // The block starts with a dispatch row: the returns of the two calls of the advance.
    const std::vector<u32> starts = {kTileAnimSetupAfterAdvance, kTileAnimStepAfterAdvance};
    const auto run = [&](size_t) {
        put_area(g, kArea);
        put_records(g, model_of(kArea));
        put_byte(g, kVramUploadCount, 0);
        std::string left;
        if (g.call(kTileAnimSetup) != End::Returned)
            return std::string("set-up did not return");
        for (int step = 0; step < 12; ++step)
            if (g.call(kTileAnimStep) != End::Returned)
                return std::string("step did not return");
        return g.bytes(kTileAnimRecords, 24) + g.bytes(kEntries, 24) + g.bytes(kVramUploadCount, 1) +
               g.bytes(kVramUploadList, 12 * 12);
    };
    EXPECT_EQ(check_resumes(g, starts, 1, run), std::vector<u32>{});
}

} // namespace
