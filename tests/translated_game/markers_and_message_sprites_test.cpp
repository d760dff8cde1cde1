// The marker on a still target (kind 46), the sprite that follows the message window (kind
// 48) and the straight flier (kind 50), run in the effect pool by the behaviours' runner: the
// marker's set-up and its end at the first change of its target; the sprite's entry, its
// camera-relative place, its phases by the message value, its gated drawing and its companion;
// the flier's velocity from the quarter sine and its end out of view. The oracles are the
// tests' own, worked out from the rules the routines follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/marker_and_particle_stage.h"
#include "translated_game/attack_object_addresses.h"
#include "translated_game/global_sequence_addresses.h"

namespace gametest {
namespace {

using namespace game;

// A frame value of the stepping scripts after `steps` steps from the start.
i64 stepped_frame(u16 base, u32 steps)
{
    // The test's scripts hold each entry for one frame, so a step is an entry and the eighth step
    // is back at entry 0. The code of entry 7 carries the end mark, and the record's field is read
    // signed: with base 0x2908, step 7 gives 0xA90F, which is -22257, and step 8 gives 0x2908
    // again.
    const u32 i = steps % 8;
    return static_cast<i16>(static_cast<u16>((i == 7 ? 0x8000 : 0) | (base + i)));
}

// ---- Kind 46 ----

constexpr u8 kKindMarker = 46, kKindTarget = 65;
constexpr u16 kMarkerSlot = 0x0321;
constexpr u8 kMarkerPalette = 0x3C;
// The runner of this stage runs the effect pool alone, so this record of the main pool changes by
// the test's own writes and nothing else.
const u32 kTarget = kPoolMain.base + kPoolMain.record_bytes * 5;  // a longer record than the pool's
// At 120.5 pixels, a marker half a pixel to the left still lies in pixel column 120; the last case
// needs that to show that the fraction counts too.
constexpr u32 kTargetX = (120u << 16) | 0x8000, kTargetY = 100u << 16;

// A write to the target made just before frame `frame` runs. `offset` is counted from the start of
// the target's record; 4 in `bytes` writes a whole word, other values a single byte.
struct TargetChange {
    u32 frame;
    u32 offset;
    u8 bytes;
    u32 value;
};

struct MarkerCase {
    const char* name;
    u32 marker_x;  // the marker's 16.16 x as spawned
    std::vector<TargetChange> changes;
    u32 frames;
    int freed;  // the frame the marker goes in, -1 never
};

// In the image case the bit runs 0, 0, 1, 1, 0, 0 over the six frames: 0x03 leaves it set and 0xFE
// clears it, so the byte's other bits must not matter. In the sub-state case the 2 of frame 1 must
// leave the marker alone, and the 3 of frame 4 ends it.
const MarkerCase kMarkerCases[] = {
    {"a still target keeps it", kTargetX, {}, 6, -1},
    {"the target's image bit switches it in the same frame", kTargetX,
     {{2, kObjWork86, 1, 0x01}, {3, kObjWork86, 1, 0x03}, {4, kObjWork86, 1, 0xFE}}, 6, -1},
    {"a fraction of a pixel in x ends it", kTargetX, {{3, kObjX, 4, kTargetX + 1}}, 6, 3},
    {"a pixel in y ends it", kTargetX, {{2, kObjY, 4, kTargetY + 0x10000}}, 6, 2},
    {"sub-state 3 ends it standing still", kTargetX, {{1, kObjSubState, 1, 2}, {4, kObjSubState, 1, 3}}, 6, 4},
    {"a freed target ends it", kTargetX, {{1, kObjInUse, 1, 0}}, 4, 1},
    {"a target taken for another kind ends it", kTargetX, {{2, kObjKind, 1, 64}}, 4, 2},
    {"placed off its target: gone in its first frame", kTargetX - 0x8000, {}, 3, 0},
};

TEST(StillTargetMarkerBehaviour, ShowsOnAStillTargetUntilItChanges)
{
    for (const MarkerCase& c : kMarkerCases) {
        SCOPED_TRACE(c.name);
        FxKindStage s;
        s.set_kind(kKindMarker, kStillTargetMarker);
        put_bank_look(s.g, kMarkerBank, kMarkerSlot, kMarkerPalette);
        put_scripts(s.g, kMarkerBank,
                    {stepping_animation(10, frame_base(kMarkerBank, 10)), stepping_animation(11, frame_base(kMarkerBank, 11))});
        // The whole record is cleared first, so that the target starts with sub-state 0 and image
        // bit 0, which the cases take for granted.
        s.g.put_bytes(kTarget, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(s.g, kTarget + kObjInUse, 1);
        put_byte(s.g, kTarget + kObjKind, kKindTarget);
        s.g.put_word(kTarget + kObjX, kTargetX);
        s.g.put_word(kTarget + kObjY, kTargetY);
        const u32 rec = s.put_effect(0, kKindMarker, 0, c.marker_x, kTargetY);
        s.g.put_word(rec + kObjMarkedTarget, kTarget);
        // Velocities, accelerations and flip start non-zero; the zeros checked after the run can
        // then come from nowhere but the marker's routine.
        for (u32 f : {kObjVx, kObjVy, kObjAx, kObjAy})
            s.g.put_word(rec + f, 0x12345);
        put_byte(s.g, rec + kObjFlip, 0xC0);
        s.run.watch(rec, {kFieldInUse, kFieldAnim, kFieldFrame});
        // Holds the image bit last written, since a change lasts until the next one; `images`
        // keeps a copy for each frame.
        u8 image = 0;
        std::vector<u8> images;
        for (u32 f = 0; f < c.frames; ++f) {
            // Changes go in before the frame runs, so a change listed for frame f must already
            // show in the marker's results of frame f.
            for (const TargetChange& t : c.changes)
                if (t.frame == f) {
                    // A byte field must be written as a byte: a word written there would also
                    // overwrite the three fields' bytes beside it.
                    if (t.bytes == 4)
                        s.g.put_word(kTarget + t.offset, t.value);
                    else
                        put_byte(s.g, kTarget + t.offset, static_cast<u8>(t.value));
                    if (t.offset == kObjWork86)
                        image = static_cast<u8>(t.value & 1);
                }
            images.push_back(image);
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
        }
        // The set-up, whatever came of the test after it.
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kMarkerBank);
        // These fields can be read even when the marker has ended, because freeing a record leaves
        // everything beyond its first six bytes as it was.
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kMarkerSlot);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kMarkerPalette);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kMarkerLayer);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        for (u32 f : {kObjVx, kObjVy, kObjAx, kObjAy})
            EXPECT_EQ(s.g.word(rec + f), 0u);
        EXPECT_EQ(s.g.word(rec + kObjX), c.marker_x) << "never moved";
        // The list starts with the value of frame 0 and then has an entry for each change. A
        // marker gone in its first frame therefore gives the single entry {0, 0}, not a 1 followed
        // by a 0.
        EXPECT_EQ(s.run.changes(rec, "in_use"),
                  c.freed < 0 ? (Changes{{0, 1}}) : c.freed == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {u32(c.freed), 0}}));
        // The state is 1 after the set-up and is cleared again when the record is freed.
        EXPECT_EQ(byte_at(s.g, rec + kObjState), c.freed < 0 ? 1 : 0);
        for (u32 f = 0; f < c.frames; ++f) {
            SCOPED_TRACE(f);
            const bool live = c.freed < 0 || f < static_cast<u32>(c.freed);
            // In the frame that ends it the marker is already missing from the draw list.
            EXPECT_EQ(s.drawn->drawn(f, rec), live);
            if (live) {
                const u8 anim = static_cast<u8>(kMarkerAnim | images[f]);
                EXPECT_EQ(s.run.value(f, rec, "anim"), anim);
                // With entries of one frame each, a marker that ran its animation would show base
                // + 1 on the next frame, so a constant base proves that the script is not stepped.
                EXPECT_EQ(s.run.value(f, rec, "frame"), frame_base(kMarkerBank, anim)) << "always the first entry";
            }
        }
    }
}

