// The palette copies and palette cycling: four slots started from the area's sequences (an
// empty one leaving its slot idle with its number kept), begun at a step, stopped, and stepped
// frame by frame against the test's own model of the slots and the source palette (a step's
// frames lasting frames + 1 steps, loop marks going back, one repeating its last step, a step
// of no rows only marking the palette dirty); the word copy's ascending order and its count
// of 0, the block copy's byte arguments; the source palette in VRAM after each step through
// the blank's palette upload; cycles of two paths and every block start resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/sprite_scene.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/scene_addresses.h"
#include "translated_game/stage_animation_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kA1 = 5;

constexpr u32 kStageTable = 0x801E0000;   // palette_cycle_tables[stage]: by set
constexpr u32 kSetTable = 0x801E0020;     // the area's set: sequence addresses
constexpr u32 kSequences = 0x801E0100;    // 64 bytes each
constexpr u8 kStageNumber = 3, kSetNumber = 2;
constexpr u32 kPaletteBytes = 4096;
constexpr u32 kBankBytes = 32 * 16;

struct Step {
    u8 dest_row, block, rows, frames;
};

u32 sequence_at(u32 n)
{
    return kSequences + 64 * n;
}

// Sequence 0 loops back to its first step; 1 is empty; 2 has a step of no rows and repeats
// its last step for ever; 3 is begun at a fixed step and loops over two.
const std::vector<std::vector<Step>> kSequenceSteps = {
    {{3, 0, 2, 2}, {3, 2, 2, 0}, {3, 4, 1, 1}, {255, 3, 0, 0}},
    {{255, 0, 0, 0}},
    {{10, 6, 1, 3}, {10, 7, 0, 1}, {11, 8, 3, 0}, {255, 1, 0, 0}},
    {{0, 9, 1, 4}, {0, 10, 1, 4}, {255, 2, 0, 0}},
};

std::string bank_bytes()
{
    std::string bank;
    for (u32 i = 0; i < kBankBytes; ++i)
        bank += static_cast<char>(i * 7 + 1);
    return bank;
}

std::string palette_bytes()
{
    std::string palette;
    for (u32 i = 0; i < kPaletteBytes; ++i)
        palette += static_cast<char>(0xC0 ^ (i * 3));
    return palette;
}

void put_area(GameMachine& g)
{
    put_byte(g, kStageVars + kStage, kStageNumber);
    put_byte(g, kStageVars + kStagePaletteCycleSet, kSetNumber);
    g.put_word(kPaletteCycleTables + 4 * kStageNumber, kStageTable);
    g.put_word(kStageTable + 4 * kSetNumber, kSetTable);
    for (u32 n = 0; n < kSequenceSteps.size(); ++n) {
        g.put_word(kSetTable + 4 * n, sequence_at(n));
        std::string bytes;
        for (const Step& s : kSequenceSteps[n])
            bytes += std::string{static_cast<char>(s.dest_row), static_cast<char>(s.block), static_cast<char>(s.rows),
                                 static_cast<char>(s.frames)};
        g.put_bytes(sequence_at(n), bytes);
    }
    g.put_bytes(kColourBank, bank_bytes());
    g.put_bytes(kPaletteSource, palette_bytes());
    g.put_bytes(kPaletteCycleSlots, std::string(32, '\0'));
}

// The test's own account of the slots, the source palette and the dirty byte.
struct Model {
    struct Slot {
        u8 active, sequence, countdown;
        u32 step;
    } slot[4] = {};
    std::string palette = palette_bytes(), bank = bank_bytes();
    bool dirty = false;

    static u8 byte_of(u32 address)
    {
        const u32 n = (address - kSequences) / 64, i = (address - kSequences) % 64;
        const Step& s = kSequenceSteps[n][i / 4];
        const u8 b[4] = {s.dest_row, s.block, s.rows, s.frames};
        return b[i % 4];
    }
    void take(u32 k, u32 s)
    {
        slot[k].step = s;
        slot[k].countdown = byte_of(s + 3);
        palette.replace(32 * byte_of(s), 32 * byte_of(s + 2), bank.substr(32 * byte_of(s + 1), 32 * byte_of(s + 2)));
        dirty = true;
    }
    void begin(u32 k, u32 s)
    {
        ++slot[k].active;
        take(k, s);
    }
    void start(u32 k, u32 n)
    {
        slot[k].sequence = static_cast<u8>(n);
        if (byte_of(sequence_at(n)) == 255)
            slot[k].active = 0;
        else
            begin(k, sequence_at(n));
    }
    void stop(u32 k) { slot[k] = {}; }
    void step()
    {
        for (u32 k = 0; k < 4; ++k) {
            if (slot[k].active == 0)
                continue;
            if (slot[k].countdown != 0) {
                --slot[k].countdown;
                continue;
            }
            u32 p = slot[k].step + 4;
            if (byte_of(p) == 255)
                p -= 4 * byte_of(p + 1);
            take(k, p);
        }
    }
};

