// Widened view cones and angles: the cone containment arithmetic, the widened angle, and
// the cone decision at a site over several frames: guard band, hysteresis per object, the
// game's object queues, the per-object state table and its reset when widening stops.
#include "tests/runtime/widescreen/ws_fixture.h"

#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_aspect_cone_math.h"

namespace {

using namespace ws_test;

// ---- Arithmetic ----

TEST(WsConeMath, ContainmentInTheWidenedCone)
{
    // The camera looks along +z; threshold 724 is a half-angle of about 45 degrees, so at
    // depth 100 the limit is about 100.02, widened by 53 about 133.15.
    struct Case {
        const char* name;
        // Depth z comes before height y in both vectors. The forward vector is in 4096ths, so 4096
        // is length 1, and the tilted one (3547, 2048) points 30 degrees off the horizontal.
        int x, z, y, fx, fz, fy, threshold, margin, inside;
    } cases[] = {
        {"inside at margin 0", 90, 100, 0, 0, 4096, 0, 724, 0, 1},
        {"outside at margin 0", 110, 100, 0, 0, 4096, 0, 724, 0, 0},
        {"inside the cone widened by 53", 110, 100, 0, 0, 4096, 0, 724, 53, 1},
        {"at the widened edge", 133, 100, 0, 0, 4096, 0, 724, 53, 1},
        {"just past the widened edge", 134, 100, 0, 0, 4096, 0, 724, 53, 0},
        {"the other side", -133, 100, 0, 0, 4096, 0, 724, 53, 1},
        {"too high: the vertical limit is not widened", 0, 100, 120, 0, 4096, 0, 724, 200, 0},
        {"behind the camera", 0, -100, 0, 0, 4096, 0, 724, 53, 0},
        {"a forward vector without horizontal length", 0, 100, 0, 0, 0, 4096, 724, 53, 0},
        {"threshold 0", 0, 100, 0, 0, 4096, 0, 0, 53, 0},
        {"threshold 1024", 0, 100, 0, 0, 4096, 0, 1024, 53, 0},
        {"a negative margin", 0, 100, 0, 0, 4096, 0, 724, -1, 0},
        {"camera along +x: lateral is along z", 100, 110, 0, 4096, 0, 0, 724, 53, 1},
        {"camera along +x, outside", 100, 134, 0, 4096, 0, 0, 724, 53, 0},
        {"a tilted camera sees straight ahead", 0, 100, 50, 0, 3547, 2048, 724, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_ws_aspect_cone_contains(c.x, c.z, c.y, c.fx, c.fz, c.fy, c.threshold, c.margin), c.inside)
            << c.name;
}

// An angle has 4096 units to a turn, and its tangent grows by (160 + margin) / 160. For 256, or
// 22.5 degrees, at margin 53: 0.4142 * 1.33125 = 0.5514, which is 28.87 degrees or 329 units.
// Input outside 0 to 1023 gives 1023, just under a right angle, and a margin of 0 or less changes
// nothing.
TEST(WsConeMath, WidenedAngles)
{
    struct Case {
        int angle, margin, widened;
    } cases[] = {
        {256, 53, 329}, {256, 120, 409}, {1023, 53, 1023}, {0, 53, 0},     {2000, 53, 1023},
        {-5, 53, 1023}, {256, 0, 256},   {256, -3, 256},   {1, 53, 1},    {512, 53, 604},
    };
    for (const Case& c : cases)
        EXPECT_EQ(psx_ws_widen_angle_q12(c.angle, c.margin), c.widened) << c.angle << " at margin " << c.margin;
}

// ---- The cone decision at a site ----

class WsCone : public WsEngineTest {
protected:
    static constexpr u32 kSite = 0x80040000;
    static constexpr u32 kSiteWord = 0x28A202D4;  // slti v0, a1, 724
    static constexpr u32 kForward = 0x1F800100;
    static constexpr u32 kQueueCount = 0x80080000;
    static constexpr u32 kTypeOffset = 0x10;
    // A guarded queue counts as full at capacity minus reserve, here 8 entries, not at 10.
    static constexpr int kCapacity = 10, kReserve = 2;
    // Type 3 has its bit in the first queue's mask; type 5 has no bit in any of them.
    static constexpr u32 kQueuedType = 3, kUnqueuedType = 5;

    void SetUp() override
    {
        WsEngineTest::SetUp();
        gpu_ws_configure(16, 9, 0, 0, 1);
        // A margin of 53 scales the limit at depth 100 by 213/160, from about 100.02 to 133.15,
        // which is why the tests below use 133 as inside and 134 as outside.
        gpu_ws_set_margin_override(53);
        poke_half(kForward, 0);
        // The forward vector lies in memory as halfwords in the order x, z, y, so this makes the
        // camera look along +z. In another order it would point straight up, with no horizontal
        // length, and no object would be inside the cone.
        poke_half(kForward + 2, 4096);
        poke_half(kForward + 4, 0);
        configure(false, 8);
    }

    // Sets up one site through parallel one-element arrays and fills only the first of the three
    // queue entries. Registers 4 to 7 carry object, x, z and y. Calling it again also restarts the
    // site's counters, which the queue test relies on.
    static void configure(bool queue_guard, int hysteresis)
    {
        const i32 pc = i32(kSite), word = i32(kSiteWord), threshold = 724, guard = queue_guard;
        const i32 obj_reg = 4, x_reg = 5, z_reg = 6, y_reg = 7;
        const i32 counts[3] = {i32(kQueueCount), 0, 0}, capacities[3] = {kCapacity, 0, 0},
                  masks[3] = {1 << kQueuedType, 0, 0};
        gpu_ws_set_aspect_cone(&pc, &word, &threshold, &obj_reg, &x_reg, &z_reg, &y_reg, &guard, 1, kForward,
                               int(kTypeOffset), hysteresis, kReserve, counts, capacities, masks);
    }

    // The decision for an object the game culls (vanilla 1) at lateral x, depth 100.
    static int culled_at(u32 obj, int x) { return psx_ws_aspect_cone_result(kSite, 1, obj, x, 100, 0); }

    // Returns the address of a record whose type byte is what the queue masks are checked against.
    // Records are 0x40 apart, so each index is a separate object with its own hysteresis: index 20
    // is at 0x80081500.
    static u32 object(u32 index, u32 type = kQueuedType)
    {
        const u32 obj = 0x80081000 + 0x40 * index;
        poke_byte(obj + kTypeOffset, u8(type));
        return obj;
    }

    static WsAspectConeSiteDebug site_counters()
    {
        WsAspectConeSiteDebug d{};
        EXPECT_EQ(gpu_ws_get_aspect_cone_site_debug(kSite, &d), 1);
        return d;
    }
};

// Hysteresis 8 widens the limit for objects kept by their last decision to margin 61: 100.02 * 221
// / 160 is about 138.15. So 134 and 138 are held and 139 is not.
TEST_F(WsCone, HysteresisHoldsAKeptObjectJustOutsideTheWidenedCone)
{
    const u32 a = object(0), fresh = object(1), game_kept = object(2);
    EXPECT_EQ(culled_at(a, 133), 0) << "inside the cone widened by 53";
    next_frames(1);
    EXPECT_EQ(culled_at(a, 134), 0) << "1 pixel outside, kept last time: held";
    EXPECT_EQ(culled_at(fresh, 134), 1) << "the same place, never kept: culled";
    EXPECT_EQ(psx_ws_aspect_cone_result(kSite, 0, game_kept, 500, 100, 0), 0) << "the game keeps it: kept";
    // No frame passes between these two calls, so it is the object's last decision that counts,
    // not the last frame's.
    EXPECT_EQ(culled_at(game_kept, 138), 0) << "kept by the game last time: held within the band";
    next_frames(1);
    EXPECT_EQ(culled_at(a, 139), 1) << "past the hysteresis band (about 138.15)";
    EXPECT_EQ(culled_at(a, 134), 1) << "culled last time: no hysteresis";
    EXPECT_EQ(psx_ws_aspect_cone_result(kSite + 4, 1, a, 0, 100, 0), 1) << "no site: the game's result";

    const WsAspectConeSiteDebug d = site_counters();
    EXPECT_EQ(d.address, kSite);
    // The seven calls are 1 inside, 2 held, 1 kept by the game and 3 rejected: the fresh object,
    // then a at 139 and at 134. The call at kSite + 4 has no site and is not counted.
    EXPECT_EQ(d.calls, 7u);
    EXPECT_EQ(d.visible_keep, 1u);
    EXPECT_EQ(d.hysteresis_keep, 2u);
    EXPECT_EQ(d.vanilla_keep, 1u);
    EXPECT_EQ(d.outside_reject, 3u);
    EXPECT_EQ(d.guard_keep + d.queue_reject + d.identity_43, 0u);
    WsDebug all{};
    gpu_ws_get_debug(&all);
    EXPECT_EQ(all.aspect_cone.calls, 7u);
    EXPECT_EQ(all.aspect_cone.outside_reject, 3u);
    EXPECT_EQ(gpu_ws_get_aspect_cone_site_debug(kSite + 4, nullptr), 0);
}

// With margin 53 less 20 guard pixels, the guard band runs from about 120.65 to 133.15. An object
// at 125 lies in it and is kept only if its queue has room: a count of 7 passes, 8 does not.
// Objects closer in, or kept by the game, ignore the queue.
TEST_F(WsCone, TheGuardBandRespectsTheGamesQueues)
{
    gpu_ws_set_cull_guard_pixels(20);  // guard-reduced cone: margin 33, limit about 120.65
    configure(true, 8);
    struct Case {
        const char* name;
        u32 type;
        int vanilla, x, queue_count, culled;
    } cases[] = {
        {"guard band, queue has room", kQueuedType, 1, 125, kCapacity - kReserve - 1, 0},
        {"guard band, queue at capacity - reserve", kQueuedType, 1, 125, kCapacity - kReserve, 1},
        {"inside the guard-reduced cone, queue full", kQueuedType, 1, 100, kCapacity, 0},
        {"kept by the game, queue full", kQueuedType, 0, 125, kCapacity, 0},
        {"a type no queue takes", kUnqueuedType, 1, 125, kCapacity, 0},
        {"a type beyond the masks", 40, 1, 125, kCapacity, 0},
        {"outside the widened cone, queue empty", kQueuedType, 1, 140, 0, 1},
    };
    u32 index = 0;
    for (const Case& c : cases) {
        poke_half(kQueueCount, u16(c.queue_count));
        EXPECT_EQ(psx_ws_aspect_cone_result(kSite, c.vanilla, object(index++, c.type), c.x, 100, 0), c.culled)
            << c.name;
    }
    // Without a record the type cannot be read, so in the guard band the game's result stands.
    // This counts as the second queue_reject below, next to the case at capacity minus reserve.
    EXPECT_EQ(psx_ws_aspect_cone_result(kSite, 1, 0, 125, 100, 0), 1) << "no object record to check";
    WsDebug all{};
    gpu_ws_get_debug(&all);
    // The highest count seen stays, although the last case set the queue back to 0.
    EXPECT_EQ(all.aspect_cone.queue_highwater[0], u32(kCapacity));
    EXPECT_EQ(all.aspect_cone.queue_reject, 2u);

    // Hysteresis is held back by a full queue too.
    const u32 held = object(20);
    poke_half(kQueueCount, 0);
    EXPECT_EQ(culled_at(held, 125), 0);
    next_frames(1);
    poke_half(kQueueCount, u16(kCapacity - kReserve));
    // 134 is within the hysteresis limit of 138.15 and the object was kept last time, so the queue
    // count of 8 alone makes this a cull.
    EXPECT_EQ(culled_at(held, 134), 1);
    // Without the queue guard the guard band keeps whatever the queue holds.
    configure(false, 8);
    EXPECT_EQ(culled_at(object(21), 125), 0);
    // The count is 1 and not higher because the configure call restarted the counters.
    EXPECT_EQ(site_counters().guard_keep, 1u);
}

TEST_F(WsCone, AReserveAsLargeAsTheCapacityRejectsTheGuardBand)
{
    const i32 pc = i32(kSite), word = i32(kSiteWord), threshold = 724;
    const i32 counts[3] = {i32(kQueueCount), 0, 0}, capacities[3] = {2, 0, 0}, masks[3] = {1 << kQueuedType, 0, 0};
    // Null register arrays are accepted here, since the decision is called directly. A null guard
    // array leaves the queue check on: without that check, 125 would be kept, as in the test
    // above.
    gpu_ws_set_aspect_cone(&pc, &word, &threshold, nullptr, nullptr, nullptr, nullptr, nullptr, 1, kForward,
                           int(kTypeOffset), 0, 2, counts, capacities, masks);
    gpu_ws_set_cull_guard_pixels(20);
    poke_half(kQueueCount, 0);
    // Capacity 2 less reserve 2 leaves room for 0 entries, so even an empty queue counts as full.
    EXPECT_EQ(culled_at(object(0), 125), 1);
}

TEST_F(WsCone, StateIsClearedOnceWhenTheMarginGoes)
{
    const u32 a = object(0);
    EXPECT_EQ(culled_at(a, 133), 0);
    gpu_ws_set_margin_override(0);  // say, a 4:3 frame
    next_frames(1);
    EXPECT_EQ(culled_at(a, 133), 1) << "the game's result";
    // At margin 0 the game's result passes through both ways. This keep must not leave a record
    // either, or the check at 134 below would be held.
    EXPECT_EQ(psx_ws_aspect_cone_result(kSite, 0, a, 133, 100, 0), 0);
    gpu_ws_set_margin_override(53);
    // Only two frames have passed since the object was kept, far too few for its record to age
    // out, so the cull below shows that the records were cleared.
    next_frames(1);
    EXPECT_EQ(culled_at(a, 134), 1) << "widening returned: the object starts fresh";
    const WsAspectConeSiteDebug d = site_counters();
    EXPECT_EQ(d.identity_43, 2u);
    EXPECT_EQ(d.outside_reject, 1u);
}

// Objects whose per-object records share one home slot.
std::vector<u32> colliding_objects(u32 pc, int count)
{
    // Has to match the state table's own hash and its 512 slots, or the objects would not collide
    // and the tests below would prove nothing. The pc part is the same for every object and
    // cancels out of the comparison. The odd multiplier keeps the low 9 bits distinct, so matches
    // come every 0x800 bytes: 0x80090000, 0x80090800 and so on.
    auto home = [pc](u32 obj) { return ((obj >> 2) * 0x9E3779B1u ^ ((pc & 0x1FFFFFFF) >> 2) * 0x85EBCA77u) & 511; };
    std::vector<u32> out;
    const u32 target = home(0x80090000);
    for (u32 obj = 0x80090000; int(out.size()) < count; obj += 4)
        if (home(obj) == target)
            out.push_back(obj);
    return out;
}

// At gap 120 the second object must go to another slot, and the first is still held one frame
// later, when its record is 121 frames old. Age alone therefore does not end a record; at gap 121
// it may be taken over, and the second object takes it.
TEST_F(WsCone, AnObjectsRecordIsReusedAfter120FramesUnseen)
{
    for (u32 gap : {120u, 121u}) {
        SCOPED_TRACE(gap);
        configure(false, 8);
        const std::vector<u32> objs = colliding_objects(kSite, 2);
        EXPECT_EQ(culled_at(objs[0], 133), 0);
        next_frames(gap);
        EXPECT_EQ(culled_at(objs[1], 133), 0) << "another object with the same home slot";
        next_frames(1);
        EXPECT_EQ(culled_at(objs[0], 134), gap > 120 ? 1 : 0) << "held only while its record survived";
    }
}

TEST_F(WsCone, AnObjectKeepsItsRecordWhenAnEarlierProbeIsForgotten)
{
    const std::vector<u32> objs = colliding_objects(kSite, 2);
    EXPECT_EQ(culled_at(objs[0], 133), 0);  // the home slot
    EXPECT_EQ(culled_at(objs[1], 133), 0);  // the next probe
    next_frames(100);
    EXPECT_EQ(culled_at(objs[1], 133), 0);
    // The first record is now 121 frames old and the second 21. The lookup has to go through the
    // later probes for the object's own record before it takes over a forgotten slot; stopping at
    // the home slot would lose the hold.
    next_frames(21);  // the home slot's record is now forgotten, the second one is not
    EXPECT_EQ(culled_at(objs[1], 134), 0) << "found in its own record, still held";
}

TEST_F(WsCone, TheLeastRecentlySeenRecordMakesRoom)
{
    // Nine objects for one home slot are one more than the probes can hold. Each is seen a frame
    // later than the one before, so the first is the oldest when the ninth arrives.
    const std::vector<u32> objs = colliding_objects(kSite, 9);
    for (u32 obj : objs) {
        EXPECT_EQ(culled_at(obj, 133), 0);
        next_frames(1);
    }
    EXPECT_EQ(culled_at(objs[0], 134), 1) << "the ninth object took the oldest record";
    // Checks the third object, not the second: looking up the first again may itself have taken
    // the oldest record left, which is the second's.
    EXPECT_EQ(culled_at(objs[2], 134), 0) << "the others are still held";
}

TEST_F(WsCone, TheSiteHookReadsTheConfiguredRegisters)
{
    CPUState ctx{};
    ctx.gpr[4] = object(0);
    ctx.gpr[5] = 0x12340085;  // x: the low 16 bits, 133
    ctx.gpr[6] = 0xFFFF0064;  // z: 100
    ctx.gpr[7] = 0;
    // The value -1 is no possible decision, so it shows that a mismatched instruction leaves the
    // result untouched.
    int out = -1;
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, kSite, 0x28A20001, 1, &out), 0) << "another instruction at the site";
    EXPECT_EQ(out, -1);
    // The address without its segment bits, 0x00040000, finds the same site.
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, kSite & 0x1FFFFFFF, kSiteWord, 1, &out), 1);
    EXPECT_EQ(out, 0);
    // The low half is read as a signed number: 0xFF7A - 0x10000 = -134.
    ctx.gpr[5] = 0x0000FF7A;  // -134
    next_frames(1);
    EXPECT_EQ(psx_ws_aspect_cone_site(&ctx, kSite, 0, 1, &out), 1) << "word 0: the pc alone decides";
    EXPECT_EQ(out, 0) << "held by hysteresis on the other side";
    EXPECT_EQ(site_counters().hysteresis_keep, 1u);
}