// ---- Kind 48 ----

constexpr u8 kKindSprite = 48, kKindIdle = 47;
constexpr u32 kIdle = 0x80050000;        // a kind whose routine does nothing, stood in
constexpr u32 kWatchedFlag = 0x80074F10;  // the flag byte the sprites watch
constexpr u8 kWatchMask = 0x04, kTint = 0x20;

// The fields stand in the order of the entry's eight bytes. `palette` and `companion` are indexes
// into the palette table, `offset` picks a pair of screen offsets, and the message values
// `alt_value` and `base_value` select `alt_anim` and `base_anim`. 255 as `companion` means that
// none is made.
struct SpriteEntry {
    u8 bank, palette, companion, offset, alt_value, base_value, base_anim, alt_anim;
};
// The test's own entries 1-8 and screen offsets.
const SpriteEntry kSpriteEntries[9] = {
    {},
    {41, 1, 2, 0, 1, 2, 1, 2},
    {41, 2, 3, 1, 2, 3, 3, 4},
    {40, 5, 7, 2, 4, 9, 1, 2},
    {41, 3, 255, 3, 5, 6, 5, 6},
    {41, 6, 255, 1, 3, 8, 3, 4},
    {40, 8, 9, 3, 7, 7, 5, 6},
    {40, 9, 10, 0, 10, 11, 2, 3},
    {41, 10, 11, 2, 12, 13, 4, 5},
};
// Pairs of x and y in pixels, added to the camera's place when the sprite is set up.
constexpr u16 kScreenOffsets[4][2] = {{10, 20}, {100, 50}, {160, 120}, {300, 200}};
constexpr u16 kSlot40 = 0x0404, kSlot41 = 0x0414, kSlot130 = 0x0482;
u8 palette_byte(u32 index)
{
    // Gives each index its own byte, so that a palette read through the wrong index shows: index 5
    // gives 0x35, index 7 gives 0x37.
    return static_cast<u8>(0x30 + index);
}

