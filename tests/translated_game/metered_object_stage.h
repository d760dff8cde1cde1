// The metered object's stage for its tests: the object in the main pool run by the behaviour
// runner through a kind word of the test's own (the stage's main-pool loop is not in the
// image), its per-frame routine the translated `metered_update` (metered_dispatch), the game's
// tables of its states laid as the game holds them, its bank's animation scripts, hitboxes and
// damage rows of the test's choosing, and the services that need the message task, the music
// layer or the CD drive stood in by doubles that keep their calls and model the bytes the
// object polls: a message runs kMessageFrames frames, a music load kMusicFrames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/behaviour_runner.h"
#include "tests/translated_game/game_records.h"
#include "tests/translated_game/main_pool_stage.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/landing_scene_addresses.h"
#include "translated_game/metered_object_addresses.h"

namespace gametest {

// The main pool run through the kind words main_pool_stage.h lays.
inline constexpr u8 kMeteredKind = 90;
inline constexpr u8 kMeteredBank = 62;
inline constexpr u32 kMeteredScriptList = 0x801E2200, kMeteredScripts = 0x801E2400;
inline constexpr u32 kCompanionRoutine = 0x80071000;  // a double for kinds 88, 91 and 92
inline constexpr u32 kMeteredRowBody = 0x801E3000, kMeteredRowWarp = 0x801E3020, kMeteredRowContact = 0x801E3040;
inline constexpr u32 kShotBox = 0x801E3060, kPlayerBox = 0x801E3064;
inline constexpr u32 kShotColumn = 1;
inline constexpr u8 kBodyDamage = 10, kWarpDamage = 20;
inline constexpr i32 kPartOffset = 40;
inline constexpr u32 kMessageFrames = 4, kMusicFrames = 3;
inline constexpr i32 kCameraX0 = 2240, kCameraY0 = 3072;
inline constexpr u32 kMeteredSeed = 0x12345678;

// Steps to the end frame of the object's one-shot animations (each entry lasts one step).
inline constexpr u32 kAnimOpenSteps = 3, kAnimCloseSteps = 4, kAnimVanishSteps = 5, kAnimAppearSteps = 6,
                     kAnimLandSteps = 7, kAnimPoseSteps = 3;

// A one-shot script: `steps` + 1 entries of one step, the last end-marked.
inline std::vector<AnimEntry> one_shot(u16 first, u32 steps)
{
    std::vector<AnimEntry> s;
    for (u32 i = 0; i <= steps; ++i)
        s.push_back({static_cast<u16>(first + i), 1, 0});
    s.back().frame |= 0x8000;
    s.push_back({static_cast<u16>(steps + 1), 0, 0});
    return s;
}

// A looping idle script of two frames.
inline std::vector<AnimEntry> idle_loop(u16 first)
{
    return {{first, 2, 0}, {static_cast<u16>((first + 1) | 0x8000), 2, 0}, {2, 0, 0}};
}

using Timeline = std::vector<std::pair<u32, i64>>;  // (frame, state x 100 + sub-state)

// The watched state and sub-state as (frame, state x 100 + sub-state) at every change.
inline Timeline phases(const BehaviourRunner& run, u32 object)
{
    const std::vector<i64> st = run.series(object, "state");
    const std::vector<i64> sub = run.series(object, "sub2");
    Timeline out;
    for (u32 f = 0; f < st.size(); ++f) {
        const i64 v = st[f] * 100 + sub[f];
        if (out.empty() || out.back().second != v)
            out.push_back({f, v});
    }
    return out;
}

struct MeteredStage {
    GameMachine g;
    BehaviourRunner run{g};
    u32 object = 0;
    u32 message_left = 0, music_left = 0;
    u32 shot = 0;  // the second-pool record the test fires, 0 when none is out

