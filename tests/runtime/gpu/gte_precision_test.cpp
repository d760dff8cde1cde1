// The GTE's widescreen adjustment, projection cache, precise NCLIP, precision timeline and
// replay sandbox.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_internal.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "tests/runtime/gpu/gte_doubles.h"

using namespace DUREzavor::GTE;

namespace {

// Returns a snapshot by value, so a test has to call it again after each change of a setting.
GteWsState ws()
{
    GteWsState s{};
    gte_precision_get_state(&s);
    return s;
}

// Puts every widescreen and precision setting back to its start-up value.
void reset_precision()
{
    // The settings below live in the runtime, not in the fixture, and zeroing the doubles does not
    // touch them; each one is put back by its own call.
    gte_doubles::reset();
    gte_set_display_aspect(4, 3);
    gte_ws_set_suppress(0);
    gte_ws_set_far_threshold(900);
    gte_ws_set_dome_expand(0, 4, 3);
    gte_ws_configure_dome_sites(nullptr, 0);
    gte_dome_probe(0, 4000);
    // Called for its side effect: reading the depth statistics also clears them, and null is
    // accepted for every output.
    gte_ws_get_sz_stats(nullptr, nullptr, nullptr, nullptr);
    gte_geometry_correction_set(0);
    // Switching the projection cache on switches PGXP on as well, so putting back the cache alone
    // would not be enough.
    pgxp_set_enabled(0);
}

// Resets on both sides of a test: SetUp drops whatever ran before in this process, and TearDown
// keeps an aspect, probe or PGXP setting from leaking into other suites that project vertices.
class GtePrecision : public ::testing::Test {
protected:
    void SetUp() override { reset_precision(); }
    void TearDown() override { reset_precision(); }
};

// The ratio is 4:3 divided by the display aspect, in lowest terms. For 16:9 that is (4 * 9) / (3 *
// 16) = 36/48 = 3/4, and for 64:27 it is 108/192 = 9/16. A zero or negative term gives 1/1, which
// means no squash.
TEST_F(GtePrecision, display_aspect_gives_the_reduced_squash_ratio)
{
    struct Case {
        int num, den, xnum, xden;
    } cases[] = {{16, 9, 3, 4}, {21, 9, 4, 7}, {4, 3, 1, 1}, {0, 9, 1, 1}, {16, -9, 1, 1}, {64, 27, 9, 16}};
    for (const Case& c : cases) {
        gte_set_display_aspect(c.num, c.den);
        EXPECT_EQ(ws().xnum, c.xnum) << c.num << ":" << c.den;
        EXPECT_EQ(ws().xden, c.xden) << c.num << ":" << c.den;
    }
}

// The expansion is the inverse ratio, (3 * num) / (4 * den), and is kept unreduced: 16:9 gives
// 48/36 and 2:1 gives 6/4. For 5:4 it would be 15/16, a shrink, so it becomes 1/1, as does an
// aspect with a zero term.
TEST_F(GtePrecision, dome_expansion_only_for_aspects_wider_than_four_by_three)
{
    struct Case {
        int num, den, dome_num, dome_den;
    } cases[] = {{16, 9, 48, 36}, {4, 3, 1, 1}, {16, 0, 1, 1}, {5, 4, 1, 1}, {2, 1, 6, 4}};
    for (const Case& c : cases) {
        gte_ws_set_dome_expand(1, c.num, c.den);
        EXPECT_EQ(ws().dome_num, c.dome_num) << c.num << ":" << c.den;
        EXPECT_EQ(ws().dome_den, c.dome_den) << c.num << ":" << c.den;
    }
}

// Entries past the 32nd are dropped without an error. Addresses lose their segment bits, so
// 0x80010000 is stored as 0x00010000, and the last one kept is 0x10000 + 31 * 4 = 0x1007C.
TEST_F(GtePrecision, call_sites_keep_the_first_32_as_physical_addresses)
{
    u32 sites[40];
    for (u32 i = 0; i < 40; ++i)
        sites[i] = 0x80010000 + 4 * i;
    gte_ws_configure_dome_sites(sites, 40);
    EXPECT_EQ(ws().dome_sites_n, 32u);
    EXPECT_EQ(ws().dome_sites[0], 0x00010000u);
    EXPECT_EQ(ws().dome_sites[31], 0x0001007Cu);
    // A negative count empties the list even though the pointer is valid.
    gte_ws_configure_dome_sites(sites, -3);
    EXPECT_EQ(ws().dome_sites_n, 0u);
}

TEST_F(GtePrecision, squash_truncates_toward_zero_and_asks_the_engine)
{
    gte_set_display_aspect(16, 9);
    // The product is formed before the division: -7 * 3 = -21, and -21 / 4 truncates to -5 where
    // an arithmetic shift would give -6. Both signs therefore shrink by the same amount.
    EXPECT_EQ(gte_ws_adjust_x(-7, 100), -5);  // -21 / 4
    EXPECT_EQ(gte_ws_adjust_x(7, 100), 5);
    // Each adjustment asks the hook afresh, so a change of the answer takes effect at the next
    // vertex.
    EXPECT_EQ(gte_doubles::present_native_43_asks, 2);
    gte_doubles::present_native_43 = 1;  // the frame is shown at native 4:3
    EXPECT_EQ(gte_ws_adjust_x(-7, 100), -7);
}

TEST_F(GtePrecision, a_listed_call_site_is_exempt_from_the_squash)
{
    gte_set_display_aspect(16, 9);
    // Nothing records the caller's return address, so the one site that can match is 0 - 8.
    const u32 site = (0u - 8u) & 0x1FFFFFFF;
    // The masked site is 0x1FFFFFF8, in the same physical form in which the list stores its
    // entries. A match returns X untouched; the other address does not match, and 400 * 3 / 4 =
    // 300 applies.
    gte_ws_configure_dome_sites(&site, 1);
    EXPECT_EQ(gte_ws_adjust_x(400, 100), 400);
    const u32 other = 0x80012340;
    gte_ws_configure_dome_sites(&other, 1);
    EXPECT_EQ(gte_ws_adjust_x(400, 100), 300);
}

TEST_F(GtePrecision, suppressed_squash_splits_near_and_far_and_expands_far_by_the_dome)
{
    gte_set_display_aspect(16, 9);
    gte_ws_set_dome_expand(1, 16, 9);
    // The return value is the setting normalised to 0 or 1, which is why 5 comes back as 1.
    EXPECT_EQ(gte_ws_set_suppress(5), 1);
    gte_ws_set_far_threshold(1000);
    // The threshold itself belongs to the far side: depth 999 is squashed to 400 * 3 / 4, while
    // depth 1000 already takes the dome ratio.
    EXPECT_EQ(gte_ws_adjust_x(400, 999), 300);  // near: squashed
    EXPECT_EQ(gte_ws_adjust_x(360, 1000), 480);  // far: 360 * 48 / 36
    u32 min = 0, max = 0, n = 0, far = 0;
    gte_ws_get_sz_stats(&min, &max, &n, &far);
    EXPECT_EQ(min, 999u);
    EXPECT_EQ(max, 1000u);
    EXPECT_EQ(n, 3u);    // the far projection is recorded in both steps
    EXPECT_EQ(far, 2u);
    // The first read cleared the statistics, so this one finds an empty set, with the minimum
    // reported as 0.
    gte_ws_get_sz_stats(&min, &max, &n, &far);
    EXPECT_EQ(min, 0u);
    EXPECT_EQ(n, 0u);
}

TEST_F(GtePrecision, the_squash_reaches_the_screen_position_of_a_projection)
{
    CPUState ctx{};
    gte_write_ctrl(&ctx, kCtrlRT11RT12, 0x1000);
    gte_write_ctrl(&ctx, kCtrlRT22RT23, 0x1000);
    gte_write_ctrl(&ctx, kCtrlRT33, 0x1000);
    // VZ0 is a signed 16-bit value that ends at 0x7FFF, so the translation adds the last step to a
    // depth of 0x8000. With H also 0x8000 the quotient is exactly 0x10000, and the screen X equals
    // IR1 before the squash: 400 becomes 300.
    gte_write_ctrl(&ctx, kCtrlTRZ, 1);
    gte_write_ctrl(&ctx, kCtrlH, 0x8000);
    gte_write_data(&ctx, kDataVXY0, 400);
    gte_write_data(&ctx, kDataVZ0, 0x7FFF);
    gte_set_display_aspect(16, 9);
    gte_execute(&ctx, kOpRTPS | CMD_SF);
    EXPECT_EQ(gte_read_data(&ctx, kDataSXY2) & 0xFFFF, 300u);
    EXPECT_EQ(gte_read_data(&ctx, kDataIR1), 400u);  // only the screen position moves
}

TEST_F(GtePrecision, the_probe_counts_deep_projections_per_site)
{
    // With a threshold of 500, depth 499 is left out and 700 and 600 are counted. The larger value
    // comes first so that a maximum which merely kept the latest depth would show up. All three
    // calls fall under site 0, because no caller address is recorded.
    gte_dome_probe(1, 500);
    gte_ws_adjust_x(1, 499);
    gte_ws_adjust_x(1, 700);
    gte_ws_adjust_x(1, 600);
    u32 sites[4] = {}, counts[4] = {}, maxima[4] = {};
    ASSERT_EQ(gte_dome_probe_dump(sites, counts, maxima, 4), 1);
    EXPECT_EQ(sites[0], 0u);
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(maxima[0], 700u);
    // The last argument is the capacity of the arrays; with 0 nothing is reported although a
    // bucket exists.
    EXPECT_EQ(gte_dome_probe_dump(sites, counts, maxima, 0), 0);
    gte_dome_probe(1, 0);  // on again: cleared, threshold kept
    EXPECT_EQ(gte_dome_probe_dump(sites, counts, maxima, 4), 0);
    // Had the 0 been taken as the new threshold, this depth of 499 would be counted.
    gte_ws_adjust_x(1, 499);
    EXPECT_EQ(gte_dome_probe_dump(sites, counts, maxima, 4), 0);
}

// ---- Projection cache ----

u32 sxy(i32 x, i32 y)
{
    // X is masked so that the sign bits of a negative value do not spill into Y: sxy(10, -20) is
    // 0xFFEC000A.
    return (static_cast<u32>(x) & 0xFFFF) | (static_cast<u32>(y) << 16);
}

TEST_F(GtePrecision, the_projection_cache_remembers_each_point_for_one_generation)
{
    gte_geometry_correction_set(1);
    ASSERT_TRUE(gte_geometry_correction_enabled());
    EXPECT_TRUE(pgxp_enabled()) << "geometry correction needs the precise vertices: the GPU switches PGXP on";
    // Positions are 16.16 fixed point. The Y here is -19.5, whose integer part rounds down to the
    // -20 of the packed point.
    const i32 px = (10 << 16) + 0x1234, py = (-20 << 16) + 0x8000;
    gte_projection_note(px, py, 0x100, sxy(10, -20));
    i32 x = 0, y = 0;
    ASSERT_EQ(gte_geometry_correction_lookup(sxy(10, -20), &x, &y), 1);
    EXPECT_EQ(x, px);
    EXPECT_EQ(y, py);
    EXPECT_EQ(gte_geometry_correction_hits(), 1u);

    // The same point from another position: ambiguous until the next generation.
    gte_projection_note(px + 1, py, 0x100, sxy(10, -20));
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(10, -20), &x, &y), 0);
    // The same position again is no conflict.
    gte_projection_note(px, py - 1, 0x100, sxy(11, -20));
    // The packed point is the key, and it is not checked against the precise position: this one
    // says X = 11 while px lies between 10 and 11, and the lookup still answers.
    gte_projection_note(px, py - 1, 0x100, sxy(11, -20));
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(11, -20), nullptr, nullptr), 1);

    // Starts a new generation, after which older entries count as unrecorded rather than
    // ambiguous.
    gte_precision_timeline_invalidate();
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(11, -20), nullptr, nullptr), 0);
    // The four lookups so far are the first hit, the ambiguous one, the hit at X = 11 and the miss
    // after the invalidation. The null outputs in two of them do not change the counting.
    u32 lookups = 0, hits = 0, unrecorded = 0, ambiguous = 0;
    gte_geometry_correction_stats(&lookups, &hits, &unrecorded, &ambiguous);
    EXPECT_EQ(lookups, 4u);
    EXPECT_EQ(hits, 2u);
    EXPECT_EQ(unrecorded, 1u);
    EXPECT_EQ(ambiguous, 1u);
}

