// The variant actions: the dispatch by the selected variant through the handler table in guest
// memory (and variant 8's release to the marker launch), each handler's conditions, records
// and player states, the projectile spawn and the gauge payment at its edges. The facing step
// and the marker launch (input and lock-on areas) stand in; the pool, the animation services,
// the spawn and the pose run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

constexpr u32 kCostTable = 0x80139380;
constexpr u16 kX = 64, kY = 96;

u32 gauge_at(u32 v)
{
    return kVariantRecords + kVariantRecordBytes * v + kVariantGauge;
}

struct VariantRig {
    GameMachine g;
    VariantRig()
    {
        put_anim_bank(g);
        put_variant_handlers(g);
        g.put_word(kVariantCostTablePtr, kCostTable);
    }

    void reset(u8 variant, u16 gauge, u16 cost)
    {
        clear_player(g);
        fill_p2(g, 0);
        stand_in_face_input(g);
        g.record_calls(kPlayerLockonFire, 0, 3);
        put_player_byte(g, kObjAnimBank, kAnimBank);
        g.put_half(pf(kObjXPixel), kX);
        g.put_half(pf(kObjYPixel), kY);
        put_player_byte(g, kObjFlip, 0x40);
        put_byte(g, kSelectedVariant, variant);
        g.put_bytes(kVariantLiveCounts, std::string(16, '\0'));
        g.put_bytes(kVariantRecords, std::string(kVariantRecordBytes * kVariantCount, '\0'));
        g.put_half(gauge_at(variant), gauge);
        g.put_half(kCostTable + 2 * variant, cost);
        put_byte(g, kVariantKinds + variant, static_cast<u8>(40 + variant));
        put_byte(g, kVariantLiveLimits + variant, 2);
        g.m.forget_log();
    }

    u32 call(u32 routine)
    {
        EXPECT_EQ(g.call(routine, {kPlayerRecord, 1}), End::Returned);
        return g.r[kV0];
    }
};

// Button 0x10 newly pressed calls the selected variant's handler with a1 = whether its gauge
// is non-zero; released with variant 8 and a gauge, the marker launch.
TEST(PlayerVariants, TheDispatchByTheSelectedVariant)
{
    struct Case {
        const char* what;
        u8 variant;
        u16 gauge, held, pressed;
        u32 handler;      // called (0: none)
        u32 a1, result;   // the handler's argument and what the dispatch returns
        bool launch;
    } cases[] = {
        {"a press, a gauge", 2, 5, kPadFireB, kPadFireB, kPlayerVariantCounted, 1, 11, false},
        {"an empty gauge", 5, 0, kPadFireB, kPadFireB, kPlayerVariantCounted, 0, 11, false},
        {"bit 15 counts as a gauge", 6, 0x8000, kPadFireB, kPadFireB, kPlayerVariantPlain, 1, 11, false},
        {"variant 9", 9, 1, kPadFireB, kPadFireB, kPlayerVariantState22, 1, 11, false},
        {"variant 0", 0, 1, kPadFireB, kPadFireB, kPlayerVariantNone, 1, 11, false},
        {"past the table: nothing", 12, 1, kPadFireB, kPadFireB, 0, 0, 0, false},
        {"variant 10, the first past the table: nothing", 10, 1, kPadFireB, kPadFireB, 0, 0, 0, false},
        {"variant 8 released: the launch", 8, 1, 0, 0, 0, 0, 3, true},
        {"variant 8 still held", 8, 1, kPadFireB, 0, 0, 0, 0, false},
        {"variant 8 released, no gauge", 8, 0, 0, 0, 0, 0, 0, false},
        {"another variant released", 5, 1, 0, 0, 0, 0, 0, false},
    };
    VariantRig rig;
    for (const Case& c : cases) {
        rig.reset(c.variant, c.gauge, 1);
        for (u32 h : kVariantHandlerTable)
            rig.g.record_calls(h, 0, 11);
        rig.g.put_half(pf(kPlayerPadHeld), c.held);
        rig.g.put_half(pf(kPlayerPadPressed), c.pressed);
        EXPECT_EQ(rig.call(kPlayerVariantDispatch), c.result) << c.what;
        size_t calls = 0;
        for (u32 h : {kPlayerVariantNone, kPlayerVariantCounted, kPlayerVariantPlain, kPlayerVariantState22}) {
            const auto& kept = rig.g.calls_of(h);
            calls += kept.size();
            if (h == c.handler) {
                ASSERT_EQ(kept.size(), 1u) << c.what;
                EXPECT_EQ(kept[0].a[0], kPlayerRecord) << c.what;
                EXPECT_EQ(kept[0].a[1], c.a1) << c.what;
            }
        }
        EXPECT_EQ(calls, c.handler ? 1u : 0u) << c.what;
        ASSERT_EQ(rig.g.calls_of(kPlayerLockonFire).size(), c.launch ? 1u : 0u) << c.what;
        if (c.launch) {
            EXPECT_EQ(rig.g.calls_of(kPlayerLockonFire)[0].a[0], kPlayerRecord);
        }
    }
}

