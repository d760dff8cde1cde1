// The defeat burst (the record out of use, sixteen third-pool bursts at the player's position in
// the free records' order, a full pool skipping its numbers, nothing on later frames) and the
// exit sequence through `player_exit_steps`: the camera frozen and the target set, the walk's pad
// words and its advance, the award choice by the stage byte, the departure and the award branch
// walked frame by frame against the frame numbers the sequence's own constants give, with
// interrupts taken at the resume points. `player_state_run` is another area's routine: a double
// stands in for it here and moves the player as the case says (the saved state's walk, jump and
// fall), which is what the steps' advances then depend on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/translated_game/player_fixtures.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/game_sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The stage number decides how the exit ends: the choice in step 2 reads it, and the
// frame-by-frame tests set it to pick the departure (0) or the award branch (1 to 8).
constexpr u32 kStageByte = kStageVars + kStage;

// The records of a pool whose in-use byte is `in_use`.
std::vector<u32> records_in_use(const GameMachine& g, const ObjPool& pool, u8 in_use = 1)
{
    // Filled in pool order, so the first element is the lowest record. The tests rely on this when
    // they check that a new object took the first free one.
    std::vector<u32> found;
    for (u32 i = 0; i < pool.records; ++i)
        if (byte_at(g, record_of(pool, i) + kObjInUse) == in_use)
            found.push_back(record_of(pool, i));
    return found;
}


// ---- The defeat burst ----

TEST(PlayerDefeatAndExit, TheBurstTakesTheRecordOutOfUseAndFillsTheFreeRecordsInOrder)
{
    struct Case {
        const char* name;
        // Indices into the pool, not addresses. The array is not const because the last two lists
        // are filled in by the loops below.
        std::vector<u32> taken;  // third-pool records in use before the burst
    } cases[] = {
        {"an empty pool", {}},
        {"three taken at the front", {0, 2, 3}},
        {"four free", {}},  // filled below: all but 10, 20, 30 and 63
        {"a full pool", {}},
    };
    cases[2].taken.clear();
    // Leaves free records scattered through the pool, the very last one included, so that the
    // search has to run to the end.
    for (u32 i = 0; i < kPoolP3.records; ++i)
        if (i != 10 && i != 20 && i != 30 && i != 63)
            cases[2].taken.push_back(i);
    for (u32 i = 0; i < kPoolP3.records; ++i)
        cases[3].taken.push_back(i);

    GameMachine g;
    g.record_calls(kObjAnimSet);
    for (const Case& c : cases) {
        g.forget_calls();
        clear_player(g);
        // Marks in every field the burst does not write, so that a stray store shows.
        fill_records(g, kPoolP3, '\x5A');
        // Has to follow the fill: the marker in the in-use byte would make every record look
        // taken.
        for (u32 i = 0; i < kPoolP3.records; ++i)
            put_byte(g, record_of(kPoolP3, i) + kObjInUse, 0);
        for (u32 i : c.taken)
            put_byte(g, record_of(kPoolP3, i) + kObjInUse, 1);
        put_byte(g, kP + kObjInUse, 1);
        put_byte(g, kP + kPlayerTopState, 3);
        put_byte(g, kP + kPlayerByte103, 1);
        // Both coordinates have two different bytes, so a store of only the low byte or in the
        // wrong byte order shows in the comparison below.
        g.put_half(kP + kObjXPixel, 0xFF38);  // -200
        g.put_half(kP + kObjYPixel, 0x0123);
        // Taken after the in-use bytes are set, so it serves both as the expected content of
        // untouched records and as the list of which ones were free.
        const std::string before = g.bytes(kPoolP3.base, kPoolP3.bytes());
        ASSERT_EQ(g.call(kPlayerDeathBurst, {kP}), End::Returned) << c.name;

        EXPECT_EQ(byte_at(g, kP + kObjInUse), 0) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerTopState), 3) << c.name << ": the top state is left to other code";
        // This is what makes the burst happen once: the next test shows that later calls with it
        // set do nothing.
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerByte103), 0) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerHitFlag), 1) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerProtectScript), 1) << c.name;
        EXPECT_EQ(byte_at(g, kP + kPlayerHitGuard), 1) << c.name;
        const auto& anims = g.calls_of(kObjAnimSet);
        ASSERT_EQ(anims.size(), 1u) << c.name;
        EXPECT_EQ(anims[0].a[0], kP);
        EXPECT_EQ(anims[0].a[1], 19u);

        // Burst n in the n-th free record, as long as free records last.
        u32 n = 0;
        // With records 0, 2 and 3 taken, burst 0 goes to record 1, burst 1 to record 4 and burst
        // 15 to record 18. With four free, bursts 0 to 3 land in 10, 20, 30 and 63 and the other
        // twelve are lost.
        for (u32 i = 0; i < kPoolP3.records; ++i) {
            const u32 rec = record_of(kPoolP3, i);
            std::string want = before.substr(i * kPoolP3.record_bytes, kPoolP3.record_bytes);
            const bool was_free = want[kObjInUse] == 0;
            // At most sixteen records are claimed, however many are free. Beyond that a free
            // record must keep its marks.
            if (was_free && n < 16) {
                want[kObjInUse] = 1;
                want[kObjKind] = 0;
                want[kObjParam] = static_cast<char>(n);
                want[kObjXPixel] = '\x38';
                want[kObjXPixel + 1] = '\xFF';
                want[kObjYPixel] = '\x23';
                want[kObjYPixel + 1] = '\x01';
                ++n;
            }
            // Compared for each record in the pool, so a burst written over one already in use
            // would show too.
            EXPECT_EQ(g.bytes(rec, kPoolP3.record_bytes), want) << c.name << ": record " << i;
        }
    }
}

