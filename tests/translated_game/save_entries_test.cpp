// The progress entry's check, build, restore and option copies, the fresh save file header,
// and the save set's check and repair, against the test's own sums and layouts.
#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/save_entry_oracle.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/save_file_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kV0 = 2;
constexpr u32 kEntry = 0x80140000;  // a caller's entry, anywhere in RAM

std::string pattern(u32 n, u32 seed)
{
    std::string s(n, '\0');
    for (u32 i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 29 + seed * 7 + 3) & 0xFF);
    return s;
}

std::string good_entry(u32 seed)
{
    const std::string e = pattern(kSaveEntryBytes, seed);
    return with_check_word(e, entry_data_sum(e));
}

u8 byte_at(const GameMachine& g, u32 a)
{
    return static_cast<u8>(g.bytes(a, 1)[0]);
}

TEST(SaveEntryCheck, GoodAndDamagedEntries)
{
    const std::string good = good_entry(1);
    std::string last = good;
    last[51] = static_cast<char>(last[51] + 1);
    std::string first = good;
    first[2] = static_cast<char>(first[2] ^ 0x80);
    const struct {
        const char* what;
        std::string entry;
        u32 damaged;
    } cases[] = {
        {"52 zero bytes", std::string(kSaveEntryBytes, '\0'), 0},
        {"a built entry", good, 0},
        {"bit 15 of the check word set", with_check_word(good, entry_data_sum(good) | 0x8000), 0},
        {"the check word one off", with_check_word(good, entry_data_sum(good) + 1), 1},
        {"byte +51 changed", last, 1},
        {"byte +2 changed", first, 1},
        {"all 0xFF with their sum", with_check_word(std::string(kSaveEntryBytes, '\xFF'), 50 * 255), 0},
    };
    GameMachine g;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        g.put_bytes(kEntry, k.entry);
        ASSERT_EQ(g.call(kSaveEntryCheck, {kEntry}), End::Returned);
        EXPECT_EQ(g.r[kV0], k.damaged);
    }
    // The path's cycles with the code cached and loads untimed: its entry block, fifty
    // passes of the sum loop (four instructions, one a load) and the test after it.
    g.time_loads(false);
    ASSERT_EQ(g.call(kSaveEntryCheck, {kEntry}), End::Returned);
    ASSERT_EQ(g.call(kSaveEntryCheck, {kEntry}), End::Returned);
    const u64 instructions = 3 + 50 * 4 + 9, loads = 50 + 1;
    EXPECT_EQ(g.cycles(), instructions - loads);
}

TEST(SaveEntryBuild, PacksTheGameStateWithTheLivesFloor)
{
    const struct {
        u8 lives, flag, saved;
    } cases[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {3, 1, 4}, {0, 1, 4}, {200, 0, 200}, {5, 9, 5}};
    GameMachine g;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "lives " << int(k.lives) << " flag " << int(k.flag));
        const SaveProgress s = sample_progress(k.lives, k.lives, k.flag);
        put_progress(g, s);
        g.put_bytes(kSaveEntryWork, pattern(kSaveEntryBytes, 77));
        ASSERT_EQ(g.call(kSaveEntryBuild), End::Returned);
        const char byte51 = pattern(kSaveEntryBytes, 77)[51];
        EXPECT_TRUE(g.bytes(kSaveEntryWork, kSaveEntryBytes) == encode_entry(s, k.saved, byte51));
        EXPECT_EQ(byte_at(g, kStageVars + kLives), k.lives) << "the game's own byte is kept";
        ASSERT_EQ(g.call(kSaveEntryCheck, {kSaveEntryWork}), End::Returned);
        EXPECT_EQ(g.r[kV0], 0u);
    }
}

// The build's cycles with the code cached and loads untimed, from its blocks: the packing
// (55 instructions, 25 loads), the buttons (7 passes of 5, one load each) and the stage
// marks (3, then 10 passes of 5, one load each), the floor's test (3, one load; 1 more with
// the flag), the floor and the check's start (8, one load), the sum (50 passes of 6, two
// loads each) and the return (7).
TEST(SaveEntryBuild, CyclesFollowItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    for (const u8 flag : {0, 1}) {
        put_progress(g, sample_progress(1, 1, flag));
        ASSERT_EQ(g.call(kSaveEntryBuild), End::Returned);
        ASSERT_EQ(g.call(kSaveEntryBuild), End::Returned);
        const u64 instructions = 55 + 7 * 5 + 3 + 10 * 5 + 3 + flag + 8 + 50 * 6 + 7;
        const u64 loads = 25 + 7 + 10 + 1 + 1 + 50 * 2;
        EXPECT_EQ(g.cycles(), instructions - loads) << "flag " << int(flag);
    }
}

