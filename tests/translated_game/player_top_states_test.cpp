// The player's frame and its first top states: the update's bookkeeping, call order and box
// choice; the set-up's record and game-wide variables; the entrance's wait, drop, landing and
// walk-in, and a whole drop entrance on the test stage; the play state's hold, defeat and
// blink. Routines of the player areas not built yet are recording doubles (g.record_calls);
// where a result depends on one, the double does what its description says and the case
// says so. The animation routines, the move, the sprite refresh and the map collision run
// for real.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/game_records.h"
#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// Register 2 is where a MIPS routine leaves its result, so g.r[kV0] read after a call is the
// routine's return value.
constexpr u32 kV0 = 2;
// Every routine under test takes this address as its first argument, and field and set_field add
// their offsets to it.
constexpr u32 kP = kPlayerRecord;

// Reads one byte of the player's record. Half-word and word fields such as positions, velocities
// and box pointers are read with g.half and g.word at kP plus the offset instead.
u8 field(const GameMachine& g, u32 offset)
{
    return byte_at(g, kP + offset);
}
// Writes one byte only; a value wider than eight bits has to go through g.put_half or g.put_word,
// or its upper part is lost.
void set_field(GameMachine& g, u32 offset, u8 value)
{
    put_byte(g, kP + offset, value);
}

// The helpers the update calls around the top state, in its order.
const std::vector<u32> kUpdateCallees = {kPlayerLadderTileProbe, kPlayerHeadProbe, kPlayerSurfaceLineTest,
                                         kPlayerRisingFxStep};
// The calls expected after the top-state handler. The sprite refresh is not stood in by
// stand_in_update_helpers, so it runs for real unless a test records it itself, as the cost test
// does.
const std::vector<u32> kUpdateTail = {kPlayerPaletteFlash, kPlayerUpdateHook, kObjSpriteRefresh};

// Stand-in top-state handlers: the table entries point here, so the update must read the table.
constexpr u32 kTopDoubles = 0x80088000;
u32 top_double(u32 i)
{
    return kTopDoubles + 0x10 * i;
}

// The player helpers of the update that do not exist yet, standing in as doing nothing.
void stand_in_update_helpers(GameMachine& g)
{
    // Only the four helpers before the top state are covered by this loop; those after it follow
    // one by one because the sprite refresh must stay real.
    for (u32 callee : kUpdateCallees)
        g.record_calls(callee);
    g.record_calls(kPlayerPaletteFlash);
    g.record_calls(kPlayerUpdateHook);
    g.record_calls(kPalettePatch16);
}

// The top-state table pointing at the doubles.
void put_top_doubles(GameMachine& g)
{
    // Five entries of four bytes, one for each top state 0 to 4. A test that calls this must also
    // register the doubles themselves, since the table then points at addresses with no game code
    // behind them.
    for (u32 i = 0; i < 5; ++i)
        g.put_word(kPlayerTopStates + 4 * i, top_double(i));
}

// ---- player_update ----

struct UpdateCase {
    // Names the row in failure messages; all rows share one test and one machine, so without it a
    // failure could not be traced to its row.
    const char* what;
    // top selects the table entry that must run. The two contact bytes are combined by OR: 0x80
    // from the map with 0x20 from other code must give 0xA0 in the player's contact byte.
    u8 top, map_contact, solid_contact;
    u8 hit, blink, source, script;  // the protection sources
    u8 low, frame_count;
    bool handler_hits, handler_lowers;  // the top-state handler sets +70 / +109
};

// Each row changes a few inputs from the all-zero first row. The protection values differ in size
// (1, 90, 2) so that a fold which reduced them to 0 or 1 instead of OR-ing the bytes would show.
const UpdateCase kUpdateCases[] = {
    {"top 0, nothing set", 0, 0, 0, 0, 0, 0, 0, 0, 0, false, false},
    {"floor from the map, wall from other code", 2, 0x80, 0x20, 0, 0, 0, 0, 0, 7, false, false},
    {"every protection source", 2, 0x40, 0, 1, 0, 0, 0, 0, 0, false, false},
    {"blink timer alone", 2, 0, 0, 0, 90, 0, 0, 0, 0, false, false},
    {"protection from other code", 3, 0, 0, 0, 0, 1, 0, 0, 0, false, false},
    {"scripted protection", 4, 0, 0, 0, 0, 0, 2, 0, 0, false, false},
    {"low posture: the low boxes", 2, 0x80, 0, 0, 0, 0, 0, 1, 0, false, false},
    {"the frame counter wraps", 1, 0, 0, 0, 0, 0, 0, 0, 255, false, false},
    {"a hit in the handler counts at the end", 2, 0x80, 0, 0, 0, 0, 0, 0, 0, true, false},
    {"a slide starting in the handler takes the low boxes at once", 2, 0x80, 0, 0, 0, 0, 0, 0, 0, false, true},
};

