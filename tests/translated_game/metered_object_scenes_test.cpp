// The metered object's scenes and its whole encounter through the behaviour runner: the first
// visit's set-up, introduction and hand-over, the fight with its attack cycle and the meter per
// hit of scripted shots through the game's own hit test, the destruction, the finale and the
// second fight up to the landing state; and the helpers' edges (the bob, the pose hold, the
// trigger's pin line, the life refill's wrap).
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/translated_game/metered_object_stage.h"

namespace gametest {
namespace {

using namespace game;

std::vector<std::pair<u32, u32>> firsts(const std::vector<Heard>& calls, u32 arg = 0)
{
    std::vector<std::pair<u32, u32>> out;
    for (const Heard& h : calls)
        out.push_back({h.frame, h.a[arg]});
    return out;
}

// The frames of the first visit's encounter worked out from the steps' waits, the test's
// message (kMessageFrames) and music (kMusicFrames) models, its scene cues (each set 5 frames
// after the step that waits for it begins) and its scripts, with the shots it fires.
struct Plan {
    static constexpr u32 kCueDelay = 5;
    Timeline expected;
    u32 handover = 0, fight = 0, open_end = 0, defeat = 0, warp = 0, hit1 = 0, hit2 = 0;
    u32 body_hits[4] = {};
    u32 blink_shot = 0, part_shot = 0;
    std::map<u32, u32> cues;  // frame after which a scene byte is set: address
    std::map<u32, u8> cue_values;

    void at(u32 f, u32 state, u32 sub) { expected.push_back({f, static_cast<i64>(state * 100 + sub)}); }

    Plan()
    {
        at(0, 0, 1);
        at(2, 0, 2);   // the load seen done in frame 1, cleared in 2; walk and music 61
        u32 f = 2 + kMusicFrames;  // the music loaded
        at(f, 1, 0);
        f += 1;  // step 0: message 17
        at(f, 1, 1);
        f += kMessageFrames;
        at(f, 1, 2);
        cue(f + kCueDelay, kScriptCue, 1);
        f += kCueDelay + 1 + 30;  // the cue seen, then 30 frames
        at(f, 1, 3);
        f += kMessageFrames;  // message 19
        at(f, 1, 4);
        f += 113;  // 2 pixels a frame from camera y - 96 to beyond camera y + 128
        at(f, 1, 5);
        f += 40;  // the bob from y 3202 to 3212, four counts a pixel
        at(f, 1, 6);
        f += 60;
        at(f, 1, 7);
        f += kMessageFrames;  // message 21
        at(f, 1, 8);
        cue(f + kCueDelay, kScenePhase, kIntroCountNeeded);
        f += kCueDelay + 1;
        at(f, 1, 9);
        f += 41;  // 6 pixels a frame from 2512 to beyond 2752
        at(f, 1, 10);
        cue(f + kCueDelay, kScenePhase, 0);
        f += kCueDelay + 124;  // stands, then 2 pixels a frame from 2758 to below 2512
        at(f, 1, 11);
        f += kMessageFrames;  // message 25
        at(f, 1, 12);
        cue(f + kCueDelay, kSceneCue7, 1);
        f += kCueDelay + 1;
        at(f, 1, 13);
        f += 2 * kMessageFrames;  // messages 26 and 27
        at(f, 1, 14);
        f += 180 + kMessageFrames;  // music 63 and message 28 on the 180th frame
        at(f, 1, 15);
        f += kMessageFrames;  // message 29; music 63 loaded long before
        at(f, 1, 16);
        f += 46;  // a pixel a frame from 2510 to 2464
        handover = f;
        at(f, 2, 2);
        f += kAnimLandSteps;
        at(f, 2, 3);
        f += 80;  // 40 raises, every second frame
        at(f, 2, 4);
        f += 60 + kMusicFrames;  // music 64 on the 60th frame, then its load
        fight = f;
        at(f, 3, 0);
        // The attack cycle: a 256-frame wait, the opening, the exposed part shot 5 frames after
        // it opened and shut on the next frame, the closing, and the wait again.
        f += 256;
        at(f, 3, 1);
        f += kAnimOpenSteps;
        open_end = f;
        at(f, 3, 2);
        part_shot = f + 5;
        f = part_shot + 1;
        at(f, 3, 4);
        f += kAnimCloseSteps;
        at(f, 3, 0);
        // The body: hit, a shot while it blinks, hit; and after the part, two more hits.
        body_hits[0] = fight + 10;
        blink_shot = fight + 30;
        body_hits[1] = fight + 100;
        body_hits[2] = f + 10;
        body_hits[3] = f + 80;
        defeat = body_hits[3];
        f = defeat;
        at(f, 4, 0);
        at(f + 1, 4, 1);
        at(f + 121, 4, 2);
        at(f + 301, 4, 3);
        at(f + 314, 4, 4);
        at(f + 391, 4, 5);  // 47 frames of brightening (24 raises on odd counts) and 30 of waiting
        f += 423;           // 32 frames of fading
        at(f, 5, 0);
        f += kMusicFrames;  // music 65
        at(f, 5, 1);
        f += kAnimAppearSteps;
        at(f, 5, 2);
        f += 90 + kAnimPoseSteps;
        at(f, 5, 3);
        f += 80;
        at(f, 5, 4);
        f += 90 + kMusicFrames;  // music 66
        warp = f;
        // Vanish, 90 runs away, reappear and settle; a shot 8 runs into the circle.
        const auto round = [&] {
            at(f, 6, 0);
            f += kAnimVanishSteps;
            at(f, 6, 1);
            f += 90;
            at(f, 6, 2);
            f += kAnimAppearSteps;
            at(f, 6, 3);
            return f + 8;
        };
        hit1 = round();
        f = hit1 + 1;  // the hit ends the circle on the next run
        at(f, 6, 4);
        f += 60;
        hit2 = round();
        at(hit2, 7, 0);
        at(hit2 + 1, 7, 1);  // the landing object's start
    }

