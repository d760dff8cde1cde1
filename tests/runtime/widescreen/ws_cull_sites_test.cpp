// Widened screen-edge culls: the site lists (segment aliases, capacities, sorting), the
// keep and signed-bound sites that also compare the instruction word, every widened
// operation at a 16:9 margin and at margin 0, and the automatic recognition of screen
// culls on routines assembled by the mipsel assembler.
#include "tests/runtime/widescreen/ws_fixture.h"

#include <algorithm>
#include <vector>

#include "runtime/guest_code/guest_code_services.h"

#include "guest/ws_screen_culls.h"

namespace {

using namespace ws_test;

// Sets a margin of 53 pixels a side: 320 columns at 16:9 become 426, and (426 - 320) / 2 = 53. The
// tests then switch between this and margin 0 with the margin override.
class WsCullSites : public WsEngineTest {
protected:
    void SetUp() override
    {
        WsEngineTest::SetUp();
        // Full 2D makes the picture count as wide without any evidence from drawn frames. If it
        // were judged 4:3, the margin would be 0 and the widened results could not appear.
        gpu_ws_set_full_2d(1);
        gpu_ws_configure(16, 9, 0, 0, 1);  // M = 53
    }
};

// ---- Site lists ----

struct PlainList {
    const char* name;
    // The setters share one shape, an array of addresses and its length, so one test body can
    // drive every list.
    void (*set)(const u32*, int);
    int (*is_site)(u32);
    int capacity;
};

// The first three lists are set by a single function, so their wrappers fill one pair of arguments
// and pass null and 0 for the other two. A new list of plain addresses needs only a row here to
// get the full set of checks.
const PlainList kPlainLists[] = {
    {"bias", [](const u32* p, int n) { gpu_ws_set_explicit_cull_sites(p, n, nullptr, 0, nullptr, 0); },
     psx_ws_is_cull_bias_site, 64},
    {"SLTI", [](const u32* p, int n) { gpu_ws_set_explicit_cull_sites(nullptr, 0, p, n, nullptr, 0); },
     psx_ws_is_cull_slti_site, 64},
    {"range", [](const u32* p, int n) { gpu_ws_set_explicit_cull_sites(nullptr, 0, nullptr, 0, p, n); },
     psx_ws_is_cull_range_site, 64},
    {"SLTI lower bound", gpu_ws_set_slti_lower_cull_sites, psx_ws_is_cull_slti_lower_site, 64},
    {"negative subtract", gpu_ws_set_negsub_cull_sites, psx_ws_is_cull_negsub_site, 64},
    {"vertex-x range", gpu_ws_set_vxrange_cull_sites, psx_ws_is_cull_vxrange_site, 64},
    {"depth", gpu_ws_set_depth_cull_sites, psx_ws_is_cull_depth_site, 64},
    {"plane normal x", gpu_ws_set_plane_nx_sites, psx_ws_is_cull_plane_nx_site, 64},
    {"x-clip load", gpu_ws_set_xclip_load_sites, psx_ws_is_cull_xclip_load_site, 64},
    {"backdrop x", psx_ws_set_backdrop_sites, psx_ws_is_backdrop_site, 16},
};

TEST_F(WsCullSites, PlainListsMatchEveryAliasOfTheirFirstEntries)
{
    for (const PlainList& list : kPlainLists) {
        SCOPED_TRACE(list.name);
        // One more site than the list holds, given from the highest address down.
        std::vector<u32> pcs;
        // Gives capacity + 1 addresses, 8 bytes apart and descending. For 64 entries the last one
        // kept is 0x80010008 and the one dropped is 0x80010000, the lowest. A list that sorted
        // before it cut would drop the highest instead, so this order pins down that the first
        // given are kept.
        for (int i = list.capacity; i >= 0; --i)
            pcs.push_back(0x80010000u + 8u * u32(i));
        list.set(pcs.data(), int(pcs.size()));
        const u32 last_kept = pcs[size_t(list.capacity) - 1], dropped = pcs[size_t(list.capacity)];
        EXPECT_EQ(list.is_site(0x80010000u + 8u * u32(list.capacity)), 1) << "the first given";
        EXPECT_EQ(list.is_site(last_kept & 0x1FFFFFFF), 1) << "KUSEG form";
        EXPECT_EQ(list.is_site(last_kept | 0xA0000000), 1) << "KSEG1 form";
        EXPECT_EQ(list.is_site(dropped), 0) << "beyond the capacity";
        // Sites are 8 bytes apart, so 4 bytes on is certain not to be another entry.
        EXPECT_EQ(list.is_site(last_kept + 4), 0) << "the next instruction";
        // Only the segment bits are ignored in a match; adding 2 MB leaves a different physical
        // address even though RAM repeats there.
        EXPECT_EQ(list.is_site((last_kept & 0x1FFFFFFF) + 0x200000), 0) << "a RAM mirror is another address";
        for (const PlainList& other : kPlainLists) {
            // The query function serves as the identity of a list, so the list under test is not
            // compared with itself.
            if (other.is_site != list.is_site) {
                EXPECT_EQ(other.is_site(last_kept), 0) << other.name << " stays empty";
            }
        }
        // The pointer is still valid here, so it is the count alone that empties the list.
        list.set(pcs.data(), 0);
        EXPECT_EQ(list.is_site(last_kept), 0) << "a count of 0 empties the list";
    }
}

TEST_F(WsCullSites, KeepSitesNeedTheirWordAndFollowTheMargin)
{
    const u32 slt = 0x0085102A, sltu = 0x0085102B;  // slt/sltu v0, a0, a1
    // The first two entries share address and word but ask for 0 and 1, so the result tells which
    // of them was used. The third asks for 7, which must come out as 1.
    const u32 pcs[] = {0x80020000, 0x80020000, 0x80020010};
    const u32 words[] = {slt, slt, sltu};
    const u32 results[] = {0, 1, 7};
    gpu_ws_set_cull_keep_sites(pcs, words, results, 3);
    struct Case {
        const char* name;
        // The queries use the KUSEG and KSEG1 forms of addresses registered in KSEG0, so the match
        // has to ignore the segment here too.
        u32 pc, word, vanilla;
        int hit, out;
    } cases[] = {
        {"the first matching entry wins", 0x00020000, slt, 1, 1, 0},
        {"a result other than 0 is 1", 0xA0020010, sltu, 0, 1, 1},
        {"another word at the site", 0x80020000, sltu, 1, 0, -5},
        {"no site", 0x80020004, slt, 1, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -5 is no possible result, so finding it afterwards proves that a miss leaves the output
        // untouched.
        int out = -5;
        EXPECT_EQ(psx_ws_cull_keep_site(c.pc, c.word, c.vanilla, &out), c.hit);
        EXPECT_EQ(out, c.out);
    }
    // With no margin the site is still reported as hit, but the output is the game's own 1 and not
    // the configured 0. A caller can therefore rely on the output after any hit.
    gpu_ws_set_margin_override(0);
    int out = -5;
    EXPECT_EQ(psx_ws_cull_keep_site(0x80020000, slt, 1, &out), 1);
    EXPECT_EQ(out, 1) << "margin 0: the game's result";
    EXPECT_EQ(psx_ws_cull_keep_site(0x80020000, slt, 1, nullptr), 1);
}

TEST_F(WsCullSites, SignedBoundSitesNeedTheirWord)
{
    const u32 lui = 0x3C080140;  // lui t0, 0x140
    const u32 pc = 0x80030000;
    gpu_ws_set_signed_x_bound_sites(&pc, &lui, 1);
    EXPECT_EQ(psx_ws_is_signed_x_bound_site(0x00030000, lui), 1);
    // The same instruction and register with another immediate, 0x100 for 0x140, is refused: the
    // whole word has to match, not just the opcode.
    EXPECT_EQ(psx_ws_is_signed_x_bound_site(pc, 0x3C080100), 0);
    EXPECT_EQ(psx_ws_is_signed_x_bound_site(pc + 4, lui), 0);
}

// ---- Widened operations ----

TEST_F(WsCullSites, WidenedOperationsMoveTheBoundByTheMargin)
{
    // At M = 53 an upper bound of 320 becomes 373, so 350 passes and 374 does not. A lower bound
    // moves down: -16 becomes -69, which -70 is below and -50 is not. The unsigned range test
    // shifts the value by 53 and widens the range to 426, so 350 gives 403 and passes, while 400
    // gives 453 and fails.
    struct Case {
        const char* name;
        // The operations are stored as functions and not as results, because each is run again
        // after the margin has changed.
        int (*op)();
        // The player bound fits a scale of 426 / 320: -321 gives -427.3, cut to -427. Depth is
        // scaled by 4/3 and the plane normal by 3/4, and both are rounded.
        int widened, game;
    } cases[] = {
        {"SLTI 300 < 320", [] { return psx_ws_cull_slti(300, 320); }, 1, 1},
        {"SLTI 350 < 320", [] { return psx_ws_cull_slti(350, 320); }, 1, 0},
        {"SLTI 374 < 320", [] { return psx_ws_cull_slti(374, 320); }, 0, 0},
        {"SLTI -10 < -8 (as passed)", [] { return psx_ws_cull_slti(u32(-10), u32(-8)); }, 1, 1},
        {"SLTI lower -20 < 16", [] { return psx_ws_cull_slti_lower(u32(-20), 0x28820010); }, 0, 1},
        {"SLTI lower -50 < -16", [] { return psx_ws_cull_slti_lower(u32(-50), 0x2882FFF0); }, 0, 1},
        {"SLTI lower -70 < -16", [] { return psx_ws_cull_slti_lower(u32(-70), 0x2882FFF0); }, 1, 1},
        {"BLTZ -40", [] { return psx_ws_cull_bltz(u32(-40)); }, 0, 1},
        {"BLTZ -60", [] { return psx_ws_cull_bltz(u32(-60)); }, 1, 1},
        {"BLTZ 5", [] { return psx_ws_cull_bltz(5); }, 0, 0},
        {"SLTIU -40 < 320: 13 < 426", [] { return psx_ws_cull_sltiu(u32(-40), 320); }, 1, 0},
        {"SLTIU 350 < 320", [] { return psx_ws_cull_sltiu(350, 320); }, 1, 0},
        {"SLTIU 400 < 320", [] { return psx_ws_cull_sltiu(400, 320); }, 0, 0},
        {"SLTIU takes the value's low 16 bits", [] { return psx_ws_cull_sltiu(0x70000010, 320); }, 1, 1},
        {"vertex-x -40 < 320", [] { return psx_ws_cull_vxrange(u32(-40), 320); }, 1, 0},
        {"vertex-x 0x12340010 < 320", [] { return psx_ws_cull_vxrange(0x12340010, 320); }, 1, 1},
        {"vertex-x 380 < 320", [] { return psx_ws_cull_vxrange(380, 320); }, 0, 0},
        {"x-clip bound 256", [] { return psx_ws_xclip_bound(256); }, 0x7FFFFFFF, 256},
        {"keep result, game 1, configured 0", [] { return psx_ws_cull_keep_result(1, 0); }, 0, 1},
        {"keep result, game 0, configured 5", [] { return psx_ws_cull_keep_result(0, 5); }, 1, 0},
        {"player x bound 320 << 16", [] { return psx_ws_player_x_bound(320 << 16); }, 426 << 16, 320 << 16},
        {"player x bound -321 truncates", [] { return psx_ws_player_x_bound(-321); }, -427, -321},
        {"depth bound 1000: 1333.3", [] { return psx_ws_depth_bound(1000); }, 1333, 1000},
        {"depth bound -1000", [] { return psx_ws_depth_bound(-1000); }, -1333, -1000},
        {"plane normal 4096", [] { return psx_ws_plane_nx(4096); }, 3072, 4096},
        {"plane normal 2: 1.5 rounds away from zero", [] { return psx_ws_plane_nx(2); }, 2, 2},
        {"plane normal -6: -4.5", [] { return psx_ws_plane_nx(-6); }, -5, -6},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // -1 removes the override, so the margin follows from the aspect ratio again; 0 forces the
        // game's own behaviour.
        gpu_ws_set_margin_override(pass == 0 ? -1 : 0);
        ASSERT_EQ(psx_ws_x_margin(), pass == 0 ? 53 : 0);
        for (const Case& c : cases)
            EXPECT_EQ(c.op(), pass == 0 ? c.widened : c.game) << c.name << (pass == 0 ? " at M = 53" : " at M = 0");
    }
}

TEST_F(WsCullSites, DepthAndPlaneScalesRoundHalvesAwayFromZero)
{
    // 21:9 is 7/4 as wide as 4:3, so 2 and 6 scale to exact halves, 3.5 and 10.5. The negative
    // inputs separate the rounding rules: -3.5 must give -4, where adding a half and rounding down
    // would give -3.
    gpu_ws_configure(21, 9, 0, 0, 1);  // depth x 7/4, plane normal x 4/7
    struct Case {
        int in, depth, plane;
    } cases[] = {{2, 4, 1}, {-2, -4, -1}, {6, 11, 3}, {-6, -11, -3}, {7, 12, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(psx_ws_depth_bound(c.in), c.depth) << c.in;
        EXPECT_EQ(psx_ws_plane_nx(c.in), c.plane) << c.in;
    }
}

// ---- Automatic detection ----

using namespace guest_words;

// The words of one routine: from its label to the next one.
std::vector<u32> routine(u32 from, u32 to)
{
    // Guest addresses become word indices by their distance from the start of the assembled file,
    // 4 bytes a word. The end is exclusive, so the label of the next routine can be passed as it
    // is.
    const u32* first = ws_screen_culls + (from - ws_screen_culls_address) / 4;
    return std::vector<u32>(first, first + (to - from) / 4);
}

// Both addresses must be in the same routine and the second not before the first, since the result
// indexes the copy made by routine().
int index_of(u32 routine_start, u32 address)
{
    return int((address - routine_start) / 4);
}

TEST_F(WsCullSites, ScreenCullsAreRecognisedByTheirCompares)
{
    // One kind of compare is not enough: a routine that tests only widths is no screen cull. The
    // whole file qualifies because it contains the first routine.
    struct Case {
        const char* name;
        u32 from, to;
        int cull;
    } cases[] = {
        {"width and height compares", ws_screen_culls_screen_cull, ws_screen_culls_width_only, 1},
        {"only width compares", ws_screen_culls_width_only, ws_screen_culls_bltz_delay_slot, 0},
        {"the whole file", ws_screen_culls_address, ws_screen_culls_end_of_culls, 1},
    };
    for (const Case& c : cases) {
        const std::vector<u32> words = routine(c.from, c.to);
        EXPECT_EQ(psx_ws_func_has_screen_cull(words.data(), int(words.size())), c.cull) << c.name;
    }
    EXPECT_EQ(psx_ws_func_has_screen_cull(ws_screen_culls, 0), 0);

    // A compare against a width is not also counted as one against a height.
    const i32 widths[] = {224, 320}, heights[] = {224};
    // 224 stands in both lists. A compare against it is taken as a width, and as it is the only
    // height value, no compare is left to count as a height.
    gpu_ws_set_cull_imms(widths, 2, heights, 1);
    const std::vector<u32> cull = routine(ws_screen_culls_screen_cull, ws_screen_culls_width_only);
    EXPECT_EQ(psx_ws_func_has_screen_cull(cull.data(), int(cull.size())), 0);
}

TEST_F(WsCullSites, ScreenEdgeBltzForms)
{
    struct Case {
        const char* name;
        // from and to bound the words the check may look at, while branch is the instruction it is
        // asked about. Starting the window at the branch hides the words before it: the difference
        // form needs those and is refused, but the delay-slot form needs only the word after and
        // is still found.
        u32 from, to, branch;
        int cull;
    } cases[] = {
        {"delay-slot compare", ws_screen_culls_bltz_delay_slot, ws_screen_culls_bltz_difference,
         ws_screen_culls_bltz_delay_slot_branch, 1},
        {"difference form", ws_screen_culls_bltz_difference, ws_screen_culls_bltz_other_difference,
         ws_screen_culls_bltz_difference_branch, 1},
        {"difference of other registers", ws_screen_culls_bltz_other_difference, ws_screen_culls_bltz_not_the_sum,
         ws_screen_culls_bltz_other_difference_branch, 0},
        {"BLTZ not on the sum", ws_screen_culls_bltz_not_the_sum, ws_screen_culls_bltz_compare_too_far,
         ws_screen_culls_bltz_not_the_sum_branch, 0},
        {"compare three words after the SUBU", ws_screen_culls_bltz_compare_too_far, ws_screen_culls_end_of_culls,
         ws_screen_culls_bltz_compare_too_far_branch, 0},
        {"the difference form at index 0", ws_screen_culls_bltz_difference_branch,
         ws_screen_culls_bltz_other_difference, ws_screen_culls_bltz_difference_branch, 0},
        {"the delay-slot form at index 0", ws_screen_culls_bltz_delay_slot_branch, ws_screen_culls_bltz_difference,
         ws_screen_culls_bltz_delay_slot_branch, 1},
        {"an ADDU is no BLTZ", ws_screen_culls_bltz_difference, ws_screen_culls_bltz_other_difference,
         ws_screen_culls_bltz_difference, 0},
    };
    for (const Case& c : cases) {
        const std::vector<u32> words = routine(c.from, c.to);
        EXPECT_EQ(psx_ws_cull_bltz_at(words.data(), int(words.size()), index_of(c.from, c.branch)), c.cull) << c.name;
    }
    const std::vector<u32> words = routine(ws_screen_culls_bltz_delay_slot, ws_screen_culls_bltz_difference);
    // An index on either side of the window is answered with 0.
    EXPECT_EQ(psx_ws_cull_bltz_at(words.data(), int(words.size()), -1), 0);
    EXPECT_EQ(psx_ws_cull_bltz_at(words.data(), int(words.size()), int(words.size())), 0);
    // The compare in the delay slot lies outside a window that ends at the branch.
    EXPECT_EQ(psx_ws_cull_bltz_at(words.data(), 1, 0), 0);
}

TEST_F(WsCullSites, ImmediateListsAreReplacedOnlyWhenGiven)
{
    const i32 heights[] = {200};
    // A null list leaves the widths alone while the heights are replaced by the single value 200.
    gpu_ws_set_cull_imms(nullptr, 0, heights, 1);
    EXPECT_EQ(psx_ws_is_cull_w_imm(320), 1) << "no width list given: the defaults stay";
    EXPECT_EQ(psx_ws_is_cull_w_imm(321), 1);
    const u32 with_200[] = {0x28820140, 0x2C8200C8};  // slti 320, sltiu 200
    const u32 with_224[] = {0x28820140, 0x2C8200E0};  // slti 320, sltiu 224
    EXPECT_EQ(psx_ws_func_has_screen_cull(with_200, 2), 1);
    EXPECT_EQ(psx_ws_func_has_screen_cull(with_224, 2), 0) << "the height list was replaced";

    // One value more than the list holds: 1 to 8 are kept and 9 is dropped.
    const i32 nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    gpu_ws_set_cull_imms(nine, 9, nullptr, 0);
    EXPECT_EQ(psx_ws_is_cull_w_imm(320), 0);
    EXPECT_EQ(psx_ws_is_cull_w_imm(8), 1);
    EXPECT_EQ(psx_ws_is_cull_w_imm(9), 0) << "eight values kept";
    // The height 200 is still listed, but 320 is no longer a width, so the pair is incomplete.
    EXPECT_EQ(psx_ws_func_has_screen_cull(with_200, 2), 0);

    EXPECT_EQ(psx_ws_auto_cull_on(), 0);
    // Any value other than 0 switches the hooks on; the query reports it as 1.
    gpu_ws_set_auto_hooks(5, 0);
    EXPECT_EQ(psx_ws_auto_cull_on(), 1);
}

} // namespace