TEST_F(GtePrecision, clamped_edge_positions_are_never_recorded)
{
    gte_geometry_correction_set(1);
    // Screen coordinates are limited to -1024..1023, so a point on a limit may stand for a
    // position far outside it, and one packed value could mean many places. The lower X limit and
    // the upper limits of X and Y are tried here.
    gte_projection_note(-1024 << 16, 0, 0x100, sxy(-1024, 0));
    gte_projection_note(1023 << 16, 0, 0x100, sxy(1023, 0));
    gte_projection_note(0, 0x3FF << 16, 0x100, sxy(0, 0x3FF));
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(-1024, 0), nullptr, nullptr), 0);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(1023, 0), nullptr, nullptr), 0);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(0, 0x3FF), nullptr, nullptr), 0);
    u32 unrecorded = 0;
    gte_geometry_correction_stats(nullptr, nullptr, &unrecorded, nullptr);
    EXPECT_EQ(unrecorded, 3u);
    // Outside the cache's range nothing is even looked up.
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(-1025, 0), nullptr, nullptr), 0);
    u32 lookups = 0;
    gte_geometry_correction_stats(&lookups, nullptr, nullptr, nullptr);
    // Still three: the lookup at X = -1025 was turned away before it was counted.
    EXPECT_EQ(lookups, 3u);
}