TEST(PlayerDefeatAndExit, TheBurstIsMadeOnceAndLaterFramesCostTheirTwoBlocks)
{
    GameMachine g;
    g.record_calls(kObjAnimSet);
    clear_player(g);
    fill_records(g, kPoolP3, '\0');
    put_byte(g, kP + kPlayerTopState, 3);
    ASSERT_EQ(g.call(kPlayerDeathBurst, {kP}), End::Returned);
    ASSERT_EQ(records_in_use(g, kPoolP3).size(), 16u);
    // Both are copied after the burst, as the later frames must leave them byte for byte the same.
    const std::string player = g.bytes(kP, kPlayerRecordBytes), pool = g.bytes(kPoolP3.base, kPoolP3.bytes());
    g.forget_calls();
    g.time_loads(false);
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_EQ(g.call(kPlayerDeathBurst, {kP}), End::Returned);
    EXPECT_EQ(g.bytes(kP, kPlayerRecordBytes), player);
    EXPECT_EQ(g.bytes(kPoolP3.base, kPoolP3.bytes()), pool) << "no retry on a later frame";
    EXPECT_TRUE(g.calls_of(kObjAnimSet).empty());
    // The entry block and the frame's close; their loads are +3 and the three saved words.
    EXPECT_EQ(g.cycles(), instructions_of({{0x8010EB88, 0x8010EBA8}, {0x8010EC28, 0x8010EC40}}) - 4);
}

TEST(PlayerDefeatAndExit, TheBurstResumedAtEachBlockStart)
{
    // Records taken before the burst: none, the first 5, all but the last 2, all.
    const u32 taken[] = {0, 5, 62, 64};
    GameMachine g;
    g.record_calls(kObjAnimSet);
    const auto run = [&](size_t i) {
        clear_player(g);
        fill_records(g, kPoolP3, '\0');
        for (u32 k = 0; k < taken[i]; ++k)
            put_byte(g, record_of(kPoolP3, k) + kObjInUse, 1);
        // A different position in each case, so the bursts' copied x differs from run to run.
        g.put_half(kP + kObjXPixel, static_cast<u16>(40 + i));
        const End end = g.call(kPlayerDeathBurst, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(kPoolP3.base, kPoolP3.bytes()) + std::to_string(g.r[29]);
    };
    EXPECT_EQ(check_resumes(g, {0x8010EBE4, 0x8010EBF0}, std::size(taken), run), std::vector<u32>{});
}

// ---- Exit step 0 ----

TEST(PlayerDefeatAndExit, TheStartFreezesTheCameraAndSetsTheTarget)
{
    // Step 0 skips the walk and goes straight to step 2 only if the player is on the floor and
    // exactly at the target, camera x + 160. With the camera at 100, x = 260 does so, while 259
    // and 261 go to step 1.
    struct Case {
        u16 camera_x, camera_y, x;
        bool ground;
        u8 step;
    } cases[] = {
        {100, 40, 260, true, 2},
        {100, 40, 260, false, 1},
        {100, 40, 259, true, 1},
        {100, 40, 261, true, 1},
        {0xFFF0, 8, 144, true, 2},         // the target on 16 bits: -16 + 160
        {0x7FF0, 0, 0x8090, true, 2},      // a target past 32767 compared as the signed x
        {0, 0xFF00, 160, true, 2},
    };
    GameMachine g;
    for (const Case& c : cases) {
        clear_player(g);
        g.put_half(kCameraX, c.camera_x);
        g.put_half(kCameraY, c.camera_y);
        put_byte(g, kExitCameraXMode, 1);
        put_byte(g, kExitCameraYMode, 3);
        // The two axes get different marks, so limits left alone or filled from the wrong axis can
        // be told apart in a failure.
        for (u32 a : kExitCameraXLimits)
            g.put_half(a, 0x5555);
        for (u32 a : kExitCameraYLimits)
            g.put_half(a, 0x6666);
        put_byte(g, kP + kPlayerTopState, 4);
        g.put_half(kP + kObjXPixel, c.x);
        // On the ground a second contact bit is set beside the floor's, and in the air the
        // ceiling's is set. The step must therefore test the floor bit itself, not whether the
        // byte is nonzero or equal to one value.
        put_byte(g, kP + kPlayerContact, c.ground ? kContactFloor | kContactPushedLeft : kContactCeiling);
        g.put_word(kP + kObjVy, 0x12345);
        g.put_half(kP + kPlayerSavedPadPrevious, 0x40);
        for (u32 f : {kPlayerCharge, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst})
            put_byte(g, kP + f, 7);
        g.put_word(kP + kObjVx, 0x777);
        ASSERT_EQ(g.call(kPlayerExitStart, {kP}), End::Returned);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.step) << c.x;
        EXPECT_EQ(byte_at(g, kExitCameraXMode), 0);
        EXPECT_EQ(byte_at(g, kExitCameraYMode), 0);
        // All the limits of an axis take the camera's present position, which leaves it no room to
        // move. With both modes at 0 as well, the screen stays put for the rest of the exit.
        for (u32 a : kExitCameraXLimits)
            EXPECT_EQ(g.half(a), c.camera_x) << std::hex << a;
        for (u32 a : kExitCameraYLimits)
            EXPECT_EQ(g.half(a), c.camera_y) << std::hex << a;
        // The sum wraps at 16 bits: 0xFFF0 + 160 gives 0x0090, which is 144.
        EXPECT_EQ(g.half(kP + kPlayerScriptTargetX), static_cast<u16>(c.camera_x + 160));
        EXPECT_EQ(g.word(kP + kObjVy), 0u);
        EXPECT_EQ(g.word(kP + kObjVx), 0x777u) << "vx is left";
        EXPECT_EQ(g.half(kP + kPlayerSavedPadPrevious), 0);
        for (u32 f : {kPlayerCharge, kPlayerGrapple, kPlayerActionBusy, kPlayerBurst})
            EXPECT_EQ(byte_at(g, kP + f), 0) << f;
        EXPECT_EQ(byte_at(g, kP + kPlayerTopState), 4);
    }
}