void put_sprite_data(FxKindStage& s)
{
    // Entry 0 is left unwritten, because entry number 0 in a record means that the entry is found
    // through its companion field.
    for (u32 k = 1; k <= 8; ++k) {
        const SpriteEntry& e = kSpriteEntries[k];
        const u8 bytes[8] = {e.bank, e.palette, e.companion, e.offset, e.alt_value, e.base_value, e.base_anim, e.alt_anim};
        // The length is passed explicitly because an entry can contain zero bytes, such as the
        // offset of entry 1, where a plain C string would stop.
        s.g.put_bytes(kFx48Entries + kFx48EntryBytes * k, std::string(reinterpret_cast<const char*>(bytes), 8));
    }
    for (u32 n = 0; n < 4; ++n) {
        s.g.put_half(kFx48ScreenOffsets + 4 * n, kScreenOffsets[n][0]);
        s.g.put_half(kFx48ScreenOffsets + 4 * n + 2, kScreenOffsets[n][1]);
    }
    for (u32 i = 0; i < 16; ++i)
        put_byte(s.g, kBankPaletteTable + i, palette_byte(i));
    s.g.put_half(kBankVramSlotTable + 2 * 40, kSlot40);
    s.g.put_half(kBankVramSlotTable + 2 * 41, kSlot41);
    s.g.put_half(kBankVramSlotTable + 2 * kFx48CompanionBank, kSlot130);
    // Animations 1 to 6 cover every number that the entries name, in both of their banks.
    for (u8 bank : {u8(40), u8(41)}) {
        std::vector<BankAnimation> anims;
        for (u8 a = 1; a <= 6; ++a)
            anims.push_back(stepping_animation(a, frame_base(bank, a)));
        put_scripts(s.g, bank, anims);
    }
    put_scripts(s.g, kFx48CompanionBank, {stepping_animation(0, frame_base(kFx48CompanionBank, 0))});
    s.set_kind(kKindSprite, kMessageSprite);
}

// One run of a sprite; the length of `status` is also the number of frames run.
struct SpriteCase {
    const char* name;
    u8 param;              // +7
    u8 companion_entry;    // +58 of a record made with entry number 0
    u8 show;               // the show byte
    std::vector<u8> status;  // the message window's status byte, frame by frame
    int cleared;           // the frame the watched flag loses the mask's bit, -1 never
    bool pool_full;
};

