// An object's frame image queued for its VRAM slot: the frame index picking the image (bits
// 12-15 of the frame value left out), the entry's offset and tile count passed to the queue
// with the slot, no second upload while the slot holds the image (two frames of one image, a
// loaded value above 255 never matching), the reload queueing whatever the slot holds, the
// image number kept only after the queue returns; one path's cycles and both returns resumed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kA0 = 4;

constexpr u32 kRecord = 0x801E2000;   // an object record of the test's
constexpr u32 kFrameImages = 0x801E0000;  // set 2's frame-to-image bytes, 4096 of them
constexpr u32 kImageEntries = 0x801E1000;  // set 2's image entries
constexpr u8 kSet = 2;
constexpr u32 kImageBase = 0x80020000;
constexpr u16 kSlot = 0x1234;

// Frames 0x010-0x01F show image 5, 0x020 image 6 (no tiles), 0xFFF image 7; every other frame
// image 1.
void put_tables(GameMachine& g)
{
    g.put_word(kFrameImageTables + 4 * kSet, kFrameImages);
    g.put_word(kImageEntryTables + 4 * kSet, kImageEntries);
    std::string frames(4096, '\x01');
    for (u32 f = 0x10; f < 0x20; ++f)
        frames[f] = 5;
    frames[0x20] = 6;
    frames[0xFFF] = 7;
    g.put_bytes(kFrameImages, frames);
    g.put_word(kImageEntries + 4 * 1, 0x01000080);
    g.put_word(kImageEntries + 4 * 5, 0x04001200);
    g.put_word(kImageEntries + 4 * 6, 0x00003000);
    g.put_word(kImageEntries + 4 * 7, 0xFFABCDEF);
}

struct Queued {
    u32 data, slot, tiles;
    u16 loaded_then;  // the record's `image_loaded` while the queue ran
    bool operator==(const Queued&) const = default;
};

class Images {
public:
    Images()
    {
        put_tables(g);
        put_byte(g, kRecord + kObjImageTable, kSet);
        g.put_word(kRecord + kObjImageBase, kImageBase);
        g.put_half(kRecord + kObjVramSlot, kSlot);
        g.record_calls(kVramUploadQueue, 0, 0, [this](CPUState* c) {
            queued.push_back({c->gpr[kA0], c->gpr[kA0 + 1], c->gpr[kA0 + 2], g.half(kRecord + kObjImageLoaded)});
        });
    }
    void call(u32 routine, u16 frame, u16 loaded)
    {
        g.put_half(kRecord + kObjFrame, frame);
        g.put_half(kRecord + kObjImageLoaded, loaded);
        queued.clear();
        ASSERT_EQ(g.call(routine, {kRecord}), End::Returned);
    }
    GameMachine g;
    std::vector<Queued> queued;
};

TEST(ObjectSpriteImages, TheRefreshQueuesOnlyAnImageTheSlotDoesNotHold)
{
    struct Case {
        const char* what;
        u32 routine;
        u16 frame, loaded, loaded_after;
        std::vector<Queued> queued;
    } cases[] = {
        {"a new image", kObjSpriteRefresh, 0x0010, 0x00FF, 5, {{kImageBase + 0x1200, kSlot, 4, 0x00FF}}},
        {"the last frame's mark left out", kObjSpriteRefresh, 0x8010, 5, 5, {}},
        {"another frame of the same image", kObjSpriteRefresh, 0x701F, 5, 5, {}},
        {"no tiles: queued as such, kept", kObjSpriteRefresh, 0x0020, 5, 6, {{kImageBase + 0x3000, kSlot, 0, 5}}},
        {"a loaded value above 255", kObjSpriteRefresh, 0x0011, 0x0105, 5, {{kImageBase + 0x1200, kSlot, 4, 0x0105}}},
        {"the last frame index, 255 tiles", kObjSpriteRefresh, 0xFFFF, 1, 7,
         {{kImageBase + 0xABCDEF, kSlot, 255, 1}}},
        {"the reload, the image already there", kObjSpriteReload, 0x0010, 5, 5, {{kImageBase + 0x1200, kSlot, 4, 5}}},
        {"the reload, frame 0", kObjSpriteReload, 0x0000, 5, 1, {{kImageBase + 0x0080, kSlot, 1, 5}}},
    };
    Images t;
    for (const Case& c : cases) {
        t.call(c.routine, c.frame, c.loaded);
        EXPECT_EQ(t.queued, c.queued) << c.what;
        EXPECT_EQ(t.g.half(kRecord + kObjImageLoaded), c.loaded_after) << c.what;
    }
}

TEST(ObjectSpriteImages, TheReloadTwiceQueuesTwice)
{
    Images t;
    t.call(kObjSpriteReload, 0x0010, 0);
    ASSERT_EQ(t.g.call(kObjSpriteReload, {kRecord}), End::Returned);
    ASSERT_EQ(t.queued.size(), 2u);
    EXPECT_EQ(t.queued[1].data, kImageBase + 0x1200);
    EXPECT_EQ(t.queued[1].loaded_then, 5);
}

// The refresh with nothing to queue: the entry block and the store, less their eight loads
// (set, frame, table word, image, loaded; the three restored registers), with loads untimed.
TEST(ObjectSpriteImages, TheRefreshWithNothingToQueueCostsItsBlocks)
{
    Images t;
    t.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        t.call(kObjSpriteRefresh, 0x0010, 5);
    EXPECT_TRUE(t.queued.empty());
    EXPECT_EQ(t.g.cycles(), instructions_of({{kObjSpriteRefresh, 0x801031CC}, {kObjSpriteRefreshAfterQueue, kObjSpriteReload}}) - 8);
}

TEST(ObjectSpriteImages, BothReturnsResume)
{
    Images t;
    const auto run = [&](size_t i) {
        t.call(i == 0 ? kObjSpriteRefresh : kObjSpriteReload, i == 0 ? 0x0FFF : 0x0010, 0x0100);
        return t.g.bytes(kRecord, 96) + std::to_string(t.queued.size());
    };
    EXPECT_EQ(check_resumes(t.g, {kObjSpriteRefreshAfterQueue, kObjSpriteReloadAfterQueue}, 2, run), std::vector<u32>{});
}

} // namespace