    void cue(u32 after, u32 address, u8 value)
    {
        cues[after] = address;
        cue_values[after] = value;
    }
};

TEST(MeteredObjectEncounter, FirstVisitFromSetUpToTheLandingState)
{
    MeteredStage s(false);
    const Plan plan;
    const u32 o = s.object;
    s.run.watch(o, {kFieldState, kFieldSub2, kFieldLife, kFieldX, kFieldY, kFieldSub3});
    s.run.watch(kHudTarget, {{"meter", 0, 4, false}});
    s.run.watch(kFollowerPermission, {{"flag0", 0, 1, false}, {"phase", 1, 1, false}});
    // The shots: put before the frame they hit in, taken away after it. The part's shot stands
    // 40 pixels to the side, on the exposed part's box and off the body's.
    std::map<u32, i32> shots;  // frame: x offset
    for (u32 h : plan.body_hits)
        shots[h] = 0;
    shots[plan.blink_shot] = 0;
    shots[plan.part_shot] = kPartOffset;
    shots[plan.hit1] = 0;
    shots[plan.hit2] = 0;
    std::vector<u32> shot_outcomes;
    s.run.after_pools([&](u32 frame) {
        if (s.shot != 0) {
            shot_outcomes.push_back(byte_at(s.g, s.shot + kObjState));
            s.clear_shot();
        }
        const auto next = shots.find(frame + 1);
        if (next != shots.end())
            s.fire(s.x() + next->second, s.y());
        const auto c = plan.cues.find(frame);
        if (c != plan.cues.end())
            put_byte(s.g, c->second, plan.cue_values.at(frame));
    });
    const u32 frames = plan.hit2 + 3;
    ASSERT_TRUE(s.run.run({{frames, 0}})) << s.run.failure();

    EXPECT_EQ(phases(s.run, o), plan.expected);

    // The first visit's set-up: the CD load of entry 97 with its two words, the player's
    // display, bytes and selection; the trigger marked the introduction seen.
    EXPECT_EQ(firsts(s.run.heard("cd_start")), (std::vector<std::pair<u32, u32>>{{0, kMeteredCdEntry}}));
    EXPECT_EQ(s.g.word(kCdCopyTargets), kTitleChunkTable);
    EXPECT_EQ(s.g.word(kCdImageTargets), kTitleChunkParams);
    EXPECT_EQ(byte_at(s.g, kSelectedVariant), 0);
    EXPECT_EQ(byte_at(s.g, kPlayerByte137), 1);
    EXPECT_EQ(byte_at(s.g, kIntroSeen), 1);
    EXPECT_EQ(s.g.half(kCameraLimitA), kMeteredPinX);
    EXPECT_EQ(s.g.half(kCameraLimitB), kMeteredPinX);

    // Messages and music in order, each on the frame its step names.
    const Timeline& t = plan.expected;
    auto frame_of = [&](u32 state, u32 sub) {
        for (const auto& [f, v] : t)
            if (v == static_cast<i64>(state * 100 + sub))
                return f;
        ADD_FAILURE() << "no phase " << state << "." << sub;
        return 0u;
    };
    const u32 intro = frame_of(1, 0);
    EXPECT_EQ(firsts(s.run.heard("message")),
              (std::vector<std::pair<u32, u32>>{{intro + 1, 17},
                                                {frame_of(1, 3), 19},
                                                {frame_of(1, 5), 20},
                                                {frame_of(1, 7), 21},
                                                {frame_of(1, 11), 25},
                                                {frame_of(1, 13), 26},
                                                {frame_of(1, 13) + kMessageFrames, 27},
                                                {frame_of(1, 15) - kMessageFrames, 28},
                                                {frame_of(1, 15), 29}}));
    const u32 arrival_music = plan.fight - kMusicFrames;
    EXPECT_EQ(firsts(s.run.heard("bgm")),
              (std::vector<std::pair<u32, u32>>{{2, 61},
                                                {frame_of(1, 11), 62},
                                                {frame_of(1, 15) - kMessageFrames, 63},
                                                {arrival_music, 64},
                                                {frame_of(5, 0), 65},
                                                {plan.warp - kMusicFrames, 66},
                                                {plan.hit2, 67}}));
    EXPECT_EQ(firsts(s.run.heard("bgm_stop")).size(), 1u);
    EXPECT_EQ(s.run.heard("bgm_stop").at(0).frame, plan.defeat);

    // The centre-panned sounds: the cue's 485, the drop's and returns' 465, the landing's and
    // the pose's 318, the flash's 490.
    EXPECT_EQ(firsts(s.run.heard("sfx")),
              (std::vector<std::pair<u32, u32>>{{frame_of(1, 3), 485},
                                                {frame_of(1, 4), 465},
                                                {frame_of(1, 11), 465},
                                                {frame_of(1, 16), 465},
                                                {frame_of(2, 3), 318},
                                                {frame_of(4, 3), 490},
                                                {frame_of(5, 3), 318}}));

    // The meter: registered at the hand-over, filled to 40 one step every second frame, then
    // 10 a hit on the body; the shot in the blink and the part's shot leave it alone.
    EXPECT_EQ(s.run.value(plan.handover - 1, kHudTarget, "meter"), 0);
    EXPECT_EQ(s.run.value(plan.handover, kHudTarget, "meter"), o);
    EXPECT_EQ(s.run.value(plan.handover + kAnimLandSteps + 2, o, "life"), 1);
    EXPECT_EQ(s.run.value(plan.fight, o, "life"), kMeteredLifeFull);
    const i64 lives[] = {30, 30, 20, 20, 10, 0};
    const u32 at_frames[] = {plan.body_hits[0], plan.blink_shot, plan.body_hits[1], plan.part_shot, plan.body_hits[2],
                             plan.body_hits[3]};
    for (u32 i = 0; i < std::size(lives); ++i)
        EXPECT_EQ(s.run.value(at_frames[i], o, "life"), lives[i]) << "shot " << i;
    // Every shot was taken by the hit test: damaged (2) but the last (4), the part's (4).
    EXPECT_EQ(shot_outcomes, (std::vector<u32>{kHitDamaged, kHitDamaged, kHitDamaged, kHitKilled, kHitDamaged,
                                               kHitKilled, kHitDamaged, kHitKilled}));
    // The hits' sounds: the damage rule's 8 before each; 16 on the body, 79 in the blink.
    std::vector<std::pair<u32, u32>> panned;
    for (const Heard& h : s.run.heard("sfx_panned"))
        if (h.frame > plan.fight && h.frame <= plan.defeat)
            panned.push_back({h.frame, h.a[1]});
    EXPECT_EQ(panned, (std::vector<std::pair<u32, u32>>{{plan.body_hits[0], 8},
                                                        {plan.body_hits[0], 16},
                                                        {plan.blink_shot, 8},
                                                        {plan.blink_shot, 79},
                                                        {plan.body_hits[1], 8},
                                                        {plan.body_hits[1], 16},
                                                        {plan.open_end, 463},
                                                        {plan.part_shot, 8},
                                                        {plan.body_hits[2], 8},
                                                        {plan.body_hits[2], 16},
                                                        {plan.defeat, 8},
                                                        {plan.defeat, 16}}));
    // The cycle's scene byte: 1 from the opening, 0 when it shut.
    EXPECT_EQ(s.run.value(plan.open_end - 1, kFollowerPermission, "phase"), 0);
    EXPECT_EQ(s.run.value(plan.open_end, kFollowerPermission, "phase"), 1);
    EXPECT_EQ(s.run.value(plan.part_shot + 1, kFollowerPermission, "phase"), 0);
    EXPECT_EQ(s.run.value(plan.defeat, kFollowerPermission, "flag0"), 255);
    EXPECT_EQ(s.run.value(frame_of(4, 5), kFollowerPermission, "flag0"), 0);

    // The finale refills the meter from 0 to 40; the second fight takes 20 a hit.
    EXPECT_EQ(s.run.value(frame_of(5, 1), o, "life"), 0);
    EXPECT_EQ(s.run.value(plan.warp, o, "life"), kMeteredLifeFull);
    EXPECT_EQ(s.run.value(plan.hit1, o, "life"), 20);
    EXPECT_EQ(s.run.value(plan.hit2, o, "life"), 0);

    // The second fight's spots and patterns from the rng as its description steps it: the
    // destruction's 52 sparks draw four numbers each, then x and y at each reappearance and
    // the pattern bit at each circle's end; pattern 1 draws one more at its cast.
    u32 rng = kMeteredSeed;
    for (u32 i = 0; i < 4 * (7 + 45); ++i)
        rng_step(rng);
    const u32 x1 = rng_step(rng), y1 = rng_step(rng) & 1;
    const u32 reappear = frame_of(6, 2);
    EXPECT_EQ(s.run.value(reappear, o, "x"), kCameraX0 + 40 + 80 * (x1 & 3));
    EXPECT_EQ(s.run.value(reappear, o, "y"), kCameraY0 + 70 + 50 * y1);
    const u32 pattern = (y1 == 0 ? 2 : 0) + (rng_step(rng) & 1);
    // The casts of that pattern, in the cast phase: on the runs that read the trigger values.
    const u32 cast_start = plan.hit1 + 1;
    std::vector<std::pair<u32, u32>> casts;
    for (u32 f = cast_start + 1; f <= cast_start + 60; ++f)
        for (u32 index : s.run.spawned_in(f, kRunMainPool))
            casts.push_back({f - cast_start, byte_at(s.g, record_of(kPoolMain, index) + kObjParam)});
    const u32 variant[] = {2, 12, 10, 11};
    const std::vector<u32> runs[] = {{60 - 48, 60 - 32}, {60 - 55}, {60 - 30}, {60 - 50}};
    const u32 count[] = {1, 8, 4, 4};
    std::vector<std::pair<u32, u32>> want;
    for (u32 r : runs[pattern])
        for (u32 i = 0; i < count[pattern]; ++i)
            want.push_back({r, variant[pattern]});
    EXPECT_EQ(casts, want) << "pattern " << pattern;

    // The defeat: state 7 with the player walked about 2288 and the landing routine run from the
    // next frame.
    EXPECT_EQ(s.run.value(plan.hit2, kFollowerPermission, "flag0"), 255);
    EXPECT_EQ(byte_at(s.g, kPlayerByte125), 1);
    EXPECT_EQ(byte_at(s.g, kPlayerByte130), 1);
    // The landing object's own start (sub-state 0 to 1, its box) on the next frame.
    EXPECT_EQ(s.run.value(plan.hit2 + 1, o, "state"), 7);
    EXPECT_EQ(s.run.value(plan.hit2, o, "sub2"), 0);
    EXPECT_EQ(s.run.value(plan.hit2 + 1, o, "sub2"), 1);
    EXPECT_EQ(s.g.word(o + kObjProbeBox), kLanderBox);
}

// A later visit: no CD load and nothing of the player's touched, music 63, the trigger straight
// to the arrival, which places the object at (2464, 2976) with both companions, lowers it a
// pixel a frame to 3233, lands, fills the meter and hands the player back.
TEST(MeteredObjectEncounter, ALaterVisitTakesTheShortArrival)
{
    MeteredStage s(true);
    const u32 o = s.object;
    s.run.watch(o, {kFieldState, kFieldSub2, kFieldLife, kFieldX, kFieldY});
    s.run.watch(kFollowerPermission, {{"flag0", 0, 1, false}});
    s.run.watch(kPhaseSceneBytes, {{"status", 0, 1, false}});
    put_byte(s.g, kFollowerPermission, 9);
    const u32 arrival = 1 + kMusicFrames;           // the approach at once, then music 63
    const u32 descended = arrival + 1 + 257;        // from 2976 past 3232
    const u32 landed = descended + kAnimLandSteps;
    const u32 filled = landed + 80;                 // +88 is 60: a raise every second frame
    const u32 released = filled + 60 + kMusicFrames;
    ASSERT_TRUE(s.run.run({{released + 2, 0}})) << s.run.failure();
    EXPECT_EQ(phases(s.run, o), (Timeline{{0, 1}, {1, 2}, {arrival, 200}, {arrival + 1, 201}, {descended, 202},
                                          {landed, 203}, {filled, 204}, {released, 300}}));
    EXPECT_TRUE(s.run.heard("cd_start").empty());
    EXPECT_EQ(byte_at(s.g, kStatusDisplayA), 1);
    EXPECT_EQ(byte_at(s.g, kSelectedVariant), 3);
    EXPECT_EQ(firsts(s.run.heard("bgm")), (std::vector<std::pair<u32, u32>>{{1, 63}, {filled + 60, 64}}));
    // The walk to 2272, where the player already stands: state 14.
    EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerScriptFacing), kMeteredWalkFacing);
    EXPECT_EQ(s.run.value(arrival + 1, o, "x"), kPlaceX);
    EXPECT_EQ(s.run.value(arrival + 1, o, "y"), kPlaceY);
    EXPECT_EQ(s.run.value(descended - 1, o, "y"), kDescendTo);
    EXPECT_EQ(s.run.value(descended, o, "y"), kDescendTo + 1);
    // Companions 4 and 0, linked; the second clears scene byte 0, the release sets it.
    std::vector<std::pair<u32, u32>> companions;
    for (u32 index : s.run.spawned_in(arrival + 1, kRunMainPool)) {
        const u32 rec = record_of(kPoolMain, index);
        EXPECT_EQ(s.g.word(rec + kCompanionLink), o);
        companions.push_back({byte_at(s.g, rec + kObjKind), byte_at(s.g, rec + kObjParam)});
    }
    EXPECT_EQ(companions, (std::vector<std::pair<u32, u32>>{{kCompanionKind, 4}, {kCompanionKind, 0}}));
    EXPECT_EQ(s.run.changes(kFollowerPermission, "flag0"), (Changes{{0, 0}, {released, 1}}));
    EXPECT_EQ(s.run.changes(kPhaseSceneBytes, "status"), (Changes{{0, 1}, {released, 0}}));
    EXPECT_EQ(s.g.word(kHudTarget), o);
    EXPECT_EQ(firsts(s.run.heard("sfx")), (std::vector<std::pair<u32, u32>>{{arrival + 1, 465}, {landed, 318}}));
    EXPECT_EQ(s.run.heard("sfx_panned").at(0).frame, descended);
    EXPECT_EQ(s.run.heard("sfx_panned").at(0).a[1], 393u);
    EXPECT_EQ(s.run.value(filled, o, "life"), kMeteredLifeFull);
}

