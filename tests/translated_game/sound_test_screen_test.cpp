// The voice level bars: each voice's three tiles built in the current buffer's packets (the
// level bar red or, silent, a blue box; the volume bars standing on line 165; negative
// levels stored as computed), the columns with the gap after voice 16, the voice mask taken
// from the game's table, the tiles linked into the ordering table's second entry in order;
// and the sound test screen frame by frame: the numbers within their ranges, the repeat while
// held, play and stop of both, the three lines with the definition bytes of both tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/debug_screen_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kRa = 31;

// ---- Voice level bars ----

struct Voice {
    u16 left, right, envelope;
};
// Voice v's readback: silent voices (level below 0x200) with loud volumes, a full envelope,
// volumes with bit 15 set.
Voice voice_of(u32 v)
{
    switch (v) {
    case 0: return {0x7FFF, 0x7FFF, 0x01FF};
    case 3: return {0x0400, 0x7E00, 0x7FFF};
    case 5: return {0xFF80, 0x8000, 0x2000};
    case 16: return {0x0200, 0x0000, 0x0200};
    default: return {static_cast<u16>(0x0600 * (v % 5)), static_cast<u16>(0x0A00 * (v % 3)),
                     static_cast<u16>(v % 4 == 1 ? 0x0100 : 0x1000 + 0x200 * v)};
    }
}

i32 level(u16 h)
{
    return static_cast<i32>(static_cast<u32>(h) << 16) >> 25;
}

constexpr u32 kBuffers = 0x80070000;
constexpr u32 kBufferBytes = 0x100;

struct Tile {
    u8 r, g, b;
    i16 x, y;
    u16 w, h;
};

struct Bars {
    GameMachine g;
    u32 buffer;
    Bars(u32 buffer_index) : buffer(kBuffers + kBufferBytes * buffer_index)
    {
        // Column n shows voice 23 - n: the mask comes from the table.
        for (u32 n = 0; n < 24; ++n)
            g.put_word(kVoiceBitTable + 4 * n, 1u << (23 - n));
        g.record_calls(kSpuVoiceReadback, 0, 0, [this](CPUState* c) {
            const u32 mask = g.word(c->gpr[4]);
            u32 v = 0;
            while (v < 24 && !(mask & (1u << v)))
                ++v;
            const Voice s = voice_of(v);
            g.put_half(c->gpr[4] + kVoiceAttrVolumeLeft, s.left);
            g.put_half(c->gpr[4] + kVoiceAttrVolumeRight, s.right);
            g.put_half(c->gpr[4] + kVoiceAttrEnvelope, s.envelope);
        });
        for (u32 a : kVoiceBarPackets)
            g.put_bytes(a, std::string(2 * kVoiceBarBufferBytes, '\x5A'));
        g.put_word(buffer + kFrameTableSecond, 0x00FFFFFF);
        g.put_word(kFrameCurrent, buffer);
        put_byte(g, kFrameIndex, static_cast<u8>(buffer_index));
    }
    Tile tile(u32 packet) const
    {
        const std::string b = g.bytes(packet, 16);
        auto h = [&](u32 i) { return static_cast<u16>(static_cast<u8>(b[i]) | static_cast<u8>(b[i + 1]) << 8); };
        return {static_cast<u8>(b[4]), static_cast<u8>(b[5]), static_cast<u8>(b[6]), static_cast<i16>(h(8)),
                static_cast<i16>(h(10)), h(12), h(14)};
    }
};