// A projectile: its record (kind from the variant's table, parameter 0, the player's position
// and facing), the variant's live count and the gauge paid; the pose taken.
TEST(PlayerVariants, TheProjectileHandlers)
{
    struct Case {
        const char* what;
        u32 handler;
        u8 variant;
        u16 gauge;
        u8 live;
        u32 taken;  // records of the pool in use
        u32 result;
        bool spawned, posed;
    } cases[] = {
        {"counted", kPlayerVariantCounted, 2, 9, 1, 0, 1, true, true},
        {"counted at its limit", kPlayerVariantCounted, 2, 9, 2, 0, 0, false, false},
        {"counted without a gauge", kPlayerVariantCounted, 5, 0, 0, 0, 0, false, false},
        {"plain has no limit", kPlayerVariantPlain, 6, 9, 200, 0, 1, true, true},
        {"the copy of plain", kPlayerVariantPlainCopy, 6, 9, 0, 0, 1, true, true},
        {"the copy of plain without a gauge", kPlayerVariantPlainCopy, 6, 0, 0, 0, 0, false, false},
        {"plain without a gauge", kPlayerVariantPlain, 6, 0, 0, 0, 0, false, false},
        {"a full pool still poses", kPlayerVariantCounted, 4, 9, 0, 32, 1, false, true},
        {"single", kPlayerVariantSingle, 1, 9, 0, 0, 1, true, true},
        {"none", kPlayerVariantNone, 0, 9, 0, 0, 0, false, false},
    };
    VariantRig rig;
    for (const Case& c : cases) {
        rig.reset(c.variant, c.gauge, 4);
        fill_p2(rig.g, c.taken);
        put_byte(rig.g, kVariantLiveCounts + c.variant, c.live);
        put_player_byte(rig.g, kPlayerState, 2);
        put_player_byte(rig.g, kPlayerAnimBase, 9);
        EXPECT_EQ(rig.call(c.handler), c.result) << c.what;
        const u32 rec = record_of(kPoolP2, c.taken);
        if (c.spawned) {
            EXPECT_EQ(byte_at(rig.g, rec + kObjInUse), 1) << c.what;
            EXPECT_EQ(byte_at(rig.g, rec + kObjKind), 40 + c.variant) << c.what;
            EXPECT_EQ(byte_at(rig.g, rec + kObjParam), 0) << c.what;
            EXPECT_EQ(rig.g.half(rec + kObjXPixel), kX);
            EXPECT_EQ(rig.g.half(rec + kObjYPixel), kY);
            EXPECT_EQ(byte_at(rig.g, rec + kObjFlip), 0x40);
        } else if (c.taken < kPoolP2.records) {
            EXPECT_EQ(byte_at(rig.g, rec + kObjInUse), 0) << c.what;
        }
        EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts + c.variant), c.live + (c.spawned ? 1 : 0)) << c.what;
        EXPECT_EQ(rig.g.half(gauge_at(c.variant)), c.spawned ? c.gauge - 4 : c.gauge) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLock), c.posed ? 1 : 0) << c.what;
        if (c.posed) {
            EXPECT_EQ(player_byte(rig.g, kObjAnimNumber), 10) << c.what << ": the walk's firing variant";
        }
    }
}

