// The debug menu walked by the second pad's words, every page drawn for real: the driver,
// its six pages, the record dumps, the cursor box and the slot-value step, the GPU library's
// formatted print into a text stream and its flush, drawn by the software
// renderer. Each pass's text is read back from VRAM cell by cell against the tests' debug
// font (the text printed in a pass is flushed in the next, so the wait of the pass after that
// sees it), worked out from the page's formats with the values the walk leaves; the sound
// test page starts the effect it names through the real effect player, down to the voice's
// note-on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "runtime/machine/psx_cycles.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "tests/translated_game/gpu_oracle.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"
#include "translated_game/timing_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kDrawEnv = 0x80071000, kFrame = 0x80071100, kSpuRegisters = 0x80072000;
constexpr i32 kStreamX = 16, kStreamY = 8, kStreamW = 256, kStreamH = 224;

// ---- The game's formats, as the test lays them ----
const char* const kListLines[] = {"PAGES\n", "SWITCH\n", "RECORD\n", "SOUND\n", "FLAGS\n", "SLOTS\n"};
// The last switch label is the leave entry's text that the record viewer and the sound test
// print too.
const char* const kLabels[] = {"VOICE\n", "POOLS\n", "PLAYER\n", "CAMERA\n", "FRAME\n", "DRAW\n", "BACK\n"};
const char* const kFieldLines[] = {"VOL %d\n", "PRI %d\n", "END %d\n", "PRG %d\n", "TONE %d\n"};
const char* const kClosing[] = {"A%d\n", "B%d\n", "C%d\n", "D%d\n", "END\n"};

std::string dump_format(u32 k)
{
    return k % 8 == 7 ? "%d\n" : "%d ";
}

void lay_formats(GameMachine& g)
{
    auto put = [&](u32 at, const std::string& s) { g.put_bytes(at, s + '\0'); };
    for (u32 i = 0; i < 6; ++i)
        put(kPageListFormats + 12 * i, kListLines[i]);
    put(kSwitchPageTitle, "SWITCH\n");
    put(kSwitchOnMark, "ON ");
    put(kSwitchOffMark, "OFF ");
    for (u32 i = 0; i < 7; ++i)
        put(kSwitchLabels + 8 * i, kLabels[i]);
    put(kRecordViewTitles[0], "PLAYER\n");
    for (u32 k = 0; k < 37; ++k)
        put(kDumpFormats + 12 * k, dump_format(k));
    put(kSoundPageOtherGroup, "GROUP %d\n");
    put(kSoundPageNumber, "SOUND %d\n");
    put(kSoundPageFirstBank, "BANK 1\n");
    put(kSoundPageSecondBank, "BANK 2\n");
    for (u32 i = 0; i < 5; ++i)
        put(kSoundPageFields + 12 * i, kFieldLines[i]);
    put(kFlagLineFormat, "%d %d\n");
    for (u32 i = 0; i < 5; ++i)
        put(kClosingFormats + 12 * i, kClosing[i]);
    for (u32 k = 0; k < 8; ++k)
        put(kSlotLineFormats + 12 * k, "S" + std::to_string(k) + " %d\n");
    for (u32 n = 0; n < 32; ++n)
        g.put_word(kDebugWordTable + 4 * n, n);
}

std::string printed(const char* format, i32 a = 0, i32 b = 0)
{
    char out[64];
    std::snprintf(out, sizeof out, format, a, b);
    return out;
}

// ---- The pages' texts, from the formats and the values the walk leaves ----
std::string list_text()
{
    std::string s;
    for (const char* l : kListLines)
        s += l;
    return s;
}

std::string switch_text(const std::string& switches)
{
    std::string s = "SWITCH\n";
    for (u32 i = 0; i < 7; ++i)
        s += std::string(switches[i] ? "ON " : "OFF ") + kLabels[i];
    return s;
}

// The player record's fields: the offsets and widths the dumps print.
struct Field {
    u32 offset;
    int width;
};
const Field kFields[] = {
    {0, 1},   {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 1},   {7, 1},   {8, 4},   {12, 4},
    {16, 4},  {20, 4},  {24, 4},  {28, 4},  {32, 4},  {36, 1},  {37, 1},  {38, 1},  {39, 1},  {40, 4},
    {48, 1},  {49, 1},  {50, 1},  {51, 1},  {52, -2}, {54, -2}, {56, 4},  {60, 4},  {64, 1},  {65, 1},
    {66, 1},  {67, 1},  {68, 1},  {69, 1},  {70, 1},  {71, 1},  {72, 1}};