TEST_F(GtePrecision, switching_the_cache_off_keeps_it_and_forgets_its_entries)
{
    gte_geometry_correction_set(1);
    // Taken after switching on, because switching moves the generation itself.
    const u32 gen = ws().cache_generation;
    gte_projection_note(5 << 16, 5 << 16, 0x100, sxy(5, 5));
    gte_geometry_correction_set(0);
    EXPECT_FALSE(gte_geometry_correction_enabled());
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(5, 5), nullptr, nullptr), 0);
    gte_geometry_correction_set(1);
    // Off and on again advance the generation by two in all, so the point noted before can no
    // longer match, even though the cache is in use again.
    EXPECT_EQ(ws().cache_generation, gen + 2);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(5, 5), nullptr, nullptr), 0);
}

// ---- Timeline, speculation and the sandbox ----

TEST_F(GtePrecision, speculation_records_nothing_and_defers_its_invalidation)
{
    gte_geometry_correction_set(1);
    pgxp_set_enabled(1);
    const u32 gen = ws().cache_generation;
    const u32 pgxp_gen = pgxp_test_generation();
    gte_precision_speculative_begin();
    // Speculation nests. The invalidation requested at depth 2 has to wait for the outermost end,
    // so the inner end below must leave the generation alone.
    gte_precision_speculative_begin();
    gte_projection_note(7 << 16, 7 << 16, 0x100, sxy(7, 7));
    gte_precision_timeline_invalidate();
    EXPECT_EQ(ws().cache_generation, gen);
    // The generation has not moved yet, so this miss shows that the note itself was dropped, not
    // that it went stale.
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(7, 7), nullptr, nullptr), 0);
    gte_precision_speculative_end();
    EXPECT_EQ(ws().cache_generation, gen);
    gte_precision_speculative_end();
    EXPECT_EQ(ws().cache_generation, gen + 1);
    // The deferred request reaches both stores, and each advances once.
    EXPECT_EQ(pgxp_test_generation(), pgxp_gen + 1);
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(7, 7), nullptr, nullptr), 0);  // never recorded

    // At depth 0 the end does nothing, not even end a PGXP suppression.
    pgxp_suppress_begin();
    gte_precision_speculative_end();
    // The suppression opened just above belongs to the caller; an unmatched speculative end must
    // not close it, or PGXP would start recording too early.
    EXPECT_EQ(pgxp_test_suppress_depth(), 1u);
    pgxp_suppress_end();
}

