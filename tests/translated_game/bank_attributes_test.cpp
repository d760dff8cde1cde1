// The banks' records as the voice engine reaches them: the program selection (its checks and
// the six globals it sets), the program and tone attribute copies in both directions and the
// program volume and pan accessors, on banks made by the tests' builder and opened by the
// library's own open; and the writers' refusals of records outside the selected bank's
// tables (ours).
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/sound_engine_fixtures.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;
using sound::byte_at;
using sound::put_byte;

constexpr u32 kV0 = 2;
constexpr u32 kWide = 0x80100000;    // a 128-program bank in slot 3
constexpr u32 kNarrow = 0x80120000;  // a 64-program bank in slot 15
constexpr u32 kCopy = 0x80180000;

BankTone tone_of(u32 program, u32 t)
{
    BankTone tone;
    tone.priority = static_cast<u8>(program + t);
    tone.mode = static_cast<u8>(t & 4);
    tone.volume = static_cast<u8>(100 + t);
    tone.pan = static_cast<u8>(20 + 3 * t);
    tone.center = 60;
    tone.fine = static_cast<u8>(8 * t);
    tone.low = static_cast<u8>(t);
    tone.high = static_cast<u8>(120 + t);
    tone.aux = {1, 2, 3, static_cast<u8>(t)};
    tone.bend_down = 2;
    tone.bend_up = 12;
    tone.gap = {0xA1, 0xA2};
    tone.env1 = static_cast<u16>(0x8000 | program);
    tone.env2 = static_cast<u16>(0x5000 | t);
    tone.aux20 = 0x1234;
    tone.sample = static_cast<u16>(1 + t);
    tone.tail = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8};
    return tone;
}

// Programs 0-9 with tones except 1 and 6, each with its own volume, pan and attribute bytes.
BankHeader bank(u8 mark)
{
    BankHeader h;
    h.mark = mark;
    for (u32 p = 0; p < 10; ++p) {
        BankProgram program;
        program.volume = static_cast<u8>(90 + p);
        program.aux2 = static_cast<u8>(0x20 + p);
        program.aux3 = static_cast<u8>(0x30 + p);
        program.pan = static_cast<u8>(10 * p);
        program.spare = 0x55;
        program.aux6 = static_cast<u16>(0x6000 + p);
        if (p != 1 && p != 6)
            for (u32 t = 0; t < 3; ++t)
                program.tones.push_back(tone_of(p, t));
        h.programs.push_back(program);
    }
    h.sizes = {0x10};
    return h;
}

u32 block_of(u32 program)
{
    // Programs 1 and 6 have no tones of their own.
    return program - (program > 1 ? 1 : 0) - (program > 6 ? 1 : 0);
}

// The wide bank in slot 3, the narrow one in slot 15 (opened last: 64 program slots).
GameMachine& attribute_machine(GameMachine& g)
{
    sound::lay_spu_layer(g);
    sound::lay_fresh_block_table(g);
    g.m.fill(kBankState, kBankSlots, 0);
    EXPECT_EQ(sound::load_bank(g, 3, kWide, bank(0x70), 0x2000), 3u);
    EXPECT_EQ(sound::load_bank(g, 15, kNarrow, bank(0x71), 0x4000), 15u);
    return g;
}

struct Selection {
    u32 programs, header, tones;
    u8 bank, program, block;
    bool operator==(const Selection&) const = default;
};

Selection selection(const GameMachine& g)
{
    return {g.word(kCurProgTable), g.word(kCurBankHeader), g.word(kCurToneTable), byte_at(g, kCurBank),
            byte_at(g, kCurProg), byte_at(g, kCurToneBlock)};
}

Selection wide_selection(u8 program, u8 block)
{
    return {kWide + 32, kWide, kWide + 32 + 16 * 128, 3, program, block};
}

// A ready bank and a program below `prog_slot_count` (a single value: the header opened
// last) are selected, with the bank's tables and the program's tone block; a refusal keeps
// the earlier selection.
TEST(SoundBankSelect, ChecksAndSelection)
{
    struct Case {
        const char* what;
        u32 slot_count, bank, program;
        u32 result;
        Selection after;
    };
    const Selection earlier = wide_selection(2, 1);
    const Case cases[] = {
        {"program 2", 128, 3, 2, 0, wide_selection(2, 1)},
        {"the high half of the bank ignored", 128, 0x10003, 5, 0, wide_selection(5, 4)},
        {"a program without tones: the next one's block", 128, 3, 6, 0, wide_selection(6, 5)},
        {"the last program slot", 128, 3, 127, 0, wide_selection(127, 8)},
        {"the slot count itself", 128, 3, 128, 0xFFFFFFFF, earlier},
        {"a 64-slot header opened last", 64, 3, 100, 0xFFFFFFFF, earlier},
        {"a negative program", 128, 3, 0xFFFF, 0xFFFFFFFF, earlier},
        {"only the bytes of the numbers kept", 128, 3, 0x10007, 0, wide_selection(7, 5)},
        {"bank 0xFFFF", 128, 0xFFFF, 2, 0xFFFFFFFF, earlier},
        {"a free bank", 128, 4, 2, 0xFFFFFFFF, earlier},
    };
    GameMachine g;
    attribute_machine(g);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_half(kProgSlotCount, 128);
        ASSERT_EQ(g.call(kBankProgSelect, {3, 2}), End::Returned);
        g.put_half(kProgSlotCount, static_cast<u16>(c.slot_count));
        ASSERT_EQ(g.call(kBankProgSelect, {c.bank, c.program}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.result);
        EXPECT_EQ(selection(g), c.after);
    }
}

