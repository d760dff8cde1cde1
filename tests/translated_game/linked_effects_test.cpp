// The linked effect (effect kind 15) and its spawner: the spawner's placing at 16-bit offsets
// from the parent and its full-pool refusal; the effect run in the effect pool by the
// behaviours' runner from its spawn to its end, by its parameter (one-shot, start delay,
// running with and without a pause at each end, off screen, the window's margin, the palette),
// and, following its parent, by the status byte (drawn, palette 0, held, hidden, freed,
// restarted, mirrored), and freed when its parent goes or is taken by another object; the
// parent test's cost and the resume points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/effect_kind_stage.h"

namespace gametest {
namespace {

using namespace game;

constexpr u8 kParentBank = 12, kParentParam = 0x21, kParentFlip = 0x40, kParentLayer = 6;
constexpr u8 kBankPaletteByte = 0xFE;
constexpr u16 kParentSlot = 0x0C0C;
constexpr u8 kAnim = 3;
constexpr u16 kFirst = 0x0C10, kLast = 0x0C11;
constexpr u32 kStatus = 0x80074F90;  // the status byte another object owns
constexpr u8 kSound = 0x47;

struct LinkedStage : EffectStage {
    const u32 parent = record_of(kPoolMain, 5);

    // Animation kAnim of the parent's bank: kFirst for `first_steps` steps, kLast (end-marked)
    // for `last_steps`.
    explicit LinkedStage(u8 first_steps = 3, u8 last_steps = 2)
    {
        put_words(g, kLinkedStateTable, {kFxLinkedStart, kFxLinkedDelay, kFxLinkedPlay, kFxLinkedDelay});
        run.set_kind(kRunEffectPool, kKindLinked, kFxLinkedUpdate);
        put_byte(g, kBankPaletteTable + kParentBank, kBankPaletteByte);
        g.put_half(kBankVramSlotTable + 2 * kParentBank, kParentSlot);
        put_bank(g, kParentBank, {two_frame_animation(kAnim, kFirst, first_steps, kLast, last_steps)});
        put_byte(g, parent + kObjInUse, 1);
        put_byte(g, parent + kObjParam, kParentParam);
        put_byte(g, parent + kObjFlip, kParentFlip);
        put_byte(g, parent + kObjDrawLayer, kParentLayer);
        put_byte(g, parent + kObjAnimBank, kParentBank);
        put_parent_at(100, 120);
    }

    void put_parent_at(i32 x, i32 y)
    {
        g.put_half(parent + kObjXPixel, static_cast<u16>(x));
        g.put_half(parent + kObjYPixel, static_cast<u16>(y));
    }