// ---- Exit step 1 ----

TEST(PlayerDefeatAndExit, TheWalkStepsTowardTheTargetAndAdvancesWithinAPixelOnTheGround)
{
    // The step advances when the distance left after the saved state has run is at most one pixel
    // and the player is on the ground. From 255, a move of 4 ends at 259, one pixel short, and
    // advances; a move of 3 ends at 258 and does not.
    struct Case {
        i16 x, target;
        bool ground;
        i16 move;  // what the saved state's walk moves the player by under a direction
        u32 pad;
        // The return address tells which of the two calls was made: 0x8010ED84 is the one without
        // a pad and 0x8010EDB4 the one with a direction.
        u32 ret;
        u8 step;
    } cases[] = {
        {261, 260, true, 3, 0, 0x8010ED84, 2},            // within a pixel: no pad
        {259, 260, false, 3, 0, 0x8010ED84, 1},           // in the air: not yet
        {260, 260, true, 3, 0, 0x8010ED84, 2},
        {255, 260, true, 4, kPadRight, 0x8010EDB4, 2},    // the new distance counts
        {255, 260, true, 3, kPadRight, 0x8010EDB4, 1},
        {270, 260, true, 3, kPadLeft, 0x8010EDB4, 1},
        {262, 260, true, 1, kPadLeft, 0x8010EDB4, 2},
        {262, 260, false, 1, kPadLeft, 0x8010EDB4, 1},
        {-30000, 30000, true, 3, kPadRight, 0x8010EDB4, 1},  // the distance on 16 bits: 5536
    };
    GameMachine g;
    // Captured by reference below: the double is installed once, and each case changes how far it
    // moves the player by assigning this.
    i16 move = 0;
    g.record_calls(kPlayerStateRun, 0, 0, [&](CPUState* c) {
        const i16 x = static_cast<i16>(g.half(kP + kObjXPixel));
        // Register 5 is the second argument, the pad word. Without a direction the double does not
        // move the player, so the distance stays as the case set it.
        if (c->gpr[5] == kPadRight)
            g.put_half(kP + kObjXPixel, static_cast<u16>(x + move));
        else if (c->gpr[5] == kPadLeft)
            g.put_half(kP + kObjXPixel, static_cast<u16>(x - move));
    });
    for (const Case& c : cases) {
        g.forget_calls();
        clear_player(g);
        move = c.move;
        // Starts in step 1, so that a step left unchanged means the walk goes on.
        put_byte(g, kP + kPlayerState, 1);
        g.put_half(kP + kObjXPixel, static_cast<u16>(c.x));
        g.put_half(kP + kPlayerScriptTargetX, static_cast<u16>(c.target));
        put_byte(g, kP + kPlayerContact, c.ground ? kContactFloor : 0);
        ASSERT_EQ(g.call(kPlayerExitWalk, {kP}), End::Returned) << c.x;
        const auto& runs = g.calls_of(kPlayerStateRun);
        ASSERT_EQ(runs.size(), 1u) << c.x;
        EXPECT_EQ(runs[0].a[0], kP);
        EXPECT_EQ(runs[0].a[1], c.pad) << c.x;
        EXPECT_EQ(runs[0].ra, c.ret) << c.x;
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.step) << c.x;
        EXPECT_EQ(g.r[29], kStack) << "the frame released";
    }
    // The same cases, but returned as text for the resume check. Register 16 is included because a
    // routine has to hand it back as it found it, even when resumed halfway.
    const auto run = [&](size_t i) {
        g.forget_calls();
        clear_player(g);
        move = cases[i].move;
        put_byte(g, kP + kPlayerState, 1);
        g.put_half(kP + kObjXPixel, static_cast<u16>(cases[i].x));
        g.put_half(kP + kPlayerScriptTargetX, static_cast<u16>(cases[i].target));
        put_byte(g, kP + kPlayerContact, cases[i].ground ? kContactFloor : 0);
        const End end = g.call(kPlayerExitWalk, {kP});
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               std::to_string(g.calls_of(kPlayerStateRun).size()) + std::to_string(g.r[16]);
    };
    EXPECT_EQ(check_resumes(g, {0x8010ED84, 0x8010EDB4}, std::size(cases), run), std::vector<u32>{});
}