// Runs each row through one update call and checks three things: what the record holds afterwards,
// what selected fields held at moments inside the call, and the order of the calls. The inner
// snapshots are needed because several fields change more than once in a frame.
TEST(PlayerUpdate, BookkeepingBoxesAndCallOrder)
{
    GameMachine g;
    put_top_doubles(g);
    for (const UpdateCase& c : kUpdateCases) {
        // The machine is shared by all rows, so the record is wiped first; otherwise a flag set by
        // an earlier row's handler would count as a protection source here.
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        // Positions are 16.16 fixed point: pixel 100 with fraction 0x1234. The nonzero fraction
        // makes sure that the saved previous position is the pixel half and not the low half of
        // the word.
        g.put_word(kP + kObjX, 0x00640000 | 0x1234);
        g.put_word(kP + kObjY, 0x00500000 | 0x8000);
        // A value the frame cannot produce, so the check on the previous position cannot pass on
        // leftovers.
        g.put_word(kP + kObjPrevX, 0xFFFFFFFF);
        set_field(g, kPlayerTopState, c.top);
        set_field(g, kObjMapContact, c.map_contact);
        set_field(g, kObjSolidContact, c.solid_contact);
        set_field(g, kPlayerHitFlag, c.hit);
        set_field(g, kPlayerBlinkTimer, c.blink);
        set_field(g, kPlayerProtectSource, c.source);
        set_field(g, kPlayerProtectScript, c.script);
        set_field(g, kPlayerLowPosture, c.low);
        set_field(g, kPlayerFrameCount, c.frame_count);
        // This flag and the frame flag start at 1 so that the update has to clear them itself. The
        // handler's snapshot must already see 0, which also fixes the clearing before the top
        // state.
        set_field(g, kPlayerActionStarted, 1);
        set_field(g, kPlayerFrameFlag, 1);
        // The expected guard is the plain OR of the four bytes, not a truth value: a blink timer
        // of 90 gives a guard of 90.
        const u8 fold = c.hit | c.blink | c.source | c.script;
        // Fields as they stand at the moment a double is entered; the record after the call shows
        // only their last values.
        struct Seen {
            u8 guard, started, frame_flag, solid;
        };
        std::vector<Seen> at_handler, at_palette, at_hook;
        // Makes a callback that appends one snapshot to the given vector. The callbacks refer to
        // vectors and a row that live for one turn of the loop, so the doubles must be registered
        // again for every row, as the code below does.
        const auto seen = [&](std::vector<Seen>& into) {
            return [&g, &into](CPUState*) {
                into.push_back({field(g, kPlayerHitGuard), field(g, kPlayerActionStarted), field(g, kPlayerFrameFlag),
                                field(g, kObjSolidContact)});
            };
        };
        // Drops the calls of the previous row, since the sequence and the call counts below are
        // for a single frame.
        g.forget_calls();
        for (u32 callee : kUpdateCallees)
            g.record_calls(callee);
        for (u32 i = 0; i < 5; ++i)
            g.record_calls(top_double(i), 0, 0, [&, i](CPUState* ctx) {
                // The snapshot comes before the handler's own writes, so it shows what the update
                // prepared and not what the double changed.
                seen(at_handler)(ctx);
                // The handler moves the player: the saved position stays the frame's start.
                g.put_half(kP + kObjXPixel, static_cast<u16>(g.half(kP + kObjXPixel) + 9));
                // The hit arrives after the first fold of the protection sources. In the row that
                // uses it the guard is 0 on entry to the handler and must be 1 at the end, which
                // only a second fold after the handler can give.
                if (c.handler_hits)
                    set_field(g, kPlayerHitFlag, 1);
                if (c.handler_lowers)
                    set_field(g, kPlayerLowPosture, 1);
            });
        // This double and the hook's bracket the clearing of the solid-contact byte: the palette
        // step must still see the row's value and the hook must see 0.
        g.record_calls(kPlayerPaletteFlash, 0, 0, seen(at_palette));
        g.record_calls(kPlayerUpdateHook, 0, 0, seen(at_hook));
        ASSERT_EQ(g.call(kPlayerUpdate, {kP}), End::Returned) << c.what;

        // The handler has moved the player to pixel 109 by now, so 100 here shows the previous
        // position was saved before the top state ran.
        EXPECT_EQ(g.half(kP + kObjPrevX), 0x64) << c.what;
        EXPECT_EQ(g.half(kP + kObjPrevY), 0x50) << c.what;
        EXPECT_EQ(g.half(kP + kObjXPixel), 0x64 + 9) << c.what;
        EXPECT_EQ(field(g, kPlayerContact), c.map_contact | c.solid_contact) << c.what;
        // The cast follows the byte's wrap: a count of 255 goes to 0, not 256.
        EXPECT_EQ(field(g, kPlayerFrameCount), static_cast<u8>(c.frame_count + 1)) << c.what;
        EXPECT_EQ(field(g, kObjSolidContact), 0) << c.what;
        // The posture counts if it was set before the frame or by the handler, so the update must
        // choose the boxes after the top state has returned.
        const bool low = c.low != 0 || c.handler_lowers;
        // The probe box and the hit box form a pair eight bytes apart, and the low pair starts 12
        // bytes after the standing one: D8 and E0 standing, E4 and EC low. Both pointers must
        // switch together.
        EXPECT_EQ(g.word(kP + kObjProbeBox), low ? 0x801388E4u : 0x801388D8u) << c.what;
        EXPECT_EQ(g.word(kP + kObjHitbox), low ? 0x801388ECu : 0x801388E0u) << c.what;
        EXPECT_EQ(field(g, kPlayerHitGuard), fold | (c.handler_hits ? 1 : 0)) << c.what;
        // The update also returns the guard, so a caller that uses the result sees the second
        // fold, the handler's hit included.
        EXPECT_EQ(g.r[kV0], static_cast<u32>(fold | (c.handler_hits ? 1 : 0))) << c.what;

        ASSERT_EQ(at_handler.size(), 1u) << c.what;
        EXPECT_EQ(at_handler[0].guard, fold) << c.what;
        EXPECT_EQ(at_handler[0].started, 0) << c.what;
        EXPECT_EQ(at_handler[0].frame_flag, 0) << c.what;
        ASSERT_EQ(at_palette.size(), 1u) << c.what;
        EXPECT_EQ(at_palette[0].solid, c.solid_contact) << "+64 is cleared after the palette timers: " << c.what;
        ASSERT_EQ(at_hook.size(), 1u) << c.what;
        EXPECT_EQ(at_hook[0].solid, 0) << c.what;

        // The expected sequence contains the double of the row's top state alone, between the four
        // helpers and the tail.
        std::vector<u32> order = kUpdateCallees;
        order.push_back(top_double(c.top));
        order.insert(order.end(), kUpdateTail.begin(), kUpdateTail.end());
        // The sequence is filtered by this wider list with all five doubles in it, so a call to a
        // wrong top state would show up as an extra entry and not be silently ignored.
        std::vector<u32> all = kUpdateCallees;
        for (u32 i = 0; i < 5; ++i)
            all.push_back(top_double(i));
        all.insert(all.end(), kUpdateTail.begin(), kUpdateTail.end());
        EXPECT_EQ(g.m.sequence_of(all), order) << c.what;
        // Each routine in the sequence must receive the player's record as its first argument, the
        // real sprite refresh included.
        for (u32 a : order)
            for (const auto& call : g.m.calls_to(a))
                EXPECT_EQ(call.a[0], kP) << std::hex << a << " " << c.what;
    }
}

// Every call made and nothing branched: the whole span once, less its 18 loads (the two
// positions, the frame counter, the two contact bytes, the four protection sources twice,
// the top state and its table word, the posture byte, ra and s0).
TEST(PlayerUpdate, CostsItsSpan)
{
    GameMachine g;
    put_top_doubles(g);
    stand_in_update_helpers(g);
    g.record_calls(top_double(0));
    g.record_calls(kObjSpriteRefresh);  // the update's own cycles only
    // A zeroed record selects top state 0 and the standing boxes, the path on which no branch
    // skips any part of the routine.
    g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
    // With loads left out of the timing the count depends on the instructions alone, which is why
    // they are subtracted below: 2 + 1 + 2 + 8 + 2 + 1 + 2 = 18.
    g.time_loads(false);
    // The count is read after the second call, so the first one's start-up costs do not enter into
    // it.
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerUpdate, {kP}), End::Returned);
    // The span runs up to the start of the set-up, the routine that follows the update in memory.
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerUpdate, kPlayerTopInit}}) - 18);
}