    // fx_linked_spawn called as its caller would, then the bytes the caller sets after it.
    u32 spawn(u8 param, i8 delay, u32 status = 0, u16 dx = 0xFFF0, u16 dy = 8, u8 sound = kSound)
    {
        EXPECT_EQ(g.call(kLinkedEffectSpawn, {parent, status, dx, dy}, {0xAB00u | sound, 0xCD00u | kAnim}),
                  End::Returned);
        const u32 rec = g.r[2];
        EXPECT_NE(rec, 0u);
        put_byte(g, rec + kObjParam, param);
        put_byte(g, rec + kLinkDelay, static_cast<u8>(delay));
        run.watch(rec, {kFieldInUse, kFieldState, kFieldFrame, kFieldX, kFieldY, kFieldFlip});
        return rec;
    }
};

// ---- The spawner ----

struct SpawnCase {
    const char* name;
    i32 px, py;
    u16 dx, dy;
    i32 x, y;           // where it is put
    u32 off_x, off_y;   // the offset words
};

TEST(LinkedEffectBehaviour, TheSpawnerPutsItAtItsOffsetAndKeepsItsParent)
{
    const SpawnCase cases[] = {
        {"0xFFF0: 16 pixels left", 100, 120, 0xFFF0, 8, 84, 128, 0xFFFFFFF0, 8},
        {"no offset", 100, 120, 0, 0, 100, 120, 0, 0},
        {"16-bit sums wrap", 0x7FF0, -0x7FF0, 0x0020, 0xFFE0, -0x7FF0, 0x7FF0, 0x20, 0xFFFFFFE0},
    };
    for (const SpawnCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedStage s;
        s.put_parent_at(c.px, c.py);
        // Records 0-2 taken; record 3 free with leftovers.
        for (u32 i = 0; i < 3; ++i)
            put_byte(s.g, record_of(kPoolFx, i) + kObjInUse, 1);
        const u32 want = record_of(kPoolFx, 3);
        s.g.put_bytes(want, std::string(64, '\x33'));
        put_byte(s.g, want + kObjInUse, 0);
        ASSERT_EQ(s.g.call(kLinkedEffectSpawn, {s.parent, kStatus, c.dx, c.dy}, {0x1234, 0x5601}), End::Returned);
        ASSERT_EQ(s.g.r[2], want);
        EXPECT_EQ(byte_at(s.g, want + kObjInUse), 1);
        EXPECT_EQ(byte_at(s.g, want + kObjKind), kKindLinked);
        EXPECT_EQ(byte_at(s.g, want + kObjState), 0);
        EXPECT_EQ(byte_at(s.g, want + kObjParam), 0x33) << "the parameter is the caller's to set";
        EXPECT_EQ(s.g.word(want + kLinkOffsetX), c.off_x);
        EXPECT_EQ(s.g.word(want + kLinkOffsetY), c.off_y);
        EXPECT_EQ(s.g.word(want + kLinkParent), s.parent);
        EXPECT_EQ(s.g.word(want + kLinkStatus), kStatus);
        EXPECT_EQ(byte_at(s.g, want + kLinkSound), 0x34) << "the first argument word's low byte";
        EXPECT_EQ(byte_at(s.g, want + kLinkAnim), 0x01);
        EXPECT_EQ(byte_at(s.g, want + kLinkDelay), 0);
        EXPECT_EQ(byte_at(s.g, want + kLinkPaletteBase), 0);
        EXPECT_EQ(byte_at(s.g, want + kLinkParentBank), kParentBank);
        EXPECT_EQ(byte_at(s.g, want + kLinkParentParam), kParentParam);
        EXPECT_EQ(byte_at(s.g, want + kObjAnimBank), kParentBank);
        EXPECT_EQ(byte_at(s.g, want + kObjFlip), kParentFlip);
        EXPECT_EQ(byte_at(s.g, want + kObjDrawLayer), kParentLayer);
        EXPECT_EQ(static_cast<i16>(s.g.half(want + kObjXPixel)), c.x);
        EXPECT_EQ(static_cast<i16>(s.g.half(want + kObjYPixel)), c.y);
        EXPECT_EQ(s.g.half(want + kObjX), 0x3333) << "the fractions as the free record had them";
        EXPECT_EQ(s.g.half(want + kObjY), 0x3333);
        EXPECT_EQ(byte_at(s.g, want + kLinkCountdown), 0x33);
    }
}

TEST(LinkedEffectBehaviour, TheSpawnerWritesNothingWhenThePoolIsFull)
{
    LinkedStage s;
    for (u32 i = 0; i < kPoolFx.records; ++i) {
        s.g.put_bytes(record_of(kPoolFx, i), std::string(64, static_cast<char>(0x40 + (i & 15))));
        put_byte(s.g, record_of(kPoolFx, i) + kObjInUse, 1);
    }
    const std::string before = s.g.bytes(kPoolFx.base, kPoolFx.bytes());
    ASSERT_EQ(s.g.call(kLinkedEffectSpawn, {s.parent, kStatus, 4, 4}, {kSound, kAnim}), End::Returned);
    EXPECT_EQ(s.g.r[2], 0u);
    EXPECT_EQ(s.g.bytes(kPoolFx.base, kPoolFx.bytes()), before);
    // The last record freed: taken.
    put_byte(s.g, record_of(kPoolFx, 127) + kObjInUse, 0);
    ASSERT_EQ(s.g.call(kLinkedEffectSpawn, {s.parent, kStatus, 4, 4}, {kSound, kAnim}), End::Returned);
    EXPECT_EQ(s.g.r[2], record_of(kPoolFx, 127));
}

// ---- From its spawn to its end, by its parameter ----

struct LifeCase {
    const char* name;
    u8 param;
    i8 delay;
    i32 parent_x;
    u8 first_steps, last_steps;
    u32 frames;
    Changes state, in_use;
    std::vector<u32> stepped_to_last;  // updates after which the last frame shows
    std::vector<u32> drawn;
};

std::vector<u32> updates(u32 from, u32 to)
{
    std::vector<u32> v;
    for (u32 f = from; f <= to; ++f)
        v.push_back(f);
    return v;
}

// Frames 3 then 2 (unless given): set in update 0, stepped from the update after it starts
// playing; the one-shot ends in the update that finds the last frame on its last tick.
const LifeCase kLives[] = {
    {"one-shot: gone after 3 + 2 steps", 0, 0, 116, 3, 2, 8, {{0, 2}, {5, 0}}, {{0, 1}, {5, 0}}, {3, 4}, updates(0, 4)},
    {"a start delay of 3: updates 1-3 wait on the first frame", 0, 3, 116, 3, 2, 10, {{0, 1}, {3, 2}, {8, 0}},
     {{0, 1}, {8, 0}}, {6, 7}, updates(0, 7)},
    {"a negative +60 alone does nothing for a one-shot", 0, -4, 116, 3, 2, 8, {{0, 2}, {5, 0}}, {{0, 1}, {5, 0}},
     {3, 4}, updates(0, 4)},
    {"running with +60 = 0: the script's own loop", 0x20, 0, 116, 3, 2, 12, {{0, 2}}, {{0, 1}}, {3, 4, 8, 9},
     updates(0, 11)},
    {"running with +60 = -4: four updates on one frame at each end", 0x20, -4, 116, 3, 2, 21,
     {{0, 2}, {5, 3}, {9, 2}, {14, 3}, {18, 2}}, {{0, 1}}, {3, 4, 12, 13}, updates(0, 20)},
    {"off screen without 0x10: gone in its first update", 0, 0, 420, 3, 2, 3, {{0, 0}}, {{0, 0}}, {}, {}},
    {"off screen with 0x10: kept and not drawn", 0x10, 0, 420, 3, 2, 8, {{0, 2}, {5, 0}}, {{0, 1}, {5, 0}}, {3, 4},
     {}},
    {"the margin of 64 draws it at x 370", 0x90, 0, 386, 3, 2, 4, {{0, 2}}, {{0, 1}}, {3}, updates(0, 3)},
    {"the margin of 64 does not reach x 384", 0x90, 0, 400, 3, 2, 4, {{0, 2}}, {{0, 1}}, {3}, {}},
};

TEST(LinkedEffectBehaviour, ItStartsPlaysPausesAndGoesAsItsParameterSays)
{
    for (const LifeCase& c : kLives) {
        SCOPED_TRACE(c.name);
        LinkedStage s(c.first_steps, c.last_steps);
        s.put_parent_at(c.parent_x, 120);
        const u32 rec = s.spawn(c.param, c.delay);
        s.g.put_half(rec + kLinkMargin, 64);
        ASSERT_TRUE(s.run.run({{c.frames, 0}})) << s.run.failure();
        EXPECT_EQ(s.run.changes(rec, "state"), c.state);
        EXPECT_EQ(s.run.changes(rec, "in_use"), c.in_use);
        std::vector<u32> last;
        const u32 kept = c.in_use.back().second == 0 ? c.in_use.back().first : c.frames;
        for (u32 f = 0; f < kept; ++f)
            if (s.run.value(f, rec, "frame") == static_cast<i16>(0x8000 | kLast))
                last.push_back(f);
            else
                EXPECT_EQ(s.run.value(f, rec, "frame"), kFirst) << f;
        EXPECT_EQ(last, c.stepped_to_last);
        EXPECT_EQ(s.drawn(rec), c.drawn);
        EXPECT_EQ(s.run.changes(rec, "x"), (Changes{{0, c.parent_x - 16}})) << "it stays where it was put";
        const std::vector<Heard>& sounds = s.run.heard("sfx_panned");
        ASSERT_EQ(sounds.size(), 1u) << "its sound in the start, before any test";
        EXPECT_EQ(sounds[0].frame, 0u);
        EXPECT_EQ(sounds[0].a[0], rec);
        EXPECT_EQ(sounds[0].a[1], kSound);
        EXPECT_EQ(s.g.half(rec + kObjVramSlot), kParentSlot);
    }
}

TEST(LinkedEffectBehaviour, ItsPaletteIsItsBaseOrTheBanksPlusItsNibble)
{
    struct Case {
        u8 base, param, palette;
    } const cases[] = {{0, 0x03, 0x01}, {0, 0x20, 0xFE}, {9, 0x02, 11}, {0xF0, 0x1F, 0xFF}, {0xF8, 0x0F, 0x07}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.param));
        LinkedStage s;
        const u32 rec = s.spawn(c.param, 0, 0, 0, 0, 0);
        put_byte(s.g, rec + kLinkPaletteBase, c.base);
        ASSERT_TRUE(s.run.run({{2, 0}})) << s.run.failure();
        EXPECT_EQ(byte_at(s.g, rec + kObjPalette), c.palette);
        EXPECT_EQ(s.run.heard("sfx_panned").size(), 0u) << "sound 0 plays nothing";
    }
}