// The bob: one pixel on each count that is a multiple of 4, down while bit 6 is clear.
TEST(MeteredObjectBehaviour, TheBobStepsAPixelOnEveryFourthCount)
{
    struct Case {
        u8 count;
        i32 dy;
    } const cases[] = {{255, 1}, {3, 1}, {4, 0}, {59, 1}, {63, -1}, {127, 1}, {191, -1}, {251, -1}, {0, 0}, {66, 0}};
    MeteredStage s(true);
    for (const Case& c : cases) {
        put_byte(s.g, s.object + kMeteredBob, c.count);
        s.g.put_word(s.object + kObjY, (500u << 16) | 0x1234);
        ASSERT_EQ(s.g.call(kObjBobStep, {s.object}), End::Returned);
        EXPECT_EQ(byte_at(s.g, s.object + kMeteredBob), static_cast<u8>(c.count + 1)) << int(c.count);
        EXPECT_EQ(s.g.word(s.object + kObjY), (static_cast<u32>(500 + c.dy) << 16) | 0x1234) << int(c.count);
    }
    // From a cleared count: 15 steps down and 16 up in the first 127 calls.
    put_byte(s.g, s.object + kMeteredBob, 0);
    s.g.put_half(s.object + kObjYPixel, 500);
    for (int i = 0; i < 127; ++i)
        ASSERT_EQ(s.g.call(kObjBobStep, {s.object}), End::Returned);
    EXPECT_EQ(s.y(), 499);
}

