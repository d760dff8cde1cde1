// The vertical-blank callback and its uploads: the flip only when it was asked for (the
// environments applied, the palettes and the queued images uploaded, the colour copied, the
// table drawn, the other record made current with its table cleared, in this order and with
// these arguments), the frame count, the voice sweep over voices 0-22, the sequencer tick and
// the pad words over a run of controller words; the display start the GPU model holds over
// a run of blanks, some asking for a flip; the upload list at 0, 1, 3 and 255 requests;
// the no-flip path's cycles; and every block start of the callback resumed.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "runtime/gpu/gpu.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/gpu_machine.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4, kV0 = 2;

struct Rect {
    u16 x, y, w, h;
    u32 data;
    bool operator==(const Rect&) const = default;
};

class Vblank {
public:
    Vblank() : g(image())
    {
        g.record_calls(kGpuPutDispEnv);
        g.record_calls(kGpuPutDrawEnv, 0, 0, [this](CPUState* c) {
            // The colour the drawing area is cleared with: the record's, at this moment.
            clear_colour = g.bytes(c->gpr[kA0] + kFrameBackRed, 3);
        });
        g.record_calls(kGpuLoadImage, 0, 0, [this](CPUState* c) {
            const u32 a = c->gpr[kA0];
            uploads.push_back({g.half(a), g.half(a + 2), g.half(a + 4), g.half(a + 6), c->gpr[kA0 + 1]});
        });
        g.record_calls(kGpuDrawChain);
        g.record_calls(kGpuClearTable);
        g.record_calls(kSpuKeyStatus, 0, 0, [this](CPUState* c) {
            auto it = status.find(c->gpr[kA0]);
            c->gpr[kV0] = it == status.end() ? 1 : it->second;
        });
        g.record_calls(kSpuKeyWrite);
        g.record_calls(kSoundTick);
        g.record_calls(kPadRead, 0, 0, [this](CPUState* c) { c->gpr[kV0] = buttons; });
    }

    static GameImage image()
    {
        GameImage image = GameImage::standard();
        for (u32 i = 0; i < kSweptVoices; ++i)
            image.word(kVoiceBitTable + 4 * i, 1u << i);
        return image;
    }

    void set_frame(u32 index)
    {
        g.put_bytes(kFrameIndex, std::string(1, static_cast<char>(index)));
        g.put_word(kFrameCurrent, kFrameRecord0 + kFrameRecordBytes * index);
    }
    void set_byte(u32 a, u8 v) { g.put_bytes(a, std::string(1, static_cast<char>(v))); }
    u8 byte(u32 a) const { return static_cast<u8>(g.bytes(a, 1)[0]); }

    End blank()
    {
        uploads.clear();
        g.forget_calls();
        return g.call(kVblankCallback);
    }

    GameMachine g;
    std::string clear_colour;
    std::vector<Rect> uploads;
    std::map<u32, u32> status;  // the key status answered per voice mask (else 1)
    u32 buttons = 0;
};