std::string differences(const GameMachine& g, const Model& m)
{
    std::string out;
    for (u32 k = 0; k < 4; ++k) {
        const u32 at = kPaletteCycleSlots + kPaletteCycleSlotBytes * k;
        const Model::Slot& s = m.slot[k];
        if (byte_at(g, at + kCycleActive) != s.active || byte_at(g, at + kCycleSequence) != s.sequence ||
            byte_at(g, at + kCycleCountdown) != s.countdown || g.word(at + kCycleStepWord) != s.step)
            out += "slot " + std::to_string(k) + " active " + std::to_string(byte_at(g, at + kCycleActive)) +
                   " countdown " + std::to_string(byte_at(g, at + kCycleCountdown)) + "; ";
    }
    if (g.bytes(kPaletteSource, kPaletteBytes) != m.palette)
        out += "source palette; ";
    if ((byte_at(g, kPaletteDirty) != 0) != m.dirty)
        out += "palette_dirty; ";
    return out;
}

TEST(PaletteCycling, SlotsStepTheirSequencesIntoTheSourcePalette)
{
    GameMachine g;
    put_area(g);
    Model m;
    const auto call = [&](u32 routine, std::initializer_list<u32> args) {
        put_byte(g, kPaletteDirty, 0);
        m.dirty = false;
        return g.call(routine, args);
    };
    ASSERT_EQ(call(kPaletteCycleStart, {0, 0}), End::Returned);
    m.start(0, 0);
    ASSERT_EQ(call(kPaletteCycleStart, {1, 1}), End::Returned);
    m.start(1, 1);
    EXPECT_EQ(differences(g, m), "") << "an empty sequence";
    ASSERT_EQ(call(kPaletteCycleStart, {2, 2}), End::Returned);
    m.start(2, 2);
    ASSERT_EQ(call(kPaletteCycleBegin, {3, sequence_at(3) + 4}), End::Returned);
    m.begin(3, sequence_at(3) + 4);
    EXPECT_EQ(differences(g, m), "") << "after the starts";
    for (u32 frame = 1; frame <= 60; ++frame) {
        if (frame == 20) {
            // Started again while running: its first step at once, `active` raised to 2.
            ASSERT_EQ(call(kPaletteCycleStart, {2, 2}), End::Returned);
            m.start(2, 2);
            EXPECT_EQ(m.slot[2].active, 2);
        }
        if (frame == 40) {
            for (u32 k : {2u, 1u}) {  // running, then idle: all eight bytes cleared either way
                ASSERT_EQ(call(kPaletteCycleStop, {k}), End::Returned);
                m.stop(k);
            }
            EXPECT_EQ(g.bytes(kPaletteCycleSlots + 8, 16), std::string(16, '\0'));
        }
        ASSERT_EQ(call(kPaletteCycleStep, {}), End::Returned);
        m.step();
        ASSERT_EQ(differences(g, m), "") << "frame " << frame;
    }
}

// Frames worked out by hand for sequence 0 alone: its steps last 3, 1 and 2 steps and then
// it starts over, so the step shown after frames 1..9 is 0 0 1 2 2 0 0 0 1.
TEST(PaletteCycling, AStepLastsItsFramesPlusOne)
{
    GameMachine g;
    put_area(g);
    ASSERT_EQ(g.call(kPaletteCycleStart, {0, 0}), End::Returned);
    const u32 shown[] = {0, 0, 1, 2, 2, 0, 0, 0, 1};
    for (u32 frame = 0; frame < std::size(shown); ++frame) {
        ASSERT_EQ(g.call(kPaletteCycleStep), End::Returned);
        EXPECT_EQ(g.word(kPaletteCycleSlots + kCycleStepWord), sequence_at(0) + 4 * shown[frame]) << frame + 1;
    }
}

TEST(PaletteCopies, WordsAscendACountOfZeroStillMarksDirtyAndBlocksTakeByteArguments)
{
    GameMachine g;
    constexpr u32 kAt = 0x801E0400;
    const std::string words = le32(0x11111111) + le32(0x22222222) + le32(0x33333333) + le32(0x44444444) + le32(0x55555555);
    // Overlapping, one word up: an ascending copy repeats the first word all along.
    g.put_bytes(kAt, words);
    put_byte(g, kPaletteDirty, 0);
    ASSERT_EQ(g.call(kPaletteWordsCopy, {kAt + 4, kAt, 4}), End::Returned);
    EXPECT_EQ(g.bytes(kAt, 20), le32(0x11111111) + le32(0x11111111) + le32(0x11111111) + le32(0x11111111) + le32(0x11111111));
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    // None at all.
    g.put_bytes(kAt, words);
    put_byte(g, kPaletteDirty, 0);
    ASSERT_EQ(g.call(kPaletteWordsCopy, {kAt + 4, kAt, 0}), End::Returned);
    EXPECT_EQ(g.bytes(kAt, 20), words);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    // Blocks: only the low byte of each argument counts.
    g.put_bytes(kColourBank, bank_bytes());
    g.put_bytes(kPaletteSource, palette_bytes());
    put_byte(g, kPaletteDirty, 0);
    ASSERT_EQ(g.call(kPaletteBlockCopy, {0x105, 0x203, 0x102}), End::Returned);
    std::string want = palette_bytes();
    want.replace(5 * 32, 64, bank_bytes().substr(3 * 32, 64));
    EXPECT_EQ(g.bytes(kPaletteSource, kPaletteBytes), want);
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
    put_byte(g, kPaletteDirty, 0);
    ASSERT_EQ(g.call(kPaletteBlockCopy, {9, 9, 0x100}), End::Returned);
    EXPECT_EQ(g.bytes(kPaletteSource, kPaletteBytes), want) << "a count of 0 copies nothing";
    EXPECT_EQ(byte_at(g, kPaletteDirty), 1);
}