// The pose held: the talking pose only while the message state reads 2, the player routine
// called only when the animation differs (with the pose's low byte and 64).
TEST(MeteredObjectBehaviour, ThePoseHoldAsksOnlyForAChange)
{
    struct Case {
        u8 message;
        u32 a1;
        u8 anim;
        int pose;  // -1: no call
    } const cases[] = {{0, 74, 5, 2}, {1, 74, 5, 2}, {2, 74, 5, 74}, {2, 74, 74, -1}, {0, 74, 2, -1},
                       {2, 0x14A, 74, -1}, {3, 74, 74, 2}, {0x82, 74, 9, 2}};
    MeteredStage s(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.message) << " " << c.a1 << " " << int(c.anim));
        put_byte(s.g, kMessageStateB, c.message);
        put_byte(s.g, kPlayerAnimNow, c.anim);
        put_byte(s.g, kPlayerRecord + kPlayerState, 3);
        put_byte(s.g, kPlayerRecord + kPlayerPoseAnim, 0);
        ASSERT_EQ(s.g.call(kPlayerPoseHold, {0, c.a1}), End::Returned);
        if (c.pose < 0) {
            EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerState), 3);
            continue;
        }
        EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerState), 25);
        EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerPoseAnim), c.pose);
        EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerScriptFacing), kMeteredWalkFacing);
    }
}