TEST(PlayerUpdate, ResumedAtEachCallReturn)
{
    GameMachine g;
    put_top_doubles(g);
    stand_in_update_helpers(g);
    // The double must change something that the result string can show. The record is filled with
    // 0x11, so a run that missed the handler would keep 0x11 in the posture byte where a full run
    // has 1.
    for (u32 i = 0; i < 5; ++i)
        g.record_calls(top_double(i), 0, 0, [&](CPUState*) { set_field(g, kPlayerLowPosture, 1); });
    const u8 tops[] = {0, 2, 4};
    // Puts the whole starting state back and then packs everything the call leaves (the end code,
    // every byte of the record and the stack pointer) into one string, so runs can be compared as
    // a whole.
    const auto run = [&](size_t i) {
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\x11'));
        set_field(g, kPlayerTopState, tops[i]);
        const End end = g.call(kPlayerUpdate, {kP});
        // Register 29 is the MIPS stack pointer; it is included so that a frame opened but not
        // closed after a resume changes the string.
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) + " sp " +
               std::to_string(g.r[29]);
    };
    // Eight addresses for the eight calls of a frame: four helpers, the top state, the palette
    // step, the hook and the sprite refresh. An empty list means that none of them failed.
    EXPECT_EQ(check_resumes(g, {0x8010BCC0, 0x8010BCC8, 0x8010BCD0, 0x8010BCD8, 0x8010BCF4, 0x8010BD28, 0x8010BD34,
                                0x8010BD3C},
                            std::size(tops), run),
              std::vector<u32>{});
}

// ---- player_top_init ----

TEST(PlayerSetUp, FillsTheRecordAndThePlayersVariables)
{
    // The stage flag changes one result, the address of the cost table; all other expectations in
    // the loop are the same for both rows.
    struct Case {
        const char* what;
        u8 stage_flag1;
        u32 cost_table;
    } cases[] = {
        {"stage flag 1 clear", 0, 0x80139380},
        {"stage flag 1 set", 1, 0x80139394},
    };
    for (const Case& c : cases) {
        // A new machine per row, because the set-up also writes game-wide variables outside the
        // record that wiping the record would not restore.
        GameMachine g;
        put_player_tables(g);
        g.record_calls(kPalettePatch16);
        // The record as a stage leaves it: everything the set-up must clear holds a mark.
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\x5A'));
        // Overrides the 0x5A fill for this byte, so that the 1 expected later is seen as the step
        // from set-up to entrance.
        set_field(g, kPlayerTopState, 0);
        set_field(g, kObjAnimBank, 0);  // the bank byte picks the palette entry
        put_byte(g, kItemFlags + 1, c.stage_flag1);
        // These game-wide values are all nonzero beforehand, so each of the zeros expected after
        // the call has to be written by the set-up.
        put_byte(g, kPlayerSetupCleared, 0x77);
        put_byte(g, kSelectedVariant, 5);
        put_byte(g, kLockonCount, 3);
        g.put_word(kVariantCostTablePtr, 0xDEADBEEF);
        // Variants 0, 3 and 15 available: refilled; the others keep their gauges.
        for (u32 n = 0; n < 16; ++n) {
            // The first and the last record are among the available ones, so a loop that starts
            // late or stops early fails; variant 3 stands for the middle.
            const bool available = n == 0 || n == 3 || n == 15;
            // A record is four bytes: the availability byte, one byte that the set-up must clear,
            // and a little-endian gauge. The gauge differs per variant, so a value written to the
            // wrong record is noticed.
            g.put_bytes(kVariantRecords + 4 * n, std::string{static_cast<char>(available ? 2 : 0), '\x09'} +
                                                     le16(static_cast<u16>(0x100 + n)));
        }
        for (u32 n = 0; n < kLockonSlots; ++n) {
            g.put_word(kLockonMarkers + 4 * n, 0x80100000 + n);
            g.put_word(kLockonTargets + 4 * n, 0x80200000 + n);
        }
        // Saved as raw bytes to prove the set-up leaves these 24 bytes alone, since it is the
        // entrance that places the player and sets the speed.
        const std::string kept_before = g.bytes(kP + kObjX, 24);  // position and velocities
        ASSERT_EQ(g.call(kPlayerTopInit, {kP}), End::Returned) << c.what;

        // Top state 1 is the entrance, with its step byte at 0, so the next frame's update runs
        // the wait.
        EXPECT_EQ(field(g, kPlayerTopState), 1) << c.what;
        EXPECT_EQ(field(g, kPlayerState), 0) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState), 0x5A) << "+3 stays: " << c.what;
        EXPECT_EQ(field(g, kPlayerSubState2), 0x5A) << "the entrance request stays: " << c.what;
        // The set-up does not make the player visible; the entrance's wait does that when a drop
        // or a walk-in begins.
        EXPECT_EQ(field(g, kObjVisible), 0x5A) << c.what;
        EXPECT_EQ(g.bytes(kP + kObjX, 24), kept_before) << c.what;
        EXPECT_EQ(field(g, kObjAnimBank), 0) << c.what;
        EXPECT_EQ(g.half(kP + kObjVramSlot), kStageVramSlot) << c.what;
        EXPECT_EQ(field(g, kObjPalette), kStagePalette) << c.what;
        EXPECT_EQ(field(g, kObjImageTable), 0) << c.what;
        EXPECT_EQ(g.word(kP + kObjImageBase), 0x80020000u) << c.what;
        // All of these held 0x5A before the call, so a field missed by the set-up fails here with
        // its offset in the message.
        for (u32 f : {kPlayerAnimLockCount, kPlayerAnimLock, kPlayerLowPosture, kPlayerChargeButton, kPlayerCharge,
                      kPlayerByte141, kPlayerHold, kPlayerFreeMove})
            EXPECT_EQ(field(g, f), 0) << "+" << f << " " << c.what;
        EXPECT_EQ(field(g, kPlayerHitFlag), 0x5A) << "the set-up's list only: " << c.what;
        // Animation 10 started for real from bank 0.
        EXPECT_EQ(field(g, kObjAnimNumber), 10) << c.what;
        EXPECT_EQ(g.word(kP + kObjAnimEntry), stage_anim_script(10)) << c.what;
        EXPECT_EQ(g.half(kP + kObjFrame), 160) << c.what;
        EXPECT_EQ(field(g, kObjFrameTimer), kStageAnimTicks) << c.what;
        // calls_to also sees calls to routines that run for real, as this one does, while calls_of
        // is used in these tests for the recorded doubles.
        const auto anim_calls = g.m.calls_to(kObjAnimSet);
        ASSERT_EQ(anim_calls.size(), 1u) << c.what;
        EXPECT_EQ(anim_calls[0].a[0], kP) << c.what;
        EXPECT_EQ(anim_calls[0].a[1], 10u) << c.what;
        ASSERT_EQ(g.calls_of(kPalettePatch16).size(), 1u) << c.what;
        EXPECT_EQ(g.calls_of(kPalettePatch16)[0].a[0], 0x8018FC40u) << c.what;

        EXPECT_EQ(byte_at(g, kPlayerSetupCleared), 0) << c.what;
        EXPECT_EQ(byte_at(g, kSelectedVariant), 0) << c.what;
        EXPECT_EQ(byte_at(g, kLockonCount), 0) << c.what;
        EXPECT_EQ(g.word(kVariantCostTablePtr), c.cost_table) << c.what;
        for (u32 n = 0; n < 16; ++n) {
            const bool available = n == 0 || n == 3 || n == 15;
            // The second byte is cleared for all sixteen, but the gauge is refilled for available
            // variants only. Variant 3 ends as 2, 0, 0x2800, while variant 4 ends as 0, 0 and
            // keeps its gauge of 0x104.
            const std::string want = std::string{static_cast<char>(available ? 2 : 0), '\0'} +
                                     le16(static_cast<u16>(available ? 0x2800 : 0x100 + n));
            EXPECT_EQ(g.bytes(kVariantRecords + 4 * n, 4), want) << "variant " << n << " " << c.what;
        }
        // Offset 64 is 16 records of 4 bytes, so this is the first word after the table; a loop
        // running once too often would touch it.
        EXPECT_EQ(g.word(kVariantRecords + 64), 0u) << "nothing past the sixteenth record: " << c.what;
        for (u32 n = 0; n < kLockonSlots; ++n) {
            EXPECT_EQ(g.word(kLockonMarkers + 4 * n), 0u) << n << " " << c.what;
            EXPECT_EQ(g.word(kLockonTargets + 4 * n), 0u) << n << " " << c.what;
        }
    }
}

