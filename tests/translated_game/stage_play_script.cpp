#include "tests/translated_game/stage_play_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/sound/spu.h"
#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/stage_content.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/pickup_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/scene_addresses.h"

namespace gametest {

using namespace game;

namespace {

constexpr u8 kPlayScene = 3;
constexpr u8 kBobbingTargetBobState = 1, kBobbingTargetDefeatState = 2;  // the target's states' table order
constexpr i16 kQuiet = 256;

u32 effect_voice_bits(u32 mask)
{
    return mask & kSfxVoicesMask;
}

} // namespace

size_t sounding_samples(const std::vector<i16>& audio, size_t from, size_t to)
{
    to = std::min(to, audio.size());
    if (from >= to)
        return 0;
    return static_cast<size_t>(std::count_if(audio.begin() + static_cast<std::ptrdiff_t>(from),
                                             audio.begin() + static_cast<std::ptrdiff_t>(to),
                                             [](i16 v) { return v > kQuiet || v < -kQuiet; }));
}

StagePlayScript::StagePlayScript() : events_seen_(spu_event_total()) {}

u16 StagePlayScript::pad(const GameMachine& g)
{
    const size_t f = frames_.size();
    if (frames_.empty())
        return 0;
    // The walk starts once the player has stood in play for kStandFrames, and not before
    // frame kIdleFrames, so that the opening sign has gone.
    if (in_play_ == 0 && frames_.back().top == kTopPlay)
        in_play_ = f - 1;
    if (walk_from_ == 0 && in_play_ != 0 && f >= kIdleFrames && f >= in_play_ + kStandFrames)
        walk_from_ = f;
    if (walk_from_ == 0)
        return 0;
    u16 pad = kPadRight;
    if (f >= jump_from() && f < jump_from() + kJumpFrames)
        pad |= kPadCross;
    if (f < shots_to() && (f - walk_from_) % 8 < 2)
        pad |= kPadSquare;
    // After the restart: Cross held from where the player, walking on, is 28 to 16 pixels
    // short of the pit.
    const i16 x = static_cast<i16>(g.half(kPlayerRecord + kObjXPixel));
    if (start_lives_ != 0 && byte_at(g, kStageVars + kLives) + 1 == start_lives_ &&
        byte_at(g, kPlayerRecord + kPlayerTopState) == kTopPlay && second_jump_ == 0 && x >= kContentPitLeft - 28 &&
        x < kContentPitLeft - 16)
        second_jump_ = 1;
    if (second_jump_ > 0 && second_jump_ <= kSecondJumpFrames) {
        pad |= kPadCross;
        ++second_jump_;
    }
    return pad;
}

bool StagePlayScript::seen(const GameMachine& g, size_t audio_end)
{
    // The SPU's key-ons since the last frame.
    u32 keyed = 0;
    const u64 total = spu_event_total();
    if (total < events_seen_)
        events_seen_ = 0;  // the SPU started again since
    if (total > events_seen_) {
        std::vector<SpuEvent> events(static_cast<size_t>(total - events_seen_));
        events.resize(spu_event_get(events.data(), static_cast<u32>(events.size())));
        for (const SpuEvent& e : events)
            if (e.kind == SPU_EVENT_KEY_ON && e.voice < 24)
                keyed |= 1u << e.voice;
    }
    events_seen_ = total;

    const i8 play = static_cast<i8>(byte_at(g, kSceneSubstate));
    if (frames_.empty() && (byte_at(g, kSceneState) != kPlayScene || play != 1))
        return true;  // not yet in the stage's play
    bool marker_alive = false, pickup_alive = false;
    u8 enemy_state = 255, shots = 0;
    for (u32 k = 0; k < kPoolMain.records; ++k) {
        const u32 rec = kPoolMain.base + kPoolMain.record_bytes * k;
        if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentPickupKind)
            pickup_alive = true;
        if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentEnemyKind)
            enemy_state = byte_at(g, rec + kObjState);
    }
    for (u32 k = 0; k < kPoolP2.records; ++k)
        shots += byte_at(g, kPoolP2.base + kPoolP2.record_bytes * k + kObjInUse) != 0 ? 1 : 0;
    for (u32 k = 0; k < kPoolFx.records; ++k) {
        const u32 rec = kPoolFx.base + kPoolFx.record_bytes * k;
        if (byte_at(g, rec + kObjInUse) != 0 && byte_at(g, rec + kObjKind) == kContentMarkerKind)
            marker_alive = true;
    }
    StagePlayFrame s{};
    s.play = play;
    s.top = byte_at(g, kPlayerRecord + kPlayerTopState);
    s.state = byte_at(g, kPlayerRecord + kPlayerState);
    s.lives = byte_at(g, kStageVars + kLives);
    s.restart_point = byte_at(g, kStageVars + kStageArea);
    s.marker_in_use = marker_alive;
    s.pickup_in_use = pickup_alive;
    s.life = byte_at(g, kPlayerRecord + kObjLife);
    s.exit = byte_at(g, kExitDoneFlag);
    s.part = byte_at(g, kStageVars + kStagePart);
    s.enemy_state = enemy_state;
    s.shots = shots;
    s.x = static_cast<i16>(g.half(kPlayerRecord + kObjXPixel));
    s.y = static_cast<i16>(g.half(kPlayerRecord + kObjYPixel));
    s.camera_x = static_cast<i16>(g.half(kCameraX));
    s.camera_y = static_cast<i16>(g.half(kCameraY));
    s.pad = g.half(kPlayerRecord + kPlayerPadHeld);
    s.effect_keys = effect_voice_bits(keyed);
    s.music_keys = keyed & 0xFFFF;
    s.audio_end = audio_end;
    if (frames_.empty())
        start_lives_ = s.lives;
    frames_.push_back(s);
    return !(s.part == 1 && s.play == 1) && frames_.size() < kStagePlayMaxFrames;
}