// In the first case the low six bits of the status read 0, 4, 4, 9, 9, 4, 1. Entry 3 is undrawn at
// 0, changes to animation 2 at the first 4, returns to animation 1 at 9, takes animation 2 again
// at 4 and goes in frame 6. The status bytes 0xC4 and 0x49 show that the two high bits are
// ignored.
const SpriteCase kSpriteCases[] = {
    {"entry 3: phases by the message value, gone with its flag", 3, 0, 0,
     {0, 0xC4, 4, 9, 0x49, 4, 1}, 6, false},
    {"entry 3 gated by the show byte: animates, never drawn", 0x83, 0, 0, {4, 4, 9, 9}, -1, false},
    {"entry 3 gated, the show byte set: drawn", 0x83, 0, 1, {4, 4, 9, 9}, -1, false},
    {"entry 5: no companion", 5, 0, 0, {3, 3, 8, 2, 3}, 4, false},
    {"entry 3 with the pool full: no companion", 3, 0, 0, {4, 9, 9}, -1, true},
    {"entry 6: the alternate and base values equal, the base wins", 6, 0, 0, {7, 7, 1, 7}, -1, false},
    {"entry number 0 from outside: as a companion of entry 3", 0, 2, 0, {4, 0, 9, 4}, 3, false},
};

// What the rules give one record of kind 48 frame by frame.
struct SpriteFrame {
    bool live, drawn;
    u8 anim, phase;
    i64 frame;
};
// Works out the expected frames from the case and the entry table alone, without reading the
// machine. It serves the creator and its companion, which differ in bank and in having phases but
// follow the same message values, gate bit and flag.
std::vector<SpriteFrame> sprite_oracle(const SpriteCase& c, bool companion, u16 x, u16 y, i32 cx, i32 cy)
{
    // Bit 7 of the parameter is the show gate and the low seven bits are the entry number; a
    // companion has entry number 0.
    const u8 k = companion ? 0 : c.param & 0x7F;
    // With entry number 0 the companion field holds the entry less one: a 2 there means entry 3.
    const SpriteEntry& e = kSpriteEntries[k != 0 ? k : c.companion_entry + 1];
    const u8 bank = k != 0 ? e.bank : kFx48CompanionBank;
    u8 anim = k != 0 ? e.base_anim : 0, phase = 0;
    u32 steps = 0;
    std::vector<SpriteFrame> out;
    for (size_t f = 0; f < c.status.size(); ++f) {
        const u8 m = c.status[f] & 0x3F;
        if (k != 0) {
            // Two separate tests, in this order. When both values are equal, as in entry 6 with 7,
            // the first moves to the alternate phase and the second straight back, which restarts
            // the base animation. For the messages 7, 7, 1, 7 the steps at the end of the frames
            // are 1, 1, 2, 1.
            if (m == e.alt_value && phase == 0) {
                anim = e.alt_anim, phase = 1, steps = 0;
            }
            if (m == e.base_value && phase != 0) {
                anim = e.base_anim, phase = 0, steps = 0;
            }
        }
        // A script started in this frame is also stepped in it, so the first code seen is base +
        // 1. Undrawn frames step as well, and so does the frame in which the record ends.
        ++steps;
        const bool live = c.cleared < 0 || static_cast<int>(f) < c.cleared;
        const bool shown = (m == e.alt_value || m == e.base_value) && ((c.param & 0x80) == 0 || c.show != 0);
        // The place is tested against the camera of the first frame, even for later frames.
        out.push_back({live, live && shown && in_draw_window(static_cast<i16>(x), static_cast<i16>(y), cx, cy), anim, phase,
                       stepped_frame(frame_base(bank, anim), steps)});
        // The ending frame is kept in the list, since its in-use byte, animation and frame code
        // are still compared.
        if (!live)
            break;
    }
    return out;
}

