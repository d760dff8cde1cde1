// What the tests of the player's state handlers share: the player record read and written by
// field, the sub-state tables of the game's data laid in with the handlers' addresses, the
// player's animation bank (bank 0) holding the scripts a case gives, recording doubles for the
// player routines of other areas the handlers call, the random numbers as rng_next draws them,
// and a model of a script played by obj_anim_set and obj_anim_step (no loops) for the
// positions a case works out.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"

namespace gametest {

inline constexpr u32 kPlayerAnimList = 0x80150000;     // bank 0's script words
inline constexpr u32 kPlayerScripts = 0x80150400;      // animation n's entries at + 0x80 n
inline constexpr u32 kPlayerScriptBytes = 0x80;

inline u8 pbyte(const GameMachine& g, u32 field)
{
    return byte_at(g, game::kPlayerRecord + field);
}
inline void put_pbyte(GameMachine& g, u32 field, u8 v)
{
    put_byte(g, game::kPlayerRecord + field, v);
}
inline u32 pword(const GameMachine& g, u32 field)
{
    return g.word(game::kPlayerRecord + field);
}
inline void put_pword(GameMachine& g, u32 field, u32 v)
{
    g.put_word(game::kPlayerRecord + field, v);
}
inline i16 phalf(const GameMachine& g, u32 field)
{
    return static_cast<i16>(g.half(game::kPlayerRecord + field));
}
inline void put_phalf(GameMachine& g, u32 field, u16 v)
{
    g.put_half(game::kPlayerRecord + field, v);
}

inline u32 script_of(u32 animation)
{
    return kPlayerScripts + kPlayerScriptBytes * animation;
}

// Animation `n` of the player's bank.
inline void put_player_anim(GameMachine& g, u32 n, const std::vector<AnimEntry>& script)
{
    g.put_word(game::kAnimBankTable, kPlayerAnimList);
    g.put_word(kPlayerAnimList + 4 * n, script_of(n));
    g.put_bytes(script_of(n), anim_script_bytes(script));
}

// The sub-state tables of the game's data the handlers read.
inline void put_substate_tables(GameMachine& g)
{
    const std::pair<u32, std::vector<u32>> tables[] = {
        {game::kPlayerLadderSubstates, {game::kPlayerLadderGrab, game::kPlayerLadderClimbUp, game::kPlayerLadderClimbDown}},
        {game::kPlayerSlideSubstates,
         {game::kPlayerSlideStart, game::kPlayerSlideLaunch, game::kPlayerSlideMove, game::kPlayerSlideEnd}},
        {game::kPlayerHurtSubstates,
         {game::kPlayerHurtStart, game::kPlayerHurtKnockback, game::kPlayerHurtLow, game::kPlayerHurtPushed}},
        {game::kPlayerPoseSubstates, {game::kPlayerPoseInit, game::kPlayerPoseCue1, game::kPlayerPoseCue2}},
        {game::kPlayerSwimSubstates, {game::kPlayerSwimStart, game::kPlayerSwimStroke, game::kPlayerSwimSettle}},
        {game::kPlayerActionSubstates,
         {game::kPlayerActionAnimGround, game::kPlayerActionAnimRise, game::kPlayerActionAnimFall,
          game::kPlayerActionAnimLadder, game::kPlayerActionAnimFreeMove}},
    };
    for (const auto& [table, words] : tables)
        for (size_t i = 0; i < words.size(); ++i)
            g.put_word(table + 4 * static_cast<u32>(i), words[i]);
}

// Doubles for the player routines of other areas (they do nothing but keep their calls).
inline void record_player_helpers(GameMachine& g)
{
    for (u32 callee : {game::kPlayerFall, game::kPlayerShotCheck, game::kPlayerSlideTurn, game::kPlayerTryJump,
                       game::kPlayerTryFall, game::kPlayerTargetContact, game::kPlayerDustTimer, game::kPlayerSlideTest,
                       game::kPlayerFreeMoveStep, game::kPlayerAnimByState, game::kPlayerAnimStepByState,
                       game::kPlayerFaceInput, game::kPlayerTryStroke, game::kPlayerTryLadder})
        g.record_calls(callee);
}

// What every state's case starts from: the tables, the helpers' doubles and a recording
// sfx_play (what the sound layer does with an effect is not the handlers' business).
inline void set_up_player_states(GameMachine& g)
{
    put_substate_tables(g);
    record_player_helpers(g);
    g.record_calls(game::kSfxPlay);
}

// A player record in use, top state 2, in action state `state`/`sub`, at pixel (x, y).
inline void put_player(GameMachine& g, u8 state, u8 sub, i16 x, i16 y)
{
    g.put_bytes(game::kPlayerRecord, std::string(game::kPlayerRecordBytes, '\0'));
    put_pbyte(g, game::kObjInUse, 1);
    put_pbyte(g, game::kPlayerTopState, 2);
    put_pbyte(g, game::kPlayerState, state);
    put_pbyte(g, game::kPlayerSubState, sub);
    put_pword(g, game::kObjX, static_cast<u32>(x) << 16);
    put_pword(g, game::kObjY, static_cast<u32>(y) << 16);
}

// One frame of a handler on the player record.
inline End player_frame(GameMachine& g, u32 handler)
{
    return g.call(handler, {game::kPlayerRecord});
}

// A script as obj_anim_set starts it and obj_anim_step moves it on (no loop entries): the
// entry index, its timer, its parameter and whether it is the last.
struct ScriptModel {
    std::vector<AnimEntry> script;
    size_t at = 0;
    u32 timer = 0;

    void start()
    {
        at = 0;
        timer = script[0].duration == 0 ? 256 : script[0].duration;
    }
    void step()
    {
        if (--timer == 0) {
            ++at;
            timer = script[at].duration == 0 ? 256 : script[at].duration;
        }
    }
    u8 param() const { return script[at].param; }
    bool last() const { return (script[at].frame & 0x8000) != 0; }
};

} // namespace gametest
