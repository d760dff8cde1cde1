// What the tests of the player's states and helpers share: the record cleared, put in a play
// state, its fields written and read by offset; one argument of every call a double kept; a
// call with a case's arguments; the doubles and the animation bank the later areas' routines
// stand in with; and the doubles of the map's attribute lookup and the hitbox overlap that
// answer from the case's own map or overlap and keep every call's arguments.
#pragma once

#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "translated_game/hit_solid_addresses.h"
#include "translated_game/player_addresses.h"

namespace gametest {

inline constexpr u32 kP = game::kPlayerRecord;

// The record as the scene reset leaves it: all its bytes 0.
inline void clear_player(GameMachine& g)
{
    g.put_bytes(kP, std::string(game::kPlayerRecordBytes, '\0'));
}

// The record in use, in play (top state 2), in action state `state`, everything else 0.
inline void player_in_state(GameMachine& g, u8 state)
{
    clear_player(g);
    put_byte(g, kP + game::kObjInUse, 1);
    put_byte(g, kP + game::kPlayerTopState, game::kTopPlay);
    put_byte(g, kP + game::kPlayerState, state);
}

// Argument `arg` (0-3: a0-a3) of each call, in order.
inline std::vector<u32> args_of(const std::vector<GameMachine::GuestCall>& calls, int arg)
{
    std::vector<u32> out;
    for (const auto& c : calls)
        out.push_back(c.a[arg]);
    return out;
}

inline constexpr u32 kV0 = 2;

inline u32 pf(u32 field)
{
    return game::kPlayerRecord + field;
}

inline void put_player_byte(GameMachine& g, u32 field, u8 v)
{
    put_byte(g, pf(field), v);
}

inline u8 player_byte(const GameMachine& g, u32 field)
{
    return byte_at(g, pf(field));
}

inline i32 player_word(const GameMachine& g, u32 field)
{
    return static_cast<i32>(g.word(pf(field)));
}

// The facing step of the input area as its description gives it: bit 0x40 of +37 set by a
// held right, cleared by a held left, kept otherwise.
inline void stand_in_face_input(GameMachine& g)
{
    g.record_calls(game::kPlayerFaceInput, 0, 0, [&g](CPUState*) {
        const u16 held = g.half(pf(game::kPlayerPadHeld));
        u8 flip = player_byte(g, game::kObjFlip);
        if (held & game::kPadRight)
            flip |= 0x40;
        else if (held & game::kPadLeft)
            flip &= static_cast<u8>(~0x40);
        put_player_byte(g, game::kObjFlip, flip);
    });
}

// The player's animation bank for the tests: every animation n a script of kAnimEntries
// entries of kAnimTime steps each, whose frame words name it and the entry (anim_frame), so
// that the frame word shows which animation runs and where.
inline constexpr u32 kAnimBankList = 0x80150000, kAnimScripts = 0x80150400;
inline constexpr u8 kAnimBank = 5, kAnimTime = 9;
inline constexpr u32 kAnimEntries = 8, kAnimScriptBytes = 4 * kAnimEntries;

constexpr u16 anim_frame(u32 n, u32 i)
{
    return static_cast<u16>(n * 16 + i);
}

inline void put_anim_bank(GameMachine& g)
{
    g.put_word(game::kAnimBankTable + 4 * kAnimBank, kAnimBankList);
    for (u32 n = 0; n < 256; ++n) {
        g.put_word(kAnimBankList + 4 * n, kAnimScripts + kAnimScriptBytes * n);
        std::vector<AnimEntry> script;
        for (u32 i = 0; i < kAnimEntries; ++i)
            script.push_back({anim_frame(n, i), kAnimTime, static_cast<u8>(i)});
        g.put_bytes(kAnimScripts + kAnimScriptBytes * n, anim_script_bytes(script));
    }
}

// The second pool filled with 0x66 bytes, its first `taken` records in use.
inline constexpr u8 kPoolFill = 0x66;

inline void fill_p2(GameMachine& g, u32 taken)
{
    const game::ObjPool& pool = game::kPoolP2;
    for (u32 i = 0; i < pool.records; ++i) {
        g.put_bytes(record_of(pool, i), std::string(pool.record_bytes, static_cast<char>(kPoolFill)));
        put_byte(g, record_of(pool, i), i < taken ? 1 : 0);
    }
}

inline i32 s16_at(const GameMachine& g, u32 address)
{
    return static_cast<i16>(g.half(address));
}

inline i32 s32_at(const GameMachine& g, u32 address)
{
    return static_cast<i32>(g.word(address));
}

// A call with the case's arguments (at most four).
inline End call_with(GameMachine& g, u32 entry, const std::vector<u32>& a)
{
    const auto at = [&](size_t i) { return i < a.size() ? a[i] : 0u; };
    return g.call(entry, {at(0), at(1), at(2), at(3)});
}

// map_tile_attr answering attr(x, y) for the pixel position it is asked about.
inline void answer_tile_attr(GameMachine& g, std::function<u32(i32, i32)> attr)
{
    g.record_calls(game::kMapTileAttr, 0, 0, [attr](CPUState* ctx) {
        ctx->gpr[2] = attr(static_cast<i32>(ctx->gpr[4]), static_cast<i32>(ctx->gpr[5]));
    });
}

// hitbox_overlap answering `overlap`.
inline void answer_overlap(GameMachine& g, bool overlap)
{
    g.record_calls(game::kHitboxOverlap, 0, overlap ? 1 : 0);
}

// `variant_handlers` as the game's data holds it: the handlers by variant 0-9.
inline constexpr u32 kVariantHandlerTable[10] = {
    game::kPlayerVariantNone,    game::kPlayerVariantSingle,  game::kPlayerVariantCounted,
    game::kPlayerVariantGrapple, game::kPlayerVariantCounted, game::kPlayerVariantCounted,
    game::kPlayerVariantPlain,   game::kPlayerVariantAction,  game::kPlayerVariantCounted,
    game::kPlayerVariantState22};

inline void put_variant_handlers(GameMachine& g)
{
    for (u32 v = 0; v < std::size(kVariantHandlerTable); ++v)
        g.put_word(game::kVariantHandlers + 4 * v, kVariantHandlerTable[v]);
}

// `player_timed_substates` and `player_grapple_substates` as the game's data holds them.
inline void put_timed_substates(GameMachine& g)
{
    const u32 subs[] = {game::kPlayerTimedStand, game::kPlayerTimedTurn, game::kPlayerTimedJump,
                        game::kPlayerTimedFall};
    for (u32 i = 0; i < std::size(subs); ++i)
        g.put_word(game::kPlayerTimedSubstates + 4 * i, subs[i]);
}

inline void put_grapple_substates(GameMachine& g)
{
    const u32 subs[] = {game::kPlayerGrappleGround,   game::kPlayerGrappleRise,  game::kPlayerGrappleFall,
                        game::kPlayerGrappleLadder,   game::kPlayerGrappleFreeMove, game::kPlayerGrappleSwing,
                        game::kPlayerGrappleSwim};
    for (u32 i = 0; i < std::size(subs); ++i)
        g.put_word(game::kPlayerGrappleSubstates + 4 * i, subs[i]);
}

// The test's quarter sine as the game's `quarter_sine_table` (65 halves): 32768 sin, so that a
// speed in 1/256 pixel gives 16.16 pixels.
inline u16 quarter_sine_entry(u32 i)
{
    return static_cast<u16>(std::lround(32768.0 * std::sin(i * 3.14159265358979323846 / 128.0)));
}

inline void put_quarter_sine(GameMachine& g)
{
    for (u32 i = 0; i <= 64; ++i)
        g.put_half(game::kQuarterSineTable + 2 * i, quarter_sine_entry(i));
}

// `player_exit_steps` as the game's data holds it: the nine exit steps' routines.
inline void put_exit_steps(GameMachine& g)
{
    const u32 steps[] = {game::kPlayerExitStart, game::kPlayerExitWalk, game::kPlayerExitChoose,
                         game::kPlayerExitPose,  game::kPlayerExitRise, game::kPlayerExitDone,
                         game::kPlayerExitJump,  game::kPlayerExitAward, game::kPlayerExitLand};
    for (u32 i = 0; i < std::size(steps); ++i)
        g.put_word(game::kPlayerExitSteps + 4 * i, steps[i]);
}

} // namespace gametest