TEST(MessageSpriteBehaviour, FollowsTheMessageValueWhileItsFlagHolds)
{
    const RecordField phase{"phase", kObjSubState, 1, false};
    for (const SpriteCase& c : kSpriteCases) {
        SCOPED_TRACE(c.name);
        FxKindStage s;
        put_sprite_data(s);
        put_byte(s.g, kShowMode, c.show);
        // Two bits are set and the mask covers one of them. Writing 0x08 later clears just the
        // watched bit, so a sprite that tested the whole byte would live on.
        put_byte(s.g, kWatchedFlag, 0x0C);
        const i32 cx = 0, cy = kStageCameraY;
        // The place (50, 60) remains for entry number 0; the other entries replace it with the
        // camera's place plus their offset.
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindSprite, .param = c.param, .x = 50, .y = 60, .flip = 0x80});
        s.g.put_word(rec + kObjWatchedByte, kWatchedFlag);
        put_byte(s.g, rec + kObjWatchMask, kWatchMask);
        put_byte(s.g, rec + kObjCompanionTint, kTint);
        put_byte(s.g, rec + kObjCompanionEntry, c.companion_entry);
        put_byte(s.g, rec + kObjSubState, 0);
        // Starts at 7 so that the reset to layer 0 can be seen.
        put_byte(s.g, rec + kObjDrawLayer, 7);
        // Comes after the spawn, because it takes every record still free and would leave none for
        // the sprite.
        if (c.pool_full)
            s.fill_pool(kKindIdle, kIdle);
        // In a pool that is otherwise empty the companion lands in the record right after its
        // creator. When the pool is full this is an idle record.
        const u32 mate = rec + kPoolFx.record_bytes;
        s.run.watch(rec, {kFieldInUse, kFieldAnim, kFieldFrame, phase, kFieldX, kFieldY});
        s.run.watch(mate, {kFieldInUse, kFieldAnim, kFieldFrame});
        for (size_t f = 0; f < c.status.size(); ++f) {
            put_byte(s.g, kMessageStateB, c.status[f]);
            if (static_cast<int>(f) == c.cleared)
                put_byte(s.g, kWatchedFlag, 0x08);
            // The camera moves between the first two frames. The oracle can go on using x = 0,
            // because the cases' places at 50, 100, 160 and 300 lie inside the draw window for
            // both camera positions.
            if (f == 1)
                s.g.put_half(kCameraX, 37);  // the place was taken on the first frame only
            ASSERT_TRUE(s.run.frame()) << s.run.failure();
        }
        const u8 k = c.param & 0x7F;
        const SpriteEntry& e = kSpriteEntries[k != 0 ? k : c.companion_entry + 1];
        // For entry 3 this gives 0 + 160 and 16 + 120, so (160, 136).
        const u16 x = k != 0 ? static_cast<u16>(cx + kScreenOffsets[e.offset][0]) : 50;
        const u16 y = k != 0 ? static_cast<u16>(cy + kScreenOffsets[e.offset][1]) : 60;
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), k != 0 ? e.bank : kFx48CompanionBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), k == 0 ? kSlot130 : e.bank == 40 ? kSlot40 : kSlot41);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0x80) << "never written";
        if (k != 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjPalette), palette_byte(e.palette));
        }
        EXPECT_EQ(s.run.series(rec, "x"), std::vector<i64>(s.run.frames(), static_cast<i16>(x)));
        EXPECT_EQ(s.run.series(rec, "y"), std::vector<i64>(s.run.frames(), static_cast<i16>(y)));
        // The phase is left out for the companion, whose animation stays 0 whatever the message
        // value.
        const auto check = [&](u32 r, const std::vector<SpriteFrame>& want, bool has_phase) {
            for (u32 f = 0; f < want.size(); ++f) {
                SCOPED_TRACE(f);
                EXPECT_EQ(s.run.value(f, r, "in_use"), want[f].live ? 1 : 0);
                EXPECT_EQ(s.run.value(f, r, "anim"), want[f].anim);
                EXPECT_EQ(s.run.value(f, r, "frame"), want[f].frame);
                if (has_phase && want[f].live) {  // a free clears +0 to +5
                    EXPECT_EQ(s.run.value(f, r, "phase"), want[f].phase);
                }
                EXPECT_EQ(s.drawn->drawn(f, r), want[f].drawn);
            }
        };
        check(rec, sprite_oracle(c, false, x, y, cx, cy), true);
        // A companion needs an entry number other than 0, so a companion never brings one of its
        // own.
        const bool brings = k != 0 && e.companion != kFx48NoCompanion && !c.pool_full;
        if (c.pool_full) {
            EXPECT_EQ(byte_at(s.g, mate + kObjKind), kKindIdle) << "the record after it left as it was";
        } else {
            EXPECT_EQ(s.run.spawned_in(0, kRunEffectPool), brings ? std::vector<u32>{1} : std::vector<u32>{});
        }
        if (brings) {
            // Made in the creator's frame after it in the pool, so set up in that same frame.
            EXPECT_EQ(byte_at(s.g, mate + kObjKind), kKindSprite);
            // Just the gate bit is handed on; the entry number becomes 0, which makes the new
            // record a companion.
            EXPECT_EQ(byte_at(s.g, mate + kObjParam), c.param & 0x80);
            EXPECT_EQ(byte_at(s.g, mate + kObjCompanionEntry), k - 1);
            // For entry 3 the palette index is 7, so 0x37 plus the tint 0x20 gives 0x57.
            EXPECT_EQ(byte_at(s.g, mate + kObjPalette), static_cast<u8>(palette_byte(e.companion) + kTint));
            EXPECT_EQ(byte_at(s.g, mate + kObjFlip), 0x80);
            EXPECT_EQ(s.g.word(mate + kObjWatchedByte), kWatchedFlag);
            EXPECT_EQ(byte_at(s.g, mate + kObjWatchMask), kWatchMask);
            EXPECT_EQ(byte_at(s.g, mate + kObjAnimBank), kFx48CompanionBank);
            EXPECT_EQ(s.g.half(mate + kObjVramSlot), kSlot130);
            // The companion gets the place worked out in the creator's set-up, not the (50, 60) it
            // was spawned at.
            EXPECT_EQ(s.g.half(mate + kObjXPixel), x);
            EXPECT_EQ(s.g.half(mate + kObjYPixel), y);
            SpriteCase as_mate = c;
            // The companion reads the same entry as its creator, since the oracle adds the one
            // back.
            as_mate.companion_entry = static_cast<u8>(k - 1);
            check(mate, sprite_oracle(as_mate, true, x, y, cx, cy), false);
        }
    }
}