TEST(PlayerSetUp, ResumedAtItsCallReturns)
{
    GameMachine g;
    put_player_tables(g);
    g.record_calls(kPalettePatch16);
    const u8 flags[] = {0, 1};
    const auto run = [&](size_t i) {
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        put_byte(g, kItemFlags + 1, flags[i]);
        // Alternating availability bytes with a gauge of 5 give the refill loop different records
        // to handle, and the table is rewritten before each run because the set-up changes it.
        for (u32 n = 0; n < 16; ++n)
            g.put_bytes(kVariantRecords + 4 * n, std::string{static_cast<char>(n & 1), '\x01', '\x05', '\0'});
        const End end = g.call(kPlayerTopInit, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(kVariantRecords, 64) + std::to_string(g.word(kVariantCostTablePtr));
    };
    // Two addresses for the two calls the set-up makes, the animation start and the palette patch.
    EXPECT_EQ(check_resumes(g, {0x8010BE20, 0x8010BE3C}, std::size(flags), run), std::vector<u32>{});
}

// ---- The entrance ----

TEST(PlayerEntrance, TheTopStateRunsTheStepOfItsByte)
{
    GameMachine g;
    // Starts above the five top-state doubles, which end at 0x80088040, so the two groups of
    // addresses cannot overlap.
    constexpr u32 kSteps = 0x80088100;
    for (u32 i = 0; i < 4; ++i) {
        g.put_word(kPlayerEntranceSteps + 4 * i, kSteps + 0x10 * i);
        g.record_calls(kSteps + 0x10 * i);
    }
    for (u8 step = 0; step < 4; ++step) {
        g.forget_calls();
        set_field(g, kPlayerState, step);
        ASSERT_EQ(g.call(kPlayerTopEntrance, {kP}), End::Returned);
        // Checks all four steps for each value of the byte: a dispatcher that ran on into the next
        // step in the same frame would give a second count of 1.
        for (u32 i = 0; i < 4; ++i)
            EXPECT_EQ(g.calls_of(kSteps + 0x10 * i).size(), i == step ? 1u : 0u) << int{step};
        ASSERT_EQ(g.calls_of(kSteps + 0x10 * step).size(), 1u);
        EXPECT_EQ(g.calls_of(kSteps + 0x10 * step)[0].a[0], kP);
    }
}

TEST(PlayerEntrance, TheWaitStartsADropOrAWalkIn)
{
    struct Case {
        const char* what;
        // The inputs. A running mode task holds everything back whatever the request says; after
        // that the request decides whether anything starts, and free_move chooses a walk-in over a
        // drop.
        u8 mode_running, request, free_move;
        // What must hold afterwards. A request that starts an entrance is used up (1 becomes 0),
        // but one that meets a running mode task stays 1 and is served in a later frame.
        u8 step, request_after, visible, flip, displays, clamp;
        // Speeds are 16.16 and a negative vertical speed moves the player down: 0xFFF80000 is -8,
        // and the drop test sees y grow by 8. A drop writes all four values; a walk-in sets x to 2
        // pixels and y to 0 and leaves the accelerations at their mark of 7.
        u32 vx, vy, ax, ay;
        // With the camera at (100, 40) a drop keeps x at 300 and sets y to 40, the top of the
        // view. A walk-in starts at (84, 160), 16 pixels outside the left edge.
        u16 x, y;
        int sound;  // -1: none
        int anim;   // -1: none started
    } cases[] = {
        {"the mode task runs: the request waits", 1, 1, 0, 0, 1, 0, 0, 0, 0, 7, 7, 7, 7, 300, 200, -1, -1},
        {"no request", 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 300, 200, -1, -1},
        {"drop from the top of the view", 0, 1, 0, 1, 0, 1, 0x40, 1, 0, 0, 0xFFF80000, 0, 0, 300, 40, 0, -1},
        {"walk in from the left edge", 0, 1, 1, 3, 0, 1, 0x40, 1, 2, 0x20000, 0, 7, 7, 100 - 16, 40 + 120, -1, 2},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_player_tables(g);
        g.put_half(kLayerRecord0 + kLayerX, 100);
        g.put_half(kLayerRecord0 + kLayerY, 40);
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        // The mark of 7 separates a speed or acceleration set to 0 from one never written.
        for (u32 f : {kObjVx, kObjVy, kObjAx, kObjAy})
            g.put_word(kP + f, 7);
        g.put_half(kP + kObjXPixel, 300);
        g.put_half(kP + kObjYPixel, 200);
        set_field(g, kPlayerSubState2, c.request);
        set_field(g, kPlayerFreeMove, c.free_move);
        // No animation started by the wait has this number, so it still being there means that
        // none was started.
        set_field(g, kObjAnimNumber, 0xEE);
        put_byte(g, kModeTaskRunning, c.mode_running);
        g.record_calls(kSfxPlay);
        ASSERT_EQ(g.call(kPlayerEntranceWait, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.step) << c.what;
        EXPECT_EQ(field(g, kPlayerSubState2), c.request_after) << c.what;
        EXPECT_EQ(field(g, kObjVisible), c.visible) << c.what;
        EXPECT_EQ(field(g, kObjFlip), c.flip) << c.what;
        EXPECT_EQ(byte_at(g, kStatusDisplayA), c.displays) << c.what;
        EXPECT_EQ(byte_at(g, kStatusDisplayB), c.displays) << c.what;
        EXPECT_EQ(byte_at(g, kScreenClampMode), c.clamp) << c.what;
        EXPECT_EQ(g.word(kP + kObjVx), c.vx) << c.what;
        EXPECT_EQ(g.word(kP + kObjVy), c.vy) << c.what;
        EXPECT_EQ(g.word(kP + kObjAx), c.ax) << c.what;
        EXPECT_EQ(g.word(kP + kObjAy), c.ay) << c.what;
        EXPECT_EQ(g.half(kP + kObjXPixel), c.x) << c.what;
        EXPECT_EQ(g.half(kP + kObjYPixel), c.y) << c.what;
        const auto& sounds = g.calls_of(kSfxPlay);
        ASSERT_EQ(sounds.size(), c.sound < 0 ? 0u : 1u) << c.what;
        if (c.sound >= 0) {
            EXPECT_EQ(sounds[0].a[0], static_cast<u32>(c.sound)) << c.what;
        }
        // Paired with the call count below: the number alone would not show an animation started
        // twice.
        EXPECT_EQ(field(g, kObjAnimNumber), c.anim < 0 ? 0xEE : c.anim) << c.what;
        const auto anims = g.m.calls_to(kObjAnimSet);
        ASSERT_EQ(anims.size(), c.anim < 0 ? 0u : 1u) << c.what;
        if (c.anim >= 0) {
            EXPECT_EQ(anims[0].a[0], kP) << c.what;
        }
    }
}

// The mode-running test's path: the first block and the frame's close, less the flag's load
// and the close's two.
TEST(PlayerEntrance, AWaitWhileTheModeRunsCostsTwoBlocks)
{
    GameMachine g;
    // The record is left unprepared because this path never reads it: its three loads are the mode
    // flag and the two saved registers.
    put_byte(g, kModeTaskRunning, 1);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerEntranceWait, {kP}), End::Returned);
    EXPECT_EQ(g.cycles(), instructions_of({{kPlayerEntranceWait, 0x8010BF3C}, {0x8010BFEC, kPlayerEntranceDrop}}) - 3);
}

