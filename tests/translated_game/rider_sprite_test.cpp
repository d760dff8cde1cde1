// The rider sprite of effect kind 35, run in the effect pool by the behaviours' runner from its
// kind word and its state table in guest memory, with an owner of kind 47 in the main pool
// that the test moves and changes: its set-up and its ride above the owner (26 pixels and one
// more for every 16 of the owner's byte +50, on the whole pixels only), its showing byte (shown,
// finished then hidden, hidden, removed), and its end the frame the owner goes, changes kind or
// keeps another rider; and the resumes of its routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/table_object_stage.h"
#include "translated_game/table_object_addresses.h"

namespace gametest {
namespace {

using namespace game;

constexpr u16 kRiderSlot = 0x0384;
constexpr u8 kRiderPalette = 0x48;
constexpr RecordField kFieldShow{"show", kRiderShow, 1, false};

struct RiderStage : TableObjectStage {
    u32 owner = record_of(kPoolMain, 6);

    RiderStage()
    {
        run.set_kind(kRunEffectPool, kRiderKind, kRiderSprite);
        g.put_word(kRiderStates + 0, kRiderSpriteSetUp);
        g.put_word(kRiderStates + 4, kRiderSpriteFollow);
        g.put_word(kRiderStates + 8, kRiderSpriteIdle);
        put_stage_bank(g, kRiderBank, 0, kRiderSlot, kRiderPalette);
        g.put_bytes(owner, std::string(kPoolMain.record_bytes, '\0'));
        put_byte(g, owner + kObjInUse, 1);
        put_byte(g, owner + kObjKind, kRiderOwnerKind);
    }

    u32 rider(u8 param, u8 show)
    {
        const u32 rec = run.spawn(kRunEffectPool, {.kind = kRiderKind, .param = param, .x = 1, .y = 2, .flip = 0x40});
        g.put_word(rec + kRiderOwner, owner);
        put_byte(g, rec + kRiderShow, show);
        for (u32 at : {kObjVx, kObjVy, kObjAx, kObjAy})
            g.put_word(rec + at, 0x11111111);
        for (u32 at : {kObjSubState, kObjByte3, kObjByte4})
            put_byte(g, rec + at, 1);
        g.put_word(owner + kOwnerRider, rec);
        return rec;
    }