// ---- Exit step 2 ----

TEST(PlayerDefeatAndExit, TheChoiceTakesTheAwardBranchOnlyForAVariantNotYetAvailable)
{
    // The table starts at stage 1, so stage 4 reads index 3 and gets variant 9. All eight values
    // differ, and none equals its own stage or index, so a wrong index or a skipped lookup leads
    // to another record.
    const u8 awards[8] = {3, 5, 7, 9, 2, 4, 6, 8};  // the stage's variant for stages 1 to 8
    // Stages 0, 9 and 255 are outside the table and always depart through step 3. Within it, step
    // 6 is chosen only while the stage's variant is not yet available.
    struct Case {
        u8 stage;
        bool available;  // of the stage's variant
        u8 step;
    } cases[] = {
        {0, false, 3}, {9, false, 3}, {255, false, 3}, {1, true, 3},
        {1, false, 6}, {8, false, 6}, {4, false, 6},   {8, true, 3},
    };
    GameMachine g;
    g.record_calls(kPlayerStateRun);
    for (u32 i = 0; i < 8; ++i)
        put_byte(g, kStageVariantAwards + i, awards[i]);
    for (const Case& c : cases) {
        g.forget_calls();
        clear_player(g);
        g.put_bytes(kVariantRecords, std::string(16 * kVariantRecordBytes, '\0'));
        if (c.stage >= 1 && c.stage <= 8)
            put_byte(g, kVariantRecords + kVariantRecordBytes * awards[c.stage - 1] + kVariantAvailable,
                     c.available ? 1 : 0);
        // Every other variant available, so that a read of the wrong record shows.
        for (u32 k = 0; k < 16; ++k)
            if (c.stage < 1 || c.stage > 8 || k != awards[c.stage - 1])
                put_byte(g, kVariantRecords + kVariantRecordBytes * k + kVariantAvailable, 1);
        put_byte(g, kStageByte, c.stage);
        // The selected variant and the timer start at values the routine does not write. The award
        // branch must turn them into 0 and 1, and the departure must leave them alone.
        put_byte(g, kSelectedVariant, 5);
        put_byte(g, kP + kPlayerSelectTimer, 9);
        put_byte(g, kP + kPlayerState, 2);
        ASSERT_EQ(g.call(kPlayerExitChoose, {kP}), End::Returned);
        const auto& runs = g.calls_of(kPlayerStateRun);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].a[0], kP);
        EXPECT_EQ(runs[0].a[1], 0u);
        // Set on both branches, so it does not depend on the choice.
        EXPECT_EQ(byte_at(g, kP + kObjFlip), kFlipX);
        EXPECT_EQ(byte_at(g, kP + kPlayerState), c.step) << int(c.stage) << " " << c.available;
        EXPECT_EQ(byte_at(g, kSelectedVariant), c.step == 6 ? 0 : 5);
        EXPECT_EQ(byte_at(g, kP + kPlayerSelectTimer), c.step == 6 ? 1 : 9);
        EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0) << "the pose starts from +3 = 0";
    }
}

// ---- The departure, frame by frame ----