// Variant 1 with its projectile alive: a strike on the ground or in free move, else nothing.
TEST(PlayerVariants, TheSingleProjectileStrikes)
{
    struct Case {
        u16 gauge;
        u8 live, airborne, free_move;
        u8 state;
    } cases[] = {
        {9, 1, 0, 0, 12}, {0, 1, 0, 0, 12}, {9, 1, 1, 0, 2}, {9, 1, 1, 1, 12}, {0, 0, 0, 0, 2},
    };
    VariantRig rig;
    for (const Case& c : cases) {
        rig.reset(1, c.gauge, 4);
        put_byte(rig.g, kVariantLiveCounts + 1, c.live);
        put_player_byte(rig.g, kPlayerState, 2);
        put_player_byte(rig.g, kPlayerSubState, 3);
        put_player_byte(rig.g, kPlayerAirborne, c.airborne);
        put_player_byte(rig.g, kPlayerFreeMove, c.free_move);
        EXPECT_EQ(rig.call(kPlayerVariantSingle), 0u);
        EXPECT_EQ(player_byte(rig.g, kPlayerState), c.state);
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState), c.state == 12 ? 0 : 3);
        EXPECT_EQ(byte_at(rig.g, kPoolP2.base), 0) << "no projectile";
        EXPECT_EQ(rig.g.half(gauge_at(1)), c.gauge) << "nothing paid";
    }
}

// The grapple and the action: their records, the state they start and its sub-state (and
// animation) by where the player is.
TEST(PlayerVariants, TheGrappleAndTheAction)
{
    struct Case {
        const char* what;
        u32 handler;
        u8 state, airborne, ladder, free_move, base;
        i32 vy;
        u8 sub, base_after;
        u32 anim;  // the animation running after the call
        size_t faced;
    } cases[] = {
        {"grapple on the ground", kPlayerVariantGrapple, 2, 0, 0, 0, 9, 0, 0, 2, kShotAnimStanding, 0},
        {"grapple in free move", kPlayerVariantGrapple, 18, 1, 1, 1, 9, 0, 4, 9, kShotAnimStanding, 0},
        {"grapple on a ladder", kPlayerVariantGrapple, 6, 1, 1, 0, 9, 0, 3, 9, kShotAnimLadder, 1},
        {"grapple swimming", kPlayerVariantGrapple, 16, 1, 0, 0, 9, 0, 6, 9, 10, 0},
        {"grapple jumping", kPlayerVariantGrapple, 3, 1, 0, 0, 9, 0, 1, 9, 10, 0},
        {"grapple falling", kPlayerVariantGrapple, 4, 1, 0, 0, 9, 0, 2, 9, 10, 0},
        {"grapple falling from base 4", kPlayerVariantGrapple, 4, 1, 0, 0, 4, 0, 2, 6, 7, 0},
        {"action on the ground", kPlayerVariantAction, 2, 0, 1, 1, 9, 0, 0, 9, 41, 0},
        {"action on a ladder", kPlayerVariantAction, 6, 1, 1, 1, 9, 0, 3, 9, 39, 1},
        {"action in free move", kPlayerVariantAction, 18, 1, 0, 1, 9, 0, 4, 9, 41, 0},
        {"action rising", kPlayerVariantAction, 3, 1, 0, 0, 9, 1, 1, 9, 37, 0},
        {"action at the top", kPlayerVariantAction, 3, 1, 0, 0, 9, 0, 2, 9, 37, 0},
        {"action falling", kPlayerVariantAction, 4, 1, 0, 0, 9, -0x20000, 2, 9, 37, 0},
    };
    VariantRig rig;
    for (const Case& c : cases) {
        const bool grapple = c.handler == kPlayerVariantGrapple;
        const u8 variant = grapple ? 3 : 7;
        rig.reset(variant, 10, 3);
        put_player_byte(rig.g, kPlayerState, c.state);
        put_player_byte(rig.g, kPlayerSubState, 5);
        put_player_byte(rig.g, kPlayerSubState2, 5);
        put_player_byte(rig.g, kPlayerAirborne, c.airborne);
        put_player_byte(rig.g, kPlayerOnLadder, c.ladder);
        put_player_byte(rig.g, kPlayerFreeMove, c.free_move);
        put_player_byte(rig.g, kPlayerAnimBase, c.base);
        put_player_byte(rig.g, kPlayerAnimLockCount, 7);
        rig.g.put_word(pf(kObjVy), static_cast<u32>(c.vy));
        rig.g.put_half(pf(kPlayerPadHeld), kPadLeft);
        EXPECT_EQ(rig.call(c.handler), 1u) << c.what;
        const u32 rec = kPoolP2.base;
        EXPECT_EQ(byte_at(rig.g, rec + kObjInUse), 0x80) << c.what;
        EXPECT_EQ(byte_at(rig.g, rec + kObjKind), grapple ? 11 : 10) << c.what;
        EXPECT_EQ(byte_at(rig.g, rec + kObjHitLock), 1) << c.what;
        EXPECT_EQ(byte_at(rig.g, rec + kObjParam), kPoolFill) << c.what;
        EXPECT_EQ(rig.g.half(rec + kObjXPixel), kX);
        EXPECT_EQ(rig.g.half(rec + kObjYPixel), kY);
        EXPECT_EQ(byte_at(rig.g, rec + kObjFlip), kPoolFill) << c.what;
        EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts + variant), 0) << c.what;
        EXPECT_EQ(rig.g.half(gauge_at(variant)), 7) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerState), grapple ? 21 : 20) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState), c.sub) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState2), 0) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimBase), c.base_after) << c.what;
        EXPECT_EQ(player_byte(rig.g, kObjAnimNumber), c.anim) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLock), 0) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerAnimLockCount), grapple ? kShotLockFrames : 0) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerActionStarted), 1) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerGrapple), grapple ? 1 : 0) << c.what;
        EXPECT_EQ(player_byte(rig.g, kPlayerActionBusy), grapple ? 0 : 1) << c.what;
        EXPECT_EQ(rig.g.calls_of(kPlayerFaceInput).size(), c.faced) << c.what;
        EXPECT_EQ(player_byte(rig.g, kObjFlip), c.faced ? 0 : 0x40) << c.what << ": left held";
    }
}