bool operator==(const Tile& a, const Tile& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
std::ostream& operator<<(std::ostream& o, const Tile& t)
{
    return o << "(" << int(t.r) << "," << int(t.g) << "," << int(t.b) << ") at " << t.x << "," << t.y << " "
             << t.w << "x" << t.h;
}

i16 column(u32 n)
{
    return static_cast<i16>(n <= 16 ? 11 * n + 8 : 11 * n + 28);
}

TEST(VoiceBars, EachVoicesTilesInTheCurrentBuffer)
{
    for (u32 b = 0; b < 2; ++b) {
        SCOPED_TRACE(testing::Message() << "buffer " << b);
        Bars bars(b);
        ASSERT_EQ(bars.g.call(kVoiceBars), End::Returned);
        std::vector<u32> linked;  // in the order the test expects them linked
        for (u32 n = 0; n < 24; ++n) {
            SCOPED_TRACE(testing::Message() << "column " << n);
            const Voice v = voice_of(23 - n);
            const i32 e = level(v.envelope);
            const u32 at = 16 * n + kVoiceBarBufferBytes * b;
            const u32 a = kVoiceBarPackets[0] + at, l = kVoiceBarPackets[1] + at, r = kVoiceBarPackets[2] + at;
            EXPECT_EQ(bars.g.word(a) >> 24, 3u);
            EXPECT_EQ(byte_at(bars.g, a + 7), 0x60);
            EXPECT_EQ(bars.tile(a), (Tile{static_cast<u8>(e ? 128 : 0), 0, static_cast<u8>(e ? 0 : 128), column(n),
                                          158, 6, static_cast<u16>(e + 8)}));
            linked.push_back(a);
            if (e == 0) {
                EXPECT_EQ(bars.g.bytes(l, 16), std::string(16, '\x5A')) << "no volume bars for a silent voice";
                EXPECT_EQ(bars.g.bytes(r, 16), std::string(16, '\x5A'));
                continue;
            }
            const i32 vl = level(v.left), vr = level(v.right);
            EXPECT_EQ(bars.tile(l), (Tile{128, 128, 0, column(n), static_cast<i16>(158 - vl), 3, static_cast<u16>(vl + 8)}));
            EXPECT_EQ(bars.tile(r),
                      (Tile{0, 128, 128, static_cast<i16>(column(n) + 3), static_cast<i16>(158 - vr), 3,
                            static_cast<u16>(vr + 8)}));
            linked.push_back(l);
            linked.push_back(r);
        }
        // The other buffer's packets are not touched.
        for (u32 a : kVoiceBarPackets)
            EXPECT_EQ(bars.g.bytes(a + kVoiceBarBufferBytes * (1 - b), kVoiceBarBufferBytes),
                      std::string(kVoiceBarBufferBytes, '\x5A'));
        // Each tile is linked behind the entry: the chain from it runs from the last one back.
        std::vector<u32> chain;
        for (u32 p = bars.g.word(bars.buffer + kFrameTableSecond) & 0xFFFFFF; p != 0xFFFFFF && chain.size() < 100;
             p = bars.g.word(0x80000000 | p) & 0xFFFFFF)
            chain.push_back(0x80000000 | p);
        std::reverse(linked.begin(), linked.end());
        EXPECT_EQ(chain, linked);
        EXPECT_EQ(bars.g.word(bars.buffer + kFrameTable), 0u) << "the first entry is not used";
    }
}

TEST(VoiceBars, TheEdgesOfTheLevels)
{
    Bars bars(0);
    ASSERT_EQ(bars.g.call(kVoiceBars), End::Returned);
    auto packet = [](u32 bar, u32 column) { return kVoiceBarPackets[bar] + 16 * column; };
    // Voice 3 (column 20) has a full envelope: a red bar 71 lines high.
    EXPECT_EQ(bars.tile(packet(0, 20)), (Tile{128, 0, 0, 248, 158, 6, 71}));
    // Voice 5 (column 18): left 0xFF80 is -1 (7 lines from 159), right 0x8000 is -64 (-56 at 222).
    EXPECT_EQ(bars.tile(packet(1, 18)), (Tile{128, 128, 0, 226, 159, 3, 7}));
    EXPECT_EQ(bars.tile(packet(2, 18)), (Tile{0, 128, 128, 229, 222, 3, static_cast<u16>(-56)}));
    // Voice 0 (column 23) is silent under loud volumes: a blue box at x 281.
    EXPECT_EQ(bars.tile(packet(0, 23)), (Tile{0, 0, 128, 281, 158, 6, 8}));
    // Voice 16 is at column 7; the gap falls between columns 16 (x 184) and 17 (x 215).
    EXPECT_EQ(bars.tile(packet(0, 16)).x, 184);
    EXPECT_EQ(bars.tile(packet(0, 17)).x, 215);
}

// ---- Sound test screen ----

struct Press {
    u16 pressed, held;
};

// The screen as a task: its sleeps answered by a double that plays the vertical blank (the
// next frame's pad words) and, after the last frame, returns to the harness's sentinel.
struct Screen {
    GameMachine g;
    std::vector<Press> frames;
    struct Seen {
        u16 effect;
        u8 music;
    };
    std::vector<Seen> seen;  // after each frame

    Screen()
    {
        for (u32 id = 0; id < 512; ++id) {
            put_byte(g, kSfxDefs + 4 * id, static_cast<u8>(id * 3));
            put_byte(g, kSfxMusicDefs + 4 * id, static_cast<u8>(id * 5 + 1));
        }
        for (u32 c : {kGpuPrint, kSfxPlay, kBgmPlay, kSfxStop, kBgmStop, kVoiceBars})
            g.record_calls(c);
        g.record_calls(kTaskSleep, 0, 0, [this](CPUState* c) {
            seen.push_back({g.half(kSoundTestEffect), byte_at(g, kSoundTestMusic)});
            const size_t next = seen.size();
            if (next >= frames.size()) {
                c->gpr[kRa] = kSentinel;
                return;
            }
            g.put_half(kPad1Pressed, frames[next].pressed);
            g.put_half(kPad1Held, frames[next].held);
        });
    }
    void run(u16 effect = 0, u8 music = 0)
    {
        // The screen starts both at 0; a case starting elsewhere steps there first, the
        // music by presses and the effect by holding its up button.
        std::vector<Press> lead(music, Press{kPadDown, 0});
        lead.insert(lead.end(), effect, Press{0, kTestEffectUpHeld});
        frames.insert(frames.begin(), lead.begin(), lead.end());
        skip = effect + music;
        g.put_half(kPad1Pressed, frames[0].pressed);
        g.put_half(kPad1Held, frames[0].held);
        EXPECT_EQ(g.call(kSoundTestScreen, {}, {}, 2000), End::Returned);
    }
    size_t skip = 0;
};

TEST(SoundTestScreen, TheNumbersWithinTheirRanges)
{
    struct Case {
        const char* what;
        u16 effect;
        u8 music;
        std::vector<Press> frames;
        std::vector<std::pair<u16, u8>> after;
    };
    const Case cases[] = {
        {"effect 0 down stays 0", 0, 0, {{kPadLeft, 0}}, {{0, 0}}},
        {"effect 0 down held stays 0", 0, 0, {{0, kTestEffectDownHeld}}, {{0, 0}}},
        {"down and up together from 0: 1", 0, 0, {{kPadLeft | kPadRight, 0}}, {{1, 0}}},
        {"down and up together from 3: 3", 3, 0, {{kPadLeft, kTestEffectUpHeld}}, {{3, 0}}},
        {"held down: one a frame to 0", 3, 0,
         {{0, kTestEffectDownHeld}, {0, kTestEffectDownHeld}, {0, kTestEffectDownHeld}, {0, kTestEffectDownHeld}},
         {{2, 0}, {1, 0}, {0, 0}, {0, 0}}},
        {"music 0 down stays 0", 0, 0, {{kPadUp, 0}}, {{0, 0}}},
        {"music up, down", 0, 0, {{kPadDown, 0}, {kPadDown, 0}, {kPadUp, 0}}, {{0, 1}, {0, 2}, {0, 1}}},
        {"music 69 up stays 69", 0, 69, {{kPadDown, 0}}, {{0, 69}}},
        {"music up held: only a press counts", 0, 0, {{0, kPadDown}}, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.frames = c.frames;
        s.run(c.effect, c.music);
        ASSERT_EQ(s.seen.size(), s.skip + c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(s.seen[s.skip + i].effect, c.after[i].first) << "frame " << i;
            EXPECT_EQ(s.seen[s.skip + i].music, c.after[i].second) << "frame " << i;
        }
        EXPECT_EQ(byte_at(s.g, kTimingMeterOn), 1);
    }
}

TEST(SoundTestScreen, TheEffectAtItsTopStays)
{
    Screen s;
    s.frames = {{kPadRight, 0}};
    s.g.put_half(kSoundTestEffect, 0);
    // 511 reached by holding up for 511 frames, then a press more.
    s.run(511);
    EXPECT_EQ(s.seen[s.skip - 1].effect, 511);
    EXPECT_EQ(s.seen.back().effect, 511);
}

TEST(SoundTestScreen, PlaysStopsAndShowsTheChoice)
{
    Screen s;
    s.frames = {{kPadLeft | kTestPlayEffect, 0}, {kTestPlayMusic | kTestStopEffect, 0}, {kTestStopMusic, 0}};
    s.run(90, 3);
    // Frame 0: down to 89 and 89 played; frame 1: the music started, 89 stopped; frame 2: the
    // music stopped.
    ASSERT_EQ(s.g.calls_of(kSfxPlay).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kSfxPlay)[0].a[0], 89u);
    ASSERT_EQ(s.g.calls_of(kBgmPlay).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kBgmPlay)[0].a[0], 3u);
    ASSERT_EQ(s.g.calls_of(kSfxStop).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kSfxStop)[0].a[0], 89u);
    EXPECT_EQ(s.g.calls_of(kBgmStop).size(), 1u);
    // Three lines and the bars every frame; the last frame's lines.
    const auto& prints = s.g.calls_of(kGpuPrint);
    ASSERT_EQ(prints.size(), 3 * s.seen.size());
    EXPECT_EQ(s.g.calls_of(kVoiceBars).size(), s.seen.size());
    const size_t last = prints.size() - 3;
    EXPECT_EQ(prints[last].a[0], kSoundTestTitle);
    EXPECT_EQ(prints[last + 1].a[0], kSoundTestEffectLine);
    EXPECT_EQ(prints[last + 1].a[1], 89u);
    EXPECT_EQ(prints[last + 1].a[2], static_cast<u8>(89 * 3)) << "the first table's byte, even past 80";
    EXPECT_EQ(prints[last + 1].a[3], static_cast<u8>(89 * 5 + 1)) << "the second table's byte";
    EXPECT_EQ(prints[last + 2].a[0], kSoundTestMusicLine);
    EXPECT_EQ(prints[last + 2].a[1], 3u);
    for (const auto& sleep : s.g.calls_of(kTaskSleep))
        EXPECT_EQ(sleep.a[0], 1u);
}

} // namespace