// The trigger: the camera pinned beyond x 2208; the start waits for the music, the settled
// player and the camera at 2240 exactly, then chooses by the seen byte.
TEST(MeteredObjectBehaviour, TheTriggerWaitsForItsThreeConditions)
{
    struct Case {
        const char* name;
        i32 player_x, camera_x;
        u8 loading, settled, seen;
        bool pinned;
        u8 state;
    } const cases[] = {
        {"2208 does not pin", 2208, 2240, 0, 1, 0, false, 1},
        {"2209 pins; first visit", 2209, 2240, 0, 1, 0, true, 1},
        {"seen: the arrival", 2300, 2240, 0, 1, 1, true, 2},
        {"the camera one short", 2300, 2239, 0, 1, 0, true, 0},
        {"the camera one past", 2300, 2241, 0, 1, 0, true, 0},
        {"the music loading", 2300, 2240, 1, 1, 0, true, 0},
        {"the player not settled", 2300, 2240, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(c.seen != 0);
        const u32 o = s.object;
        s.g.put_half(kPlayerXPixelNow, static_cast<u16>(c.player_x));
        s.g.put_half(kCameraX, static_cast<u16>(c.camera_x));
        s.g.put_half(kCameraLimitA, 100);
        s.g.put_half(kCameraLimitB, 200);
        put_byte(s.g, kBgmLoading, c.loading);
        put_byte(s.g, kPlayerByte116, c.settled);
        put_byte(s.g, o + kObjSubState, 2);
        put_byte(s.g, o + kObjByte3, 7);
        put_byte(s.g, o + kObjByte4, 8);
        ASSERT_EQ(s.g.call(kMeteredTrigger, {o}), End::Returned);
        EXPECT_EQ(s.g.half(kCameraLimitA), c.pinned ? kMeteredPinX : 100);
        EXPECT_EQ(s.g.half(kCameraLimitB), c.pinned ? kMeteredPinX : 200);
        EXPECT_EQ(byte_at(s.g, o + kObjState), c.state);
        const bool fired = c.state != 0;
        EXPECT_EQ(byte_at(s.g, o + kObjSubState), fired ? 0 : 2);
        EXPECT_EQ(byte_at(s.g, o + kObjByte3), fired ? 0 : 7);
        EXPECT_EQ(byte_at(s.g, o + kObjByte4), fired ? 0 : 8);
        EXPECT_EQ(byte_at(s.g, kIntroSeen), c.seen != 0 || c.state == 1 ? 1 : 0);
    }
}

// The two refills: a raise every second run until the life reads 40, wrapping through 255 from
// above 40; then the next sub-state with its countdown.
TEST(MeteredObjectBehaviour, TheRefillsRaiseTheLifeToFortyAndWrap)
{
    struct Case {
        u32 routine;
        u8 life, count_after;
    } const cases[] = {{kMeteredFillLife, 0, 60}, {kMeteredFillLife, 39, 60}, {kMeteredFillLife, 41, 60},
                       {kFinaleFillLife, 0, kFinaleWait}, {kFinaleFillLife, 200, kFinaleWait}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.routine << std::dec << " from " << int(c.life));
        MeteredStage s(true);
        const u32 o = s.object;
        put_byte(s.g, o + kObjAnimBank, kMeteredBank);
        ASSERT_EQ(s.g.call(kObjAnimSet, {o, 50}), End::Returned);
        put_byte(s.g, o + kObjLife, c.life);
        put_byte(s.g, o + kObjSubState, 3);
        put_byte(s.g, o + kObjByte3, 1);
        put_byte(s.g, o + kMeteredCount, 20);
        const u32 raises = (kMeteredLifeFull - c.life) & 0xFF;
        u32 runs = 0;
        while (byte_at(s.g, o + kObjSubState) == 3 && runs < 1000) {
            ASSERT_EQ(s.g.call(c.routine, {o}), End::Returned);
            ++runs;
        }
        EXPECT_EQ(runs, 2 * raises);
        EXPECT_EQ(byte_at(s.g, o + kObjLife), kMeteredLifeFull);
        EXPECT_EQ(byte_at(s.g, o + kObjSubState), 4);
        EXPECT_EQ(byte_at(s.g, o + kObjByte3), 0);
        EXPECT_EQ(byte_at(s.g, o + kMeteredCount), c.count_after);
    }
}

