// The attached effects of kind 16: the two spawners' records and a full pool refusing both; an
// attached effect run in the effect pool by the behaviours' runner following its parent in the
// main pool (its offset mirrored with the parent, the owner's control byte hiding or removing
// it, the parent's going, kind change and hiding byte), drawn on odd frame counts only; a
// placed effect playing out once or going off screen on a drawing frame; and layer 0's x-mode
// shift on both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/spark_effect_stage.h"
#include "translated_game/spark_effect_addresses.h"

namespace gametest {
namespace {

using namespace game;

// These two values are planted in kBank27Slot and kBank27Palette and looked for in the record
// after its start frame, so they only need to differ from what a fresh record holds.
constexpr u16 kSlot27 = 0x0271;
constexpr u8 kPalette27 = 0x1D;
constexpr u32 kControl = 0x80076E00;  // the owner's control byte

// Each case builds a stage of its own with a parent at (100, 80), unflipped, so a change one case
// makes to the parent or to animation 1 cannot reach the next. Effects are spawned by calling the
// guest routines before the run, so frame 0 is the first frame that updates them.
struct Attached : SmallEffectStage {
    u32 parent = record_of(kPoolMain, 4);

    Attached()
    {
        run.set_kind(kRunEffectPool, kAttachedKind, kFxAttachedUpdate);
        // One word per state: start, follow, play out. An attached effect's state byte goes to 1,
        // the follow, in its first frame.
        g.put_word(kAttachedStates, kFxAttachedStart);
        g.put_word(kAttachedStates + 4, kFxAttachedFollow);
        g.put_word(kAttachedStates + 8, kFxAttachedPlayOut);
        g.put_half(kBank27Slot, kSlot27);
        put_byte(g, kBank27Palette, kPalette27);
        // Animation 0 belongs to attached effects and animation 1 to placed ones. The arguments
        // are the number of frames and the ticks of each, so animation 1 lasts 3 x 2 = 6 ticks.
        anims.put(kBank27, 0, looped_frames(2, 6));
        anims.put(kBank27, 1, looped_frames(3, 2));
        put_byte(g, parent + kObjInUse, 1);
        // Kind 0x21 and parameter 0x03 are what the effect remembers its parent by, packed as
        // 0x0321 with the parameter in the high byte.
        put_byte(g, parent + kObjKind, 0x21);
        put_byte(g, parent + kObjParam, 0x03);
        g.put_half(parent + kObjXPixel, 100);
        g.put_half(parent + kObjYPixel, 80);
        put_byte(g, parent + kObjFlip, 0);
        put_byte(g, parent + kObjHidesAttached, 0);
        // The frame counter, counted up after the pools: odd on the frames whose parity a
        // case picks at the start.
        run.after_pools([this](u32) { g.put_word(kPlayFrameCounter, g.word(kPlayFrameCounter) + 1); });
    }
    // Returns the guest's v0: the new record's address, or 0 when no record of the pool is free.
    // The offsets are passed as whole words so that a case can put junk above the bits the routine
    // keeps.
    u32 attach(u32 control, u32 dx, u32 dy)
    {
        EXPECT_EQ(g.call(kFxAttach, {parent, control, dx, dy}), End::Returned);
        return g.r[kRegV0];
    }
    u32 place(u32 dx, u32 dy)
    {
        EXPECT_EQ(g.call(kFxAttachedSpawnAt, {parent, dx, dy}), End::Returned);
        return g.r[kRegV0];
    }
    // Gives one frame number per heard call, so a second draw in the same frame would show as a
    // repeat. It has something to return only if the case called run.listen with the name "draw"
    // before the run.
    std::vector<u32> drawn() const
    {
        std::vector<u32> f;
        for (const Heard& h : run.heard("draw"))
            f.push_back(h.frame);
        return f;
    }
};

TEST(AttachedEffectBehaviour, TheSpawnersMakeTheirRecords)
{
    Attached s;
    const u32 at = record_of(kPoolFx, 2);
    // Two records are left free to show that the lower one, 2, is taken.
    s.fill_pool_but({2, 7});
    // The 0x5A fill tells fields the spawner writes from those it leaves alone. It also covers the
    // in-use byte, which has to be cleared again or the record would not count as free.
    s.g.put_bytes(at, std::string(64, '\x5A'));
    put_byte(s.g, at + kObjInUse, 0);
    const u32 e = s.attach(kControl, 0xFFFFFF0A, 0x1F6);
    ASSERT_EQ(e, at);
    EXPECT_EQ(byte_at(s.g, e + kObjInUse), 1);
    EXPECT_EQ(byte_at(s.g, e + kObjKind), kAttachedKind);
    EXPECT_EQ(byte_at(s.g, e + kObjParam), 0);
    EXPECT_EQ(s.g.word(e + kObjAttachParent), s.parent);
    EXPECT_EQ(s.g.word(e + kObjAttachControl), kControl);
    EXPECT_EQ(s.g.half(e + kObjAttachKindWord), 0x0321);
    // Just the low byte of each offset is kept: 0xFFFFFF0A gives 0x0A and 0x1F6 gives 0xF6.
    EXPECT_EQ(byte_at(s.g, e + kObjAttachDx), 0x0A);
    EXPECT_EQ(byte_at(s.g, e + kObjAttachDy), 0xF6);
    // Not written: the state, the position and the flip.
    EXPECT_EQ(byte_at(s.g, e + kObjState), 0x5A);
    EXPECT_EQ(s.g.half(e + kObjXPixel), 0x5A5A);
    EXPECT_EQ(byte_at(s.g, e + kObjFlip), 0x5A);

    // Unlike the attaching spawner, this one takes a 16-bit x offset and works out the position at
    // once. With flip 0x40 an offset of 12 gives 100 - 12 = 88. The low half of 0xABCDFFF0 is -16,
    // giving 84, or 116 when mirrored. For y, 0xFFF0 + 0x12345 = 0x22335, stored as 0x2335.
    struct Place {
        const char* name;
        u8 flip;
        i16 px;
        u16 py;
        u32 dx, dy;
        u16 x, y;
    } const places[] = {
        {"right of it", 0, 100, 80, 12, 3, 112, 83},
        {"mirrored: left of it", 0x40, 100, 80, 12, 3, 88, 83},
        {"the x offset's low half, signed", 0, 100, 80, 0xABCDFFF0, 0, 84, 80},
        {"mirrored, a negative offset", 0xC0, 100, 80, 0xFFF0, 0, 116, 80},
        {"the y offset added whole, kept to 16 bits", 0, 100, 0xFFF0, 0, 0x12345, 100, 0x2335},
        {"past the 16-bit x limit", 0, 0x7FFF, 0, 1, 0, 0x8000, 0},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // The previous case left record 7 in use, so the pool is set up afresh and 7 is freed by
        // hand before each spawn.
        s.fill_pool_but({7});
        const u32 rec = record_of(kPoolFx, 7);
        s.g.put_bytes(rec, std::string(64, '\x5A'));
        put_byte(s.g, rec + kObjInUse, 0);
        put_byte(s.g, s.parent + kObjFlip, p.flip);
        s.g.put_half(s.parent + kObjXPixel, static_cast<u16>(p.px));
        s.g.put_half(s.parent + kObjYPixel, p.py);
        ASSERT_EQ(s.place(p.dx, p.dy), rec);
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, rec + kObjKind), kAttachedKind);
        // The parameter byte tells the two sorts apart: 1 for a placed effect, 0 for an attached
        // one.
        EXPECT_EQ(byte_at(s.g, rec + kObjParam), 1);
        EXPECT_EQ(s.g.half(rec + kObjXPixel), p.x);
        EXPECT_EQ(s.g.half(rec + kObjYPixel), p.y);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), p.flip);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), 0x5A);
    }
}