TEST_F(GtePrecision, the_sandbox_opens_once_and_leaves_no_trace)
{
    gte_geometry_correction_set(1);
    pgxp_set_enabled(1);
    gte_set_display_aspect(16, 9);
    // A threshold of 1 makes the depth of 100 used below deep enough to count, so the empty dump
    // at the end proves that the sandbox held the probe back.
    gte_dome_probe(1, 1);
    EXPECT_EQ(gte_replay_side_effects_begin(), 1);
    // The sandbox does not nest: the second begin is refused with 0, and a single end makes PGXP
    // active again.
    EXPECT_EQ(gte_replay_side_effects_begin(), 0);
    EXPECT_EQ(pgxp_test_active(), 0);
    gte_projection_note(9 << 16, 9 << 16, 0x100, sxy(9, 9));
    EXPECT_EQ(gte_ws_adjust_x(400, 100), 300);  // the adjustment itself still applies
    gte_precision_store_word(0x80040000, kDataSXY2);
    EXPECT_EQ(gte_replay_side_effects_end(), 0u);
    EXPECT_EQ(gte_replay_side_effects_end(), 0u);
    EXPECT_EQ(pgxp_test_active(), 1);
    // Looked up after the sandbox has closed, when the cache answers again, so the miss means the
    // note was discarded and not merely hidden.
    EXPECT_EQ(gte_geometry_correction_lookup(sxy(9, 9), nullptr, nullptr), 0);
    EXPECT_EQ(gte_dome_probe_dump(nullptr, nullptr, nullptr, 48), 0);
}