TEST(PlayerDefeatAndExit, TheDepartureWalkedFrameByFrame)
{
    // The start height and the camera's height fix how long the rise lasts, so changing either one
    // changes the number of frames worked out below.
    constexpr i16 kCamY = 40, kY0 = 120;
    constexpr u32 kPoseSteps = 3;  // the double marks the pose's end-marked entry on its third step
    GameMachine g;
    put_exit_steps(g);
    clear_player(g);
    g.record_calls(kPlayerStateRun);
    g.record_calls(kObjAnimSet);
    g.record_calls(kSfxPlay);
    u32 steps = 0;
    // Stands in for the animation by writing the frame entry the pose step looks at. The entry's
    // top bit is the end mark: 0x0005 lets the pose go on and 0x8005 ends it.
    g.record_calls(kObjAnimStep, 0, 0, [&](CPUState*) {
        ++steps;
        g.put_half(kP + kObjFrame, steps == kPoseSteps ? 0x8005 : 0x0005);
    });
    g.put_half(kCameraX, 100);
    g.put_half(kCameraY, kCamY);
    put_byte(g, kStageByte, 0);
    put_byte(g, kExitRiseFlag, 0);
    put_byte(g, kExitDoneFlag, 0);
    put_byte(g, kP + kPlayerTopState, 4);
    put_byte(g, kP + kObjVisible, 1);
    // This is camera x + 160 exactly and the player is on the floor, so step 0 goes straight to
    // step 2 and the walk does not take part in this test.
    g.put_half(kP + kObjXPixel, 260);
    g.put_half(kP + kObjYPixel, kY0);
    g.put_word(kP + kObjVx, 0x30000);
    put_byte(g, kP + kPlayerContact, kContactFloor);

    // The frames the steps take, from their constants: 0 and 2 one frame each, the pose until its
    // third step, the rise until y = y0 - 8k is above the camera, then the done step.
    u32 rise = 1;
    // Being level with the camera is not enough: 120 - 80 = 40 still counts as in view, and 120 -
    // 88 = 32 does not, so the rise takes 11 frames.
    while (!(kY0 - 8 * static_cast<i32>(rise) < kCamY))
        ++rise;
    // Each entry is the step left after a frame, so the frame that ends a step shows the next
    // step's number. For these constants the list is 2, then 3 three times, 4 eleven times and 5
    // three times.
    std::vector<u8> want{2, 3};
    for (u32 f = 1; f < kPoseSteps; ++f)
        want.push_back(3);
    want.push_back(4);
    for (u32 f = 1; f < rise; ++f)
        want.push_back(4);
    want.push_back(5);
    want.push_back(5);
    want.push_back(5);
    // With these constants it is 2 + 3 + 11 - 1 = 15, the last of the rise's frames. The later
    // checks count from it.
    const size_t rise_end = 2 + kPoseSteps + rise - 1;  // 0-based frame that leaves the rise

    std::vector<u8> got;
    for (size_t f = 0; f < want.size(); ++f) {
        ASSERT_EQ(g.call(kPlayerTopExit, {kP}), End::Returned) << f;
        got.push_back(byte_at(g, kP + kPlayerState));
        // The player disappears on the frame that ends the rise, while the done flag comes one
        // frame later, when the done step first runs. The rise flag is up from the rise's first
        // frame, number 5.
        EXPECT_EQ(byte_at(g, kObjVisible + kP), f >= rise_end ? 0 : 1) << f;
        EXPECT_EQ(byte_at(g, kExitDoneFlag), f > rise_end ? 1 : 0) << f;
        EXPECT_EQ(byte_at(g, kExitRiseFlag), f >= 2 + kPoseSteps ? 1 : 0) << f;
    }
    EXPECT_EQ(got, want);
    // Animation 33 belongs to the pose and 10 to the rise. Each is set once, on its step's first
    // frame, not again on each frame.
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), (std::vector<u32>{33, 10}));
    EXPECT_EQ(args_of(g.calls_of(kPlayerStateRun), 1), (std::vector<u32>{0}));  // step 2 alone runs it here
    ASSERT_EQ(g.calls_of(kSfxPlay).size(), 1u);
    EXPECT_EQ(g.calls_of(kSfxPlay)[0].a[0], 6u);
    // Eleven frames of 8 pixels from 120 leave the player at 32.
    EXPECT_EQ(static_cast<i16>(g.half(kP + kObjYPixel)), kY0 - 8 * static_cast<i32>(rise));
    EXPECT_EQ(g.half(kP + kObjXPixel), 260) << "vx is 0 in the rise";
    EXPECT_EQ(g.word(kP + kObjVy), static_cast<u32>(kExitRiseVy));
    EXPECT_EQ(byte_at(g, kP + kPlayerAirborne), 1);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1) << "the done step's own first frame";
    EXPECT_EQ(byte_at(g, kP + kObjFlip), kFlipX);
    EXPECT_EQ(byte_at(g, kP + kPlayerTopState), 4);
}

TEST(PlayerDefeatAndExit, TheDoneStepLaterCostsItsTwoBlocks)
{
    GameMachine g;
    clear_player(g);
    put_byte(g, kP + kPlayerSubState, 1);
    // Cleared although the step is past its first frame, so that raising the flag again would
    // show.
    put_byte(g, kExitDoneFlag, 0);
    g.time_loads(false);
    for (int warm = 0; warm < 2; ++warm)
        ASSERT_EQ(g.call(kPlayerExitDone, {kP}), End::Returned);
    EXPECT_EQ(byte_at(g, kExitDoneFlag), 0) << "raised on the step's first frame only";
    EXPECT_EQ(g.cycles(), instructions_of({{0x8010EFB8, 0x8010EFC4}, {0x8010EFD4, 0x8010EFDC}}) - 1);
}