TEST(PlayerEntrance, TheDropCountsDownAndStopsOnTheFloor)
{
    struct Case {
        const char* what;
        // The starting countdown, the game-wide rise flag and the contact byte. Bit 0x80 is the
        // floor; 0x20 is a wall and must not end the drop.
        u8 count, rise_flag, contact;
        // The rise flag is cleared only in the frame where the countdown goes from 1 to 0. A
        // countdown that is already 0 stays there, does not wrap to 255, and leaves the flag as it
        // was.
        u8 count_after, rise_after, step_after;
        i32 dy;  // pixels moved
        bool lands;
    } cases[] = {
        {"countdown already 0: the flag is left", 0, 1, 0, 0, 1, 1, 8, false},
        {"countdown 1 runs out: the flag is cleared", 1, 1, 0, 0, 0, 1, 8, false},
        {"countdown 5", 5, 1, 0, 4, 1, 1, 8, false},
        {"on the floor: no move, step 2", 0, 1, 0x80, 0, 1, 2, 0, true},
        {"a wall contact alone keeps falling", 3, 1, 0x20, 2, 1, 1, 8, false},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_player_tables(g);
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerState, 1);
        set_field(g, kPlayerEntranceCount, c.count);
        // Set by hand because the step is called directly; in a real frame the update fills this
        // byte from the two contact sources before the top state runs.
        set_field(g, kPlayerContact, c.contact);
        put_byte(g, kExitRiseFlag, c.rise_flag);
        g.put_word(kP + kObjX, 0x00300000);
        g.put_word(kP + kObjY, 0x00200000);
        g.put_word(kP + kObjVy, 0xFFF80000);
        // The animation is started for real, so that the drop has a valid script and timer to
        // step.
        ASSERT_EQ(g.call(kObjAnimSet, {kP, 10}), End::Returned);
        ASSERT_EQ(g.call(kPlayerEntranceDrop, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kPlayerEntranceCount), c.count_after) << c.what;
        EXPECT_EQ(byte_at(g, kExitRiseFlag), c.rise_after) << c.what;
        EXPECT_EQ(field(g, kPlayerState), c.step_after) << c.what;
        // A pixel count becomes 16.16 by shifting: 0x00200000 plus 8 << 16 is 0x00280000. On the
        // floor dy is 0, so the frame that lands must not move the player at all.
        EXPECT_EQ(g.word(kP + kObjY), static_cast<u32>(0x00200000 + (c.dy << 16))) << c.what;
        EXPECT_EQ(g.word(kP + kObjX), 0x00300000u) << c.what;
        EXPECT_EQ(g.word(kP + kObjVy), c.lands ? 0u : 0xFFF80000u) << c.what;
        EXPECT_EQ(field(g, kObjAnimNumber), c.lands ? 11 : 10) << c.what;
        // Falling steps animation 10 (its timer down by one); landing starts 11 afresh.
        EXPECT_EQ(field(g, kObjFrameTimer), c.lands ? kStageAnimTicks : kStageAnimTicks - 1) << c.what;
    }
}

TEST(PlayerEntrance, TheLandingFillsLifeUntilItsAnimationEnds)
{
    struct Case {
        const char* what;
        // Life goes up by one per landing frame and is held at 40. The entrance ends with the
        // animation and not with the life, so the last row goes into play at 13.
        u8 life;
        u8 ticks_left;  // steps of the landing animation before this frame's ends it
        u8 life_after, top_after;
    } cases[] = {
        {"life 0 mid-animation", 0, 3, 1, 1},
        {"life 39 reaches 40", 39, 3, 40, 1},
        {"life 40 stays", 40, 3, 40, 1},
        {"the last frame ends the entrance with the life reached", 12, 1, 13, 2},
    };
    for (const Case& c : cases) {
        GameMachine g;
        put_player_tables(g);
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerTopState, 1);
        set_field(g, kPlayerState, 2);
        set_field(g, kObjLife, c.life);
        // Locked to begin with, so that the unlock on entering play can be seen; while the landing
        // goes on the lock must stay 1.
        put_byte(g, kStartLock, 1);
        ASSERT_EQ(g.call(kObjAnimSet, {kP, 11}), End::Returned);
        // Has to come after the animation start, which sets this timer itself. With 1 left, the
        // next step moves on to the entry that ends the animation.
        set_field(g, kObjFrameTimer, c.ticks_left);
        ASSERT_EQ(g.call(kPlayerEntranceLand, {kP}), End::Returned) << c.what;
        EXPECT_EQ(field(g, kObjLife), c.life_after) << c.what;
        EXPECT_EQ(field(g, kPlayerTopState), c.top_after) << c.what;
        // On the change to play the state byte returns to 0, the standing state; otherwise the
        // landing's own step number 2 would be taken for an action state.
        EXPECT_EQ(field(g, kPlayerState), c.top_after == 2 ? 0 : 2) << c.what;
        EXPECT_EQ(byte_at(g, kStartLock), c.top_after == 2 ? 0 : 1) << c.what;
    }
}