// ---- Angle sites ----

TEST_F(WsCone, AngleSitesWidenTheLoadedAngle)
{
    const u32 pc = 0x80050000, addiu_256 = 0x24080100;  // addiu t0, zero, 256
    gpu_ws_set_angle_sites(&pc, &addiu_256, 1);
    u32 angle = 0;
    // The site was set at 0x80050000; 0xA0050000 is its uncached mirror and matches because the
    // segment bits are ignored.
    EXPECT_EQ(psx_ws_angle_site(0xA0050000, addiu_256, &angle), 1);
    EXPECT_EQ(angle, 329u);
    EXPECT_EQ(psx_ws_angle_site(pc, 0x24080200, &angle), 0) << "another word";
    EXPECT_EQ(psx_ws_angle_site(pc, addiu_256, nullptr), 1) << "a probe without a result counts nothing";
    EXPECT_EQ(psx_ws_angle_widen(512), 604u);
    gpu_ws_set_margin_override(0);
    EXPECT_EQ(psx_ws_angle_site(pc, addiu_256, &angle), 1);
    EXPECT_EQ(angle, 256u);
    EXPECT_EQ(psx_ws_angle_widen(700), 700u);

    WsDebug d{};
    gpu_ws_get_debug(&d);
    // The four are two site calls with a result and two direct calls. The mismatched word and the
    // probe with a null result are left out.
    EXPECT_EQ(d.terrain_angle.calls, 4u);
    EXPECT_EQ(d.terrain_angle.identity_43, 2u);
    // The 700 passed at margin 0 does not count here; only calls that widen update the two maxima.
    EXPECT_EQ(d.terrain_angle.max_vanilla, 512);
    EXPECT_EQ(d.terrain_angle.max_widened, 604);
    gpu_ws_set_angle_sites(&pc, &addiu_256, 1);
    gpu_ws_get_debug(&d);
    EXPECT_EQ(d.terrain_angle.calls, 0u) << "configuration restarts the statistics";
}

} // namespace