// The companion goes with the first record at or after its creator that is free.
TEST(MessageSpriteBehaviour, TheCompanionTakesTheFirstFreeRecordFromItsCreatorOn)
{
    FxKindStage s;
    put_sprite_data(s);
    // The watched bit must be set, or the sprite would end instead of staying with its companion.
    put_byte(s.g, kWatchedFlag, kWatchMask);
    s.set_kind(kKindIdle, kIdle);
    s.run.listen(kIdle, "idle");
    for (u32 i : {0u, 1u, 3u, 4u})
        s.put_effect(i, kKindIdle, 0, 0, 0);
    const u32 rec = s.put_effect(2, kKindSprite, 3, 0, 0);
    s.g.put_word(rec + kObjWatchedByte, kWatchedFlag);
    put_byte(s.g, rec + kObjWatchMask, kWatchMask);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    const u32 mate = record_of(kPoolFx, 5);
    EXPECT_EQ(byte_at(s.g, mate + kObjKind), kKindSprite);
    EXPECT_EQ(byte_at(s.g, mate + kObjState), 1) << "set up in the same frame";
    // Record 6 was free as well, so this shows that a single companion is made.
    EXPECT_EQ(byte_at(s.g, record_of(kPoolFx, 6) + kObjInUse), 0);
}

// The first frame with and without a companion, and later frames that switch phases, stay
// undrawn or end, each once straight and once with an interrupt at every block start.
TEST(MessageSpriteBehaviour, ItsResumesLeaveWhatItsStraightRunLeaves)
{
    // One stage serves all the runs, so `run` has to put back everything that the routine reads or
    // writes.
    FxKindStage s;
    put_sprite_data(s);
    struct Case {
        u8 param, state, phase, status, flag, show;
    };
    // In order: a set-up with a companion, a set-up with entry number 0, the change to the
    // alternate phase and back to the base one, the gate open and shut, a message value that
    // matches neither, and the watched bit gone.
    const Case cases[] = {
        {3, 0, 0, 4, 0x04, 0}, {0, 0, 0, 9, 0x04, 0},    {3, 1, 0, 4, 0x04, 0}, {3, 1, 1, 9, 0x04, 0},
        {0x83, 1, 0, 4, 0x04, 1}, {0x83, 1, 0, 4, 0x04, 0}, {5, 1, 0, 1, 0x04, 0}, {3, 1, 1, 4, 0x08, 0},
    };
    const u32 rec = record_of(kPoolFx, 0);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        // Both records are cleared, because the companion of an earlier run would otherwise still
        // hold the second one and push the next companion further on.
        for (u32 r = 0; r < 2; ++r)
            s.g.put_bytes(record_of(kPoolFx, r), std::string(kPoolFx.record_bytes, '\0'));
        s.put_effect(0, kKindSprite, c.param, 0, 0);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjSubState, c.phase);
        // Cases that start in state 1 skip the set-up, so the bank it would have chosen is given
        // here.
        put_byte(s.g, rec + kObjAnimBank, 40);
        put_byte(s.g, rec + kObjCompanionEntry, 2);
        s.g.put_word(rec + kObjWatchedByte, kWatchedFlag);
        put_byte(s.g, rec + kObjWatchMask, kWatchMask);
        put_byte(s.g, rec + kObjCompanionTint, kTint);
        put_byte(s.g, kWatchedFlag, c.flag);
        put_byte(s.g, kMessageStateB, c.status);
        put_byte(s.g, kShowMode, c.show);
        EXPECT_EQ(s.g.call(kMessageSprite, {rec}), End::Returned);
        // The result to compare covers the sprite and the record after it, so a difference in the
        // companion is noticed as well.
        return s.g.bytes(rec, 2 * kPoolFx.record_bytes);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kMessageSprite), std::size(cases), run), std::vector<u32>{});
}