TEST(PlayerEntrance, TheWalkInEndsWhenLifeIsExactlyForty)
{
    struct Case {
        u8 life;
        // One frame for each point still missing from 40: a life of 20 needs 20 frames, and 39
        // ends the walk on the first call.
        u32 frames;  // until play
    } cases[] = {{0, 40}, {39, 1}, {20, 20}};
    for (const Case& c : cases) {
        GameMachine g;
        put_player_tables(g);
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerTopState, 1);
        set_field(g, kPlayerState, 3);
        set_field(g, kObjLife, c.life);
        g.put_word(kP + kObjX, 0xFFF00000);  // camera x - 16 for a camera at 0
        g.put_word(kP + kObjY, 0x00780000);
        g.put_word(kP + kObjVx, 0x20000);
        put_byte(g, kScreenClampMode, 2);
        put_byte(g, kStartLock, 1);
        ASSERT_EQ(g.call(kObjAnimSet, {kP, 2}), End::Returned);
        u32 n = 0;
        // The limit keeps a walk that never ends from hanging the test; the frame count below then
        // fails instead.
        while (field(g, kPlayerTopState) == 1 && n < 300) {
            // The clamp must stay at 2 during the whole walk, while the player may still be
            // outside the view, and return to 1 only on entering play.
            ASSERT_EQ(byte_at(g, kScreenClampMode), 2) << n;
            ASSERT_EQ(g.call(kPlayerEntranceWalkIn, {kP}), End::Returned);
            ++n;
        }
        EXPECT_EQ(n, c.frames) << int{c.life};
        EXPECT_EQ(field(g, kObjLife), 40) << int{c.life};
        EXPECT_EQ(field(g, kPlayerTopState), 2) << int{c.life};
        EXPECT_EQ(field(g, kPlayerState), kStateFreeMove) << int{c.life};
        EXPECT_EQ(byte_at(g, kScreenClampMode), 1) << int{c.life};
        EXPECT_EQ(byte_at(g, kStartLock), 0) << int{c.life};
        // Unsigned arithmetic wraps as the game's words do. For 40 frames, 0xFFF00000 (-16) plus
        // 80 pixels gives 0x00400000, pixel 64.
        EXPECT_EQ(g.word(kP + kObjX), 0xFFF00000u + 0x20000u * c.frames) << int{c.life};
        EXPECT_EQ(g.word(kP + kObjY), 0x00780000u) << "no floor or wall is tested: " << int{c.life};
    }
    // A life that passes 40 by wrapping never matches: the walk goes on.
    GameMachine g;
    put_player_tables(g);
    g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
    set_field(g, kPlayerTopState, 1);
    // Already past 40: the step compares for equality and has no upper cap, unlike the landing, so
    // the life goes to 42 and the entrance carries on.
    set_field(g, kObjLife, 41);
    ASSERT_EQ(g.call(kObjAnimSet, {kP, 2}), End::Returned);
    ASSERT_EQ(g.call(kPlayerEntranceWalkIn, {kP}), End::Returned);
    EXPECT_EQ(field(g, kObjLife), 42);
    EXPECT_EQ(field(g, kPlayerTopState), 1);
}

TEST(PlayerEntrance, WalkInResumedAtItsCallReturns)
{
    GameMachine g;
    put_player_tables(g);
    // The two values take the two ways out of the step: 0 continues the walk, and 39 reaches 40
    // and goes into play in the same call.
    const u8 lives[] = {0, 39};
    const auto run = [&](size_t i) {
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kObjLife, lives[i]);
        g.put_word(kP + kObjVx, 0x20000);
        // EXPECT and not ASSERT, because a failing ASSERT executes a plain return, which does not
        // compile in a lambda that returns a string.
        EXPECT_EQ(g.call(kObjAnimSet, {kP, 2}), End::Returned);
        const End end = g.call(kPlayerEntranceWalkIn, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes);
    };
    EXPECT_EQ(check_resumes(g, {0x8010C12C, 0x8010C134}, std::size(lives), run), std::vector<u32>{});
}

// ---- Whole entrances on the test stage, frame by frame ----

TEST(PlayerEntrance, ADropOntoTheStageFloor)
{
    GameMachine g;
    put_player_stage(g);
    put_player_tables(g);
    stand_in_update_helpers(g);
    // Created before the first frame so that its count covers the whole entrance; it must still be
    // 0 at the end.
    PlayerRecordBounds bounds(g);
    // The play state's first frame ends the walk: stand it in to stop there.
    g.record_calls(kPlayerTopPlay);
    g.record_calls(kSfxPlay);
    // Much shorter than the fall of 16 frames, so the test sees the countdown run, reach 0 and
    // then rest at 0 while the player is still in the air.
    constexpr u8 kCountdown = 3;
    put_player_as_set_up(g, kCountdown);
    // The set-up's frame, then the wait's: at the top of the view, falling 8 pixels a frame.
    PlayerView v = run_player_frame(g, 0);
    EXPECT_EQ(v.top, 1);
    EXPECT_EQ(v.state, 0);
    // The set-up leaves the entrance request alone, which is why the wait can act on it in the
    // very next frame.
    v = run_player_frame(g, 0);
    EXPECT_EQ(v.state, 1);
    EXPECT_EQ(v.y >> 16, kStageCameraY);
    EXPECT_EQ(v.x >> 16, kStageStartX);
    // The drop: the box's bottom (y + 12) comes within 4 pixels above the floor's top row after
    // k frames, where 16 + 8 k + 12 >= 160 - 4 first: k = 16; the map collision then puts the
    // bottom on the row above the floor. The frame after, the floor bit stops the drop.
    const i32 frames = (kStageFloorTop - 4 - kStageBoxHalfHeight - kStageCameraY + 7) / 8;
    // The numbers are (160 - 4 - 12 - 16 + 7) / 8 = 135 / 8 = 16, where the 7 rounds up. The fixed
    // value catches a change to the stage constants that would make the explanation above wrong.
    ASSERT_EQ(frames, 16);
    for (i32 k = 1; k <= frames; ++k) {
        v = run_player_frame(g, 0);
        ASSERT_EQ(v.state, 1) << k;
        // The last frame is left out because the collision corrects it: the fall alone would reach
        // 16 + 128 = 144, but the player is set down at 147.
        if (k < frames) {
            ASSERT_EQ(v.y >> 16, kStageCameraY + 8 * k) << k;
        }
        // From 3 the byte reads 2, 1, 0 after the first three frames and then stays 0. The rise
        // flag follows it, still 1 after frame 2 and cleared in frame 3.
        EXPECT_EQ(field(g, kPlayerEntranceCount), k < kCountdown ? kCountdown - k : 0) << k;
        EXPECT_EQ(byte_at(g, kExitRiseFlag), k < kCountdown ? 1 : 0) << k;
    }
    // 160 - 1 - 12 = 147 is the centre's row when the box's bottom is on row 159, just above the
    // floor.
    EXPECT_EQ(v.y >> 16, kStageFloorTop - 1 - kStageBoxHalfHeight);
    EXPECT_EQ(v.contact, 0) << "the floor bit is folded on the next frame";
    // The full word with its fraction is kept, so the later comparisons also catch a drift of less
    // than a pixel.
    const i32 rest = v.y;
    // The collision set the floor bit at the end of the last falling frame. This frame's update
    // folds it into the contact byte first, and only then can the drop see it.
    v = run_player_frame(g, 0);
    EXPECT_EQ(v.state, 2);
    EXPECT_EQ(v.vy, 0);
    EXPECT_EQ(v.y, rest);
    EXPECT_EQ(field(g, kObjAnimNumber), 11);
    // The landing: its animation's first entry lasts kStageAnimTicks frames, each adding one
    // to life; the frame that reaches the end-marked entry starts play from standing.
    for (u32 k = 1; k <= kStageAnimTicks; ++k) {
        // Life and animation advance together here, so life equals k, and top state 2 appears in
        // the same frame as the last point.
        v = run_player_frame(g, 0);
        EXPECT_EQ(v.life, k) << k;
        EXPECT_EQ(v.top, k < kStageAnimTicks ? 1 : 2) << k;
    }
    EXPECT_EQ(v.state, kStateStand);
    EXPECT_EQ(v.y, rest);
    // The handler is chosen once per frame, so the landing's change to top state 2 takes effect on
    // the next frame and play has not been called yet.
    EXPECT_EQ(g.calls_of(kPlayerTopPlay).size(), 0u);
    EXPECT_EQ(g.calls_of(kSfxPlay).size(), 1u) << "the drop's sound, once";
    EXPECT_EQ(bounds.stores, 0u);
}