// ---- Following its parent ----

struct FollowCase {
    const char* name;
    u8 param;
    bool status_address;
    u8 status;
    u32 parent_change_after;  // after this update the parent is changed as `change` says (0: never)
    int change;               // 0 freed, 1 taken with another bank, 2 with another parameter, 3 the same
    u32 gone;                 // 0: kept through the run
    bool drawn, held, restarted;
    u8 palette;
};

constexpr u8 kPalette = static_cast<u8>(kBankPaletteByte + 5);
const FollowCase kFollows[] = {
    {"status 0: drawn, stepping", 0x45, true, 0x00, 0, 0, 0, true, false, false, kPalette},
    {"no status address: as status 0", 0x45, false, 0x00, 0, 0, 0, true, false, false, kPalette},
    {"status 3: drawn with palette 0", 0x45, true, 0x03, 0, 0, 0, true, false, false, 0},
    {"status 4: drawn, held", 0x45, true, 0x04, 0, 0, 0, true, true, false, kPalette},
    {"status 5: hidden, held", 0x45, true, 0x05, 0, 0, 0, false, true, false, kPalette},
    {"status 1: hidden, stepping", 0x45, true, 0x01, 0, 0, 0, false, false, false, kPalette},
    {"status 15: hidden, stepping", 0x45, true, 0x0F, 0, 0, 0, false, false, false, kPalette},
    {"status 0x20: restarted every update", 0x45, true, 0x20, 0, 0, 0, true, false, true, kPalette},
    {"status 0xC0: both mirrorings toggled", 0x45, true, 0xC0, 0, 0, 0, true, false, false, kPalette},
    {"status 2: freed in its first update", 0x45, true, 0x02, 0, 0, 1, false, false, false, kPalette},
    {"the parent freed after update 3: gone in update 4", 0x45, true, 0x00, 3, 0, 5, true, false, false, kPalette},
    {"the parent taken with another bank", 0x45, true, 0x00, 3, 1, 5, true, false, false, kPalette},
    {"the parent taken with another parameter", 0x45, true, 0x00, 3, 2, 5, true, false, false, kPalette},
    {"the parent taken with the same bank and parameter: still followed", 0x45, true, 0x00, 3, 3, 0, true, false,
     false, kPalette},
};