// ---- Kind 50 ----

constexpr u8 kKindFlier = 50;
constexpr u16 kFlierSlot = 0x0342;

struct FlierCase {
    u8 param;
    i32 x, y;
    u32 frames;
};
// The last one starts at x 400, already beyond the draw window's right edge at 352.
const FlierCase kFliers[] = {
    {0, 160, 100, 4}, {4, 300, 100, 40}, {9, 100, 200, 6}, {12, 20, 120, 40}, {8, 160, 340, 40}, {15, 160, 100, 6}, {3, 400, 100, 2},
};

TEST(StraightFlierBehaviour, FliesInItsDirectionUntilOutOfView)
{
    for (const FlierCase& c : kFliers) {
        SCOPED_TRACE(c.param);
        FxKindStage s;
        s.set_kind(kKindFlier, kStraightFlier);
        put_bank_look(s.g, kSpreadParticleBank, kFlierSlot, 0x11);
        put_scripts(s.g, kSpreadParticleBank, {stepping_animation(kSpreadParticleAnim, frame_base(kSpreadParticleBank, kSpreadParticleAnim))});
        const u32 rec = s.run.spawn(kRunEffectPool, {.kind = kKindFlier, .param = c.param, .x = c.x, .y = c.y, .flip = 0xC0});
        put_byte(s.g, rec + kObjDrawLayer, 9);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed});
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();
        // A full turn is 256 steps, so directions lie 16 apart: parameter 4 is 64, a quarter turn,
        // and 15 is 240.
        const u8 d = static_cast<u8>(c.param * 16);  // sixteen directions
        // The vertical part uses the angle a quarter turn further on. The cast wraps it at a full
        // turn: 192 + 64 becomes 0.
        const i32 vx = velocity_component(d, kSpreadParticleSpeed), vy = velocity_component(static_cast<u8>(d + 64), kSpreadParticleSpeed);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVx)), vx);
        EXPECT_EQ(static_cast<i32>(s.g.word(rec + kObjVy)), vy);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kSpreadParticleBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kFlierSlot);
        // The palette is compared with a constant of the kind, while the bank's table holds 0x11.
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kFlierPalette);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), kSpreadParticleAnim);
        // Moved in every frame, its set-up frame included; gone in the first frame it ends
        // out of view.
        u32 x = static_cast<u32>(c.x) << 16, y = static_cast<u32>(c.y) << 16;
        int gone = -1;
        for (u32 f = 0; f < c.frames && gone < 0; ++f) {
            SCOPED_TRACE(f);
            // The sums are unsigned, so a negative velocity adds as its two's complement and
            // wrapping is well defined.
            x += static_cast<u32>(vx);
            // Subtracted because screen y grows downwards: a positive vertical velocity moves the
            // flier up.
            y -= static_cast<u32>(vy);
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(x));
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>(y));
            // The top half read as signed 16 bits is the whole pixel, rounded down: 0xFFDF8000
            // gives -33, which is outside the left edge, where x must be greater than -32.
            const bool in = in_draw_window(static_cast<i16>(x >> 16), static_cast<i16>(y >> 16), 0, kStageCameraY);
            EXPECT_EQ(s.drawn->drawn(f, rec), in);
            if (!in)
                gone = static_cast<int>(f);
        }
        // A flier still in view after its last frame leaves `gone` at -1 and must have stayed in
        // use throughout.
        EXPECT_EQ(s.run.changes(rec, "in_use"), gone < 0   ? (Changes{{0, 1}})
                                                : gone == 0 ? (Changes{{0, 0}})
                                                            : (Changes{{0, 1}, {u32(gone), 0}}));
    }
}

} // namespace
} // namespace gametest