TEST(SaveEntryOptions, StoredAloneAndTakenOverAtStartUp)
{
    GameMachine g;
    g.record_calls(kSoundStereoOrMono);
    SaveProgress s = sample_progress(3, 4, 0);
    put_progress(g, s);
    ASSERT_EQ(g.call(kSaveEntryBuild), End::Returned);
    const std::string built = g.bytes(kSaveEntryWork, kSaveEntryBytes);
    // Two buttons swapped: the same sum, the check still good.
    std::swap(s.buttons[1], s.buttons[4]);
    for (u32 i = 0; i < 7; ++i)
        g.put_half(kOptionBlock + 2 * i, s.buttons[i]);
    ASSERT_EQ(g.call(kSaveEntryStoreOptions), End::Returned);
    ASSERT_EQ(g.call(kSaveEntryCheck, {kSaveEntryWork}), End::Returned);
    EXPECT_EQ(g.r[kV0], 0u);
    EXPECT_EQ(g.half(kSaveEntryWork + kEntryOptions + 2), s.buttons[1]);
    // The sound flag toggled: stored, and the check no longer matches.
    g.put_bytes(kSoundOutputMode, std::string(1, static_cast<char>(s.sound ^ 1)));
    ASSERT_EQ(g.call(kSaveEntryStoreOptions), End::Returned);
    ASSERT_EQ(g.call(kSaveEntryCheck, {kSaveEntryWork}), End::Returned);
    EXPECT_EQ(g.r[kV0], 1u);
    EXPECT_EQ(g.bytes(kSaveEntryWork, 2), built.substr(0, 2)) << "the check word left as it was";

    // At start-up: the buttons and the flag from the entry, the output mode from the flag.
    for (const u8 flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        g.put_bytes(kSaveEntryWork + kEntrySoundMode, std::string(1, static_cast<char>(flag)));
        g.m.fill(kOptionBlock, 14, 0xEE);
        g.put_bytes(kSoundOutputMode, std::string(1, '\x55'));
        g.forget_calls();
        ASSERT_EQ(g.call(kOptionsInit), End::Returned);
        for (u32 i = 0; i < 7; ++i)
            EXPECT_EQ(g.half(kOptionBlock + 2 * i), s.buttons[i]) << i;
        EXPECT_EQ(byte_at(g, kSoundOutputMode), flag);
        ASSERT_EQ(g.calls_of(kSoundStereoOrMono).size(), 1u);
        EXPECT_EQ(g.calls_of(kSoundStereoOrMono)[0].a[0], flag ^ 1u);
    }
}

TEST(SaveEntryRestore, UnpacksTheEntryAndSetsTheSoundOutput)
{
    GameMachine g;
    g.record_calls(kSoundStereoOrMono);
    const SaveProgress s = sample_progress(6, 9, 0);
    const std::string entry = encode_entry(s, 9, 0x5A);
    g.put_bytes(kSaveEntryWork, with_check_word(entry, 0x1234));  // not examined
    put_progress(g, sample_progress(1, 1, 0));
    for (u32 i = 0; i < 10; ++i)
        g.put_bytes(kVariantRecords + 4 * i, std::string("\x00\x11\x22\x33", 4));
    ASSERT_EQ(g.call(kSaveEntryRestore), End::Returned);
    EXPECT_EQ(byte_at(g, kStageVars + kProgressPhase), s.level);
    EXPECT_EQ(byte_at(g, kStageVars + kStage), s.stage);
    EXPECT_EQ(byte_at(g, kStageVars + kLives), 9);
    EXPECT_EQ(byte_at(g, kSoundOutputMode), s.sound);
    EXPECT_EQ(byte_at(g, kPendingNotice), s.notice);
    EXPECT_TRUE(g.bytes(kProgressRecord, 20) == s.progress);
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(g.half(kOptionBlock + 2 * i), s.buttons[i]);
    for (u32 i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const u32 at = kVariantRecords + 4 * i;
        EXPECT_EQ(byte_at(g, at), s.marks[i]);
        EXPECT_EQ(g.bytes(at + 1, 2), "\x11\x22");
        EXPECT_EQ(byte_at(g, at + 3), s.marks[i] != 0 ? 40 : 0x33) << "byte 3 of an available record only";
    }
    ASSERT_EQ(g.calls_of(kSoundStereoOrMono).size(), 1u);
    EXPECT_EQ(g.calls_of(kSoundStereoOrMono)[0].a[0], s.sound ^ 1u);
}

TEST(SaveImageFresh, HeaderOverAFilledBuffer)
{
    GameMachine g;
    const std::string title = std::string("AB\0CD", 5) + pattern(13, 4), icon = pattern(kSaveIconBytes, 8);
    g.put_bytes(kSaveTitle, title);
    g.put_bytes(kSaveIcon, icon);
    g.m.fill(kSaveImage - 16, kSaveImageBytes + 32, 0xFF);
    std::string want(kSaveImageBytes, '\xFF');
    want.replace(0, 4, "sc\x13\x01");
    want.replace(4, 18, title);
    want.replace(96, kSaveIconBytes, icon);
    want.replace(512, 512, std::string(512, '\0'));
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(g.call(kSaveImageFresh, {1}), End::Returned);
        EXPECT_TRUE(g.bytes(kSaveImage, kSaveImageBytes) == want) << "pass " << pass;
        EXPECT_EQ(g.bytes(kSaveImage - 16, 16), std::string(16, '\xFF'));
        EXPECT_EQ(g.bytes(kSaveImage + kSaveImageBytes, 16), std::string(16, '\xFF'));
    }
}