TEST(VblankCallback, FlipsOnlyWhenAskedInTheOrderOfItsStepsAndAlternatesTheRecords)
{
    Vblank v;
    struct Case {
        u8 flip;
        u32 index;
    };
    constexpr Case kCases[] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}, {2, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "flip " << int(c.flip) << " record " << c.index);
        v.set_frame(c.index);
        const u32 record = kFrameRecord0 + kFrameRecordBytes * c.index;
        const u32 other = kFrameRecord0 + kFrameRecordBytes * (c.index ^ 1);
        v.set_byte(kFlipRequest, c.flip);
        v.g.put_word(kFrameCounter, 0xFFFFFFFF);
        v.set_byte(kBackRed, 0x11);
        v.set_byte(kBackGreen, 0x22);
        v.set_byte(kBackBlue, 0x33);
        v.g.put_bytes(record + kFrameBackRed, "\x44\x55\x66");
        v.set_byte(kVramUploadCount, 0);
        ASSERT_EQ(v.blank(), End::Returned);
        EXPECT_EQ(v.g.word(kFrameCounter), 0u) << "the count wraps";
        const std::vector<u32> order = v.g.m.sequence_of(
            {kGpuPutDispEnv, kGpuPutDrawEnv, kPaletteUpload, kVramUploadFlush, kGpuDrawChain, kGpuClearTable, kSoundTick,
             kPadRead});
        if (c.flip == 0) {
            EXPECT_EQ(order, (std::vector<u32>{kSoundTick, kPadRead}));
            EXPECT_EQ(v.g.word(kFrameCurrent), record);
            EXPECT_EQ(v.byte(kFrameIndex), c.index);
            EXPECT_EQ(v.g.bytes(record + kFrameBackRed, 3), "\x44\x55\x66");
            EXPECT_TRUE(v.uploads.empty());
            continue;
        }
        EXPECT_EQ(order, (std::vector<u32>{kGpuPutDispEnv, kGpuPutDrawEnv, kPaletteUpload, kVramUploadFlush,
                                           kGpuDrawChain, kGpuClearTable, kSoundTick, kPadRead}));
        EXPECT_EQ(v.g.calls_of(kGpuPutDispEnv).at(0).a[0], record + kFrameDispEnv);
        EXPECT_EQ(v.g.calls_of(kGpuPutDrawEnv).at(0).a[0], record);
        EXPECT_EQ(v.clear_colour, "\x44\x55\x66") << "cleared with the colour copied at its previous turn";
        EXPECT_EQ(v.g.bytes(record + kFrameBackRed, 3), "\x11\x22\x33");
        EXPECT_EQ(v.g.calls_of(kGpuDrawChain).at(0).a[0], record + kFrameOrderingTable);
        EXPECT_EQ(v.g.calls_of(kGpuClearTable).at(0).a[0], other + kFrameOrderingTable);
        EXPECT_EQ(v.g.calls_of(kGpuClearTable).at(0).a[1], kFrameTableEntries);
        EXPECT_EQ(v.g.word(kFrameCurrent), other);
        EXPECT_EQ(v.byte(kFrameIndex), c.index ^ 1);
        EXPECT_EQ(v.byte(kFlipRequest), 0);
        // The two palette blocks, nothing queued.
        EXPECT_EQ(v.uploads, (std::vector<Rect>{{0, 480, 256, 8, kPaletteSource}, {0, 488, 256, 8, kPaletteFaded}}));
        EXPECT_EQ(v.byte(kVramUploadCount), 0);
    }
    // Two flips come back to the same record.
    v.set_frame(0);
    for (u32 expected : {kFrameRecord1, kFrameRecord0}) {
        v.set_byte(kFlipRequest, 1);
        ASSERT_EQ(v.blank(), End::Returned);
        EXPECT_EQ(v.g.word(kFrameCurrent), expected);
    }
    EXPECT_TRUE(v.g.device_writes().empty());
}