// The introduction's waits at their edges, one run each: the return stands (no bob, no move)
// while scene byte 1 is set and ends below 272 pixels right of the camera with message 25,
// music 62 and sound 465 in that order; the hand-over needs x 2464 exactly; the count wait
// takes 17 or more; the drop stops only beyond 128 pixels below the camera.
TEST(MeteredObjectBehaviour, TheIntroductionsWaitsAtTheirEdges)
{
    struct Case {
        const char* name;
        u32 routine;
        u8 sub, phase;
        i32 x, y;
        u32 vx, vy;
        u8 state_after, sub_after;
        i32 x_after, y_after;
        u8 bob_after;
        std::vector<u32> calls;  // the requests in order
    };
    constexpr i32 cx = kCameraX0, cy = kCameraY0;
    const u32 left2 = 0xFFFE0000u, left1 = 0xFFFF0000u, down2 = 0xFFFE0000u;
    const Case cases[] = {
        {"return: scene byte 1 set", kIntroReturn, 10, 3, cx + 300, 3232, left2, 0, 1, 10, cx + 300, 3232, 0, {}},
        {"return: 272 right stays", kIntroReturn, 10, 0, cx + 274, 3232, left2, 0, 1, 10, cx + 272, 3232, 1, {}},
        {"return: below 272", kIntroReturn, 10, 0, cx + 273, 3232, left2, 0, 1, 11, cx + 271, 3232, 1,
         {kMessageTaskStart, kBgmRequest, kSfxPlay}},
        {"hand-over at 2464", kIntroHandover, 16, 0, 2465, 3232, left1, 0, 2, 2, 2464, 3232, 1,
         {kObjAnimSet, kSfxPlayPanned}},
        {"hand-over left of 2464", kIntroHandover, 16, 0, 2463, 3232, left1, 0, 1, 16, 2462, 3232, 1, {}},
        {"count 16 waits", kIntroCountWait, 8, 16, 100, 100, 0, 0, 1, 8, 100, 100, 0, {}},
        {"count 17", kIntroCountWait, 8, 17, 100, 100, 0, 0, 1, 9, 100, 100, 0, {}},
        {"count 200", kIntroCountWait, 8, 200, 100, 100, 0, 0, 1, 9, 100, 100, 0, {}},
        {"drop to 128 below", kIntroDrop, 4, 0, 100, cy + 126, 0, down2, 1, 4, 100, cy + 128, 0, {}},
        {"drop beyond 128 below", kIntroDrop, 4, 0, 100, cy + 127, 0, down2, 1, 5, 100, cy + 129, 0,
         {kMessageTaskStart}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeteredStage s(true);
        const u32 o = s.object;
        put_byte(s.g, o + kObjState, 1);
        put_byte(s.g, o + kObjSubState, c.sub);
        put_byte(s.g, o + kObjAnimBank, kMeteredBank);
        put_byte(s.g, kScenePhase, c.phase);
        put_byte(s.g, o + kMeteredBob, 0);
        s.g.put_word(o + kObjX, static_cast<u32>(c.x) << 16);
        s.g.put_word(o + kObjY, static_cast<u32>(c.y) << 16);
        s.g.put_word(o + kObjVx, c.vx);
        s.g.put_word(o + kObjVy, c.vy);
        s.g.m.forget_log();
        ASSERT_EQ(s.g.call(c.routine, {o}), End::Returned);
        EXPECT_EQ(byte_at(s.g, o + kObjState), c.state_after);
        EXPECT_EQ(byte_at(s.g, o + kObjSubState), c.sub_after);
        EXPECT_EQ(s.x(), c.x_after);
        EXPECT_EQ(s.y(), c.y_after);
        EXPECT_EQ(byte_at(s.g, o + kMeteredBob), c.bob_after);
        EXPECT_EQ(s.g.m.sequence_of({kMessageTaskStart, kBgmRequest, kSfxPlay, kObjAnimSet, kSfxPlayPanned}), c.calls);
        if (c.sub_after == 9) {
            EXPECT_EQ(s.g.word(o + kObjVx), 0x60000u);
        }
        if (c.state_after == 2) {
            EXPECT_EQ(s.g.word(kHudTarget), o);
            EXPECT_EQ(byte_at(s.g, o + kMeteredCount), 20);
        }
    }
}

// The finale's start waits while the music loads: nothing placed, played or held.
TEST(MeteredObjectBehaviour, TheFinaleStartWaitsForTheMusic)
{
    for (u8 loading : {u8{1}, u8{0}}) {
        SCOPED_TRACE(int(loading));
        MeteredStage s(true);
        const u32 o = s.object;
        put_byte(s.g, o + kObjState, 5);
        put_byte(s.g, o + kObjAnimBank, kMeteredBank);
        put_byte(s.g, o + kObjLife, 9);
        s.g.put_half(o + kObjXPixel, 7);
        put_byte(s.g, kBgmLoading, loading);
        put_byte(s.g, kPlayerRecord + kPlayerState, 3);
        ASSERT_EQ(s.g.call(kFinaleStart, {o}), End::Returned);
        const bool placed = loading == 0;
        EXPECT_EQ(byte_at(s.g, o + kObjSubState), placed ? 1 : 0);
        EXPECT_EQ(s.x(), placed ? kCameraX0 + 160 : 7);
        EXPECT_EQ(s.y(), placed ? kCameraY0 + 64 : 2900);
        EXPECT_EQ(byte_at(s.g, o + kObjLife), placed ? 0 : 9);
        EXPECT_EQ(byte_at(s.g, o + kObjDrawLayer), placed ? kFinaleLayer : 0);
        EXPECT_EQ(s.g.word(o + kObjHitbox), placed ? kMeteredHitboxFinale : 0u);
        EXPECT_EQ(s.g.calls_of(kSfxPlayPanned).size(), placed ? 1u : 0u);
        // Held where it stands: state 14, facing as it faced.
        EXPECT_EQ(byte_at(s.g, kPlayerRecord + kPlayerState), placed ? 14 : 3);
    }
}

} // namespace
} // namespace gametest