// ---- The save set ----

TEST(SaveSet, CheckAndRepairByTheMask)
{
    const std::string blank = good_entry(40);
    const struct {
        const char* what;
        u32 damaged;  // which entries are damaged
        u32 mask_in;  // the mask handed to the repair
        u32 result;
    } cases[] = {
        {"nothing damaged", 0x00, 0x00, 0x00},
        {"primary 0 from its backup", 0x01, 0x01, 0x00},
        {"primary 0 and its backup: the blank entry", 0x09, 0x09, 0x08},
        {"the backups only", 0x38, 0x38, 0x38},
        {"everything: three blank entries", 0x3F, 0x3F, 0x38},
        {"primaries 1 and 2, backup 2", 0x26, 0x26, 0x20},
        {"a mask's high bits ignored", 0x02, 0x1C2, 0x00},
    };
    for (const u32 base : {0x80140000u, 0x80140002u}) {  // any alignment
        SCOPED_TRACE(testing::Message() << std::hex << base);
        GameMachine g;
        g.put_bytes(kSaveEntryBlank, blank);
        for (const auto& k : cases) {
            SCOPED_TRACE(k.what);
            std::string set;
            for (u32 e = 0; e < 6; ++e) {
                std::string entry = good_entry(e + 1);
                if (k.damaged & (1u << e))
                    entry[20] = static_cast<char>(entry[20] ^ 0x04);
                set += entry;
            }
            g.put_bytes(base, set);
            ASSERT_EQ(g.call(kSaveSetCheck, {base}), End::Returned);
            EXPECT_EQ(g.r[kV0], k.damaged);
            ASSERT_EQ(g.call(kSaveSetRepair, {base, k.mask_in}), End::Returned);
            EXPECT_EQ(g.r[kV0], k.mask_in & 0x38);
            std::string want = set;
            for (u32 i = 0; i < 3; ++i) {
                if (!(k.mask_in & (1u << i)))
                    continue;
                const std::string from = (k.mask_in & (8u << i)) ? blank : set.substr((i + 3) * 52, 52);
                want.replace(i * 52, 52, from);
            }
            EXPECT_TRUE(g.bytes(base, 6 * 52) == want);
        }
    }
}

// The repair's cycles from its blocks: the entry (16), each slot's mask test (3) and step
// on (4), the return (33); a repaired slot adds the backup test (3), the source (1), the
// copy's start (2), 52 passes of 5 with one load and the copy's end (7).
TEST(SaveSet, RepairCyclesFollowItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const struct {
        u32 mask;
        u64 cycles;
    } cases[] = {{0x00, 16 + 3 * (3 + 4) + 33}, {0x01, 16 + 3 * (3 + 4) + 33 + 3 + 1 + 2 + 52 * (5 - 1) + 7}};
    for (const auto& k : cases) {
        ASSERT_EQ(g.call(kSaveSetRepair, {0x80140000, k.mask}), End::Returned);
        ASSERT_EQ(g.call(kSaveSetRepair, {0x80140000, k.mask}), End::Returned);
        EXPECT_EQ(g.cycles(), k.cycles) << k.mask;
    }
}

// An interrupt at the return of each call leaves what the straight run leaves.
TEST(SaveEntries, ResumedAfterTheirCalls)
{
    GameMachine g;
    g.record_calls(kSoundStereoOrMono);
    const u32 set = 0x80140000;
    std::string entries;
    for (u32 e = 0; e < 6; ++e) {
        std::string entry = good_entry(e + 1);
        if (e == 2 || e == 3)
            entry[9] = static_cast<char>(entry[9] + 1);
        entries += entry;
    }
    const u32 routines[] = {kSaveEntryRestore, kOptionsInit, kSaveSetCheck};
    const auto run = [&](size_t i) {
        g.forget_calls();
        put_progress(g, sample_progress(2, 0, 0));
        g.put_bytes(kSaveEntryWork, encode_entry(sample_progress(5, 3), 3));
        g.put_bytes(set, entries);
        const End end = g.call(routines[i], {set});
        std::string out = std::to_string(static_cast<int>(end)) + " v0 " + std::to_string(g.r[kV0]) +
                          g.bytes(kStageVars, 8) + g.bytes(kOptionBlock, 14) + g.bytes(kSoundOutputMode, 1) +
                          g.bytes(kProgressRecord, 20) + g.bytes(kVariantRecords, 40);
        for (const auto& c : g.calls_of(kSoundStereoOrMono))
            out += " mode " + std::to_string(c.a[0]);
        for (u32 reg : {16u, 17u, 18u, 29u, 31u})
            out += " r" + std::to_string(reg) + "=" + std::to_string(g.r[reg]);
        return out;
    };
    EXPECT_EQ(check_resumes(g, {0x80121068, 0x801210FC, 0x80121160}, std::size(routines), run), std::vector<u32>{});
}

}  // namespace