// The walk-in, asked for by other game code after the set-up (which clears the entrance kind):
// from the camera's left edge less 16 at 2 pixels a frame, life up by one a frame, play in the
// free-move state on the 40th frame, 80 pixels on, whatever the map.
TEST(PlayerEntrance, AWalkInOntoTheStage)
{
    // Not zero, so that a start position which ignored the camera would be wrong: the walk must
    // begin at 32 - 16 = 16.
    constexpr i32 kCameraX = 32;
    GameMachine g;
    put_player_stage(g);
    put_player_tables(g);
    stand_in_update_helpers(g);
    g.record_calls(kPlayerTopPlay);
    PlayerRecordBounds bounds(g);
    // Replaces the horizontal camera position left by the stage fixture and therefore has to come
    // after it.
    g.put_half(kLayerRecord0 + kLayerX, kCameraX);
    put_player_as_set_up(g);
    run_player_frame(g, 0);
    // Must fall between these two frames: set earlier, the set-up would clear it again; set later,
    // the wait would already have begun a drop.
    set_field(g, kPlayerFreeMove, 1);
    PlayerView v = run_player_frame(g, 0);
    EXPECT_EQ(v.state, 3);
    EXPECT_EQ(v.x >> 16, kCameraX - 16);
    EXPECT_EQ(v.y >> 16, kStageCameraY + 120);
    EXPECT_EQ(byte_at(g, kScreenClampMode), 2);
    for (u32 k = 1; k <= 40; ++k) {
        v = run_player_frame(g, 0);
        ASSERT_EQ(v.life, k);
        ASSERT_EQ(v.top, k < 40 ? 1 : 2) << k;
        // Compares the whole fixed-point word, so the fraction must stay 0 too. After 40 frames x
        // is 16 + 80 = 96.
        ASSERT_EQ(v.x, (kCameraX - 16 + 2 * static_cast<i32>(k)) << 16) << k;
        ASSERT_EQ(v.y >> 16, kStageCameraY + 120) << k;
    }
    EXPECT_EQ(v.state, kStateFreeMove);
    EXPECT_EQ(byte_at(g, kScreenClampMode), 1);
    EXPECT_EQ(g.calls_of(kPlayerTopPlay).size(), 0u);
    EXPECT_EQ(bounds.stores, 0u);
}

// ---- player_top_play ----

const std::vector<u32> kPlayCallees = {kPlayerLockonRecount, kPlayerVariantCycle, kPlayerChargeInput,
                                       kPlayerLethalCheck, kSfxPlay};
// Base of the action-state doubles, 16 bytes apart like the others: state 26, the highest used
// below, is at 0x800883A0.
constexpr u32 kActionDouble = 0x80088200;

TEST(PlayerPlay, TheHoldTheActionStateAndTheDefeat)
{
    struct Case {
        const char* what;
        // The hold flag, the action state to dispatch and the life on entry. Hold and defeat are
        // independent, so the rows combine them.
        u8 hold, state, life;
        bool lethal;  // the lethal check's double sets life 0, as it does on a lethal tile
        bool defeated;
    } cases[] = {
        {"playing", 0, 5, 30, false, false},
        {"held: no variant cycle, action state or charge", 1, 5, 30, false, false},
        {"life 0 ends play", 0, 0, 0, false, true},
        {"held with life 0 still ends play", 1, 26, 0, false, true},
        {"a lethal tile ends play in the frame", 0, 3, 30, true, true},
    };
    for (const Case& c : cases) {
        GameMachine g;
        // Every entry of the table is filled, but only the one for the row's state is recorded.
        for (u32 i = 0; i < kPlayerActionStateCount; ++i)
            g.put_word(kPlayerActionStates + 4 * i, kActionDouble + 0x10 * i);
        g.record_calls(kActionDouble + 0x10 * c.state);
        for (u32 callee : kPlayCallees)
            g.record_calls(callee);
        // Registered after the loop so that it takes the place of the plain double. Life is above
        // 0 on entry in this row, so the defeat can only be found if life is tested after the
        // lethal check.
        if (c.lethal)
            g.record_calls(kPlayerLethalCheck, 0, 0, [&](CPUState*) { set_field(g, kObjLife, 0); });
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerTopState, 2);
        set_field(g, kPlayerState, c.state);
        // The sub-states, the visible flag and the values set below are all different from what a
        // defeat writes, so the same marks prove both the clearing on defeat and the absence of
        // writes otherwise.
        set_field(g, kPlayerSubState, 4);
        set_field(g, kPlayerSubState2, 6);
        set_field(g, kObjVisible, 1);
        set_field(g, kPlayerAltLife, 1);
        set_field(g, kPlayerHold, c.hold);
        set_field(g, kObjLife, c.life);
        put_byte(g, kTimedModeEnergy, 9);
        put_byte(g, kStartLock, 0);
        ASSERT_EQ(g.call(kPlayerTopPlay, {kP}), End::Returned) << c.what;

        // The recount, like the lethal check, runs whether or not the player is held; the hold
        // removes only the three calls between them.
        std::vector<u32> order = {kPlayerLockonRecount};
        if (c.hold == 0)
            order.insert(order.end(), {kPlayerVariantCycle, kActionDouble + 0x10 * c.state, kPlayerChargeInput});
        order.push_back(kPlayerLethalCheck);
        if (c.defeated)
            order.push_back(kSfxPlay);
        std::vector<u32> all = kPlayCallees;
        all.push_back(kActionDouble + 0x10 * c.state);
        EXPECT_EQ(g.m.sequence_of(all), order) << c.what;
        for (u32 a : order)
            if (a != kSfxPlay) {
                for (const auto& call : g.calls_of(a))
                    EXPECT_EQ(call.a[0], kP) << std::hex << a << " " << c.what;
            }
        if (c.defeated) {
            EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 5u) << c.what;
            // Top state 3 with the state and both sub-states at 0, so the next handler starts from
            // its first step and not from the numbers of the interrupted action.
            EXPECT_EQ(field(g, kPlayerTopState), 3) << c.what;
            EXPECT_EQ(field(g, kPlayerState), 0) << c.what;
            EXPECT_EQ(field(g, kPlayerSubState), 0) << c.what;
            EXPECT_EQ(field(g, kPlayerSubState2), 0) << c.what;
            EXPECT_EQ(field(g, kObjVisible), 0) << c.what;
            EXPECT_EQ(field(g, kPlayerAltLife), 0) << c.what;
            EXPECT_EQ(byte_at(g, kTimedModeEnergy), 0) << c.what;
            EXPECT_EQ(byte_at(g, kStartLock), 1) << c.what;
        } else {
            EXPECT_EQ(field(g, kPlayerTopState), 2) << c.what;
            EXPECT_EQ(field(g, kPlayerState), c.state) << c.what;
            EXPECT_EQ(field(g, kPlayerSubState), 4) << c.what;
            EXPECT_EQ(field(g, kObjVisible), 1) << c.what;
            EXPECT_EQ(byte_at(g, kTimedModeEnergy), 9) << c.what;
            EXPECT_EQ(byte_at(g, kStartLock), 0) << c.what;
        }
    }
}