void StagePlayScript::check_steps() const
{
    const std::vector<StagePlayFrame>& seen = frames_;
    ASSERT_FALSE(seen.empty()) << "the stage's play was never seen";
    // The opening: the player waits in its entrance until the sign's first piece has gone.
    const size_t in_play = first([](const StagePlayFrame& s) { return s.top == kTopPlay; });
    ASSERT_LT(in_play, seen.size()) << "the player never entered play";
    EXPECT_GT(in_play, 100u) << "the entrance waited for the sign";
    EXPECT_EQ(seen[in_play].y, kContentFloorTop - 1 - 12) << "landed on the floor";
    EXPECT_EQ(seen[in_play].x, kContentStartX);
    // The walk: Right from walk_from on, the camera following once past the view's middle.
    ASSERT_GE(walk_from_, kIdleFrames) << "the walk never started";
    ASSERT_GT(seen.size(), jump_from() + 60);
    EXPECT_EQ(seen[walk_from_ - 1].x, kContentStartX) << "nothing held: the player stands";
    EXPECT_EQ(seen[walk_from_ + 2].pad & kPadRight, kPadRight) << "the pad reaches the player's input word";
    EXPECT_EQ(seen[jump_from() - 1].state, kStateWalk);
    EXPECT_GT(seen[jump_from() - 1].x, seen[walk_from_].x + 50);
    // The jump: Cross held for 20 frames lifts the player, who comes down on the floor again.
    const size_t top = first([](const StagePlayFrame& s) { return s.state == kStateJump; }, jump_from());
    ASSERT_LT(top, jump_from() + 10) << "no jump";
    i16 highest = seen[jump_from()].y;
    for (size_t i = jump_from(); i < jump_from() + 60; ++i)
        highest = std::min(highest, seen[i].y);
    EXPECT_LT(highest, seen[jump_from() - 1].y - 32) << "the jump's height";
    EXPECT_EQ(seen[jump_from() + 59].y, seen[jump_from() - 1].y) << "back on the floor";
    // The shots and the enemy: Square pressed five times while walking fires the straight
    // shots, which defeat the bobbing target from afar; it rises off the screen and is gone;
    // the player passes under it untouched.
    EXPECT_EQ(seen[in_play].enemy_state, kBobbingTargetBobState) << "bobbing when the player comes in";
    EXPECT_EQ(seen[walk_from_ - 1].shots, 0);
    u32 most_shots = 0;
    for (size_t i = walk_from_; i < shots_to(); ++i)
        most_shots = std::max<u32>(most_shots, seen[i].shots);
    EXPECT_GE(most_shots, 3u) << "shots in the air";
    const size_t defeated =
        first([](const StagePlayFrame& s) { return s.enemy_state == kBobbingTargetDefeatState; }, walk_from_);
    ASSERT_LT(defeated, seen.size()) << "the enemy was never defeated";
    const size_t gone = first([](const StagePlayFrame& s) { return s.enemy_state == 255; }, defeated);
    ASSERT_LT(gone, seen.size()) << "the defeated enemy never went";
    EXPECT_LT(seen[defeated].x, kContentEnemyX - 64) << "defeated from afar";
    const size_t below = first([](const StagePlayFrame& s) { return s.x >= kContentEnemyX; }, in_play);
    ASSERT_LT(below, seen.size()) << "the player never reached the enemy's place";
    EXPECT_NE(seen[below].enemy_state, kBobbingTargetBobState) << "no longer a danger when the player passes";
    EXPECT_EQ(seen[below].life, seen[in_play].life) << "the player untouched";
    // The pickup: taken as the player walks through it, the life raised by the small
    // refill's 4.
    const size_t spawned = first([](const StagePlayFrame& s) { return s.pickup_in_use != 0; });
    const size_t taken = first([](const StagePlayFrame& s) { return s.pickup_in_use == 0; }, std::max(spawned, in_play));
    ASSERT_LT(taken, seen.size()) << "the pickup was never taken";
    EXPECT_NEAR(seen[taken].x, kContentPickupX, 12);
    EXPECT_EQ(seen[taken].life, seen[taken - 1].life + 4);
    // The camera and the marker: spawned as the camera brought it into the window, reached by
    // the player moving right, gone, with the restart point it names.
    const size_t marker_seen = first([](const StagePlayFrame& s) { return s.marker_in_use != 0; });
    ASSERT_LT(marker_seen, seen.size()) << "the marker never spawned";
    EXPECT_GT(seen[marker_seen].camera_x, 0);
    const size_t reached = first([](const StagePlayFrame& s) { return s.restart_point == kContentRestartArea; });
    ASSERT_LT(reached, seen.size()) << "the restart point was never set";
    EXPECT_GE(seen[reached].x, kContentMarkerX);
    EXPECT_EQ(seen[reached].marker_in_use, 0) << "the marker is removed once reached";
    // The pit: the player lost on the lethal tiles, a life taken, the part started again.
    const size_t lost = first([](const StagePlayFrame& s) { return s.play == 2; });
    ASSERT_LT(lost, seen.size()) << "the player was never lost";
    EXPECT_GE(seen[lost].x + 6, kContentPitLeft) << "lost at the pit";
    EXPECT_EQ(seen[lost].lives, start_lives_);
    const size_t again = first([](const StagePlayFrame& s) { return s.play == 1; }, lost);
    ASSERT_LT(again, seen.size()) << "the part was never started again";
    EXPECT_EQ(seen[again].lives + 1, start_lives_);
    EXPECT_EQ(seen[again].x, kContentRestartX) << "at the restart point's area";
    EXPECT_EQ(seen[again].camera_x, kContentRestartX - 160);
    // The pit jumped over after the restart, the exit taken at the far end: the part is
    // cleared and the stage goes on in its second part, from its first area.
    const size_t over =
        first([&](const StagePlayFrame& s) { return s.lives + 1 == start_lives_ && s.x > kContentPitRight + 8; }, again);
    ASSERT_LT(over, seen.size()) << "the pit was never crossed";
    EXPECT_EQ(seen[over].play, 1);
    const size_t cleared = first([](const StagePlayFrame& s) { return s.play == 3; }, over);
    ASSERT_LT(cleared, seen.size()) << "the part was never cleared";
    EXPECT_NEAR(seen[cleared].x, kContentExitX, 12);
    EXPECT_EQ(seen[cleared].exit, kOnceTakenRequest);
    const size_t second = first([](const StagePlayFrame& s) { return s.part == 1 && s.play == 1; }, cleared);
    ASSERT_LT(second, seen.size()) << "the second part never started";
    EXPECT_EQ(seen[second].lives + 1, start_lives_);
    EXPECT_EQ(seen[second].x, kContentStartX);
    EXPECT_EQ(seen[second].exit, 0);
}