// The flip on the GPU model: the display environment put through the GPU library (its other
// callees doubles), over a run of blanks of which some ask for a flip. The display start the
// GPU holds (GP1(05h)) moves to the flipped record's displayed area in exactly those blanks,
// so that it alternates between the two buffers, and stays where it is in the others, with
// nothing written to GP1. The test's model: the record index, flipped at each request.
TEST(VblankCallback, TheDisplayStartAlternatesBetweenTheBuffersInTheBlanksThatAskedForAFlip)
{
    GpuMachine g(Vblank::image());
    g.set_library_state(0);
    for (u32 callee : {kGpuPutDrawEnv, kGpuLoadImage, kGpuDrawChain, kGpuClearTable, kSpuKeyStatus, kSpuKeyWrite,
                       kSoundTick, kPadRead})
        g.record_calls(callee);
    // The records' displayed areas as the start-up sets them.
    constexpr u32 kShownY[2] = {240, 0};
    for (u32 b = 0; b < 2; ++b)
        g.put_bytes(kFrameRecord0 + kFrameRecordBytes * b + kFrameDispEnv,
                    disp_env_bytes(DispEnv{{0, static_cast<i16>(kShownY[b]), 320, 240}}));
    g.m.fill(kFrameIndex, 1, 0);
    g.put_word(kFrameCurrent, kFrameRecord0);
    g.m.fill(kVramUploadCount, 1, 0);
    constexpr u8 kRequests[] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 2, 0};
    u32 index = 0;
    u32 shown_y = g_gpu.display_area_y;
    for (size_t i = 0; i < std::size(kRequests); ++i) {
        SCOPED_TRACE(testing::Message() << "blank " << i << ", request " << int(kRequests[i]));
        g.m.fill(kFlipRequest, 1, kRequests[i]);
        ASSERT_EQ(g.call(kVblankCallback), End::Returned);
        const std::vector<u32> gp1 = g.gp1_words();
        if (kRequests[i] != 0) {
            shown_y = kShownY[index];
            index ^= 1;
            ASSERT_FALSE(gp1.empty());
            EXPECT_EQ(gp1.front(), 0x05000000u | shown_y << 10) << "the display start first";
        } else {
            EXPECT_TRUE(gp1.empty());
        }
        EXPECT_EQ(g_gpu.display_area_x, 0u);
        EXPECT_EQ(g_gpu.display_area_y, shown_y);
        EXPECT_EQ(g.word(kFrameCurrent), kFrameRecord0 + kFrameRecordBytes * index);
    }
}

// Voices 0-22 asked in order; those keyed on with their level at 0 (answer 3) keyed off;
// voice 23 never asked.
TEST(VblankCallback, SweepsVoicesZeroToTwentyTwoAndKeysOffTheRunDownOnes)
{
    Vblank v;
    v.set_frame(0);
    v.status = {{1u << 0, 3}, {1u << 5, 3}, {1u << 22, 3}, {1u << 7, 2}, {1u << 9, 0}};
    v.set_byte(kFlipRequest, 0);
    ASSERT_EQ(v.blank(), End::Returned);
    const auto& asked = v.g.calls_of(kSpuKeyStatus);
    ASSERT_EQ(asked.size(), kSweptVoices);
    for (u32 i = 0; i < kSweptVoices; ++i)
        EXPECT_EQ(asked[i].a[0], 1u << i) << i;
    const auto& off = v.g.calls_of(kSpuKeyWrite);
    ASSERT_EQ(off.size(), 3u);
    const u32 masks[] = {1u << 0, 1u << 5, 1u << 22};
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(off[i].a[0], 0u) << "a key-off";
        EXPECT_EQ(off[i].a[1], masks[i]);
    }
    EXPECT_EQ(v.g.calls_of(kSoundTick).size(), 1u);
    EXPECT_EQ(v.g.calls_of(kPadRead).at(0).a[0], 0u);
}

// The pad words over a run of blanks against the test's own held / previous / pressed.
TEST(VblankCallback, PadWordsFollowTheControllersBlankByBlank)
{
    Vblank v;
    v.set_frame(0);
    v.set_byte(kFlipRequest, 0);
    for (u32 a = kPad1Held; a < kPad2Pressed + 2; a += 2)
        v.g.put_half(a, 0);
    // Cross held over two blanks and released at the third; Start on pad 2 for one; both pads.
    const u32 kRun[] = {0x00000000, 0x00000040, 0x00000040, 0x00000000, 0x08000000, 0x8001FFFF, 0xFFFF8001, 0};
    u16 held[2] = {0, 0};
    for (u32 b : kRun) {
        SCOPED_TRACE(testing::Message() << std::hex << b);
        v.buttons = b;
        ASSERT_EQ(v.blank(), End::Returned);
        const u16 now[2] = {static_cast<u16>(b), static_cast<u16>(b >> 16)};
        const u32 base[2] = {kPad1Held, kPad2Held};
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(v.g.half(base[p]), now[p]);
            EXPECT_EQ(v.g.half(base[p] + 2), held[p]);
            EXPECT_EQ(v.g.half(base[p] + 4), static_cast<u16>(now[p] & ~held[p]));
            held[p] = now[p];
        }
    }
}