    // The owner's position in frame f: a walk right and up with fractions.
    static u32 owner_x(u32 f) { return ((200 + 3 * f) << 16) | 0x4000; }
    static u32 owner_y(u32 f) { return ((40 - 2 * f) << 16) | 0x8001; }
};

// What a frame changes: the showing byte, the owner's in-use byte, kind or rider word.
struct Step {
    u32 frame;
    enum What { Show, OwnerGoes, OwnerKind, OwnerRider } what;
    u8 value;
};

struct RideCase {
    const char* name;
    u8 param, show, lift;
    std::vector<Step> steps;
    u32 frames;
    i64 freed;                 // the frame it goes (-1: it lives on)
    std::vector<u32> drawn;    // the frames it is queued for drawing in
    Changes show_changes;
};

std::vector<u32> frames_from(u32 first, u32 last)
{
    std::vector<u32> v;
    for (u32 f = first; f <= last; ++f)
        v.push_back(f);
    return v;
}

TEST(RiderSpriteBehaviour, ItRidesAboveItsOwnerAsItsShowingByteSaysAndGoesWithIt)
{
    const RideCase cases[] = {
        {"shown: drawn every frame", 0, 1, 0x35, {}, 8, -1, frames_from(0, 7), {{0, 1}}},
        {"parameter 1, no extra lift", 1, 1, 0x0F, {}, 8, -1, frames_from(0, 7), {{0, 1}}},
        {"made with 0: set up and freed in its first frame", 0, 0, 0x35, {}, 3, 0, {}, {{0, 0}}},
        {"hidden: it rides undrawn", 0, 3, 0xFF, {}, 8, -1, {}, {{0, 3}}},
        // The end mark comes with the fourth step (frame 4); the next frame turns it hidden.
        {"finishing: drawn to the end mark, then hidden", 0, 2, 0x10, {}, 9, -1, frames_from(0, 4), {{0, 2}, {5, 3}}},
        {"removed in frame 5: not moved then", 0, 1, 0x35, {{5, Step::Show, 0}}, 8, 5, frames_from(0, 4),
         {{0, 1}, {4, 0}}},  // the owner writes it after frame 4
        {"the owner goes in frame 3", 0, 1, 0x35, {{3, Step::OwnerGoes, 0}}, 6, 3, frames_from(0, 2), {{0, 1}}},
        {"the owner's kind changes in frame 4", 1, 3, 0x35, {{4, Step::OwnerKind, 46}}, 6, 4, {}, {{0, 3}}},
        {"the owner keeps another rider from frame 2", 0, 2, 0x35, {{2, Step::OwnerRider, 0}}, 6, 2, frames_from(0, 1),
         {{0, 2}}},
    };
    for (const RideCase& c : cases) {
        SCOPED_TRACE(c.name);
        RiderStage s;
        put_byte(s.g, s.owner + kOwnerLiftByte, c.lift);
        s.g.put_word(s.owner + kObjX, RiderStage::owner_x(0));
        s.g.put_word(s.owner + kObjY, RiderStage::owner_y(0));
        const u32 rec = s.rider(c.param, c.show);
        s.run.watch(rec, {kFieldInUse, kFieldXFixed, kFieldYFixed, kFieldShow, kFieldFrame});
        s.run.after_pools([&](u32 f) {
            s.g.put_word(s.owner + kObjX, RiderStage::owner_x(f + 1));
            s.g.put_word(s.owner + kObjY, RiderStage::owner_y(f + 1));
            for (const Step& st : c.steps)
                if (st.frame == f + 1) {
                    if (st.what == Step::Show)
                        put_byte(s.g, rec + kRiderShow, st.value);
                    else if (st.what == Step::OwnerGoes)
                        put_byte(s.g, s.owner + kObjInUse, 0);
                    else if (st.what == Step::OwnerKind)
                        put_byte(s.g, s.owner + kObjKind, st.value);
                    else
                        s.g.put_word(s.owner + kOwnerRider, rec + 64);
                }
        });
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();
        // The set-up's look and cleared fields, whatever happened after.
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kRiderBank);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kRiderSlot);
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), kRiderPalette);
        EXPECT_EQ(byte_at(s.g, rec + kObjDrawLayer), kRiderLayer);
        EXPECT_EQ(byte_at(s.g, rec + kObjFlip), 0);
        for (u32 at : {kObjVx, kObjVy, kObjAx, kObjAy})
            EXPECT_EQ(s.g.word(rec + at), 0u) << at;
        EXPECT_EQ(byte_at(s.g, rec + kObjSubState), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjByte3), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjByte4), 0);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimNumber), c.param == 0 ? kRiderAnimPlain : kRiderAnimOther);
        const u32 anim = c.param == 0 ? kRiderAnimPlain : kRiderAnimOther;
        const u32 lift = (c.lift >> 4) + kRiderLift;
        const u32 last = c.freed < 0 ? c.frames - 1 : static_cast<u32>(c.freed);
        for (u32 f = 0; f <= last; ++f) {
            SCOPED_TRACE(f);
            // A removed one is not moved in the frame it goes.
            const bool moved = !(c.freed == static_cast<i64>(f) && !c.steps.empty() && c.steps[0].what == Step::Show);
            const u32 at = moved ? f : f - 1;
            EXPECT_EQ(s.run.value(f, rec, "x16"), static_cast<i32>(RiderStage::owner_x(at)));
            const u32 y = RiderStage::owner_y(at);
            EXPECT_EQ(s.run.value(f, rec, "y16"), static_cast<i32>((((y >> 16) - lift) << 16) | (y & 0xFFFF)));
        }
        if (c.freed < 0) {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}}));
        } else if (c.freed == 0) {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 0}}));
        } else {
            EXPECT_EQ(s.run.changes(rec, "in_use"), (Changes{{0, 1}, {static_cast<u32>(c.freed), 0}}));
        }
        EXPECT_EQ(s.drawn(rec), c.drawn);
        EXPECT_EQ(s.run.changes(rec, "show"), c.show_changes);
        // Stepped from frame 1 on: the end mark with the fourth step (a finishing rider's frame 5,
        // in which it turns hidden, unstepped; the loop back to the first entry lies past the
        // frames run).
        if (c.freed < 0) {
            EXPECT_EQ(s.run.changes(rec, "frame"), (Changes{{0, stage_frame(anim)}, {4, stage_last_frame(anim)}}));
        }
    }
}