// The parent moves 2 pixels right and 1 up after every update; the effect, 16 left of it and 8
// below, takes the parent's position of the update, its flips toggled by the status's top bits.
TEST(LinkedEffectBehaviour, AnAttachedEffectFollowsItsParentAndObeysItsStatus)
{
    for (const FollowCase& c : kFollows) {
        SCOPED_TRACE(c.name);
        LinkedStage s(2, 2);
        put_byte(s.g, kStatus, c.status);
        const u32 rec = s.spawn(c.param | kLinkRepeat, 0, c.status_address ? kStatus : 0);
        s.run.after_pools([&](u32 frame) {
            const i32 x = static_cast<i16>(s.g.half(s.parent + kObjXPixel));
            const i32 y = static_cast<i16>(s.g.half(s.parent + kObjYPixel));
            s.put_parent_at(x + 2, y - 1);
            if (c.parent_change_after != 0 && frame == c.parent_change_after) {
                if (c.change == 0)
                    put_byte(s.g, s.parent + kObjInUse, 0);
                if (c.change == 1)
                    put_byte(s.g, s.parent + kObjAnimBank, kParentBank + 1);
                if (c.change == 2)
                    put_byte(s.g, s.parent + kObjParam, kParentParam + 1);
            }
        });
        constexpr u32 kFrames = 8;
        ASSERT_TRUE(s.run.run({{kFrames, 0}})) << s.run.failure();
        const u32 last = c.gone != 0 ? c.gone - 1 : kFrames;  // the update that frees it, or the run's end
        const Changes in_use = c.gone == 0 ? Changes{{0, 1}} : last == 0 ? Changes{{0, 0}} : Changes{{0, 1}, {last, 0}};
        EXPECT_EQ(s.run.changes(rec, "in_use"), in_use);
        const u32 followed = c.gone == 1 ? 0 : (c.gone != 0 ? last : kFrames);  // updates that moved it
        for (u32 f = 0; f < followed; ++f) {
            EXPECT_EQ(s.run.value(f, rec, "x"), 100 + 2 * static_cast<i32>(f) - 16) << f;
            EXPECT_EQ(s.run.value(f, rec, "y"), 120 - static_cast<i32>(f) + 8) << f;
            EXPECT_EQ(s.run.value(f, rec, "flip"), kParentFlip ^ (c.status & 0xC0)) << f;
        }
        // Frames: the start sets the first (update 0); from update 1 steps of 2 and 2.
        for (u32 f = 0; f < followed; ++f) {
            const bool shows_last = !c.held && !c.restarted && f >= 1 && ((f - 1) % 4) >= 1 && ((f - 1) % 4) <= 2;
            EXPECT_EQ(s.run.value(f, rec, "frame"), shows_last ? static_cast<i16>(0x8000 | kLast) : kFirst) << f;
        }
        const std::vector<u32> want = c.drawn ? updates(0, followed == 0 ? 0 : followed - 1) : std::vector<u32>{};
        EXPECT_EQ(s.drawn(rec), followed == 0 ? std::vector<u32>{} : want);
        if (c.gone == 0) {
            EXPECT_EQ(byte_at(s.g, rec + kObjPalette), c.palette);
        }
    }
}