// The upload list: every request in order with its rectangle and source, the count cleared.
TEST(VramUploadFlush, UploadsEveryQueuedRequestInOrderAndClearsTheCount)
{
    Vblank v;
    for (u32 count : {0u, 1u, 3u, 255u}) {
        SCOPED_TRACE(count);
        std::vector<Rect> expected;
        for (u32 i = 0; i < count; ++i) {
            const Rect r{static_cast<u16>(i * 3), static_cast<u16>(0x1F0 - i), static_cast<u16>(16 + (i & 7)),
                         static_cast<u16>(1 + i % 5), 0x80100000 + 0x100 * i};
            const u32 at = kVramUploadList + kVramRequestBytes * i;
            v.g.put_word(at, r.data);
            v.g.put_half(at + 4, r.x);
            v.g.put_half(at + 6, r.y);
            v.g.put_half(at + 8, r.w);
            v.g.put_half(at + 10, r.h);
            expected.push_back(r);
        }
        v.set_byte(kVramUploadCount, static_cast<u8>(count));
        v.uploads.clear();
        ASSERT_EQ(v.g.call(kVramUploadFlush), End::Returned);
        EXPECT_EQ(v.uploads, expected);
        EXPECT_EQ(v.byte(kVramUploadCount), 0);
    }
}

// No flip, no key-off: the entry, the sweep's 23 passes, the tick, the pads.
TEST(VblankCallback, TheNoFlipPathCostsItsBlocks)
{
    Vblank v;
    v.set_frame(0);
    v.status.clear();
    v.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        v.set_byte(kFlipRequest, 0);
        ASSERT_EQ(v.blank(), End::Returned);
    }
    const u64 voice = instructions_of({{kVblankSweepVoice, kVblankAfterStatus},
                                       {kVblankAfterStatus, 0x800F8604},
                                       {kVblankAfterKeyOff, 0x800F8624}});
    const u64 once = instructions_of({{kVblankCallback, 0x800F8528},
                                      {kVblankSweep, kVblankSweepVoice},
                                      {0x800F8624, kVblankAfterTick},
                                      {kVblankAfterTick, kVblankAfterPads},
                                      {kVblankAfterPads, 0x800F86A8}});
    // Loads: the counter and the request; a bit-table entry a voice; the two held words and
    // the three saved registers.
    EXPECT_EQ(v.g.cycles(), once + kSweptVoices * voice - (2 + kSweptVoices + 5));
}

TEST(VblankCallback, EveryBlockStartResumes)
{
    Vblank v;
    v.status = {{1u << 3, 3}};
    const std::vector<u32> starts = {kVblankAfterDispEnv, kVblankAfterDrawEnv, kVblankAfterPalettes,
                                     kVblankAfterUploads, kVblankAfterDraw, kVblankAfterClear,
                                     kVblankAfterStatus, kVblankAfterKeyOff, kVblankAfterTick,
                                     kVblankAfterPads};
    const auto run = [&](size_t i) {
        v.set_frame(static_cast<u32>(i & 1));
        v.set_byte(kFlipRequest, i < 2 ? 1 : 0);
        v.g.put_word(kFrameCounter, 41);
        for (u32 a = kPad1Held; a < kPad2Pressed + 2; a += 2)
            v.g.put_half(a, 0x0101);
        v.buttons = 0x00400810;
        v.set_byte(kVramUploadCount, 0);
        v.uploads.clear();
        const End end = v.g.call(kVblankCallback);
        std::string left = std::to_string(static_cast<int>(end)) + v.g.bytes(kFrameIndex, 1) +
                           v.g.bytes(kFrameCurrent, 4) + v.g.bytes(kFrameCounter, 4) + v.g.bytes(kPad1Held, 16) +
                           std::to_string(v.uploads.size()) + std::to_string(v.g.calls_of(kSpuKeyWrite).size());
        v.g.forget_calls();
        return left;
    };
    EXPECT_EQ(check_resumes(v.g, starts, 3, run), std::vector<u32>{});
}

} // namespace