// The grapple and the action pay before they take a record: a full pool leaves the gauge paid
// and the player as it was; without a gauge nothing happens.
TEST(PlayerVariants, TheGrappleAndTheActionWithoutARecord)
{
    VariantRig rig;
    for (u32 handler : {kPlayerVariantGrapple, kPlayerVariantAction}) {
        const u8 variant = handler == kPlayerVariantGrapple ? 3 : 7;
        for (u16 gauge : {u16{0}, u16{10}}) {
            rig.reset(variant, gauge, 3);
            fill_p2(rig.g, 32);
            put_player_byte(rig.g, kPlayerState, 2);
            const std::string player = rig.g.bytes(kPlayerRecord, kPlayerRecordBytes);
            EXPECT_EQ(rig.call(handler), 0u);
            EXPECT_EQ(rig.g.bytes(kPlayerRecord, kPlayerRecordBytes), player);
            EXPECT_EQ(rig.g.half(gauge_at(variant)), gauge ? 7 : 0);
        }
    }
}

TEST(PlayerVariants, TheStateTwentyTwoMove)
{
    VariantRig rig;
    for (u16 gauge : {u16{0}, u16{5}}) {
        rig.reset(9, gauge, 2);
        put_player_byte(rig.g, kPlayerState, 2);
        put_player_byte(rig.g, kPlayerSubState, 4);
        EXPECT_EQ(rig.call(kPlayerVariantState22), gauge ? 1u : 0u);
        EXPECT_EQ(player_byte(rig.g, kPlayerState), gauge ? 22 : 2);
        EXPECT_EQ(player_byte(rig.g, kPlayerSubState), gauge ? 0 : 4);
        EXPECT_EQ(player_byte(rig.g, kPlayerProtectScript), gauge ? 1 : 0);
        EXPECT_EQ(player_byte(rig.g, kPlayerActionStarted), gauge ? 1 : 0);
        EXPECT_EQ(rig.g.half(gauge_at(9)), gauge ? 3 : 0);
        EXPECT_EQ(byte_at(rig.g, kPoolP2.base), 0) << "no record";
    }
    // The continuation entered at its own address with the variant (v1), its record's offset
    // (t0) and its gauge (v0) loaded.
    rig.reset(9, 0, 2);
    rig.g.put_half(gauge_at(9), 0x0010);
    rig.g.r[3] = 9;
    rig.g.r[8] = kVariantRecordBytes * 9;
    rig.g.r[2] = 0x0010;
    ASSERT_EQ(rig.g.call(kPlayerVariantState22Tail, {kPlayerRecord}), End::Returned);
    EXPECT_EQ(rig.g.r[kV0], 1u);
    EXPECT_EQ(rig.g.half(gauge_at(9)), 0x000E);
    EXPECT_EQ(player_byte(rig.g, kPlayerState), 22);
}