void StagePlayScript::check_sound(const std::vector<i16>& audio, bool music) const
{
    const std::vector<StagePlayFrame>& seen = frames_;
    ASSERT_GT(seen.size(), shots_to());
    ASSERT_GE(audio.size(), seen.back().audio_end) << "the audio the frames name";
    // The audio of frames [from, to), and how much of it sounds.
    const auto sounding = [&](size_t from, size_t to) {
        to = std::min(to, seen.size());
        if (from == 0 || from >= to)
            return size_t{0};
        return sounding_samples(audio, seen[from - 1].audio_end, seen[to - 1].audio_end);
    };
    const auto heard = [&](size_t from, size_t to) {
        const size_t samples = seen[std::min(to, seen.size()) - 1].audio_end - seen[from - 1].audio_end;
        return sounding(from, to) * 4 > samples;  // a quarter of the samples or more
    };
    const auto keyed_near = [&](size_t at) {
        for (size_t i = at == 0 ? 0 : at - 1; i <= at + 2 && i < seen.size(); ++i)
            if (seen[i].effect_keys != 0)
                return true;
        return false;
    };
    // The effects keyed on an effect voice in the frames they play: the first shot's, the
    // pickup's as it is taken, the loss's as the player is lost.
    bool shot_keyed = false;
    for (size_t i = walk_from_; i <= walk_from_ + 3; ++i)
        shot_keyed = shot_keyed || seen[i].effect_keys != 0;
    EXPECT_TRUE(shot_keyed) << "the shot's effect keyed on as the first shot is fired";
    const size_t spawned = first([](const StagePlayFrame& s) { return s.pickup_in_use != 0; });
    const size_t taken = first([](const StagePlayFrame& s) { return s.pickup_in_use == 0; }, spawned);
    const size_t lost = first([](const StagePlayFrame& s) { return s.play == 2; });
    const size_t again = first([](const StagePlayFrame& s) { return s.play == 1; }, lost);
    ASSERT_LT(taken, lost) << "the pickup was never taken";
    ASSERT_LT(again, seen.size()) << "the play never went on after a loss";
    EXPECT_TRUE(keyed_near(taken)) << "the pickup's effect keyed on as it is taken";
    EXPECT_TRUE(keyed_near(lost)) << "the loss's effect keyed on as the player is lost";
    EXPECT_TRUE(heard(walk_from_ + 1, shots_to())) << "the output sounds while the shots fly";
    EXPECT_TRUE(heard(taken + 1, taken + 9)) << "the output sounds as the pickup is taken";
    const size_t first_effect = first([](const StagePlayFrame& s) { return s.effect_keys != 0; }, 1);
    ASSERT_LT(first_effect, walk_from_) << "the opening's effects";
    if (music) {
        // The stage's music: its voices keyed on through the play, and the output sounding
        // while no effect plays: before the first (the opening's), and after the restart (the
        // player-lost scene having stopped the effects) up to the next.
        u32 music_keys = 0;
        for (const StagePlayFrame& s : seen)
            music_keys += s.music_keys != 0 ? 1 : 0;
        EXPECT_GT(music_keys, seen.size() / 50) << "the music's notes keyed on through the play";
        EXPECT_GT(first_effect, 60u);
        EXPECT_TRUE(heard(1, first_effect)) << "the music heard before any effect";
        const size_t next_effect = first([](const StagePlayFrame& s) { return s.effect_keys != 0; }, again);
        ASSERT_LT(next_effect, seen.size());
        EXPECT_GT(next_effect, again + 60);
        EXPECT_TRUE(heard(again + 1, next_effect)) << "the music heard after the restart, before any effect";
        return;
    }
    // With no music the effects alone sound: the output silent up to the first effect (the
    // opening's), sounding from it on; silent again by the restart's first frame, the
    // player-lost scene having stopped the effects as it ends, up to the next effect.
    EXPECT_EQ(sounding(1, first_effect), 0u) << "silent before the first effect";
    EXPECT_TRUE(heard(first_effect + 1, lost)) << "the effects sound from the first on";
    size_t hush = lost + 1;
    while (hush <= again && sounding(hush, hush + 1) != 0)
        ++hush;
    ASSERT_LE(hush, again) << "the effects still sound as the part starts again";
    const size_t next_effect = first([](const StagePlayFrame& s) { return s.effect_keys != 0; }, hush);
    ASSERT_LT(next_effect, seen.size());
    EXPECT_EQ(sounding(hush, next_effect), 0u) << "silent from the stop to the next effect";
    EXPECT_TRUE(heard(next_effect + 1, next_effect + 30)) << "sounding again with the next effect";
}

} // namespace gametest