// ---- RTPT and RTPS on the AVX2 lanes with a rule or the precise vertices on ----

// What one RTPT or RTPS leaves: every register word, the precise screen FIFO, the widescreen depth
// statistics and probe, the projection cache's answers for the three points, and how often
// the widescreen engine was asked about native 4:3.
struct RtptTrace {
    // Words 0 to 31 are the data registers and 32 to 63 the control registers; the failure message
    // uses the same numbering.
    u32 words[64];
    u32 fifo_value[4];
    i32 fifo_x[4], fifo_y[4];
    u16 fifo_z[4];
    int fifo_valid[4];
    u32 sz_min, sz_max, sz_n, sz_far;
    u32 probe_sites[48], probe_counts[48], probe_maxima[48];
    int probe_buckets;
    int cached[3];
    i32 cached_x[3], cached_y[3];
    int native_43_asks;

    // Compares raw bytes, including array elements that a call left unwritten, such as probe slots
    // past the last bucket. That works only because rtpt_trace zeroes the whole record before
    // filling it.
    bool operator==(const RtptTrace& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

// Runs one command on its own copy of the context and collects everything it left behind. The
// global records must be empty again on return, since the caller runs the other form next and
// compares the two traces; reading the depth statistics, restarting the probe and invalidating the
// timeline see to that.
RtptTrace rtpt_trace(CPUState ctx, u32 command, bool sandbox, bool probe)
{
    RtptTrace t;
    std::memset(&t, 0, sizeof t);
    // RTPS moves the older precise points up: both forms start from the same ones.
    for (u32 i = 0; i < 4; ++i)
        pgxp_test_seed_gte_sxy(i, ctx.cop2_data[kDataSXY0 + i], static_cast<i32>(i) << 16, 7, static_cast<u16>(i), 1);
    gte_doubles::present_native_43_asks = 0;
    // Only the command runs inside the sandbox. The seeding before it and the readings after it
    // need the normal, recording state.
    if (sandbox)
        gte_replay_side_effects_begin();
    gte_execute(&ctx, command);
    if (sandbox)
        gte_replay_side_effects_end();
    t.native_43_asks = gte_doubles::present_native_43_asks;
    std::memcpy(t.words, ctx.cop2_data, 128);
    std::memcpy(t.words + 32, ctx.cop2_ctrl, 128);
    for (u32 i = 0; i < 4; ++i)
        pgxp_test_get_gte_sxy(i, &t.fifo_value[i], &t.fifo_x[i], &t.fifo_y[i], &t.fifo_z[i], &t.fifo_valid[i]);
    gte_ws_get_sz_stats(&t.sz_min, &t.sz_max, &t.sz_n, &t.sz_far);
    t.probe_buckets = gte_dome_probe_dump(t.probe_sites, t.probe_counts, t.probe_maxima, 48);
    if (probe)  // cleared by switching it on again
        gte_dome_probe(1, 1000);
    // Looks up the points the command has just written, so this must come before the invalidation
    // below, which would turn each answer into a miss.
    for (u32 i = 0; i < 3; ++i)
        t.cached[i] = gte_geometry_correction_lookup(ctx.cop2_data[kDataSXY0 + i], &t.cached_x[i], &t.cached_y[i]);
    gte_precision_timeline_invalidate();  // the next run starts from an empty cache
    return t;
}

// One row of settings for the comparison below. All but the sandbox are applied once per row; the
// sandbox is opened and closed around each command by rtpt_trace.
struct PrecisionRules {
    const char* what;
    int aspect_num, aspect_den;
    bool suppress;
    int dome_num, dome_den;  // no dome expansion when 0
    // A row with the cache but not pgxp would still run with PGXP on, because switching the cache
    // on enables it.
    bool probe, pgxp, cache, sandbox;
};

// The lanes hand the screen sums to the widescreen adjustment and the precise-vertex notes; every rule and record must come out as on the portable form, with the
// sums in and far out of range (huge aspect ratios push X past any 32-bit range).
TEST_F(GtePrecision, projection_lanes_leave_the_portable_registers_and_records_under_every_rule)
{
    gte_set_avx2_allowed(true);
    // Read after the lanes have been allowed, so false means the CPU lacks them. Without the skip
    // the portable form would be compared with itself and pass for nothing.
    if (!g_gte_avx2)
        GTEST_SKIP() << "this CPU has no AVX2";
    // The absurd rows follow from the ratios tested above: aspect 1:1000000 gives a factor of
    // 4000000/3, and dome 1000000:1 gives 3000000/4 for far points, so a modest X already leaves
    // the 32-bit range once multiplied.
    const PrecisionRules rules[] = {
        {"16:9 squash", 16, 9, false, 0, 0, false, false, false, false},
        {"16:9, near/far split and dome", 16, 9, true, 16, 9, false, false, false, false},
        {"4:3 with the depth probe", 4, 3, false, 0, 0, true, false, false, false},
        {"precise vertices only", 4, 3, false, 0, 0, false, true, false, false},
        {"projection cache and precise vertices", 4, 3, false, 0, 0, false, true, true, false},
        {"everything on at 16:9", 16, 9, true, 16, 9, true, true, true, false},
        {"everything on in the replay sandbox", 16, 9, true, 16, 9, true, true, true, true},
        {"an absurd aspect", 1, 1000000, false, 0, 0, false, true, false, false},
        {"an absurd dome", 16, 9, true, 1000000, 1, false, true, false, false},
    };
    // The fixed seed repeats the same cases on each run with the same library, so the case number
    // in a failure is enough to find it again.
    std::mt19937 rng(0x25F7);
    auto in = [&](i32 lo, i32 hi) { return std::uniform_int_distribution<i32>(lo, hi)(rng); };
    // Packs two signed 16-bit values into one register word; the u16 casts keep a negative low
    // half from overwriting the high half.
    auto pair = [&](i32 lo, i32 hi) {
        return static_cast<u16>(in(lo, hi)) | (u32{static_cast<u16>(in(lo, hi))} << 16);
    };
    for (const PrecisionRules& r : rules) {
        // Each row starts from the defaults, so a setting of the previous row, such as a dome
        // expansion that this row does not set, cannot carry over.
        reset_precision();
        gte_set_display_aspect(r.aspect_num, r.aspect_den);
        gte_ws_set_suppress(r.suppress ? 1 : 0);
        gte_ws_set_far_threshold(1000);
        if (r.dome_num != 0)
            gte_ws_set_dome_expand(1, r.dome_num, r.dome_den);
        gte_dome_probe(r.probe ? 1 : 0, 1000);
        pgxp_set_enabled(r.pgxp ? 1 : 0);
        gte_geometry_correction_set(r.cache ? 1 : 0);
        int failures = 0;
        // Stops a row after five failures, so that one broken rule does not flood the log; the
        // next row starts counting anew.
        for (int n = 0; n < 3000 && failures < 5; ++n) {
            CPUState start{};
            // Starts from raw words so that registers not set below also hold values with stray
            // upper bits, as translated code may store them.
            for (u32& w : start.cop2_data)
                w = rng();
            for (u32& w : start.cop2_ctrl)
                w = rng();
            u32* c = start.cop2_ctrl;
            u32* d = start.cop2_data;
            // With 0x1000 as 1.0, the narrow range is 1.25 and the wide one about 5.33. The wide
            // limit is the largest for which a row's three products still fit in 32 bits: 3 *
            // 0x5555 * 0x8000 = 0x7FFF8000, just under 2^31.
            const bool wide = in(0, 1) != 0;
            // Covers the five packed words of the rotation matrix. The last holds a single
            // element, so its upper half gets noise that both forms have to ignore.
            for (u32 reg = kCtrlRT11RT12; reg <= kCtrlRT33; ++reg)
                c[reg] = pair(wide ? -0x5555 : -0x1400, wide ? 0x5555 : 0x1400);
            c[kCtrlTRX] = static_cast<u32>(in(-3000, 3000));
            c[kCtrlTRY] = static_cast<u32>(in(-3000, 3000));
            c[kCtrlTRZ] = static_cast<u32>(in(-500, 8000));
            if (in(0, 2) != 0) {  // else the raw words: sums past the 32-bit range
                c[kCtrlOFX] = static_cast<u32>(in(0, 640) << 16);
                c[kCtrlOFY] = static_cast<u32>(in(0, 480) << 16);
                c[kCtrlH] = static_cast<u32>(in(0, 1200));
                c[kCtrlDQA] = static_cast<u16>(in(-0x200, 0x200));
                c[kCtrlDQB] = static_cast<u32>(in(0, 0x02000000));
            }
            for (u32 v = 0; v < 3; ++v) {
                // Each vector takes two registers, XY and then Z, hence the step of 2.
                d[kDataVXY0 + 2 * v] = pair(wide ? -0x8000 : -0x1000, wide ? 0x7FFF : 0x1000);
                d[kDataVZ0 + 2 * v] = pair(wide ? -0x8000 : -0x1000, wide ? 0x7FFF : 0x1000);
            }
            // Every fourth case is RTPS and the others are RTPT, with the shift and limit bits
            // chosen at random.
            const u32 command = (n % 4 == 0 ? kOpRTPS : kOpRTPT) | (rng() & (CMD_SF | CMD_LM));
            gte_set_avx2_allowed(true);
            const RtptTrace lanes = rtpt_trace(start, command, r.sandbox, r.probe);
            gte_set_avx2_allowed(false);
            const RtptTrace portable = rtpt_trace(start, command, r.sandbox, r.probe);
            // Puts the lanes back on at once, so no later case or test runs on the portable form
            // by accident.
            gte_set_avx2_allowed(true);
            if (!(lanes == portable)) {
                ++failures;
                // Lists the register words that differ. If it stays empty the registers agree, and
                // the difference lies in the FIFO, statistics, probe, cache or hook count.
                std::string what;
                for (u32 i = 0; i < 64; ++i)
                    if (lanes.words[i] != portable.words[i])
                        what += " word " + std::to_string(i);
                ADD_FAILURE() << r.what << ", case " << n << ": the lanes differ from the portable form;" << what
                              << (what.empty() ? " (in the records)" : "");
            }
        }
    }
}

// ---- Precise NCLIP ----

TEST_F(GtePrecision, nclip_takes_its_sign_from_precise_vertices_when_asked)
{
    // The precise sign needs both this shadow tracking and the engine's consent in the next line.
    pgxp_set_enabled(1);
    gte_doubles::precise_nclip = 1;
    // Integer vertices in a line (MAC0 = 0); the precise ones wind clockwise (negative).
    GTEState s{};
    s.SXY0 = sxy(0, 0);
    s.SXY1 = sxy(10, 10);
    s.SXY2 = sxy(20, 20);
    pgxp_test_seed_gte_sxy(0, s.SXY0, 0, 0, 0, 1);
    pgxp_test_seed_gte_sxy(1, s.SXY1, 10 << 16, (10 << 16) + 0x8000, 0, 1);
    // Puts the middle vertex at Y = 10.5 instead of 10. The cross product is then 10 * 20 - 20 *
    // 10.5 = -10, where the integer points give 10 * 20 - 20 * 10 = 0.
    pgxp_test_seed_gte_sxy(2, s.SXY2, 20 << 16, 20 << 16, 0, 1);
    u64 hits0 = 0, fallbacks0 = 0, disagree0 = 0;
    // Later checks use differences from these readings, so NCLIPs counted by earlier tests do not
    // matter.
    gte_nclip_precise_stats(&hits0, &fallbacks0, &disagree0);
    gte_nclip(s, 0);
    EXPECT_EQ(s.MAC0, 0);
    EXPECT_EQ(s.FLAG, 0u);
    // The argument equals the MAC0 of the last NCLIP, so the answer is the precise sign, negative,
    // although 0 on its own would not branch.
    EXPECT_EQ(gte_nclip_precise_bltz(0), 1);
    EXPECT_EQ(gte_nclip_precise_bltz(5), 0);            // another value: its own sign
    EXPECT_EQ(gte_nclip_precise_bltz(0xFFFFFFFF), 1);
    u64 hits = 0, fallbacks = 0, disagree = 0;
    gte_nclip_precise_stats(&hits, &fallbacks, &disagree);
    EXPECT_EQ(hits - hits0, 1u);
    // Native sign 0 against precise sign -1 counts as a disagreement.
    EXPECT_EQ(disagree - disagree0, 1u);

    // A vertex whose shadow records another value: the native sign, and a fallback.
    s.SXY1 = sxy(10, 11);
    // SXY1 now differs from the value its shadow was seeded with, so the precise position is not
    // used. The native result is 10 * 20 - 20 * 11 = -20, and the branch follows its sign bit.
    gte_nclip(s, 0);
    EXPECT_EQ(gte_nclip_precise_bltz(static_cast<u32>(s.MAC0)), static_cast<int>(static_cast<u32>(s.MAC0) >> 31));
    gte_nclip_precise_stats(&hits, &fallbacks, &disagree);
    EXPECT_EQ(fallbacks - fallbacks0, 1u);

    // Not asked for: no opinion and nothing counted.
    gte_doubles::precise_nclip = 0;
    // Restores the point that matches the shadow. With the engine's consent the answer for 0 was
    // 1, so the 0 below comes from the missing consent alone.
    s.SXY1 = sxy(10, 10);
    gte_nclip(s, 0);
    EXPECT_EQ(gte_nclip_precise_bltz(0), 0);
    u64 hits2 = 0;
    gte_nclip_precise_stats(&hits2, nullptr, nullptr);
    EXPECT_EQ(hits2, hits);
}

TEST_F(GtePrecision, a_precise_sign_of_zero_takes_no_branch_whatever_the_native_sign)
{
    pgxp_set_enabled(1);
    gte_doubles::precise_nclip = 1;
    // Integer vertices winding clockwise: MAC0 = -100, a branch taken on its own sign.
    GTEState s{};
    s.SXY0 = sxy(0, 0);
    s.SXY1 = sxy(0, 10);
    s.SXY2 = sxy(10, 0);
    // With the outer vertices at (0, 0) and (10, 0), the precise result is -10 * y1. The row at y1
    // = 0 gives 0 and is not counted as a disagreement although MAC0 is negative; y1 = 10 gives
    // -100 and agrees; y1 = -10 gives +100, which cancels the branch and counts as one.
    struct Case {
        const char* what;
        i32 x1, y1;  // the precise middle vertex (16.16); the others sit on the integer points
        int taken;
        u64 disagreements;
    } const cases[] = {
        {"precise vertices in a line: sign 0", 5 << 16, 0, 0, 0},
        {"precise clockwise: sign -1", 0, 10 << 16, 1, 0},
        {"precise anticlockwise: sign 1", 0, -(10 << 16), 0, 1},
    };
    for (const Case& c : cases) {
        pgxp_test_seed_gte_sxy(0, s.SXY0, 0, 0, 0, 1);
        // Seeds the integer point as the recorded value next to the differing precise position;
        // that match is what lets the shadow be used, so each row counts as a hit and not a
        // fallback.
        pgxp_test_seed_gte_sxy(1, s.SXY1, c.x1, c.y1, 0, 1);
        pgxp_test_seed_gte_sxy(2, s.SXY2, 10 << 16, 0, 0, 1);
        u64 hits0 = 0, disagree0 = 0;
        gte_nclip_precise_stats(&hits0, nullptr, &disagree0);
        gte_nclip(s, 0);
        // MAC0 must stay at its native -100 in each row: the precise sign affects only the branch
        // answer, never the register a game can read.
        ASSERT_EQ(s.MAC0, -100) << c.what;
        EXPECT_EQ(gte_nclip_precise_bltz(static_cast<u32>(s.MAC0)), c.taken) << c.what;
        u64 hits = 0, disagree = 0;
        gte_nclip_precise_stats(&hits, nullptr, &disagree);
        EXPECT_EQ(hits - hits0, 1u) << c.what;
        EXPECT_EQ(disagree - disagree0, c.disagreements) << c.what;
    }
}

} // namespace