TEST(AttachedEffectBehaviour, AFullPoolRefusesBothSpawners)
{
    Attached s;
    s.fill_pool_but({});
    // The whole pool is compared, so a refused spawn that had written to some record before giving
    // up would be caught.
    const std::string before = s.g.bytes(kPoolFx.base, kPoolFx.bytes());
    EXPECT_EQ(s.attach(kControl, 1, 1), 0u);
    EXPECT_EQ(s.place(1, 1), 0u);
    EXPECT_EQ(s.g.bytes(kPoolFx.base, kPoolFx.bytes()), before);
}

// ---- Attached ----

struct Follow {
    const char* name;
    u8 flip;
    u32 dx, dy;
    i32 x_off, y_off;  // where it sits from the parent
};

TEST(AttachedEffectBehaviour, AnAttachedEffectFollowsItsParentAndIsDrawnOnOddFrames)
{
    const Follow cases[] = {
        {"10 right", 0, 10, 0xFB, 10, -5},
        {"flipped: 10 left", 0x40, 10, 0xFB, -10, -5},
        {"0x80 is -128 either way", 0, 0x80, 0x7F, -128, 127},
        {"0x80 flipped", 0x40, 0x80, 0, -128, 0},
        {"a negative offset flipped", 0xC0, 0xF0, 2, 16, 2},
    };
    for (const Follow& c : cases) {
        SCOPED_TRACE(c.name);
        Attached s;
        put_byte(s.g, kControl, 0);
        s.g.put_word(kPlayFrameCounter, 0x1000);  // even at frame 0
        put_byte(s.g, s.parent + kObjFlip, c.flip);
        const u32 e = s.attach(kControl, c.dx, c.dy);
        // A leftover x makes the start frame visible: the effect still reads 7 after frame 0 and
        // takes its place from frame 1 on.
        s.g.put_half(e + kObjXPixel, 7);  // where the record's last user left it
        s.run.listen(kObjVisibleUpdate, "draw");
        s.run.watch(e, {kFieldInUse, kFieldState, kFieldX, kFieldY, kFieldFlip});
        // The parent moves after the pools have run, so its x during frame f is 100 + f. The
        // effect must show that same frame's value without lagging: in frame 3 the parent is at
        // 103 and an offset of 10 gives 113.
        s.run.after_pools([&](u32 f) { s.g.put_half(s.parent + kObjXPixel, static_cast<u16>(100 + f + 1)); });
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, e + kObjAnimBank), kBank27);
        EXPECT_EQ(s.g.half(e + kObjVramSlot), kSlot27);
        EXPECT_EQ(byte_at(s.g, e + kObjPalette), kPalette27);
        EXPECT_EQ(byte_at(s.g, e + kObjDrawLayer), kAttachedLayer);
        EXPECT_EQ(byte_at(s.g, e + kObjAnimNumber), 0);
        EXPECT_EQ(s.run.changes(e, "state"), (Changes{{0, 1}}));
        EXPECT_EQ(s.run.value(0, e, "x"), 7) << "not placed in its start frame";
        for (u32 f = 1; f < 8; ++f) {
            EXPECT_EQ(s.run.value(f, e, "x"), static_cast<i16>(100 + f + c.x_off)) << f;
            EXPECT_EQ(s.run.value(f, e, "y"), 80 + c.y_off) << f;
            EXPECT_EQ(s.run.value(f, e, "flip"), c.flip) << f;
        }
        EXPECT_EQ(s.drawn(), (std::vector<u32>{1, 3, 5, 7}));
        // Changes are pairs of frame and value, beginning with the value seen in frame 0. A single
        // pair therefore means the record stayed in use throughout.
        EXPECT_EQ(s.run.changes(e, "in_use"), (Changes{{0, 1}}));
    }
}