// The payment: the difference to 16 bits, 0 when its bit 15 is set.
TEST(PlayerVariants, TheGaugePayment)
{
    struct Case {
        u16 gauge, cost, after;
    } cases[] = {
        {3, 5, 0}, {10, 4, 6}, {5, 5, 0}, {0x8000, 1, 0x7FFF}, {0x7FFF, 0xFFFF, 0}, {0xFFFF, 0xFFFE, 1},
        {0x2800, 0x0200, 0x2600},
    };
    VariantRig rig;
    for (const Case& c : cases) {
        rig.reset(6, c.gauge, c.cost);
        EXPECT_EQ(rig.call(kPlayerVariantSpawn), kPoolP2.base) << c.gauge;
        EXPECT_EQ(rig.g.half(gauge_at(6)), c.after) << c.gauge << " - " << c.cost;
    }
}

TEST(PlayerVariants, TheSpawn)
{
    VariantRig rig;
    // On a ladder the facing follows the held direction first.
    rig.reset(4, 9, 1);
    fill_p2(rig.g, 3);
    put_player_byte(rig.g, kPlayerOnLadder, 1);
    rig.g.put_half(pf(kPlayerPadHeld), kPadLeft);
    put_byte(rig.g, kVariantLiveCounts + 4, 7);
    EXPECT_EQ(rig.call(kPlayerVariantSpawn), record_of(kPoolP2, 3));
    EXPECT_EQ(rig.g.calls_of(kPlayerFaceInput).size(), 1u);
    EXPECT_EQ(byte_at(rig.g, record_of(kPoolP2, 3) + kObjFlip), 0);
    EXPECT_EQ(byte_at(rig.g, record_of(kPoolP2, 3) + kObjKind), 44);
    EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts + 4), 8);
    EXPECT_EQ(rig.g.half(gauge_at(4)), 8);
    // A full pool: 0, nothing counted or paid.
    rig.reset(4, 9, 1);
    fill_p2(rig.g, 32);
    EXPECT_EQ(rig.call(kPlayerVariantSpawn), 0u);
    EXPECT_EQ(byte_at(rig.g, kVariantLiveCounts + 4), 0);
    EXPECT_EQ(rig.g.half(gauge_at(4)), 9);
    EXPECT_TRUE(rig.g.calls_of(kPlayerFaceInput).empty());
}

// Untimed loads: the counted handler's spawning path with the spawn and the pose standing in
// (33 instructions, six loads: the variant, its gauge, its live count and limit, ra and s0).
TEST(PlayerVariants, ACountedShotCostsItsBlocks)
{
    VariantRig rig;
    rig.g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm) {
        rig.reset(2, 9, 1);
        rig.g.record_calls(kPlayerVariantSpawn, 0, kPoolP2.base);
        rig.g.record_calls(kPlayerShotPose, 0, 1);
        EXPECT_EQ(rig.call(kPlayerVariantCounted), 1u);
    }
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kPlayerVariantCounted, 0x8010FCD4}, {0x8010FCD8, kPlayerVariantGrapple}}) - 6);
}