// The blink from 90: palette b + 1 on the 45 odd values, b on the even ones, b with the hit
// flag cleared at 0; held or defeated, the timer still counts.
TEST(PlayerPlay, TheBlinkAlternatesThePalette)
{
    // With bank 2 the table gives a base of 0x30, so the palette must alternate between 0x31 and
    // 0x30.
    constexpr u8 kBank = 2, kBase = 0x30;
    for (u8 hold : {0, 1}) {
        GameMachine g;
        // All entries share one double, since the blink does not depend on which action state
        // runs.
        for (u32 i = 0; i < kPlayerActionStateCount; ++i)
            g.put_word(kPlayerActionStates + 4 * i, kActionDouble);
        g.record_calls(kActionDouble);
        for (u32 callee : kPlayCallees)
            g.record_calls(callee);
        put_byte(g, kBankPaletteTable + kBank, kBase);
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerTopState, 2);
        set_field(g, kObjAnimBank, kBank);
        // Above 0 so that play goes on for all 90 frames; the frame with a defeat is tried
        // separately below.
        set_field(g, kObjLife, 10);
        set_field(g, kPlayerHold, hold);
        set_field(g, kPlayerHitFlag, 1);
        set_field(g, kPlayerBlinkTimer, 90);
        set_field(g, kObjPalette, 0x99);
        u32 odd = 0;
        // n is the timer after the call, so the first frame goes from 90 to 89 and already shows
        // the odd palette.
        for (int n = 89; n >= 0; --n) {
            ASSERT_EQ(g.call(kPlayerTopPlay, {kP}), End::Returned);
            ASSERT_EQ(field(g, kPlayerBlinkTimer), n);
            const u8 want = n % 2 == 1 ? kBase + 1 : kBase;
            odd += n % 2;
            ASSERT_EQ(field(g, kObjPalette), want) << n;
            // The hit flag must last through the whole blink and fall in the frame that reaches 0,
            // not one frame before or after.
            ASSERT_EQ(field(g, kPlayerHitFlag), n == 0 ? 0 : 1) << n;
        }
        EXPECT_EQ(odd, 45u);
        // Run out, the timer leaves the palette alone.
        set_field(g, kObjPalette, 0x99);
        ASSERT_EQ(g.call(kPlayerTopPlay, {kP}), End::Returned);
        // A timer at 0 must stay there; counting on would wrap it to 255 and start another blink.
        EXPECT_EQ(field(g, kPlayerBlinkTimer), 0);
        EXPECT_EQ(field(g, kObjPalette), 0x99);
    }
    // In the frame that ends play the blink still runs after the defeat.
    GameMachine g;
    for (u32 callee : kPlayCallees)
        g.record_calls(callee);
    put_byte(g, kBankPaletteTable, kBase);
    g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
    set_field(g, kPlayerTopState, 2);
    // Held, so no action state is dispatched and this machine needs no action table. The zeroed
    // record also gives life 0, which causes the defeat.
    set_field(g, kPlayerHold, 1);
    set_field(g, kPlayerBlinkTimer, 4);
    ASSERT_EQ(g.call(kPlayerTopPlay, {kP}), End::Returned);
    EXPECT_EQ(field(g, kPlayerTopState), 3);
    // The timer goes from 4 to 3, an odd value, so base + 1 shows that the blink ran even though
    // the top state had just become 3.
    EXPECT_EQ(field(g, kObjPalette), kBase + 1);
}

TEST(PlayerPlay, ResumedAtEachBlockStartWithARow)
{
    GameMachine g;
    for (u32 i = 0; i < kPlayerActionStateCount; ++i)
        g.put_word(kPlayerActionStates + 4 * i, kActionDouble);
    // Writes a state the rows do not start with, so a run in which the action state was skipped
    // leaves different bytes in the record.
    g.record_calls(kActionDouble, 0, 0, [&](CPUState*) { set_field(g, kPlayerState, 7); });
    for (u32 callee : kPlayCallees)
        g.record_calls(callee);
    // The rows cover playing with a blink, a defeat with a blink, a held defeat whose timer runs
    // out, and playing with the timer already at 0.
    struct Case {
        u8 hold, life, blink;
    } cases[] = {{0, 10, 5}, {0, 0, 2}, {1, 0, 1}, {0, 10, 0}};
    const auto run = [&](size_t i) {
        g.put_bytes(kP, std::string(kPlayerRecordBytes, '\0'));
        set_field(g, kPlayerTopState, 2);
        set_field(g, kPlayerHold, cases[i].hold);
        set_field(g, kObjLife, cases[i].life);
        set_field(g, kPlayerBlinkTimer, cases[i].blink);
        // Filled with 3, a value that the defeat does not write: it sets the energy to 0 and the
        // lock to 1, so both writes change the result string.
        g.put_bytes(kTimedModeEnergy, std::string(4, '\x03'));  // up to the Start lock
        const End end = g.call(kPlayerTopPlay, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(kTimedModeEnergy, 4);
    };
    EXPECT_EQ(check_resumes(g, {0x8010C19C, 0x8010C1B0, 0x8010C1D0, 0x8010C1D8, 0x8010C1E0, 0x8010C208},
                            std::size(cases), run),
              std::vector<u32>{});
}

} // namespace