// The source palette in VRAM (rows 480-487, 256 colours a row) after each step, uploaded by
// the blank's palette upload.
TEST(PaletteCycling, TheSourcePaletteReachesVramAfterEachStep)
{
    GpuMachine g;
    g.record_calls(kGpuLoadImage, 0, 0, [&g](CPUState* c) {
        const VramRect rect = vram_rect_from(g.bytes(c->gpr[kA0], 8));
        std::vector<u16> pixels;
        for (u32 i = 0; i < static_cast<u32>(rect.w) * rect.h; ++i)
            pixels.push_back(g.half(c->gpr[kA1] + 2 * i));
        sprites::upload_vram(rect.x, rect.y, rect.w, rect.h, pixels);
    });
    put_area(g);
    Model m;
    ASSERT_EQ(g.call(kPaletteCycleStart, {0, 0}), End::Returned);
    m.start(0, 0);
    ASSERT_EQ(g.call(kPaletteCycleStart, {1, 2}), End::Returned);
    m.start(1, 2);
    for (u32 frame = 0; frame < 8; ++frame) {
        if (frame > 0) {
            ASSERT_EQ(g.call(kPaletteCycleStep), End::Returned);
            m.step();
        }
        ASSERT_EQ(g.call(kPaletteUpload), End::Returned);
        u32 wrong = 0;
        for (u32 i = 0; i < 2048; ++i) {
            const u16 want = static_cast<u16>(static_cast<u8>(m.palette[2 * i]) | static_cast<u8>(m.palette[2 * i + 1]) << 8);
            wrong += gpu_vram_peek(i % 256, 480 + i / 256) != want ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "frame " << frame;
    }
}

TEST(PaletteCycling, PathsCostTheirBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.put_bytes(kPaletteCycleSlots, std::string(32, '\0'));
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPaletteCycleStep), End::Returned);
    // Four idle slots: less the four `active` loads and the four restored registers.
    EXPECT_EQ(g.cycles(), instructions_of({{kPaletteCycleStep, 0x80103568}, {0x8010360C, kPaletteCycleStart}}) +
                              4 * instructions_of({{0x80103568, 0x80103578}, {kPaletteCycleStepAfterCopy, 0x8010360C}}) - 8);
    // The word copy's pass: three more words cost three passes less their loads.
    constexpr u32 kAt = 0x801E0400;
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPaletteWordsCopy, {kAt + 64, kAt, 2}), End::Returned);
    const u64 two = g.cycles();
    ASSERT_EQ(g.call(kPaletteWordsCopy, {kAt + 64, kAt, 5}), End::Returned);
    EXPECT_EQ(g.cycles() - two, 3 * (instructions_of({{0x80103768, 0x80103780}}) - 1));
}

TEST(PaletteCycling, EveryBlockStartResumes)
{
    GameMachine g;
    // The block starts with a dispatch row: the returns of the calls (the loops' heads and
    // the branches' targets are labels, where no interrupt leaves the routine).
    const std::vector<u32> starts = {kPaletteCycleStepAfterCopy, kPaletteCycleStartAfterBegin,
                                     kPaletteCycleBeginAfterCopy, kPaletteBlockCopyAfterCopy};
    const auto run = [&](size_t) {
        put_area(g);
        for (u32 k = 0; k < 3; ++k)
            if (g.call(kPaletteCycleStart, {k, k}) != End::Returned)
                return std::string("start did not return");
        for (int frame = 0; frame < 8; ++frame)
            if (g.call(kPaletteCycleStep) != End::Returned)
                return std::string("step did not return");
        if (g.call(kPaletteBlockCopy, {20, 1, 2}) != End::Returned)
            return std::string("block copy did not return");
        return g.bytes(kPaletteCycleSlots, 32) + g.bytes(kPaletteSource, kPaletteBytes);
    };
    EXPECT_EQ(check_resumes(g, starts, 1, run), std::vector<u32>{});
}

} // namespace