// The dispatch's ways in guest cycles, loads untimed (a path costs its instructions less its
// loads) and the handlers and the marker launch stood in at no cost: the frame, the variant, its
// gauge and the pressed word (0x8010FAC8 to 0x8010FB10, three loads); a press: the bound's test
// (to 0x8010FB20) and the handler's call (to 0x8010FB48, one load), or past the table the 0
// (0x8010FBA0 on, then back to the close); no press: the gauge's test (0x8010FB5C to 0x8010FB68),
// the held word's (to 0x8010FB7C, one load), the variant's (to 0x8010FB8C) and for 8 the launch's
// call and the branch back (to 0x8010FBA0), each way out not taken going to the 0; last the close
// (0x8010FB48 to 0x8010FB5C, loads ra and s0).
TEST(PlayerVariants, TheDispatchsWaysCostTheirBlocks)
{
    struct Case {
        const char* what;
        u8 variant;
        u16 gauge, held, pressed;
        u32 result;
    } cases[] = {
        {"a press, a handler", 2, 5, kPadFireB, kPadFireB, 11},
        {"a press past the table", 12, 1, kPadFireB, kPadFireB, 0},
        {"variant 8 released: the launch", 8, 1, 0, 0, 3},
        {"no press, no gauge", 8, 0, 0, 0, 0},
        {"no press, still held", 8, 1, kPadFireB, 0, 0},
        {"no press, another variant", 5, 1, 0, 0, 0},
    };
    VariantRig rig;
    rig.g.time_loads(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < 2; ++run) {  // the second once the cache holds the path
            rig.reset(c.variant, c.gauge, 1);
            for (u32 h : kVariantHandlerTable)
                rig.g.record_calls(h, 0, 11);
            rig.g.put_half(pf(kPlayerPadHeld), c.held);
            rig.g.put_half(pf(kPlayerPadPressed), c.pressed);
            EXPECT_EQ(rig.call(kPlayerVariantDispatch), c.result);
        }
        u64 want = instructions_of({{kPlayerVariantDispatch, 0x8010FB10}}) - 3 +
                   instructions_of({{0x8010FB48, 0x8010FB5C}}) - 2;
        const u64 zero = instructions_of({{0x8010FBA0, 0x8010FBAC}});
        if (c.pressed != 0) {
            want += instructions_of({{0x8010FB10, 0x8010FB20}});
            want += c.variant < 10 ? instructions_of({{0x8010FB20, 0x8010FB48}}) - 1 : zero;
        } else {
            want += instructions_of({{0x8010FB5C, 0x8010FB68}});
            if (c.gauge == 0) {
                want += zero;
            } else {
                want += instructions_of({{0x8010FB68, 0x8010FB7C}}) - 1;
                if (c.held != 0) {
                    want += zero;
                } else {
                    want += instructions_of({{0x8010FB7C, 0x8010FB8C}});
                    want += c.variant == 8 ? instructions_of({{0x8010FB8C, 0x8010FBA0}}) : zero;
                }
            }
        }
        EXPECT_EQ(rig.g.cycles(), want);
    }
}

TEST(PlayerVariants, ResumedAtEachBlockStart)
{
    VariantRig rig;
    struct Case {
        u32 routine;
        u8 variant, state, airborne, ladder, live;
        u16 held, pressed;
    } cases[] = {
        {kPlayerVariantDispatch, 2, 2, 0, 0, 0, kPadFireB, kPadFireB}, {kPlayerVariantDispatch, 8, 2, 0, 0, 0, 0, 0},
        {kPlayerVariantSingle, 1, 2, 0, 0, 0, 0, 0},                   {kPlayerVariantCounted, 5, 2, 0, 1, 0, 0, 0},
        {kPlayerVariantPlain, 6, 2, 0, 0, 0, 0, 0},                    {kPlayerVariantPlainCopy, 6, 0, 0, 0, 0, 0, 0},
        {kPlayerVariantGrapple, 3, 4, 1, 0, 0, 0, 0},                  {kPlayerVariantGrapple, 3, 6, 1, 1, 0, 0, 0},
        {kPlayerVariantAction, 7, 6, 1, 1, 0, 0, 0},                   {kPlayerVariantAction, 7, 2, 0, 0, 0, 0, 0},
    };
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        rig.reset(c.variant, 9, 1);
        put_player_byte(rig.g, kPlayerState, c.state);
        put_player_byte(rig.g, kPlayerAirborne, c.airborne);
        put_player_byte(rig.g, kPlayerOnLadder, c.ladder);
        put_player_byte(rig.g, kPlayerAnimBase, 4);
        rig.g.put_half(pf(kPlayerPadHeld), c.held);
        rig.g.put_half(pf(kPlayerPadPressed), c.pressed);
        const u32 result = rig.call(c.routine);
        return rig.g.bytes(kPlayerRecord, kPlayerRecordBytes) + rig.g.bytes(kPoolP2.base, 2 * kPoolP2.record_bytes) +
               rig.g.bytes(kVariantRecords, 64) + std::to_string(result);
    };
    const std::vector<u32> starts{0x8010FB48, 0x8010FB94, 0x8010FC04, 0x8010FC0C, 0x8010FCC4, 0x8010FCCC, 0x8010FD48,
                                  0x8010FDD8, 0x8010FE4C, 0x8010FE58, 0x8010FEF8, 0x8010FF7C, 0x8010FFD8, 0x8011004C,
                                  0x80110054, 0x801100AC, 0x801100B4, 0x80110188, 0x801101AC};
    EXPECT_EQ(check_resumes(rig.g, starts, std::size(cases), run), std::vector<u32>{});
}

} // namespace