TEST(LinkedEffectBehaviour, AnAttachedEffectWithoutAParentGoesAfterItsStart)
{
    LinkedStage s;
    const u32 rec = s.spawn(kLinkAttached, 0, kStatus);
    s.g.put_word(rec + kLinkParent, 0);
    ASSERT_TRUE(s.run.frame()) << s.run.failure();
    EXPECT_EQ(byte_at(s.g, rec + kObjInUse), 0);
    EXPECT_EQ(s.run.heard("sfx_panned").size(), 1u) << "its start ran";
    EXPECT_EQ(s.g.half(rec + kObjFrame), kFirst);
    EXPECT_EQ(s.drawn(rec), std::vector<u32>{});
}

// The entry at the status test's delay-slot word, inside the play's frame (s0 at +24, ra at +28)
// with s0 the effect and a1 the status byte's address: its status 0, then the byte read and the
// status tests as the play makes them: 0x20 restarts the animation, nibble 4 or 5 holds it, any
// other steps it; the frame closed.
TEST(LinkedEffectBehaviour, TheDelaySlotEntryReadsTheStatusAndTestsIt)
{
    struct Case {
        u8 status;
        bool restarted, stepped;
    } cases[] = {{0x20, true, false}, {0x24, true, false}, {0x04, false, false}, {0x45, false, false},
                 {0x00, false, true},  {0x06, false, true}, {0x0C, false, true}, {0x8D, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        GameMachine g;
        g.record_calls(kObjAnimSet);
        g.record_calls(kObjAnimStep);
        const u32 rec = record_of(kPoolFx, 4), status = 0x800A3000;
        put_byte(g, rec + kLinkAnim, 0x3B);
        put_byte(g, status, c.status);
        g.put_word(kStack + 24, 0x5A5A0016);
        g.put_word(kStack + 28, kSentinel);
        g.r[16] = rec;
        ASSERT_EQ(g.call(kFxLinkedPlayNoStatus, {0x11111111, status}), End::Returned);
        ASSERT_EQ(g.calls_of(kObjAnimSet).size(), c.restarted ? 1u : 0u);
        if (c.restarted) {
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[0], rec);
            EXPECT_EQ(g.calls_of(kObjAnimSet)[0].a[1], 0x3Bu);
        }
        ASSERT_EQ(g.calls_of(kObjAnimStep).size(), c.stepped ? 1u : 0u);
        if (c.stepped) {
            EXPECT_EQ(g.calls_of(kObjAnimStep)[0].a[0], rec);
        }
        EXPECT_EQ(g.r[16], 0x5A5A0016u) << "s0 given back";
        EXPECT_EQ(g.r[29], kStack + 32);
    }
}