TEST(AttachedEffectBehaviour, ItsOwnerAndItsParentHideOrRemoveIt)
{
    struct Case {
        const char* name;
        // The change comes after frame 3's update, so the effect first meets it in frame 4. That
        // is why frame 3 is still drawn in every case and a removal is dated 4.
        std::function<void(Attached&, u32 frame)> at_frame_3;  // after the pools of frame 3
        u32 freed;                                             // 0: kept
        std::vector<u32> drawn;
    };
    // The parent is recognised by its in-use byte, kind and parameter alone. Changing one of them
    // frees the effect, but a record reused with the same kind and parameter passes for the old
    // parent, and the effect goes on following it.
    const Case cases[] = {
        {"the control byte 1 hides it", [](Attached& s, u32) { put_byte(s.g, kControl, 1); }, 0, {1, 3}},
        {"the control byte 2 removes it", [](Attached& s, u32) { put_byte(s.g, kControl, 2); }, 4, {1, 3}},
        {"the parent freed", [](Attached& s, u32) { put_byte(s.g, s.parent + kObjInUse, 0); }, 4, {1, 3}},
        {"the parent holds another kind", [](Attached& s, u32) { put_byte(s.g, s.parent + kObjKind, 0x22); }, 4, {1, 3}},
        {"the parent holds another +7", [](Attached& s, u32) { put_byte(s.g, s.parent + kObjParam, 0x04); }, 4, {1, 3}},
        {"the parent's hiding byte", [](Attached& s, u32) { put_byte(s.g, s.parent + kObjHidesAttached, 1); }, 0, {1, 3}},
        {"the parent reused by the same kind and +7", [](Attached& s, u32) { s.g.put_half(s.parent + kObjXPixel, 30); },
         0, {1, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attached s;
        put_byte(s.g, kControl, 0);
        s.g.put_word(kPlayFrameCounter, 0x1000);
        const u32 e = s.attach(kControl, 4, 0);
        s.run.listen(kObjVisibleUpdate, "draw");
        s.run.watch(e, {kFieldInUse, kFieldX, kFieldSub2});
        s.run.after_pools([&](u32 f) {
            if (f == 3)
                c.at_frame_3(s, f);
        });
        ASSERT_TRUE(s.run.run({{8, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(e, "in_use"), c.freed == 0 ? (Changes{{0, 1}}) : (Changes{{0, 1}, {c.freed, 0}}));
        EXPECT_EQ(s.drawn(), c.drawn);
        // Hiding stops the drawing only. A hidden effect still keeps its place 4 to the right of
        // the parent, which is 104 in those cases and 34 where the parent was moved to 30.
        if (c.freed == 0) {
            EXPECT_EQ(s.run.value(7, e, "x"), static_cast<i16>(s.g.half(s.parent + kObjXPixel) + 4)) << "following";
        }
    }
    // Without a control byte the removal byte stays the effect's own.
    Attached s;
    s.g.put_word(kPlayFrameCounter, 1);
    // A control address of 0 means there is no owner's byte to take the removal byte from, so the
    // 0 put in kObjSubState below stands and the effect stays in use.
    const u32 e = s.attach(0, 4, 0);
    put_byte(s.g, e + kObjSubState, 0);
    ASSERT_TRUE(s.run.run({{4, 0}})) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, e + kObjInUse), 1);
}

// ---- Placed ----

TEST(AttachedEffectBehaviour, APlacedEffectPlaysOutOnceOrGoesOffScreenOnADrawingFrame)
{
    struct Case {
        const char* name;
        u32 counter;  // at frame 0
        i16 x;
        std::vector<AnimEntry> script;
        u32 freed;
        std::vector<u32> drawn;
    };
    // Freeing is tied to the script or to a drawing frame. Three frames of two ticks take frames 0
    // to 5. The second script runs 2 ticks and then 1 on the entry marked 0x8000, ending in frame
    // 2. At x 400 the effect goes in its first odd-count frame, 0 or 1 by the counter's start;
    // those scripts last 60 ticks, so their end cannot be the cause.
    const Case cases[] = {
        {"three frames of 2: freed as the last one's tick runs out", 0x1000, 100, looped_frames(3, 2), 5, {1, 3, 5}},
        {"a one-tick last frame: freed in the frame it shows", 0x1001, 100,
         {{0x100, 2, 0}, {0x8200, 1, 0}, {2, 0, 0}}, 2, {0, 2}},
        {"off screen, odd at frame 0: freed at once", 0x1001, 400, looped_frames(3, 20), 0, {0}},
        {"off screen, even at frame 0: freed at frame 1", 0x1000, 400, looped_frames(3, 20), 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attached s;
        s.anims.put(kBank27, 1, c.script);
        s.g.put_word(kPlayFrameCounter, c.counter);
        s.g.put_half(s.parent + kObjXPixel, static_cast<u16>(c.x));
        const u32 e = s.place(0, 0);
        s.run.listen(kObjVisibleUpdate, "draw");
        s.run.watch(e, {kFieldInUse, kFieldState});
        // Runs two frames beyond the freeing one, so a later draw or a record coming back into use
        // would show.
        ASSERT_TRUE(s.run.run({{c.freed + 3, 0}})) << s.run.failure();
        // An effect freed in frame 0 is already out of use when first watched, so its only entry
        // is {0, 0}.
        EXPECT_EQ(s.run.changes(e, "in_use"), c.freed == 0 ? (Changes{{0, 0}}) : (Changes{{0, 1}, {c.freed, 0}}));
        EXPECT_EQ(s.drawn(), c.drawn);
        EXPECT_EQ(byte_at(s.g, e + kObjAnimNumber), 1);
    }
}

TEST(AttachedEffectBehaviour, LayerZerosXModeShiftsBoth)
{
    // Mode 1 is the one that shifts; 0 and 2 must leave both effects where they are.
    for (u8 mode : {1, 0, 2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Attached s;
        put_byte(s.g, kLayer0XMode, mode);
        s.g.put_half(kLayer0ShiftX, 3);
        s.g.put_half(kLayer0ShiftY, static_cast<u16>(-2));
        put_byte(s.g, kControl, 0);
        const u32 a = s.attach(kControl, 10, 0);
        s.g.put_half(a + kObjXPixel, 0);
        s.g.put_half(a + kObjYPixel, 0);
        s.anims.put(kBank27, 1, looped_frames(2, 50));
        const u32 p = s.place(20, 0);
        s.run.watch(a, {kFieldX, kFieldY});
        s.run.watch(p, {kFieldX, kFieldY});
        ASSERT_TRUE(s.run.run({{5, 0}})) << s.run.failure();
        // The shift acts differently on the two. The attached effect is placed anew from its
        // parent each frame, so it stays at 110 + 3 = 113. The placed one keeps its own position
        // and the shift adds up from frame 0: after frame 4 its x is 120 + 3 x 5 = 135 and its y
        // is 80 - 2 x 5 = 70.
        const i32 dx = mode == 1 ? 3 : 0, dy = mode == 1 ? -2 : 0;
        for (u32 f = 0; f < 5; ++f) {
            if (f > 0) {
                EXPECT_EQ(s.run.value(f, a, "x"), 110 + dx) << f;
                EXPECT_EQ(s.run.value(f, a, "y"), 80 + dy) << f;
            }
            EXPECT_EQ(s.run.value(f, p, "x"), 120 + dx * static_cast<i32>(f + 1)) << f;
            EXPECT_EQ(s.run.value(f, p, "y"), 80 + dy * static_cast<i32>(f + 1)) << f;
        }
    }
}

TEST(AttachedEffectBehaviour, ResumesLeaveWhatTheStraightRunLeaves)
{
    // The cases steer the routines down different branches: following while flipped and shifted,
    // hidden, removed, playing out with the shift, and off screen starting on an even and on an
    // odd count.
    struct Case {
        bool placed;
        u32 counter;
        u8 control, mode, flip;
        i16 x;
    } const cases[] = {{false, 1, 0, 1, 0x40, 100}, {false, 0, 1, 0, 0, 100}, {false, 1, 2, 0, 0, 100},
                       {true, 1, 0, 1, 0, 100},     {true, 0, 0, 0, 0, 400},  {true, 1, 0, 0, 0x40, 400}};
    Attached s;
    const u32 rec = record_of(kPoolFx, 0);
    // Sets up the record, control byte, mode, counter and parent afresh, because it is run
    // repeatedly on one machine and must give the same bytes for the same case. It returns the
    // 64-byte record as it stood after each of the eight updates, so a difference that later evens
    // out still counts.
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, kControl, c.control);
        put_byte(s.g, kLayer0XMode, c.mode);
        s.g.put_word(kPlayFrameCounter, c.counter);
        put_byte(s.g, s.parent + kObjFlip, c.flip);
        s.g.put_half(s.parent + kObjXPixel, static_cast<u16>(c.x));
        EXPECT_EQ(c.placed ? s.place(5, 6) : s.attach(kControl, 5, 6), rec);
        std::string left;
        for (u32 f = 0; f < 8; ++f) {
            EXPECT_EQ(s.g.call(kFxAttachedUpdate, {rec}), End::Returned);
            // The update is called directly, without the runner, so the counter has to be advanced
            // by hand or the parity would never change.
            s.g.put_word(kPlayFrameCounter, s.g.word(kPlayFrameCounter) + 1);
            left += s.g.bytes(rec, 64);
        }
        return left;
    };
    for (u32 routine : {kFxAttachedUpdate, kFxAttachedFollow, kFxAttachedPlace, kFxAttachedStep,
                        kFxAttachedPlayOut, kFxAttach, kFxAttachBody, kFxAttachedSpawnAt})
        EXPECT_EQ(check_resumes(s.g, resume_rows_of(routine), std::size(cases), run), std::vector<u32>{}) << routine;
}

// The entries at delay-slot words run as the guest would: the palette's store alone, then the
// start's return; the y's store, then the removal byte from v0 and the step.
TEST(AttachedEffectBehaviour, TheDelaySlotEntriesRunTheirWordsAlone)
{
    Attached s;
    const u32 rec = record_of(kPoolFx, 0);
    s.g.put_bytes(rec, std::string(64, '\0'));
    s.g.put_word(kStack + 16, kSentinel);  // the start's frame: ra at +16
    // The entry stores what v1 holds, so a value set here must turn up as the palette. Recording
    // kObjAnimSet then shows that the rest of the start was not run.
    s.g.r[kRegV1] = 0x9C;
    s.g.record_calls(kObjAnimSet);
    ASSERT_EQ(s.g.call(kFxAttachedStartSlot, {rec}), End::Returned);
    EXPECT_EQ(byte_at(s.g, rec + kObjPalette), 0x9C);
    EXPECT_TRUE(s.g.calls_of(kObjAnimSet).empty());
    EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), 0) << "nothing else";

    // The y's word, in the follow's frame (s0 at +16, ra at +20): the y from v0, then the
    // removal byte from v0's low byte, the step's call with the record and the frame closed.
    constexpr u32 kS0 = 16;
    s.g.put_bytes(rec, std::string(64, '\0'));
    // Stands for the caller's saved s0. It must be back in s0 after the return, which shows that
    // the frame was closed from the right slots.
    s.g.put_word(kStack + 16, 0x5A5A0016);
    s.g.put_word(kStack + 20, kSentinel);
    // The record is reached through s0. The call passes 0x77 as its first argument, so finding the
    // record in a0 at the step's call proves that it was set from s0.
    s.g.r[kS0] = rec;
    // One value feeds both stores: the low half 0x5602 becomes the y and the low byte 0x02 the
    // removal byte.
    s.g.r[kRegV0] = 0x12345602;
    s.g.record_calls(kObjAnimStep);
    ASSERT_EQ(s.g.call(kFxAttachedYSlot, {0x77}), End::Returned);
    EXPECT_EQ(s.g.half(rec + kObjYPixel), 0x5602);
    EXPECT_EQ(byte_at(s.g, rec + kObjSubState), 0x02);
    ASSERT_EQ(s.g.calls_of(kObjAnimStep).size(), 1u);
    EXPECT_EQ(s.g.calls_of(kObjAnimStep)[0].a[0], rec);
    EXPECT_EQ(s.g.calls_of(kObjAnimStep)[0].ra, 0x8012C7F8u);
    EXPECT_EQ(s.g.r[kS0], 0x5A5A0016u) << "s0 restored";
    // This entry lies past the code that opens the frame but still runs the code that closes it,
    // so the stack pointer ends 24 above where the call began.
    EXPECT_EQ(s.g.r[29], kStack + 24) << "the frame released";
    EXPECT_EQ(s.g.half(rec + kObjXPixel), 0) << "nothing else";
}

// A placed effect's play-out short of its end, with loads untimed and the step stood in: the
// first block, the end-mark test and the close (14 instructions, three loads).
TEST(AttachedEffectBehaviour, APlayOutFrameCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    g.record_calls(kObjAnimStep);
    const u32 rec = record_of(kPoolFx, 0);
    // Without the 0x8000 end mark, the play-out takes the branch that skips the removal.
    g.put_half(rec + kObjFrame, 0x100);
    // The first call is a warm-up, and the figure checked below is the second call's.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxAttachedPlayOut, {rec}), End::Returned);
    // The upper address of each range is exclusive: 9 and 5 instructions make 14, less 3 for the
    // untimed loads. The gap between the ranges is the part this frame jumps over.
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012C808, 0x8012C82C}, {0x8012C840, 0x8012C854}}) - 3);
    EXPECT_EQ(byte_at(g, rec + kObjSubState), 0);
}

} // namespace
} // namespace gametest