TEST(PlayerDefeatAndExit, TheExitStepsResumedAtEachBlockStart)
{
    // Step 1 is missing because the walk has its own resume check. The rows with equal steps
    // differ in the field that step branches on: stage, frame entry, vy or airborne.
    struct Case {
        u8 step, sub;
        i16 frame_entry, y;
        u8 stage, airborne;
        i32 vy;
    } cases[] = {
        {0, 0, 0, 100, 0, 0, 0},    {2, 0, 0, 100, 0, 0, 0},       {2, 0, 0, 100, 1, 0, 0},
        {3, 0, 0, 100, 0, 0, 0},    {3, 1, -1, 100, 0, 0, 0},      {4, 0, 0, 100, 0, 0, 0},
        {4, 1, 0, 45, 0, 0, 0},     {5, 0, 0, 100, 0, 0, 0},       {6, 0, 0, 100, 0, 0, 0x10000},
        {6, 0, 0, 100, 0, 0, -1},   {8, 0, 0, 100, 0, 1, 0},       {8, 0, 0, 100, 0, 0, 0},
    };
    GameMachine g;
    put_exit_steps(g);
    // Stage 1 awards variant 4, whose record is zeroed for each run and so not available. That
    // makes the row with step 2 and stage 1 take the award branch.
    put_byte(g, kStageVariantAwards, 4);
    g.record_calls(kObjAnimSet);
    g.record_calls(kObjAnimStep);
    g.record_calls(kSfxPlay);
    g.record_calls(kPlayerStateRun);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        g.forget_calls();
        clear_player(g);
        g.put_bytes(kVariantRecords, std::string(16 * kVariantRecordBytes, '\0'));
        put_byte(g, kExitDoneFlag, 0);
        put_byte(g, kExitRiseFlag, 0);
        g.put_half(kCameraX, 20);
        g.put_half(kCameraY, 40);
        put_byte(g, kStageByte, c.stage);
        put_byte(g, kP + kPlayerTopState, 4);
        put_byte(g, kP + kPlayerState, c.step);
        put_byte(g, kP + kPlayerSubState, c.sub);
        put_byte(g, kP + kPlayerAirborne, c.airborne);
        put_byte(g, kP + kPlayerContact, kContactFloor);
        // Again camera x + 160, so the row for step 0 goes to step 2 at once.
        g.put_half(kP + kObjXPixel, 180);
        g.put_half(kP + kObjYPixel, static_cast<u16>(c.y));
        g.put_half(kP + kObjFrame, static_cast<u16>(c.frame_entry));
        g.put_word(kP + kObjVy, static_cast<u32>(c.vy));
        const End end = g.call(kPlayerTopExit, {kP});
        // Collects what the steps write outside the player record as well: both exit flags, the
        // selected variant and the memory around the camera position.
        std::string left = std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
                           std::to_string(byte_at(g, kExitDoneFlag)) + std::to_string(byte_at(g, kExitRiseFlag)) +
                           std::to_string(byte_at(g, kSelectedVariant)) + g.bytes(kCameraX - 6, 0x30);
        // The calls count as part of the result. A resume that repeated a call, skipped one or
        // passed other arguments would change the text even with the memory equal.
        for (u32 callee : {kObjAnimSet, kObjAnimStep, kSfxPlay, kPlayerStateRun})
            for (const auto& call : g.calls_of(callee))
                left += " " + std::to_string(callee) + ":" + std::to_string(call.a[0]) + "," + std::to_string(call.a[1]);
        return left;
    };
    const std::vector<u32> starts{0x8010EC6C, 0x8010EE34, 0x8010EEE4, 0x8010EEEC, 0x8010EF0C, 0x8010EF4C,
                                  0x8010EF68, 0x8010EF70, 0x8010EF78, 0x8010EFA4, 0x8010EFF4, 0x8010F1E4};
    EXPECT_EQ(check_resumes(g, starts, std::size(cases), run), std::vector<u32>{});
}

// ---- The award branch, frame by frame ----

struct AwardRig {
    GameMachine g;
    std::vector<u32> randoms;  // what rng_next returned, in order
    i32 jump_vy = 0;           // the double's jump: 3 pixels up, one less each frame
    // Counts runs without a pad while airborne and is never reset, so one rig lands the player
    // only once.
    u32 fall_runs = 0;

    // The doubles keep a pointer to this rig, so it must not be copied or moved once built.
    AwardRig()
    {
        put_exit_steps(g);
        clear_player(g);
        fill_records(g, kPoolMain, '\0');
        g.record_calls(kObjAnimSet);
        g.record_calls(kObjAnimStep);
        g.record_calls(kSfxPlay);
        g.record_calls(kRngNext, 0, 0, [this](CPUState* c) {
            // Depends only on how many numbers were drawn before: 0x001B, then 0x9E52, then
            // 0x3C89. A test can so work out each direction, and clearing `randoms` starts the
            // sequence over.
            const u32 r = (static_cast<u32>(randoms.size()) * 0x9E37u + 0x1B) & 0xFFFF;
            randoms.push_back(r);
            c->gpr[2] = r;
        });
        // The saved state: a ground state that jumps on a new press of 0x40 and rises 3, 2, 1,
        // 0, -1 pixels a frame; with no pad, airborne, it lands on its second run.
        g.record_calls(kPlayerStateRun, 0, 0, [this](CPUState* c) {
            const u32 pad = c->gpr[5];
            if (pad == 0x40) {
                // The previous pad decides between a new press and a held button. A press starts
                // at 3 pixels a frame, and each held frame takes off 0x10000, one pixel.
                jump_vy = g.half(kP + kPlayerSavedPadPrevious) == 0x40 ? jump_vy - 0x10000 : 0x30000;
                put_byte(g, kP + kPlayerAirborne, 1);
                g.put_word(kP + kObjVy, static_cast<u32>(jump_vy));
            } else if (byte_at(g, kP + kPlayerAirborne) != 0 && ++fall_runs == 2) {
                put_byte(g, kP + kPlayerAirborne, 0);
            }
            // Must come after the test above, which needs the previous frame's pad. Stored
            // earlier, each press would look held and the jump would never start.
            g.put_half(kP + kPlayerSavedPadPrevious, static_cast<u16>(pad));
        });
    }
};