// The parent test's way out for an effect that does not follow: its two blocks less the load.
TEST(LinkedEffectBehaviour, TheParentTestOfAFreeEffectCostsItsBlocks)
{
    GameMachine g;
    g.time_loads(false);
    const u32 rec = record_of(kPoolFx, 2);
    put_byte(g, rec + kObjParam, 0xBF);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kFxLinkedParentOk, {rec, record_of(kPoolMain, 1)}), End::Returned);
    EXPECT_EQ(g.r[2], 0xFFFFFFFFu);
    EXPECT_EQ(g.cycles(), instructions_of({{0x8012C518, 0x8012C538}}) - 1);
}

TEST(LinkedEffectBehaviour, ItsRoutinesResumesLeaveWhatTheirStraightRunsLeave)
{
    struct Case {
        u8 state, param, status, countdown;
        i8 delay;
        u16 frame;
        u8 timer;
        i32 x;
        bool parent;
    };
    const Case cases[] = {
        {0, 0x00, 0, 0, 0, 0, 0, 100, true},         {0, 0x00, 0, 0, 3, 0, 0, 100, true},
        {1, 0x00, 0, 2, 3, kFirst, 2, 100, true},    {1, 0x00, 0, 1, 3, kFirst, 2, 100, true},
        {2, 0x00, 0, 0, 0, 0x8000 | kLast, 1, 100, true}, {2, 0x20, 0, 0, -3, 0x8000 | kLast, 1, 100, true},
        {2, 0x40, 0x20, 0, 0, kFirst, 2, 100, true}, {2, 0x40, 0x04, 0, 0, kFirst, 2, 100, true},
        {2, 0x40, 0x03, 0, 0, kFirst, 2, 100, true}, {2, 0x40, 0x02, 0, 0, kFirst, 2, 100, true},
        {2, 0x40, 0x01, 0, 0, kFirst, 2, 100, true}, {2, 0x40, 0x00, 0, 0, kFirst, 2, 100, false},
        {2, 0x90, 0x00, 0, 0, kFirst, 2, 380, true}, {2, 0x00, 0x00, 0, 0, kFirst, 2, 400, true},
    };
    LinkedStage s;
    const u32 rec = record_of(kPoolFx, 6);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, kKindLinked);
        put_byte(s.g, rec + kObjState, c.state);
        put_byte(s.g, rec + kObjParam, c.param);
        put_byte(s.g, rec + kObjAnimBank, kParentBank);
        put_byte(s.g, rec + kLinkAnim, kAnim);
        put_byte(s.g, rec + kLinkSound, kSound);
        put_byte(s.g, rec + kLinkDelay, static_cast<u8>(c.delay));
        put_byte(s.g, rec + kLinkCountdown, c.countdown);
        put_byte(s.g, rec + kLinkParentBank, kParentBank);
        put_byte(s.g, rec + kLinkParentParam, kParentParam);
        s.g.put_half(rec + kLinkMargin, 64);
        s.g.put_word(rec + kLinkStatus, kStatus);
        s.g.put_word(rec + kLinkParent, c.parent ? s.parent : 0);
        s.g.put_word(rec + kLinkOffsetX, 0xFFFFFFF0);
        s.g.put_word(rec + kLinkOffsetY, 8);
        s.g.put_half(rec + kObjFrame, c.frame);
        put_byte(s.g, rec + kObjFrameTimer, c.timer);
        s.g.put_half(rec + kObjXPixel, static_cast<u16>(c.x));
        s.g.put_half(rec + kObjYPixel, 100);
        put_byte(s.g, kStatus, c.status);
        // The script entry of the frame it shows, for the step to move along.
        const u32 script = s.g.word(s.g.word(kAnimBankTable + 4 * kParentBank) + 4 * kAnim);
        s.g.put_word(rec + kObjAnimEntry, script + ((c.frame & 0x8000) != 0 ? 4 : 0));
        EXPECT_EQ(s.g.call(kFxLinkedUpdate, {rec}), End::Returned);
        return s.g.bytes(rec, 64);
    };
    std::vector<u32> starts;
    for (u32 entry : {kFxLinkedUpdate, kFxLinkedStart, kFxLinkedDelay, kFxLinkedPlay, kFxLinkedPlayTests,
                      kFxLinkedParentOk, kFxLinkedShow})
        for (u32 a : resume_rows_of(entry))
            if (a != 0x8012C530)  // the parent test's answer for an effect that does not follow: below
                starts.push_back(a);
    EXPECT_EQ(check_resumes(s.g, starts, std::size(cases), run), std::vector<u32>{});

    // The parent test called on its own: every answer.
    struct Parent {
        u8 param;
        bool given;
        u8 in_use, bank, parent_param;
    } const parents[] = {{0x00, true, 1, kParentBank, kParentParam},   {0x40, false, 1, kParentBank, kParentParam},
                         {0x40, true, 0, kParentBank, kParentParam},   {0x40, true, 1, kParentBank + 1, kParentParam},
                         {0x40, true, 1, kParentBank, kParentParam + 1}, {0x40, true, 1, kParentBank, kParentParam}};
    const auto ask = [&](size_t i) {
        const Parent& p = parents[i];
        put_byte(s.g, rec + kObjParam, p.param);
        put_byte(s.g, s.parent + kObjInUse, p.in_use);
        put_byte(s.g, s.parent + kObjAnimBank, p.bank);
        put_byte(s.g, s.parent + kObjParam, p.parent_param);
        EXPECT_EQ(s.g.call(kFxLinkedParentOk, {rec, p.given ? s.parent : 0}), End::Returned);
        return std::to_string(s.g.r[2]);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kFxLinkedParentOk), std::size(parents), ask), std::vector<u32>{});
    std::vector<u32> answers;
    for (size_t i = 0; i < std::size(parents); ++i)
        answers.push_back(static_cast<u32>(std::stoul(ask(i))));
    EXPECT_EQ(answers, (std::vector<u32>{0xFFFFFFFF, 0, 0, 0, 0, 1}));

    // The spawner's, with room and without.
    const auto spawn = [&](size_t i) {
        for (u32 r = 0; r < kPoolFx.records; ++r) {
            s.g.put_bytes(record_of(kPoolFx, r), std::string(64, '\0'));
            put_byte(s.g, record_of(kPoolFx, r) + kObjInUse, i == 0 || r != 90 ? 1 : 0);
        }
        EXPECT_EQ(s.g.call(kLinkedEffectSpawn, {s.parent, kStatus, 0xFFF0, 8}, {kSound, kAnim}), End::Returned);
        return s.g.bytes(kPoolFx.base, kPoolFx.bytes()) + std::to_string(s.g.r[2]);
    };
    EXPECT_EQ(check_resumes(s.g, resume_rows_of(kLinkedEffectSpawn), 2, spawn), std::vector<u32>{});
}