// State 2 does nothing, and the kind routine's tail still runs after it.
TEST(RiderSpriteBehaviour, TheIdleStateStillHasTheOwnerTestsAndTheDrawing)
{
    for (bool owner_kept : {true, false}) {
        SCOPED_TRACE(owner_kept);
        RiderStage s;
        const u32 rec = s.rider(0, 1);
        put_byte(s.g, rec + kObjState, 2);
        if (!owner_kept)
            s.g.put_word(s.owner + kOwnerRider, 0);
        s.g.put_half(rec + kObjXPixel, 100);
        s.g.put_half(rec + kObjYPixel, 100);
        ASSERT_TRUE(s.run.frame()) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjInUse), owner_kept ? 1 : 0);
        EXPECT_EQ(s.drawn(rec), owner_kept ? std::vector<u32>{0} : std::vector<u32>{});
        EXPECT_EQ(s.g.half(rec + kObjXPixel), 100) << "not moved";
    }
}

// The kind routine through the idle state with the rider hidden: its three fragments up to
// the hidden test's branch and the close, less their loads, and the idle state's two
// instructions.
TEST(RiderSpriteBehaviour, TheHiddenPathCostsItsBlocks)
{
    RiderStage s;
    const u32 rec = s.rider(0, kRiderHidden);
    put_byte(s.g, rec + kObjState, 2);
    s.g.time_loads(false);
    ASSERT_EQ(s.g.call(kRiderSprite, {rec}), End::Returned);
    ASSERT_EQ(s.g.call(kRiderSprite, {rec}), End::Returned);
    // Loads: the state, the handler, the owner word, its in-use, kind and rider words, the
    // showing byte, ra and s0.
    const u64 loads = 9;
    EXPECT_EQ(s.g.cycles(), instructions_of({{kRiderSprite, kRiderSpriteScale},
                                             {kRiderSpriteScale, kRiderSpriteDispatch},
                                             {kRiderSpriteDispatch, 0x8012EC5C},
                                             {0x8012EC84, kRiderSpriteSetUp}}) -
                                loads + instructions_of({{kRiderSpriteIdle, kFlungFx}}));
}

TEST(RiderSpriteBehaviour, ItsResumesLeaveWhatItsStraightRunsLeave)
{
    struct Case {
        u8 state, param, show;
        u16 frame;
        u8 owner_kind;
        bool owner_keeps;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 47, true},      {0, 1, 1, 0, 47, true},      {1, 0, 1, 0, 47, true},
        {1, 0, 2, 0x8000, 47, true}, {1, 0, 2, 0, 47, true},      {1, 0, 0, 0, 47, true},
        {1, 0, 3, 0x8000, 47, true}, {2, 0, 1, 0, 0, true},       {2, 0, 1, 0, 46, true},
        {2, 0, 1, 0, 47, false},
    };
    RiderStage s;
    const u32 rec = record_of(kPoolFx, 2);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kRiderKind);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjParam, c.param);
        put_byte(s.g, rec + kRiderShow, c.show);
        s.g.put_half(rec + kObjFrame, c.frame);
        s.g.put_word(rec + kObjAnimEntry, kStageScripts);
        s.g.put_word(rec + kRiderOwner, s.owner);
        put_byte(s.g, s.owner + kObjInUse, c.owner_kind != 0 ? 1 : 0);
        put_byte(s.g, s.owner + kObjKind, c.owner_kind);
        put_byte(s.g, s.owner + kOwnerLiftByte, 0x47);
        s.g.put_word(s.owner + kObjX, 0x00648000);
        s.g.put_word(s.owner + kObjY, 0x00508000);
        s.g.put_word(s.owner + kOwnerRider, c.owner_keeps ? rec : 0);
        EXPECT_EQ(s.g.call(kRiderSprite, {rec}), End::Returned);
        return s.g.bytes(rec, 64) + std::to_string(s.g.r[29]);
    };
    std::vector<u32> starts;
    for (u32 r : {kRiderSpriteDispatch, kRiderSpriteSetUp, kRiderSpriteFollow})
        for (u32 a : resume_rows_of(r))
            starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
} // namespace gametest