// Bank 15 is selected; while its body is not in SPU RAM (state 2) it is refused.
TEST(SoundBankSelect, OnlyAReadyBank)
{
    GameMachine g;
    attribute_machine(g);
    ASSERT_EQ(g.call(kBankProgSelect, {15, 63}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(selection(g), (Selection{kNarrow + 32, kNarrow, kNarrow + 32 + 16 * 64, 15, 63, 8}));
    put_byte(g, kBankState + 15, kBankHeaderOpen);
    ASSERT_EQ(g.call(kBankProgSelect, {15, 2}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
}

// A refused bank costs the entry and the refusal; a selection its checks and stores (less
// its six loads).
TEST(SoundBankSelect, PathsCostTheirBlocks)
{
    GameMachine g;
    attribute_machine(g);
    g.time_loads(false);
    for (const auto& [bank, cycles] :
         {std::pair<u32, u64>{16, instructions_of({{kBankProgSelect, 0x800C7B28}, {0x800C7BA0, 0x800C7BA8}})},
          {3, instructions_of({{kBankProgSelect, 0x800C7BA0}}) - 6}}) {
        for (int warm = 0; warm < 2; ++warm)
            ASSERT_EQ(g.call(kBankProgSelect, {bank, 4}), End::Returned);
        EXPECT_EQ(g.cycles(), cycles) << bank;
    }
}

// ---- Attribute copies ----

TEST(SoundBankAttributes, AProgramsAttributesCopiedOut)
{
    GameMachine g;
    attribute_machine(g);
    g.m.fill(kCopy, 8, 0xCC);
    ASSERT_EQ(g.call(kProgramRead, {3, 4, kCopy}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    const std::string expected = std::string{3, 94, 0x24, 0x34, 40} + std::string(1, static_cast<char>(0xCC)) + le16(0x6004);
    EXPECT_EQ(g.bytes(kCopy, 8), expected) << "byte +5 left as it was";
}

// Out and back unchanged, a tone is the same bit for bit; written back, a changed copy changes
// bytes +0 to +13 and +16 to +23 and nothing else; a copy out leaves bytes +14 and +15 of the
// record alone; the selection is the copy's.
TEST(SoundBankAttributes, ToneAttributesOutAndBack)
{
    GameMachine g;
    attribute_machine(g);
    const u32 record = kWide + 32 + 16 * 128 + 32 * (16 * block_of(5) + 2);
    const std::string before = g.bytes(record, 32);
    g.m.fill(kCopy, 32, 0xCC);
    ASSERT_EQ(g.call(kToneRead, {3, 5, 2, kCopy}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(selection(g), wide_selection(5, static_cast<u8>(block_of(5))));
    BankTone copied = tone_record_from(g.bytes(kCopy, 32));
    BankTone expected = tone_of(5, 2);
    expected.gap = {0xCC, 0xCC};
    expected.tail = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    EXPECT_EQ(copied, expected);
    ASSERT_EQ(g.call(kToneWrite, {3, 5, 2, kCopy}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.bytes(record, 32), before) << "unchanged";

    std::string changed(32, '\0');
    for (u32 i = 0; i < 32; ++i)
        changed[i] = static_cast<char>(0xF0 + i % 16);
    g.put_bytes(kCopy, changed);
    ASSERT_EQ(g.call(kToneWrite, {3, 5, 2, kCopy}), End::Returned);
    std::string written = changed;
    written.replace(14, 2, before.substr(14, 2));
    written.replace(24, 8, before.substr(24, 8));
    EXPECT_EQ(g.bytes(record, 32), written);
}

// Each copy and accessor refuses a bank not ready or a program past the slot count, leaving
// the caller's record (or the bank's) untouched.
TEST(SoundBankAttributes, RefusalsLeaveTheRecords)
{
    struct Case {
        const char* what;
        u32 bank, program;
        u8 state;
    } cases[] = {
        {"a bank with its header open only", 3, 2, kBankHeaderOpen},
        {"the program slot count", 3, 128, kBankReady},
        {"a bank out of range", 16, 2, kBankReady},
    };
    GameMachine g;
    attribute_machine(g);
    const std::string bank_bytes = g.bytes(kWide, bank_header_bytes_size(bank(0x70)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_half(kProgSlotCount, 128);
        put_byte(g, kBankState + 3, c.state);
        g.m.fill(kCopy, 32, 0xCC);
        for (u32 routine : {kProgramRead, kToneRead, kToneWrite, kProgramVolume, kProgramVolumeGet, kProgramPanSet,
                            kProgramPanGet}) {
            const bool tone = routine == kToneRead || routine == kToneWrite;
            ASSERT_EQ(g.call(routine, {c.bank, c.program, tone ? 1 : kCopy, tone ? kCopy : 0x40}), End::Returned);
            EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu) << std::hex << routine;
        }
        EXPECT_EQ(g.bytes(kCopy, 32), std::string(32, static_cast<char>(0xCC)));
        EXPECT_EQ(g.bytes(kWide, static_cast<u32>(bank_bytes.size())), bank_bytes);
    }
}

// Ours: a tone written back only into the tone table's own records of the program: a tone
// number outside 0-15, a program whose block lies past the table (the last programs have no
// tones) and a program past the selected bank's own program table (with the slot count of a
// wider header opened last) are refused, and nothing is written. The copy out is not
// refused: it writes only the caller's record.
TEST(SoundBankAttributes, ToneWritesStayInTheBanksTables)
{
    struct Case {
        const char* what;
        u32 bank, program, tone;
        u32 slot_count;
    } cases[] = {
        {"tone 16", 3, 5, 16, 128},
        {"tone -1", 3, 5, 0xFFFFFFFF, 128},
        {"a program after the last with tones", 3, 20, 0, 128},
        {"program 100 of the 64-program bank", 15, 100, 0, 128},
    };
    GameMachine g;
    attribute_machine(g);
    const std::string wide = g.bytes(kWide, 0x8000), narrow = g.bytes(kNarrow, 0x8000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.put_half(kProgSlotCount, static_cast<u16>(c.slot_count));
        g.m.fill(kCopy, 32, 0x77);
        ASSERT_EQ(g.call(kToneWrite, {c.bank, c.program, c.tone, kCopy}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu);
        EXPECT_EQ(g.bytes(kWide, 0x8000), wide);
        EXPECT_EQ(g.bytes(kNarrow, 0x8000), narrow);
    }
    ASSERT_EQ(g.call(kToneRead, {3, 5, 16, kCopy}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(tone_record_from(g.bytes(kCopy, 32)).priority, 7u) << "tone 0 of the next block, program 7's";
}

// The volume and pan setters store the low byte and give it back; the getters read it; ours:
// a program past the selected bank's own table is refused by the setters.
TEST(SoundBankAttributes, ProgramVolumeAndPan)
{
    struct Case {
        u32 setter, getter, offset, value;
        u32 stored;
    } cases[] = {
        {kProgramVolume, kProgramVolumeGet, kPrVolume, 0x1FF, 0xFF},
        {kProgramVolume, kProgramVolumeGet, kPrVolume, 0xFFFFFFFF, 0xFF},
        {kProgramVolume, kProgramVolumeGet, kPrVolume, 64, 64},
        {kProgramPanSet, kProgramPanGet, kPrPan, 0x17F, 0x7F},
        {kProgramPanSet, kProgramPanGet, kPrPan, 0, 0},
    };
    GameMachine g;
    attribute_machine(g);
    g.put_half(kProgSlotCount, 128);
    for (const Case& c : cases) {
        ASSERT_EQ(g.call(c.setter, {3, 9, c.value}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.stored);
        EXPECT_EQ(byte_at(g, kWide + 32 + 16 * 9 + c.offset), c.stored);
        ASSERT_EQ(g.call(c.getter, {0x10003, 9}), End::Returned);
        EXPECT_EQ(g.r[kV0], c.stored);
        const std::string narrow = g.bytes(kNarrow, 0x3000);
        ASSERT_EQ(g.call(c.setter, {15, 64, c.value}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0xFFFFFFFFu) << "beyond the 64-program table (ours)";
        EXPECT_EQ(g.bytes(kNarrow, 0x3000), narrow);
    }
}

// Interrupted after the selection and resumed there, the copies and the setter leave what
// they leave without the interrupt.
TEST(SoundBankAttributes, ResumedAfterTheSelection)
{
    struct Case {
        u32 routine, a2, a3;
    } cases[] = {{kProgramRead, kCopy, 0}, {kToneRead, 1, kCopy}, {kToneWrite, 2, kCopy}, {kProgramVolume, 77, 0}};
    GameMachine g;
    attribute_machine(g);
    g.put_half(kProgSlotCount, 128);
    const std::string start = g.bytes(kWide + 32, 0x2000);
    const auto run = [&](size_t i) {
        g.put_bytes(kWide + 32, start);
        g.put_bytes(kCopy, std::string(32, static_cast<char>(0x10 + i)));
        const End end = g.call(cases[i].routine, {3, 4, cases[i].a2, cases[i].a3});
        return std::to_string(static_cast<int>(end)) + " " + std::to_string(g.r[kV0]) + g.bytes(kCopy, 32) +
               g.bytes(kWide + 32, 0x2000);
    };
    EXPECT_EQ(check_resumes(g, {0x800C7A68, 0x800C7C90, 0x800C8D74, 0x800CC550}, std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