std::string player_bytes()
{
    std::string r(168, '\0');
    for (u32 k = 0; k < 80; ++k)
        r[k] = static_cast<char>(k % 7);
    r[52] = '\xFD', r[53] = '\xFF';  // the previous x: -3
    return r;
}

std::string player_text()
{
    const std::string r = player_bytes();
    std::string s = "PLAYER\n";
    for (u32 k = 0; k < 37; ++k) {
        const Field f = kFields[k];
        const auto b = [&](u32 i) { return static_cast<u32>(static_cast<u8>(r[f.offset + i])); };
        i32 v = f.width == 1    ? static_cast<i32>(b(0))
                : f.width == -2 ? static_cast<i16>(b(0) | b(1) << 8)
                                : static_cast<i32>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
        s += printed(dump_format(k).c_str(), v);
    }
    return s;
}

// Sounds 0-2 of the first bank: program, tone, priority, the last value, the tone's volume.
struct Sound {
    u8 program, tone, priority, last, volume;
};
// The last value is the definition's voice byte: sound 2 plays on voice 9.
constexpr Sound kSounds[3] = {{0, 0, 0, 0, 0}, {4, 2, 3, 5, 60}, {3, 1, 5, 9, 100}};
constexpr u8 kVoiceOfSound2 = kSounds[2].last;

std::string sound_text(u32 n)
{
    const Sound& s = kSounds[n];
    std::string t = printed("SOUND %d\n", static_cast<i32>(n)) + "BANK 1\n";
    const i32 values[5] = {s.volume, s.priority, s.last, s.program, s.tone};
    for (u32 i = 0; i < 5; ++i)
        t += printed(kFieldLines[i], values[i]);
    return t;
}

std::string closing_text(const std::string& four)
{
    std::string t;
    for (u32 i = 0; i < 4; ++i)
        t += printed(kClosing[i], static_cast<u8>(four[i]));
    return t + "END\n";
}

std::string flag_text(const std::string& flags)  // the 22 bytes of the flag block
{
    std::string t;
    for (u32 i = 1; i <= 17; ++i)
        t += printed("%d %d\n", static_cast<i32>(i), static_cast<u8>(flags[i]));
    return t + closing_text(flags.substr(18, 4));
}

std::string slot_text(const std::string& slots, const std::string& flags)
{
    std::string t;
    for (u32 k = 0; k < 8; ++k)
        t += printed(("S" + std::to_string(k) + " %d\n").c_str(), static_cast<u8>(slots[k]));
    return t + closing_text(flags);
}