// The game's own effect loop: each of the five kinds reached through its word of the per-kind
// table in guest memory (its first update sets it up); a word rewritten sends that kind's
// records to the routine it names instead.
TEST(LinkedEffectBehaviour, TheEffectLoopReachesEachKindThroughItsTableWord)
{
    struct Kind {
        u8 kind;
        u32 routine;
        u8 bank;  // what its set-up writes into +39
        u8 state;
    } const kinds[] = {{5, kBlinkObjUpdate, kBlinkBank, 1},
                       {6, kMotionFxUpdate, kMotionSmallBank, 1},
                       {kKindSlideGroup, kFxSlideGroupUpdate, kSlideGroupBank, 1},
                       {kKindTrio, kFxTrioUpdate, kTrioBank, 1},
                       {kKindLinked, kFxLinkedUpdate, kParentBank, 2}};
    LinkedStage s;
    put_words(s.g, kBlinkStateTable, {kBlinkObjInit, kBlinkObjHold, kBlinkObjVanish});
    // The animations their set-ups start: one frame held.
    put_bank(s.g, kBlinkBank, {held_animation(kBlinkBank, kBlinkOpeningBase)});
    put_bank(s.g, kMotionSmallBank, {held_animation(kMotionSmallBank, kMotionSmallAnim)});
    put_bank(s.g, kSlideGroupBank, {held_animation(kSlideGroupBank, 5)});
    put_bank(s.g, kTrioBank, {held_animation(kTrioBank, 0)});
    for (const Kind& k : kinds)
        s.g.put_word(kKindTableFx + 4 * k.kind, k.routine);
    const auto place = [&](u32 slot, const Kind& k) {
        const u32 rec = record_of(kPoolFx, slot);
        s.g.put_bytes(rec, std::string(64, '\0'));
        put_byte(s.g, rec + kObjInUse, 1);
        put_byte(s.g, rec + kObjKind, k.kind);
        put_byte(s.g, rec + kObjParam, k.kind == kKindSlideGroup ? 5 : 0);  // a part: it takes no records
        put_byte(s.g, rec + kObjAnimBank, kParentBank);
        s.g.put_half(rec + kObjXPixel, 100);
        s.g.put_half(rec + kObjYPixel, 100);
        if (k.kind == kKindLinked)
            put_byte(s.g, rec + kLinkAnim, kAnim);
        return rec;
    };
    s.g.record_calls(kSfxPlayPanned);
    for (u32 i = 0; i < std::size(kinds); ++i)
        place(20 + 3 * i, kinds[i]);
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    for (u32 i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(static_cast<int>(kinds[i].kind));
        const u32 rec = record_of(kPoolFx, 20 + 3 * i);
        EXPECT_EQ(byte_at(s.g, rec + kObjState), kinds[i].state);
        EXPECT_EQ(byte_at(s.g, rec + kObjAnimBank), kinds[i].bank);
    }
    // Kind 12's word now names a double: its records are handed there, a new one untouched.
    constexpr u32 kElsewhere = 0x80050000;
    s.g.record_calls(kElsewhere);
    s.g.put_word(kKindTableFx + 4 * kKindTrio, kElsewhere);
    const u32 trio = place(50, kinds[3]);
    ASSERT_EQ(s.g.call(kFxUpdateAll), End::Returned);
    ASSERT_EQ(s.g.calls_of(kElsewhere).size(), 2u);
    EXPECT_EQ(s.g.calls_of(kElsewhere)[0].a[0], record_of(kPoolFx, 29));
    EXPECT_EQ(s.g.calls_of(kElsewhere)[1].a[0], trio);
    EXPECT_EQ(byte_at(s.g, trio + kObjState), 0);
    EXPECT_EQ(byte_at(s.g, trio + kObjAnimBank), kParentBank);
}

} // namespace
} // namespace gametest
