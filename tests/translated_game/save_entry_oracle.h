// The progress a save entry carries, as the tests of the save file lay it out: the game
// variables put into guest RAM and read back, and the 52-byte entry encoded from them (the
// data bytes in their places, the check word their sum).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/translated_game/game_machine.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/save_file_addresses.h"

namespace gametest {

// Carries one set of progress values between guest RAM and the 52-byte save entry, so a test can
// compare what the game's routines pack or unpack with an encoding made here. A test takes values
// from sample_progress, puts them in RAM with put_progress, and compares the entry with
// encode_entry or the restored variables with expect_progress_in. The check word is computed last,
// over bytes already in place.
struct SaveProgress {
    // floor_flag goes into RAM but has no byte in the entry; the lives written there are passed to
    // encode_entry separately.
    u8 level, stage, lives, sound, floor_flag;
    u8 marks[10];
    u16 buttons[7];
    std::string progress;  // the 20 bytes from `progress_record`
    u8 notice;
};

// As 29 is odd, no value repeats within 256 bytes, so a shifted copy shows; seed 1 gives 10, 39,
// 68.
inline std::string seeded_bytes(u32 n, u32 seed)
{
    std::string s(n, '\0');
    for (u32 i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 29 + seed * 7 + 3) & 0xFF);
    return s;
}

inline SaveProgress sample_progress(u32 seed, u8 lives, u8 floor_flag = 0)
{
    SaveProgress p{};
    p.level = static_cast<u8>(seed + 1);
    p.stage = static_cast<u8>(seed + 2);
    p.lives = lives;
    p.sound = static_cast<u8>(seed & 1);
    p.floor_flag = floor_flag;
    // Zero and nonzero marks both occur: seed 1 gives 1, 0, 3, 2, then repeats.
    for (u32 i = 0; i < 10; ++i)
        p.marks[i] = static_cast<u8>((i * 3 + seed) % 4);
    for (u32 i = 0; i < 7; ++i)
        p.buttons[i] = static_cast<u16>(0x1111u * (i + 1) + seed);
    p.progress = seeded_bytes(20, seed);
    p.notice = static_cast<u8>(0x90 + seed);
    return p;
}

inline u32 entry_data_sum(const std::string& e)
{
    u32 sum = 0;
    // Starts past the check word and includes byte +51. The cast keeps 0xFF as 255 rather than -1;
    // the largest sum, 50 * 255 = 12750, leaves bit 15 clear.
    for (u32 i = 2; i < game::kSaveEntryBytes; ++i)
        sum += static_cast<u8>(e[i]);
    return sum;
}

// Works on its own copy, so the caller's entry stays as it was. Only the low 16 bits are kept, low
// byte first: 0x1234 is stored as 34 12.
inline std::string with_check_word(std::string e, u32 word)
{
    e[0] = static_cast<char>(word & 0xFF);
    e[1] = static_cast<char>((word >> 8) & 0xFF);
    return e;
}

// The entry with the lives as saved and byte +51 (which the build leaves) as given.
inline std::string encode_entry(const SaveProgress& p, u8 lives_saved, char byte51 = 0)
{
    std::string e(game::kSaveEntryBytes, '\0');
    e[2] = static_cast<char>(p.level);
    e[3] = static_cast<char>(p.stage);
    e[4] = static_cast<char>(lives_saved);
    e[5] = static_cast<char>(p.sound);
    for (u32 i = 0; i < 10; ++i)
        e[6 + i] = static_cast<char>(p.marks[i]);
    for (u32 i = 0; i < 7; ++i) {
        e[16 + 2 * i] = static_cast<char>(p.buttons[i] & 0xFF);
        e[17 + 2 * i] = static_cast<char>(p.buttons[i] >> 8);
    }
    // The progress must be exactly 20 bytes long, or the string changes length and the two bytes
    // after it land elsewhere.
    e.replace(30, 20, p.progress);
    e[50] = static_cast<char>(p.notice);
    e[51] = byte51;
    return with_check_word(e, entry_data_sum(e));
}

inline void put_progress(GameMachine& g, const SaveProgress& p)
{
    using namespace game;
    g.put_bytes(kStageVars + kProgressPhase, std::string(1, static_cast<char>(p.level)));
    g.put_bytes(kStageVars + kStage, std::string(1, static_cast<char>(p.stage)));
    g.put_bytes(kStageVars + kLives, std::string(1, static_cast<char>(p.lives)));
    g.put_bytes(kSoundOutputMode, std::string(1, static_cast<char>(p.sound)));
    g.put_bytes(kLivesFloorFlag, std::string(1, static_cast<char>(p.floor_flag)));
    // Only the first byte of each record is written; the others keep what RAM held.
    for (u32 i = 0; i < 10; ++i)
        g.put_bytes(kVariantRecords + kVariantRecordBytes * i, std::string(1, static_cast<char>(p.marks[i])));
    for (u32 i = 0; i < 7; ++i)
        g.put_half(kOptionBlock + 2 * i, p.buttons[i]);
    g.put_bytes(kProgressRecord, p.progress);
    g.put_bytes(kPendingNotice, std::string(1, static_cast<char>(p.notice)));
}

// Lives are compared with p.lives as given, so where the build raised them (0 saved as 2), p must
// hold the raised number. The floor flag is not compared.
inline void expect_progress_in(const GameMachine& g, const SaveProgress& p)
{
    using namespace game;
    auto byte = [&g](u32 a) { return static_cast<u8>(g.bytes(a, 1)[0]); };
    EXPECT_EQ(byte(kStageVars + kProgressPhase), p.level);
    EXPECT_EQ(byte(kStageVars + kStage), p.stage);
    EXPECT_EQ(byte(kStageVars + kLives), p.lives);
    EXPECT_EQ(byte(kSoundOutputMode), p.sound);
    for (u32 i = 0; i < 10; ++i)
        EXPECT_EQ(byte(kVariantRecords + kVariantRecordBytes * i), p.marks[i]) << "stage mark " << i;
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(g.half(kOptionBlock + 2 * i), p.buttons[i]) << "button " << i;
    EXPECT_TRUE(g.bytes(kProgressRecord, 20) == p.progress);
    EXPECT_EQ(byte(kPendingNotice), p.notice);
}

} // namespace gametest