// The stream's area read back cell by cell: each 8 x 8 cell of VRAM matched against the
// tests' font's glyphs (as the flush draws them), a blank cell as a space, a cell that is no
// glyph as '?'; one line of text per row of cells, trailing blanks cut.
std::string read_back()
{
    static const std::vector<std::string> glyphs = [] {
        gpu::Picture p;
        const gpu::Area area{0, 0, 1023, 511, 0, 0};
        std::vector<std::string> out;
        for (u32 cell = 0; cell < 64; ++cell) {
            p.glyph(area, static_cast<i32>(8 * cell), 0, (cell % 16) * 8, (cell / 16) * 8);
            std::string g;
            for (u32 y = 0; y < 8; ++y)
                for (u32 x = 0; x < 8; ++x)
                    g += le16(p.at(8 * cell + x, y));
            out.push_back(g);
        }
        return out;
    }();
    std::string text;
    for (i32 row = 0; row < kStreamH / 8; ++row) {
        std::string line;
        for (i32 col = 0; col < kStreamW / 8; ++col) {
            std::string cell;
            for (i32 y = 0; y < 8; ++y)
                for (i32 x = 0; x < 8; ++x)
                    cell += le16(gpu_vram_peek(static_cast<u32>(kStreamX + 8 * col + x),
                                               static_cast<u32>(kStreamY + 8 * row + y)));
            char c = cell == std::string(128, '\0') ? ' ' : '?';
            for (u32 g = 0; g < glyphs.size() && c == '?'; ++g)
                if (cell == glyphs[g])
                    c = static_cast<char>(0x20 + g);
            line += c;
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

// A page's text as the read-back shows it: upper case, a line broken where the pen reaches
// the area's right edge as well as at a line feed, one line per row of the area.
std::string as_read(const std::string& printed_text)
{
    const u32 columns = kStreamW / 8, rows = kStreamH / 8;
    std::vector<std::string> lines(1);
    for (char c : printed_text) {
        if (c != '\n')
            lines.back() += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (c == '\n' || lines.back().size() == columns)
            lines.emplace_back();
    }
    std::string text;
    for (u32 row = 0; row < rows; ++row) {
        std::string line = row < lines.size() ? lines[row] : "";
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

struct Pass {
    u16 pressed;
    std::string text;  // what this pass's page prints
};

TEST(DebugScreensWalk, EveryPageDrawnAndReadBackFromVram)
{
    GpuMachine g;
    g.set_library_state(0);
    lay_formats(g);
    g.put_bytes(kPlayerRecord, player_bytes());
    for (u32 i = 0; i < kDebugPages; ++i)
        g.put_word(kDebugMenuPageTable + 4 * i, kDebugMenuSite0 + kDebugMenuSiteBytes * i);
    const u32 views[kRecordViews] = {kRecordViewPlayer, kRecordViewThird, kRecordViewSecond, kRecordViewMain,
                                     kRecordViewFourth, kRecordViewEffect, kRecordViewSmall,  kRecordViewLeave};
    for (u32 i = 0; i < kRecordViews; ++i)
        g.put_word(kRecordViewTable + 4 * i, views[i]);
    // The sounds of the first bank, their tone records and the effect player's state.
    for (u32 n = 0; n < 3; ++n) {
        const Sound& s = kSounds[n];
        g.put_bytes(kSfxDefs + 4 * n, std::string{0, static_cast<char>(s.program),
                                                  static_cast<char>(s.tone << 4 | s.priority),
                                                  static_cast<char>(s.last)});
        const u32 tone = kSfxBankHeader + kToneAttributes + kProgramToneBytes * s.program + kToneAttributeBytes * s.tone;
        g.put_bytes(tone, std::string(32, '\0'));
        put_byte(g, tone + 2, s.volume);
    }
    for (u32 p = 0; p < 32; ++p)
        g.put_half(kSfxPanTable + 2 * p, 0x100);
    g.put_half(kSfxBank, 5);
    g.put_word(kSpuBasePointer, kSpuRegisters);
    g.put_bytes(kSpuRegisters, std::string(24 * 16, '\0'));
    g.put_bytes(kSfxVoicePrio, std::string(24, '\0'));
    g.record_calls(kVoiceNoteOnOne, 4);
    // The flag and slot blocks, and an ordering table for the cursor box.
    std::string flags(22, '\0');
    flags[18] = 3, flags[21] = 1;
    g.put_bytes(kItemFlags, flags);
    const std::string slot_flags("\x00\x01\x00\x02", 4);
    g.put_bytes(kProgressRecord, std::string("\0\0\0\x02\0\0\0\0\0\0", 10) + std::string(6, '\0') + slot_flags);
    g.put_word(kFrameCurrent, kFrame);
    for (u32 e = 0; e < 12; ++e)
        g.put_word(kFrame + kFrameTable + 4 * e, 0x00FFFFFF);
    // The screen: a drawing area over the first buffer, the font, a stream with a background.
    g.call(kGpuDrawEnvDefaults, {kDrawEnv, 0, 0, 320}, {240});
    g.call(kGpuPutDrawEnv, {kDrawEnv});
    g.call(kGpuFontLoad, {320, 256});
    g.call(kGpuStreamOpen, {kStreamX, kStreamY, kStreamW, kStreamH}, {0, 600});  // no background
    g.call(kGpuStreamSelect, {0});
    // The set-up's transfers finished before the menu (the completion callback does not run
    // here: the synchronisation advances the queue).
    ASSERT_EQ(g.call(kGpuSyncFront, {0}), End::Returned);

    // The walk: the press of each pass and the text its page prints.
    std::string sw(7, '\0');
    const std::string L = list_text();
    std::vector<Pass> walk{{0, L}, {kPadSquare, L}};  // page list: the switch page
    sw[0] = 1;
    walk.insert(walk.end(), {{kPadSquare, switch_text(sw)}, {kPadUp, switch_text(sw)}, {kPadSquare, switch_text(sw)}});
    walk.insert(walk.end(), {{kPadDown, L}, {kPadSquare, L}});  // the record viewer
    walk.insert(walk.end(), {{0, player_text()}, {kPadLeft, "BACK\n"}, {kPadSquare, "BACK\n"}});
    walk.insert(walk.end(), {{kPadDown, L}, {kPadDown, L}, {kPadSquare, L}});  // the sound test
    walk.insert(walk.end(), {{kPadDown, sound_text(1)}, {kPadDown, sound_text(2)}, {kPadSquare, sound_text(2)},
                             {kPadUp, sound_text(1)}, {kPadUp, sound_text(0)}, {kPadUp, "BACK\n"},
                             {kPadSquare, "BACK\n"}});
    walk.insert(walk.end(), {{kPadDown, L}, {kPadDown, L}, {kPadDown, L}, {kPadSquare, L}});  // the flags
    std::string flags_after = flags;
    flags_after[1] = 1;
    walk.insert(walk.end(), {{kPadSquare, flag_text(flags_after)}, {kPadUp, flag_text(flags_after)},
                             {kPadSquare, flag_text(flags_after)}});
    walk.insert(walk.end(), {{kPadDown, L}, {kPadDown, L}, {kPadDown, L}, {kPadDown, L}, {kPadSquare, L}});  // slots
    const std::string slots_after("\x01\x02\0\0\0\0\0\0", 8);  // 1: the smallest number no slot holds
    walk.insert(walk.end(), {{kPadRight, slot_text(slots_after, slot_flags)},
                             {kPadUp, slot_text(slots_after, slot_flags)},
                             {kPadSquare, slot_text(slots_after, slot_flags)}});

    std::vector<std::string> areas;  // VRAM's stream area at each wait, read back
    u32 pass = 0;
    // The menu's wait (a0 0) plays the vertical blank; the library's counter reads (a0 -1,
    // for its time-outs) answer the machine's count as before.
    g.record_calls(kVsync, 0, 0, [&](CPUState* c) {
        if (c->gpr[4] != 0) {
            c->gpr[2] = g.vblanks;
            return;
        }
        // A frame's time passes in the wait: the flushed text's transfer and drawing end.
        for (int slice = 0; slice < 400; ++slice)
            psx_advance_cycles(1000);
        areas.push_back(read_back());
        // The game's frame clears the screen under the text; here the test does, so that each
        // pass's text is read alone.
        u16* vram = gpu_get_vram();
        for (i32 row = kStreamY; row < kStreamY + kStreamH; ++row)
            for (i32 col = kStreamX; col < kStreamX + kStreamW; ++col)
                vram[row * 1024 + col] = 0;
        g.put_half(kPad2Pressed, pass < walk.size() ? walk[pass].pressed : kPadSelect);
        ++pass;
    });
    const End end = g.call(kDebugMenu, {}, {}, 600);
    ASSERT_EQ(end, End::Returned) << areas.size() << " waits";
    ASSERT_EQ(areas.size(), walk.size() + 1);

    // The wait of pass k + 2 sees the text pass k printed.
    for (size_t k = 0; k + 2 < areas.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "pass " << k << ": " << walk[k].text.substr(0, walk[k].text.find('\n')));
        EXPECT_EQ(areas[k + 2], as_read(walk[k].text));
    }
    // What the walk left: the switch, the flag and the slot; sound 2 started on its voice.
    EXPECT_EQ(g.bytes(kDebugSwitches, 7), sw);
    EXPECT_EQ(g.bytes(kItemFlags, 22), flags_after);
    EXPECT_EQ(g.bytes(kSlotBytes, 8), slots_after);
    const auto& starts = g.calls_of(kVoiceNoteOnOne);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].a[0], kVoiceOfSound2);
    EXPECT_EQ(starts[0].a[2], kSounds[2].program);
    EXPECT_EQ(starts[0].a[3], kSounds[2].tone);
}

} // namespace