    explicit MeteredStage(bool intro_seen)
    {
        using namespace game;
        put_tables();
        put_look();
        put_scene(intro_seen);
        run.add_pool(kRunMainPool);
        run.set_kind(kRunMainPool, kMeteredKind, kMeteredUpdate);
        for (u8 k : {kSummonKind, kCallerKind, kCompanionKind})
            run.set_kind(kRunMainPool, k, kCompanionRoutine);
        run.listen(kCompanionRoutine, "companion");
        run.listen(kSfxPlay, "sfx");
        run.listen(kSfxPlayPanned, "sfx_panned");
        run.listen(kMessageTaskStart, "message", 0, [this](CPUState*) {
            put_byte(g, kMessageStateB, kPoseTalkPhase);
            message_left = kMessageFrames;
        });
        run.listen(kBgmRequest, "bgm", 0, [this](CPUState*) {
            put_byte(g, kBgmLoading, 1);
            music_left = kMusicFrames;
        });
        run.listen(kBgmStop, "bgm_stop");
        run.listen(kCdRequestStart, "cd_start");
        run.listen(kCdRequestDone, "cd_done", 1);
        run.listen(kFxBurstRandom, "burst");
        run.after_pools([this](u32) {
            if (message_left != 0 && --message_left == 0)
                put_byte(g, kMessageStateB, 0);
            if (music_left != 0 && --music_left == 0)
                put_byte(g, kBgmLoading, 0);
        });
        object = run.spawn(kRunMainPool, {.kind = kMeteredKind, .param = 0, .x = 2464, .y = 2900});
    }

    void put_tables()
    {
        using namespace game;
        const u32 states[] = {kMeteredBegin, kMeteredIntro, kMeteredArrival, kMeteredFight,
                              kMeteredWreck, kMeteredFinale, kMeteredWarpFight, kLanderUpdate};
        put_words(kMeteredStateTable, states);
        const u32 setup[] = {kMeteredSetup, kMeteredApproach, kMeteredTrigger};
        put_words(kMeteredSetupTable, setup);
        // The landing object's sub-states, which its state 7 runs.
        const u32 landing[] = {kLanderStart, kLanderCross, kLanderHover, kLanderFallLand, kLanderBounceLand,
                               kLanderLandAnimEnd, kLanderPauseMsg30, kLanderWaitMsg30, kLanderMsg31Prop,
                               kLanderCueMsg32, kLanderWaitMsg32, kLanderCueMsg33, kLanderShowerCountdown,
                               kLanderFadeOut};
        put_words(kLanderSubStates, landing);
        const u32 intro[] = {kIntroEnter, kIntroGreet, kIntroCue, kIntroDropStart, kIntroDrop, kIntroSettle,
                             kIntroPause, kIntroCall, kIntroCountWait, kIntroExit, kIntroReturn, kIntroSummon,
                             kIntroCue7, kIntroTalk, kIntroTimedTalk, kIntroDepart, kIntroHandover};
        put_words(kMeteredIntroTable, intro);
        const u32 arrival[] = {kMeteredPlace, kMeteredDescend, kMeteredLand, kMeteredFillLife, kMeteredAwaitMusic};
        put_words(kMeteredArrivalTable, arrival);
        const u32 wreck[] = {kWreckStart, kWreckSmoke, kWreckBlast, kWreckFlash, kWreckRise, kWreckFadeOut};
        put_words(kMeteredWreckTable, wreck);
        const u32 finale[] = {kFinaleStart, kFinaleAppear, kFinalePose, kFinaleFillLife, kFinaleAwaitMusic};
        put_words(kMeteredFinaleTable, finale);
        const u32 warp[] = {kWarpVanish, kWarpReappear, kWarpSettle, kWarpCircle, kWarpCast};
        put_words(kMeteredWarpTable, warp);
        const u32 cycle[] = {kCycleWait, kCycleOpen, kCycleExposed, kCycleRecover, kCycleClose};
        put_words(kMeteredCycleJumps, cycle);
    }

