// What the walker kind's tests share: the kind (main-pool kind 2, the kind its own shots are
// spawned as) on the enemies' stage with its state and sub-state tables as the game's data
// holds them, the kind's other forms stood in by recording doubles, its boxes (a collision box
// 24 pixels high each way, so that its ledge probe 40 below reads the floor row) and bank 3's
// animations as a case scripts them.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/enemy_stage.h"
#include "translated_game/enemy_kind_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace gametest {

inline constexpr u8 kWalkerKind = 2;
inline constexpr u8 kWalkerBoxHalfHeight = 24;
inline constexpr i32 kWalkerRestY = kThrownFloorTop - 1 - kWalkerBoxHalfHeight;  // 135
inline constexpr u8 kWalkerPalette = 0x3A;
inline constexpr u16 kWalkerVramSlot = 0x0260;
inline constexpr u32 kWalkerEntry = 0x80068310;  // the spawn-state byte its link points to

struct Walker {
    EnemyStage s;

    explicit Walker(const std::string& floor = std::string(18, '#'), std::vector<BankAnimation> bank = {},
                    const std::vector<std::string>& rows = open_rows())
        : s(floor, rows)
    {
        using namespace game;
        const u32 states[kWalkerStateCount] = {kWalkerKindStart, kLedgeWalkerUpdate, kDiverUpdate, kBurstShotUpdate,
                                               kHeightTrackerUpdate};
        for (u32 i = 0; i < kWalkerStateCount; ++i)
            s.g.put_word(kWalkerStates + 4 * i, states[i]);
        const u32 steps[kLedgeWalkerStepCount] = {kLedgeWalkerBegin, kLedgeWalkerWait, kLedgeWalkerWalk, kLedgeWalkerFire,
                                                  kLedgeWalkerTurn};
        for (u32 i = 0; i < kLedgeWalkerStepCount; ++i)
            s.g.put_word(kLedgeWalkerSteps + 4 * i, steps[i]);
        s.g.put_bytes(kWalkerProbeBox, probe_box_bytes(6, kWalkerBoxHalfHeight, 0, 0, 2));
        for (const u32 box : {kWalkerSecondZone, kWalkerFirstZone, kWalkerContactBox})
            s.g.put_bytes(box, std::string{8, 20, 0, 0});
        s.g.put_bytes(kWalkerShotBox, probe_box_bytes(4, 4, 0, 0, 1));
        put_byte(s.g, kBankPaletteTable + kWalkerBank, kWalkerPalette);
        s.g.put_half(kBankVramSlotTable + 2 * kWalkerBank, kWalkerVramSlot);
        for (const u8 n : {0, 1, 2, 3, 4}) {
            bool given = false;
            for (const BankAnimation& a : bank)
                given = given || a.number == n;
            if (!given)
                bank.push_back(held_animation(kWalkerBank, n));
        }
        put_bank(s.g, kWalkerBank, bank);
        s.kind(kWalkerKind, kWalkerKindUpdate);
        const u32 dives[kDiverStepCount] = {kDiverRise, kDiverClimb, kDiverHover, kDiverDive, kDiverPullUp};
        for (u32 i = 0; i < kDiverStepCount; ++i)
            s.g.put_word(kDiverSteps + 4 * i, dives[i]);
        s.g.put_bytes(kSpawnWeightTable, std::string{static_cast<char>(255), 0, 0, 0, 0, 0});
        s.run.listen(kSfxPlayPanned, "sfx_play_panned");
        s.run.listen(kFxBurstRandom, "burst");
        s.run.listen(kFxSpawnGroup, "group");
        put_byte(s.g, kWalkerEntry, 1);
    }

    // The kind's other forms stood in by recording doubles.
    void stand_in_forms()
    {
        s.run.listen(game::kDiverUpdate, "diver");
        s.run.listen(game::kBurstShotUpdate, "burst_shot");
        s.run.listen(game::kHeightTrackerUpdate, "tracker");
    }

    // A fresh record (state 0) with its spawn byte.
    u32 fresh(u8 param, i32 x, i32 y = kWalkerRestY, u8 flip = 0)
    {
        const u32 rec = s.spawn(kWalkerKind, x, y, flip);
        put_byte(s.g, rec + game::kObjParam, param);
        s.g.put_word(rec + game::kObjSpawnLink, kWalkerEntry);
        watch(rec);
        return rec;
    }

    // A walker as its start leaves it, in sub-state `sub` (its first run to come).
    u32 walker(u8 sub, i32 x, i32 y = kWalkerRestY, u8 flip = 0)
    {
        using namespace game;
        const u32 rec = fresh(0, x, y, flip);
        put_byte(s.g, rec + kObjState, kWalkerStateWalker);
        put_byte(s.g, rec + kObjSubState, sub);
        put_byte(s.g, rec + kObjAnimBank, kWalkerBank);
        put_byte(s.g, rec + kObjDamageClass, kWalkerRow);
        put_byte(s.g, rec + kObjContactDamage, kWalkerDamage);
        put_byte(s.g, rec + kObjFirstLife, kWalkerFirstLife);
        put_byte(s.g, rec + kObjSecondLife, kWalkerSecondLife);
        put_byte(s.g, rec + kObjKindPalette, kWalkerPalette);
        s.g.put_word(rec + kObjProbeBox, kWalkerProbeBox);
        EXPECT_EQ(s.g.call(kObjAnimSet, {rec, 0}), End::Returned);
        return rec;
    }

    void watch(u32 rec)
    {
        s.run.watch(rec, {kFieldInUse, kFieldState, kFieldSub2, kFieldSub3, kFieldSub4, kFieldFlip, kFieldXFixed,
                          kFieldYFixed, kFieldX, kFieldY, kFieldVx, kFieldVy, kFieldLife, kFieldAnim, kFieldVisible});
        s.run.watch(rec, {{"count", game::kObjCountdown, 1, false}, {"second", game::kObjSecondLife, 1, false},
                          {"first", game::kObjFirstLife, 1, false}, {"palette", game::kObjPalette, 1, false},
                          {"layer", game::kObjDrawLayer, 1, false}, {"step_sound", game::kObjStepSound, 1, false}});
    }

    bool frames(u32 n) { return s.run.run({{n, 0}}); }

    // The sound requests' (frame, effect), each checked to name the record.
    std::vector<std::pair<u32, u32>> sounds(u32 rec) const
    {
        std::vector<std::pair<u32, u32>> out;
        for (const Heard& h : s.run.heard("sfx_play_panned")) {
            EXPECT_EQ(h.a[0], rec);
            out.push_back({h.frame, h.a[1]});
        }
        return out;
    }
};

} // namespace gametest