TEST(PlayerDefeatAndExit, TheAwardBranchWalkedFrameByFrame)
{
    constexpr u8 kStageNo = 2, kVariant = 5;
    constexpr u32 kFullAtEffect = 9;  // the pool is full on the frame of this effect (0-based)
    AwardRig rig;
    GameMachine& g = rig.g;
    put_byte(g, kStageVariantAwards + kStageNo - 1, kVariant);
    put_byte(g, kStageByte, kStageNo);
    // Leaves the awarded variant not available, without which step 2 would choose the departure.
    g.put_bytes(kVariantRecords, std::string(16 * kVariantRecordBytes, '\0'));
    // Both bytes are set so that the award's effect on each can be seen: the gauge must become
    // 0x28C0, with the low byte 0xC0 kept.
    g.put_half(kVariantRecords + kVariantRecordBytes * kVariant + kVariantGauge, 0x05C0);
    put_byte(g, kSelectedVariant, 3);
    put_byte(g, kP + kPlayerTopState, 4);
    put_byte(g, kP + kPlayerState, 2);
    // Chosen high so that the very first effect wraps the byte: 0xF0 + 0x1B + 64 = 0x14B, stored
    // as 0x4B.
    put_byte(g, kP + kPlayerAwardDir, 0xF0);
    put_byte(g, kP + kPlayerContact, kContactFloor);
    // A mark in every main-pool record's +4, which the marker effect leaves.
    for (u32 i = 0; i < kPoolMain.records; ++i)
        put_byte(g, record_of(kPoolMain, i) + kObjByte4, 0xEE);

    const auto frame = [&] { return g.call(kPlayerTopExit, {kP}) == End::Returned; };

    // Step 2 chooses the branch; the jump runs until vy is negative: 3, 2, 1, 0, -1.
    ASSERT_TRUE(frame());
    ASSERT_EQ(byte_at(g, kP + kPlayerState), 6);
    // The saved state is run before vy is tested, so these four frames see 3, 2, 1 and 0. Zero is
    // not yet negative, and the fifth frame, at -1, moves on to step 7.
    for (int f = 0; f < 4; ++f) {
        ASSERT_TRUE(frame());
        ASSERT_EQ(byte_at(g, kP + kPlayerState), 6) << f;
    }
    ASSERT_TRUE(frame());
    ASSERT_EQ(byte_at(g, kP + kPlayerState), 7);
    EXPECT_EQ(byte_at(g, kP + kPlayerAwardLeft), kExitAwardEffects);
    // The countdown starts at 1 so that the first effect comes on step 7's first frame with no
    // wait.
    EXPECT_EQ(byte_at(g, kP + kPlayerAwardCount), 1);
    // The leading 0 is step 2's own run and the five 0x40 are the jump, which holds the button for
    // its whole length.
    EXPECT_EQ(args_of(g.calls_of(kPlayerStateRun), 1), (std::vector<u32>{0, 0x40, 0x40, 0x40, 0x40, 0x40}));

    // Step 7: effects on frames 1, 4, ... 190, the variant on 214, step 8 chosen on 234.
    u8 dir = 0xF0;
    u32 effects = 0;
    for (u32 f = 1; f <= 234; ++f) {
        // Effect k, counted from 0, falls on frame 1 + 3k, so the 64th comes on 1 + 189 = 190. Its
        // count of 24 leads to frame 214, and 20 more frames lead to 234.
        const bool effect_due = f <= 190 && (f - 1) % 3 == 0;
        const bool full = effect_due && effects == kFullAtEffect;
        // Fills the pool for one frame only, number 28 for effect 9. An effect that finds no room
        // still draws its random number, turns the direction and lowers the count; it is lost, not
        // put off.
        if (full)
            for (u32 i = 0; i < kPoolMain.records; ++i)
                put_byte(g, record_of(kPoolMain, i) + kObjInUse, 1);
        const size_t randoms = rig.randoms.size();
        ASSERT_TRUE(frame()) << f;
        // Emptied again before the records are listed, so `taken` has nothing in it for this frame
        // and the next effect finds the pool free.
        if (full)
            for (u32 i = 0; i < kPoolMain.records; ++i)
                put_byte(g, record_of(kPoolMain, i) + kObjInUse, 0);
        const std::vector<u32> taken = records_in_use(g, kPoolMain);
        if (effect_due) {
            // Exactly one number per effect. A second draw would shift all the later directions.
            ASSERT_EQ(rig.randoms.size(), randoms + 1) << f;
            // Each effect turns by 64 to 191 steps of a byte's 256, so it never points the same
            // way as the one before.
            dir = static_cast<u8>(dir + (rig.randoms.back() & 0x7F) + 64);
            EXPECT_EQ(byte_at(g, kP + kPlayerAwardDir), dir) << f;
            ++effects;
            EXPECT_EQ(byte_at(g, kP + kPlayerAwardLeft), static_cast<int>(64 - effects)) << f;
            EXPECT_EQ(byte_at(g, kP + kPlayerAwardCount), effects == 64 ? 24 : 3) << f;
            if (full) {
                EXPECT_TRUE(taken.empty()) << f;
            } else {
                ASSERT_EQ(taken.size(), 1u) << f;
                EXPECT_EQ(taken[0], kPoolMain.base) << "the first free record";
                EXPECT_EQ(byte_at(g, taken[0] + kObjKind), kAwardEffectKind);
                EXPECT_EQ(byte_at(g, taken[0] + kObjParam), 0);
                EXPECT_EQ(byte_at(g, taken[0] + kObjByte4), dir);
                // The effect's own routine would end it; the next effect finds the record free.
                put_byte(g, taken[0] + kObjInUse, 0);
                // The mark is put back because the object made on frame 214 takes this same
                // record, and the check there needs to see that its +4 was not written.
                put_byte(g, taken[0] + kObjByte4, 0xEE);
            }
        } else if (f == 214) {
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(byte_at(g, taken[0] + kObjKind), kAwardEffectKind);
            EXPECT_EQ(byte_at(g, taken[0] + kObjParam), 4);
            EXPECT_EQ(byte_at(g, taken[0] + kObjByte4), 0xEE) << "the marker's +4 is not written";
            // The award selects the variant and fills its gauge, but the record's available byte
            // is still 0 after this frame, as checked below.
            EXPECT_EQ(byte_at(g, kSelectedVariant), kVariant);
            EXPECT_EQ(g.half(kVariantRecords + kVariantRecordBytes * kVariant + kVariantGauge), 0x28C0);
            EXPECT_EQ(byte_at(g, kVariantRecords + kVariantRecordBytes * kVariant + kVariantAvailable), 0);
            EXPECT_EQ(byte_at(g, kP + kPlayerSelectTimer), 4);
            EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 1);
            put_byte(g, taken[0] + kObjInUse, 0);
        } else {
            EXPECT_TRUE(taken.empty()) << f;
            EXPECT_EQ(rig.randoms.size(), randoms) << f;
        }
        EXPECT_EQ(byte_at(g, kP + kPlayerState), f == 234 ? 8 : 7) << f;
        // Stops before 214, the frame on which the awarded variant is selected.
        if (f < 214) {
            EXPECT_EQ(byte_at(g, kSelectedVariant), 0) << f << ": cleared by the choice";
        }
    }
    EXPECT_EQ(effects, 64u);
    EXPECT_EQ(byte_at(g, kP + kPlayerSubState), 0);
    EXPECT_EQ(g.calls_of(kPlayerStateRun).size(), 6u) << "step 7 leaves the player where the jump left it";

    // Step 8: the double lands on its second run; then the departure's pose.
    ASSERT_TRUE(frame());
    EXPECT_EQ(byte_at(g, kP + kPlayerState), 8);
    ASSERT_TRUE(frame());
    EXPECT_EQ(byte_at(g, kP + kPlayerState), 3);
    EXPECT_EQ(args_of(g.calls_of(kPlayerStateRun), 1).back(), 0u);
    ASSERT_TRUE(frame());
    // The pose is the first thing in the whole branch to set an animation, so 33 stands alone in
    // the list.
    EXPECT_EQ(args_of(g.calls_of(kObjAnimSet), 1), (std::vector<u32>{33}));
}