    // The kind's entry (its bank, no life, the body's damage row), the bank's scripts, the
    // hitboxes and the damage rows: a shot of column 1 takes 10 from the body and the part,
    // 20 in the second fight; the contact box takes nothing.
    void put_look()
    {
        using namespace game;
        g.put_bytes(kObjKindTable + 4 * kMeteredKind, std::string{char(kMeteredBank), 0, 0, char(kCycleDamageRow)});
        g.put_word(kAnimBankTable + 4 * kMeteredBank, kMeteredScriptList);
        const std::pair<u32, std::vector<AnimEntry>> scripts[] = {
            {19, idle_loop(1)}, {20, one_shot(10, kAnimOpenSteps)}, {21, one_shot(20, kAnimCloseSteps)},
            {48, idle_loop(30)}, {50, idle_loop(40)}, {52, one_shot(50, kAnimVanishSteps)},
            {55, one_shot(60, kAnimAppearSteps)}, {74, one_shot(70, kAnimLandSteps)},
            {75, one_shot(80, kAnimPoseSteps)}};
        for (u32 i = 0; i < std::size(scripts); ++i) {
            const u32 at = kMeteredScripts + 64 * i;
            g.put_word(kMeteredScriptList + 4 * scripts[i].first, at);
            g.put_bytes(at, anim_script_bytes(scripts[i].second));
        }
        g.put_bytes(kMeteredHitboxBody, std::string{16, 16, 0, 0});
        g.put_bytes(kMeteredHitboxContact, std::string{4, 4, 0, 0});
        g.put_bytes(kMeteredHitboxPart, std::string{8, 8, char(kPartOffset), 0});
        g.put_bytes(kMeteredHitboxFinale, std::string{16, 16, 0, 0});
        g.put_bytes(kShotBox, std::string{2, 2, 0, 0});
        g.put_bytes(kPlayerBox, std::string{4, 4, 0, 0});
        const std::pair<u32, u32> rows[] = {{kCycleDamageRow, kMeteredRowBody}, {kWarpDamageRow, kMeteredRowWarp},
                                            {kContactDamageRow, kMeteredRowContact}};
        for (const auto& [row, at] : rows) {
            g.put_word(kDamageTable + 4 * row, at);
            g.put_bytes(at, std::string(16, static_cast<char>(kDamageNoEffect)));
        }
        put_byte(g, kMeteredRowBody + kShotColumn, kBodyDamage);
        put_byte(g, kMeteredRowWarp + kShotColumn, kWarpDamage);
        put_byte(g, kBasePalette, 5);
        put_byte(g, kGlobalHitFlag, 0);
    }

    // The camera at rest at 2240, the player standing beyond the pin line and settled, with
    // life and a hitbox far from the object's.
    void put_scene(bool intro_seen)
    {
        using namespace game;
        g.put_half(kCameraX, static_cast<u16>(kCameraX0));
        g.put_half(kCameraY, static_cast<u16>(kCameraY0));
        put_byte(g, kIntroSeen, intro_seen ? 1 : 0);
        put_byte(g, kMessageStateB, 0);
        put_byte(g, kBgmLoading, 0);
        put_byte(g, kTransitionHold, 0);
        g.put_word(kPlayerRecord + kObjX, 2272u << 16);
        g.put_word(kPlayerRecord + kObjY, 3400u << 16);
        g.put_word(kPlayerRecord + kObjHitbox, kPlayerBox);
        put_byte(g, kPlayerRecord + kObjLife, 16);
        put_byte(g, kPlayerByte116, 1);
        put_byte(g, kStatusDisplayA, 1);
        put_byte(g, kSelectedVariant, 3);
        g.put_word(kRngState, kMeteredSeed);
    }

    template <size_t N>
    void put_words(u32 at, const u32 (&words)[N])
    {
        for (size_t i = 0; i < N; ++i)
            g.put_word(at + 4 * static_cast<u32>(i), words[i]);
    }

    // A shot of column 1 at (x, y) in the first second-pool record, open to the hit test.
    void fire(i32 x, i32 y)
    {
        using namespace game;
        shot = kPoolP2.base;
        put_byte(g, shot + kObjInUse, 1);
        put_byte(g, shot + kObjState, 1);
        put_byte(g, shot + kObjKind, 1);
        put_byte(g, shot + kObjHitLock, 0);
        put_byte(g, shot + kObjDamageClass, kShotColumn);
        g.put_word(shot + kObjHitbox, kShotBox);
        g.put_half(shot + kObjXPixel, static_cast<u16>(x));
        g.put_half(shot + kObjYPixel, static_cast<u16>(y));
    }
    void clear_shot()
    {
        if (shot != 0)
            put_byte(g, shot + game::kObjInUse, 0);
        shot = 0;
    }
    i32 x() const { return static_cast<i16>(g.half(object + game::kObjXPixel)); }
    i32 y() const { return static_cast<i16>(g.half(object + game::kObjYPixel)); }
};

} // namespace gametest