TEST(PlayerDefeatAndExit, TheAwardStepResumedAtEachBlockStart)
{
    struct Case {
        // `left` is the number of effects still to come, `count` the frames to the next event and
        // `phase` the sub-state after the variant is given. The rows cover an effect, the last
        // effect, a full pool, a wait, the award with and without room, the move to step 8 and the
        // wait before it.
        u8 left, count, phase;
        bool full;
    } cases[] = {
        {5, 1, 0, false}, {1, 1, 0, false}, {5, 1, 0, true}, {5, 3, 0, false},
        {0, 1, 0, false}, {0, 1, 0, true},  {0, 1, 1, false}, {0, 2, 1, false},
    };
    AwardRig rig;
    GameMachine& g = rig.g;
    // The table's third entry is stage 3's, so the award in these runs gives variant 7.
    put_byte(g, kStageVariantAwards + 2, 7);
    put_byte(g, kStageByte, 3);
    const auto run = [&](size_t i) {
        const Case& c = cases[i];
        // Needed for equal runs: the double's numbers depend on how many were drawn, so without
        // this a repeated run would get other directions and fail the comparison.
        rig.randoms.clear();
        clear_player(g);
        put_byte(g, kSelectedVariant, 0);
        fill_records(g, kPoolMain, '\0');
        if (c.full)
            for (u32 k = 0; k < kPoolMain.records; ++k)
                put_byte(g, record_of(kPoolMain, k) + kObjInUse, 1);
        g.put_bytes(kVariantRecords, std::string(16 * kVariantRecordBytes, '\0'));
        put_byte(g, kP + kPlayerState, 7);
        put_byte(g, kP + kPlayerAwardLeft, c.left);
        put_byte(g, kP + kPlayerAwardCount, c.count);
        put_byte(g, kP + kPlayerSubState, c.phase);
        // Each effect run draws 0x1B first, so the new direction is 0x80 + 0x1B + 64 = 0xDB.
        put_byte(g, kP + kPlayerAwardDir, 0x80);
        const End end = g.call(kPlayerExitAward, {kP});
        // The whole main pool is part of the result, so an object made twice by a resumed run, or
        // put in another record, would show.
        return std::to_string(static_cast<int>(end)) + g.bytes(kP, kPlayerRecordBytes) +
               g.bytes(kPoolMain.base, kPoolMain.bytes()) + g.bytes(kVariantRecords, 64) +
               std::to_string(byte_at(g, kSelectedVariant));
    };
    EXPECT_EQ(check_resumes(g, {0x8010F068, 0x8010F088, 0x8010F108}, std::size(cases), run), std::vector<u32>{});
}

} // namespace
