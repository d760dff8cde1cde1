// game.toml [widescreen]: the defaults, every site list and switch, and each rejected
// entry with its message.
#include <gtest/gtest.h>

#include "runtime/config/config_loader.h"
#include "tests/runtime/config/config_test_support.h"

namespace fs = std::filesystem;
using namespace config_test;
using DUREzavorV4::GameConfig;

namespace {

// Puts the fragment after the minimal game text, with a newline between so that it starts on a
// line of its own. The fragment has to open with its own table header; a bare key would fall into
// whatever table the minimal text ends with.
std::string game_with(const std::string& widescreen)
{
    return std::string(kMinimalGame) + "\n" + widescreen;
}

// A valid aspect cone whose lines the cases below change one at a time.
const char* const kCone = R"([widescreen.cull.aspect_cone]
forward_addr = "800F0000"
object_type_offset = 12
object_reg = 4
x_reg = 5
z_reg = 6
y_reg = 7
hysteresis_pixels = 8
queue_reserve = 2
queue_count_addrs = ["800F1000", "800F1002", "800F1004"]
queue_capacities = [16, 32, 64]
queue_type_masks = ["1", "2", "C"]

[[widescreen.cull.aspect_cone.sites]]
address = "80020000"
expected = "28420200"
)";

// The text with the line that sets the key replaced or, with an empty key, the line
// appended (to the last table, the cone's site).
std::string replace_line(std::string text, const std::string& key, const std::string& line)
{
    // The leading newline and the trailing " =" pin the match to a whole key at the start of a
    // line, so "address" cannot match inside "forward_addr". The first match wins, and a key on
    // the very first line of the text is not found.
    const size_t at = key.empty() ? std::string::npos : text.find("\n" + key + " =");
    // Reached for an empty key and also for a key the text doesn't contain, so a misspelt key adds
    // a line instead of failing. The text must already end in a newline, as kCone does, or the new
    // line would run on from the last one.
    if (at == std::string::npos)
        return text + line + "\n";
    // The search starts one past the newline that precedes the key. Starting at that newline would
    // find it again, and the length below would wrap round and erase the rest of the text.
    const size_t end = text.find('\n', at + 1);
    // Only the characters between the two newlines are replaced, so the new line is passed without
    // a newline of its own.
    return text.replace(at + 1, end - at - 1, line);
}

// Makes a cone with exactly one line changed, so a rejection can be traced to that line. A case
// that needs two changes passes the result through replace_line again, as the queue_reserve case
// does with queue_capacities.
std::string cone_with(const std::string& key, const std::string& line)
{
    return replace_line(kCone, key, line);
}

// Pins the values a game gets when it says nothing about widescreen. The next test gives different
// values for the switches that are on here and for the bg2d numbers, so that a key which is
// ignored shows up as a leftover default.
TEST(WidescreenConfig, DefaultsWithoutTheTable)
{
    Project project;
    const GameConfig c = load_ok(project, kMinimalGame);
    EXPECT_TRUE(c.native_wide);
    EXPECT_TRUE(c.widescreen_offer);
    EXPECT_FALSE(c.offer_ultrawide);
    EXPECT_FALSE(c.adaptive_view);
    EXPECT_FALSE(c.full_2d);
    EXPECT_FALSE(c.auto_screen_x);
    EXPECT_TRUE(c.cull_bias_sites.empty());
    EXPECT_TRUE(c.aspect_cone_sites.empty());
    // Written in decimal here, but the file takes these lists as hex strings: "140" in game.toml
    // is 0x140, which is 320.
    EXPECT_EQ(c.cull_screen_w_imms, (std::vector<uint32_t>{320, 321}));
    EXPECT_EQ(c.cull_screen_h_imms, (std::vector<uint32_t>{224, 241}));
    // The bg2d addresses and sizes have nonzero defaults even though no table is present; only
    // init_func, the last one checked, starts at zero.
    EXPECT_EQ(c.bg2d_layer_base, 0x800971F8u);
    EXPECT_EQ(c.bg2d_ring_base, 0x800A21B8u);
    EXPECT_EQ(c.bg2d_map_size_addr, 0x800CD338u);
    EXPECT_EQ(c.bg2d_layer_stride_addr, 0x8008EC10u);
    EXPECT_EQ(c.bg2d_ring_cols, 64u);
    EXPECT_EQ(c.bg2d_layer_count, 3u);
    EXPECT_EQ(c.bg2d_layer_struct_stride, 84u);
    EXPECT_EQ(c.bg2d_packet_cap, 1000u);
    EXPECT_EQ(c.bg2d_init_func, 0u);
}

// One document sets the keys together, and the values are picked so that a mix-up between
// neighbours is visible: the plain cull lists and the bg2d sites count upwards in the order they
// are written.
TEST(WidescreenConfig, EveryKeyLandsInItsMember)
{
    Project project;
    // The cone text goes last because it opens its own tables; any line added after it would
    // belong to the cone's site. The raw string ends in a newline, so the cone's header starts a
    // fresh line.
    const GameConfig c = load_ok(project, game_with(R"([widescreen]
sprite_tag_funcs = ["80030000", "80030010"]
sprite_anchor_addr = "800B0000"
hud_sprt_squash = true
auto_ui_squash = true
full_2d = true
gte_game_mode = true
precise_nclip = true
gameplay_state_addr = "800C0000"
gameplay_state_values = ["3", "4"]
native_wide = false
nw_hud_corners = true
nw_left_hud_packet_lo = "10"
nw_left_hud_packet_hi = "20"
nw_backdrop = true
clear_reveal = true
nw_flat_backdrop = true
nw_phase_backdrop = true
nw_textured_edges = true
nw_textured_edge_scale = 150
nw_full_mirror = true
offer = false
offer_ultrawide = true
adaptive_view = true

[[widescreen.signed_x_bound]]
address = "80040002"
expected = "3C010140"

[widescreen.cull]
bias_sites = ["1"]
range_sites = ["2"]
a1_sites = ["3"]
screen_x_sites = ["4"]
slti_sites = ["5"]
slti_lower_sites = ["6"]
bltz_sites = ["7"]
negsub_sites = ["8"]
vxrange_sites = ["9"]
depth_sites = ["A"]
plane_nx_sites = ["B"]
xclip_load_sites = ["C"]
nclip_keep_sites = ["D"]
nclip_exact_sites = ["E"]
branch_keep_sites = ["F", "F"]
guard_pixels = 256
activation_guard_pixels = 0
screen_w_imms = ["140"]
screen_h_imms = []
auto_screen_x = true
auto_backdrop = true

[[widescreen.cull.keep]]
address = "80050002"
expected = "0043082A"
result = 1

[[widescreen.cull.angle]]
address = "80060000"
expected = "240403FF"

[widescreen.bg2d]
count_site = "1"
startcol_site = "2"
startx_site = "3"
stream_left_site = "4"
stream_right_site = "5"
bufbase_site = "6"
cap_site = "7"
layer_base = "80100000"
ring_base = "80110000"
map_size_addr = "80120000"
layer_stride_addr = "80130000"
ring_cols = 128
layer_count = 4294967295
layer_struct_stride = 96
packet_cap = 2000
init_func = "80140000"

[widescreen.backdrop]
x_sites = ["80150000"]
unsquash_funcs = ["80160000"]

[widescreen.dome]
call_sites = ["80170000", "80170010"]
)") + kCone);

    // Addresses are hex strings without a prefix. The tag list is accepted only together with a
    // nonzero sprite_anchor_addr, which is why the document sets both.
    EXPECT_EQ(c.sprite_tag_funcs, (std::vector<uint32_t>{0x80030000, 0x80030010}));
    EXPECT_EQ(c.sprite_anchor_addr, 0x800B0000u);
    // The five switches share one check, so a failure tells that one of them is off but not which.
    EXPECT_TRUE(c.hud_sprt_squash && c.auto_ui_squash && c.full_2d && c.gte_game_mode && c.precise_nclip);
    EXPECT_EQ(c.gameplay_state_addr, 0x800C0000u);
    EXPECT_EQ(c.gameplay_state_values, (std::vector<uint32_t>{3, 4}));
    EXPECT_FALSE(c.native_wide);
    EXPECT_TRUE(c.nw_hud_corners);
    // "10" is read as hex, giving 16 and not ten. The low end has to lie below the high end, and
    // neither may be given alone.
    EXPECT_EQ(c.nw_left_hud_packet_lo, 0x10u);
    EXPECT_EQ(c.nw_left_hud_packet_hi, 0x20u);
    EXPECT_TRUE(c.nw_backdrop && c.clear_reveal && c.nw_flat_backdrop && c.nw_phase_backdrop && c.nw_textured_edges);
    EXPECT_EQ(c.nw_textured_edge_scale, 150);
    EXPECT_TRUE(c.nw_full_mirror);
    EXPECT_FALSE(c.widescreen_offer);
    EXPECT_TRUE(c.offer_ultrawide && c.adaptive_view);
    ASSERT_EQ(c.signed_x_bound_sites.size(), 1u);
    // The address ends in 2, so it is no multiple of four. The same ending is refused for cull
    // angles and for aspect-cone sites.
    EXPECT_EQ(c.signed_x_bound_sites[0].address, 0x80040002u) << "no alignment rule for signed bounds";

    // The order must follow the values in the document, "1" to "E": the list at index i has to
    // hold i + 1, so nclip_exact_sites at index 13 holds 0xE, or 14. Two keys stored in each
    // other's member fail at both indexes.
    const std::vector<uint32_t>* lists[] = {
        &c.cull_bias_sites,       &c.cull_range_sites,    &c.cull_a1_sites,          &c.cull_screen_x_sites,
        &c.cull_slti_sites,       &c.cull_slti_lower_sites, &c.cull_bltz_sites,      &c.cull_negsub_sites,
        &c.cull_vxrange_sites,    &c.cull_depth_sites,    &c.cull_plane_nx_sites,    &c.cull_xclip_load_sites,
        &c.cull_nclip_keep_sites, &c.cull_nclip_exact_sites,
    };
    // The bound is the number of pointers in the array and has to change with it; a larger one
    // would read past the end. The braces in the expected value make a list of one element, where
    // parentheses would make i + 1 zeros.
    for (uint32_t i = 0; i < 14; ++i)
        EXPECT_EQ(*lists[i], std::vector<uint32_t>{i + 1}) << "list " << i;
    // Both "F" entries survive as 15, in contrast to the keep, angle, signed-bound and cone-site
    // tables, which refuse a repeated address.
    EXPECT_EQ(c.cull_branch_keep_sites, (std::vector<uint32_t>{15, 15})) << "no duplicate rule for plain lists";
    // 256 and the 0 below are the two ends of the accepted range; the rejected cases step just
    // outside it with 257 and -1.
    EXPECT_EQ(c.cull_guard_pixels, 256);
    EXPECT_EQ(c.cull_activation_guard_pixels, 0);
    // 0x140 is 320, which is also the first default, so it is the absence of 321 that shows the
    // lists were not merged.
    EXPECT_EQ(c.cull_screen_w_imms, (std::vector<uint32_t>{0x140})) << "a given list replaces the default";
    // The default holds 224 and 241, so an empty list in the file is different from leaving the
    // key out.
    EXPECT_TRUE(c.cull_screen_h_imms.empty()) << "an empty list is an empty member";
    EXPECT_TRUE(c.auto_screen_x && c.auto_backdrop);
    // An assertion that ends the test, since the lines below index the first element and must not
    // run on an empty vector.
    ASSERT_EQ(c.cull_keep_sites.size(), 1u);
    // Another address ending in 2: keep entries, like signed bounds, are accepted off a word
    // boundary.
    EXPECT_EQ(c.cull_keep_sites[0].address, 0x80050002u);
    EXPECT_EQ(c.cull_keep_sites[0].expected, 0x0043082Au);
    EXPECT_EQ(c.cull_keep_sites[0].result, 1u);
    ASSERT_EQ(c.cull_angle_sites.size(), 1u);
    // The low half of the word, 0x03FF, is 1023, the largest immediate a cull angle may carry.
    EXPECT_EQ(c.cull_angle_sites[0].expected, 0x240403FFu);

    EXPECT_EQ(c.aspect_cone_forward_addr, 0x800F0000u);
    EXPECT_EQ(c.aspect_cone_object_type_offset, 12);
    EXPECT_EQ(c.aspect_cone_object_reg, 4);
    EXPECT_EQ(c.aspect_cone_y_reg, 7);
    EXPECT_EQ(c.aspect_cone_hysteresis_pixels, 8);
    EXPECT_EQ(c.aspect_cone_queue_reserve, 2);
    // The addresses are two bytes apart, which satisfies the rule that each one is
    // halfword-aligned.
    EXPECT_EQ(c.aspect_cone_queue_count_addrs, (std::array<uint32_t, 3>{0x800F1000, 0x800F1002, 0x800F1004}));
    // Capacities are plain integers in the file, while the count addresses and the masks around
    // them are hex strings. The smallest, 16, has to stay above the queue_reserve of 2.
    EXPECT_EQ(c.aspect_cone_queue_capacities, (std::array<int32_t, 3>{16, 32, 64}));
    // In binary the masks are 0001, 0010 and 1100, so no bit belongs to two queues, which the
    // loader insists on.
    EXPECT_EQ(c.aspect_cone_queue_type_masks, (std::array<uint32_t, 3>{1, 2, 0xC}));
    ASSERT_EQ(c.aspect_cone_sites.size(), 1u);
    const auto& site = c.aspect_cone_sites[0];
    // The site gives no cosine_threshold, so the value comes from the low 16 bits of its expected
    // word: 0x28420200 ends in 0x0200, or 512, inside the allowed 1 to 1023. An SLT compares two
    // registers and has no immediate, so there the key is required.
    EXPECT_EQ(site.cosine_threshold, 512) << "the SLTI's own immediate, 0x0200";
    EXPECT_EQ(site.object_reg, 4) << "registers default to the cone's";
    EXPECT_EQ(site.z_reg, 6);
    EXPECT_TRUE(site.queue_guard);

    EXPECT_EQ(c.bg2d_count_site, 1u);
    EXPECT_EQ(c.bg2d_cap_site, 7u);
    EXPECT_EQ(c.bg2d_layer_base, 0x80100000u);
    EXPECT_EQ(c.bg2d_layer_stride_addr, 0x80130000u);
    EXPECT_EQ(c.bg2d_ring_cols, 128u);
    // The largest 32-bit value. It has to come through as unsigned, since a signed 32-bit step on
    // the way would turn it into -1.
    EXPECT_EQ(c.bg2d_layer_count, 4294967295u);
    EXPECT_EQ(c.bg2d_layer_struct_stride, 96u);
    EXPECT_EQ(c.bg2d_packet_cap, 2000u);
    EXPECT_EQ(c.bg2d_init_func, 0x80140000u);
    EXPECT_EQ(c.backdrop_x_sites, (std::vector<uint32_t>{0x80150000}));
    EXPECT_EQ(c.backdrop_unsquash_funcs, (std::vector<uint32_t>{0x80160000}));
    EXPECT_EQ(c.dome_call_sites.size(), 2u);
}

// Covers what a single cone site may set for itself, and what happens when an optional key has the
// wrong type: it falls back silently where most bad values are rejected with a message.
TEST(WidescreenConfig, ConeSiteOwnValues)
{
    Project project;
    // The given lines land in the site because it is the last table of kCone. The lambda returns a
    // copy of the site, so the result outlives the temporary configuration it was taken from, and
    // at(0) throws if no site was loaded.
    auto site_with = [&](const std::string& lines) {
        return load_ok(project, game_with(std::string(kCone) + lines)).aspect_cone_sites.at(0);
    };
    // 300 wins over the 512 in the instruction word, and 31, the highest register index, wins over
    // the cone's own x_reg of 5.
    auto s = site_with("cosine_threshold = 300\nx_reg = 31\nqueue_guard = false\n");
    EXPECT_EQ(s.cosine_threshold, 300);
    EXPECT_EQ(s.x_reg, 31);
    EXPECT_FALSE(s.queue_guard);
    // The threshold is a string and the guard an integer, so neither has the expected type. The
    // results are those of a site without the two keys: 512 from the word and a guard that is on.
    s = site_with("cosine_threshold = \"300\"\nqueue_guard = 0\n");
    EXPECT_EQ(s.cosine_threshold, 512) << "a threshold of another type counts as absent";
    EXPECT_TRUE(s.queue_guard) << "a guard of another type counts as absent";

    // The cone's own lenient keys.
    const GameConfig c = load_ok(project, game_with(cone_with("hysteresis_pixels", "hysteresis_pixels = \"9\"")));
    // The cone's key falls back to 0, neither the 9 inside the string nor the 8 that the replaced
    // line held.
    EXPECT_EQ(c.aspect_cone_hysteresis_pixels, 0);
}

// Each fragment breaks a rule and the whole message is compared, so rewording a message in the
// loader means changing it here too. Limits are tested one step outside: an edge scale of 99 and
// 401, an angle immediate of 0 and 1024. Where two checks could apply, the text shows which comes
// first: a capacity of -1 is reported as negative, not as outside 1 to 32767, and 0 ring columns
// as not positive, not as a wrong power of two.
TEST(WidescreenConfig, RejectedEntriesAndTheirMessages)
{
    Project project;
    // Stands in for {path} in the expected messages; the bg2d number errors and the hex errors
    // name only the key and have no placeholder.
    const fs::path config = project.root() / "game.toml";
    // The base for the keep duplicate: the second entry uses 00050000, the KUSEG name of the same
    // physical address as 80050000. Its word and result differ, so the address alone decides that
    // it is a duplicate.
    const std::string keep = "[[widescreen.cull.keep]]\naddress = \"80050000\"\nexpected = \"0043082A\"\nresult = 0\n";
    // A valid entry, with immediate 0x0100 or 256, so that writing it twice can fail only for the
    // repeated address.
    const std::string angle = "[[widescreen.cull.angle]]\naddress = \"80060000\"\nexpected = \"24040100\"\n";
    // The case cuts this text just before "address" to reuse the table header, then adds A0040000.
    // KSEG0 and KSEG1 are two windows on the same physical memory, so it is the same place as
    // 80040000, and the message quotes the address as written the second time.
    const std::string bound = "[[widescreen.signed_x_bound]]\naddress = \"80040000\"\nexpected = \"3C010140\"\n";
    // Names the place of the cone's own site, 80020000, through KUSEG, so appending it to the cone
    // gives a duplicate.
    const std::string site2 = "[[widescreen.cull.aspect_cone.sites]]\naddress = \"00020000\"\nexpected = \"28420200\"\n";
    const std::string cone = "{path}: [widescreen.cull.aspect_cone] ";
    const std::string sites = "{path}: [[widescreen.cull.aspect_cone.sites]] ";
    // The instruction cases turn on single fields of the word. 0043086A is the SLT 0043082A with a
    // shift amount of 1, and 24240100 adds to register 1 where register zero is required. The mask
    // cases cover both kinds of pair: 3 shares bit 0 with its neighbour 1, and 5 shares it with
    // the first mask across the second. A reserve of 16 fails against a capacity of 16 because it
    // has to be strictly smaller.
    struct Case {
        // Printed when the case fails, since the loop gives no other hint of which row it was.
        const char* what;
        std::string toml;
        std::string message;
    } cases[] = {
        {"tags without an anchor", "[widescreen]\nsprite_tag_funcs = [\"1\"]\n",
         "{path}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"tags with a zero anchor", "[widescreen]\nsprite_tag_funcs = [\"1\"]\nsprite_anchor_addr = \"0\"\n",
         "{path}: [widescreen] sprite_tag_funcs requires sprite_anchor_addr"},
        {"gameplay address alone", "[widescreen]\ngameplay_state_addr = \"1\"\n",
         "{path}: [widescreen] gameplay_state_addr and gameplay_state_values must be set together"},
        {"gameplay values empty", "[widescreen]\ngameplay_state_addr = \"1\"\ngameplay_state_values = []\n",
         "{path}: [widescreen] gameplay_state_values must not be empty"},
        {"packet lo alone", "[widescreen]\nnw_left_hud_packet_lo = \"1\"\n",
         "{path}: [widescreen] nw_left_hud_packet_lo and nw_left_hud_packet_hi must be set together"},
        {"packet range empty", "[widescreen]\nnw_left_hud_packet_lo = \"5\"\nnw_left_hud_packet_hi = \"5\"\n",
         "{path}: [widescreen] nw_left_hud_packet range is empty or reversed"},
        {"edge scale 99", "[widescreen]\nnw_textured_edge_scale = 99\n",
         "{path}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {"edge scale 401", "[widescreen]\nnw_textured_edge_scale = 401\n",
         "{path}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {"edge scale -1", "[widescreen]\nnw_textured_edge_scale = -1\n",
         "{path}: [widescreen] nw_textured_edge_scale must be 0 or in [100, 400]"},
        {"signed bound not LUI", "[[widescreen.signed_x_bound]]\naddress = \"1\"\nexpected = \"24010140\"\n",
         "{path}: [[widescreen.signed_x_bound]] expected must be LUI"},
        {"signed bound twice through KSEG1", bound + bound.substr(0, bound.find("address")) +
                                                 "address = \"A0040000\"\nexpected = \"3C010140\"\n",
         "{path}: duplicate [[widescreen.signed_x_bound]] address 0xA0040000"},
        {"keep word SUBU", "[[widescreen.cull.keep]]\naddress = \"1\"\nexpected = \"00430823\"\nresult = 0\n",
         "{path}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU"},
        {"keep result 2", "[[widescreen.cull.keep]]\naddress = \"1\"\nexpected = \"2C410010\"\nresult = 2\n",
         "{path}: [[widescreen.cull.keep]] result must be 0 or 1"},
        {"keep at a KUSEG alias", keep + "[[widescreen.cull.keep]]\naddress = \"00050000\"\nexpected = \"0043082B\"\n"
                                         "result = 1\n",
         "{path}: duplicate [[widescreen.cull.keep]] address 0x00050000"},
        {"angle immediate 1024", "[[widescreen.cull.angle]]\naddress = \"0\"\nexpected = \"24040400\"\n",
         "{path}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]"},
        {"angle immediate 0", "[[widescreen.cull.angle]]\naddress = \"0\"\nexpected = \"24040000\"\n",
         "{path}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]"},
        {"angle from another register", "[[widescreen.cull.angle]]\naddress = \"0\"\nexpected = \"24240100\"\n",
         "{path}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]"},
        {"angle off a word", "[[widescreen.cull.angle]]\naddress = \"80060002\"\nexpected = \"20040100\"\n",
         "{path}: cull-angle address 0x80060002 is not instruction-aligned"},
        {"angle twice", angle + angle, "{path}: duplicate cull-angle address 0x80060000"},
        {"type offset negative", cone_with("object_type_offset", "object_type_offset = -1"),
         cone + "object_type_offset must be in [0, 65535]"},
        {"type offset 65536", cone_with("object_type_offset", "object_type_offset = 65536"),
         cone + "object_type_offset must be in [0, 65535]"},
        {"cone register 32", cone_with("z_reg", "z_reg = 32"), cone + "register indices must be in [0, 31]"},
        {"hysteresis 257", cone_with("hysteresis_pixels", "hysteresis_pixels = 257"),
         cone + "hysteresis_pixels and queue_reserve must be in [0, 256]"},
        {"forward address odd", cone_with("forward_addr", "forward_addr = \"800F0001\""),
         cone + "forward_addr must be halfword-aligned"},
        {"two count addresses", cone_with("queue_count_addrs", "queue_count_addrs = [\"0\", \"2\"]"),
         cone + "queue_count_addrs must contain exactly three values"},
        {"two capacities", cone_with("queue_capacities", "queue_capacities = [16, 16]"),
         cone + "queue_capacities must contain exactly three values"},
        {"negative capacity", cone_with("queue_capacities", "queue_capacities = [-1, 4, 4]"),
         cone + "queue_capacities values must be non-negative"},
        {"zero capacity", cone_with("queue_capacities", "queue_capacities = [16, 0, 16]"),
         cone + "queue_capacities values must be in [1, 32767]"},
        {"four masks", cone_with("queue_type_masks", "queue_type_masks = [\"1\", \"2\", \"4\", \"8\"]"),
         cone + "queue_type_masks must contain exactly three values"},
        {"count address odd", cone_with("queue_count_addrs", "queue_count_addrs = [\"0\", \"3\", \"4\"]"),
         cone + "queue_count_addrs values must be halfword-aligned"},
        {"reserve not below a capacity",
         replace_line(cone_with("queue_reserve", "queue_reserve = 16"), "queue_capacities",
                      "queue_capacities = [32, 16, 32]"),
         cone + "queue_reserve must be smaller than every queue capacity"},
        {"masks overlap", cone_with("queue_type_masks", "queue_type_masks = [\"1\", \"3\", \"4\"]"),
         cone + "queue_type_masks must not overlap"},
        {"third mask overlaps the first", cone_with("queue_type_masks", "queue_type_masks = [\"1\", \"2\", \"5\"]"),
         cone + "queue_type_masks must not overlap"},
        {"no sites", std::string(kCone).substr(0, std::string(kCone).find("[[")),
         cone + "requires at least one [[...sites]] entry"},
        {"empty inline sites", std::string(kCone).substr(0, std::string(kCone).find("[[")) + "sites = []\n",
         cone + "requires at least one [[...sites]] entry"},
        {"site word SLTIU", cone_with("expected", "expected = \"2C420200\""),
         sites + "expected must be signed SLTI or SLT"},
        {"site SLT with a shift amount", cone_with("expected", "expected = \"0043086A\""),
         sites + "expected must be signed SLTI or SLT"},
        {"site SLTI immediate 0x8000", cone_with("expected", "expected = \"28428000\""),
         sites + "cosine_threshold must be in [1, 1023] (and is required for SLT)"},
        {"site SLT without a threshold", cone_with("expected", "expected = \"0043082A\""),
         sites + "cosine_threshold must be in [1, 1023] (and is required for SLT)"},
        {"site register -1", cone_with("", "y_reg = -1"), sites + "y_reg must be in [0, 31]"},
        {"site register 32", cone_with("", "object_reg = 32"), sites + "object_reg must be in [0, 31]"},
        {"site off a word", cone_with("address", "address = \"80020002\""),
         "{path}: aspect-cone address 0x80020002 is not instruction-aligned"},
        {"site at a KUSEG alias", std::string(kCone) + site2, "{path}: duplicate aspect-cone address 0x00020000"},
        {"guard 257", "[widescreen.cull]\nguard_pixels = 257\n", "{path}: [widescreen.cull] guard_pixels must be in [0, 256]"},
        {"activation guard -1", "[widescreen.cull]\nactivation_guard_pixels = -1\n",
         "{path}: [widescreen.cull] activation_guard_pixels must be in [0, 256]"},
        {"ring of 48 columns", "[widescreen.bg2d]\nring_cols = 48\n", "widescreen.bg2d.ring_cols must be a power of two"},
        {"ring of 0 columns", "[widescreen.bg2d]\nring_cols = 0\n",
         "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
        {"ring of -1 columns", "[widescreen.bg2d]\nring_cols = -1\n",
         "widescreen.bg2d.ring_cols must be a positive 32-bit integer"},
        {"packet cap past 32 bits", "[widescreen.bg2d]\npacket_cap = 4294967296\n",
         "widescreen.bg2d.packet_cap must be a positive 32-bit integer"},
        {"bg2d site not hex", "[widescreen.bg2d]\ncap_site = \"?\"\n",
         "config field 'widescreen.bg2d.cap_site': expected hex string, got '?' (stoul)"},
        {"cull list not hex", "[widescreen.cull]\nslti_sites = [\"1\", \"z\"]\n",
         "config field 'widescreen.cull.slti_sites': expected hex string, got 'z' (stoul)"},
        {"cone triple not hex", cone_with("queue_type_masks", "queue_type_masks = [\"1\", \"2\", \"x\"]"),
         "config field 'widescreen.cull.aspect_cone.queue_type_masks': expected hex string, got 'x' (stoul)"},
        {"dome site not hex", "[widescreen.dome]\ncall_sites = [\"x\"]\n",
         "config field 'widescreen.dome.call_sites': expected hex string, got 'x' (stoul)"},
    };
    // Non-fatal checks, so one wrong message doesn't hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(load_error(project, game_with(c.toml)), with_path(c.message, config)) << c.what;
}

// The other side of the limits: values that sit exactly on an edge must load. 2147483648 is the
// largest power of two in 32 bits, and a packet_cap of 4294967295 is one below the rejected value.
// Signed bounds at 0 and 4 are neighbours, not duplicates, and address 0 is accepted as a site.
// The last row also shows that unknown keys under [widescreen] are no error.
TEST(WidescreenConfig, AcceptedEdges)
{
    Project project;
    const std::pair<const char*, std::string> cases[] = {
        {"an anchor of zero without tags", "[widescreen]\nsprite_anchor_addr = \"0\"\n"},
        {"edge scale 0", "[widescreen]\nnw_textured_edge_scale = 0\n"},
        {"edge scale 100", "[widescreen]\nnw_textured_edge_scale = 100\n"},
        {"edge scale 400", "[widescreen]\nnw_textured_edge_scale = 400\n"},
        {"keep SLTU", "[[widescreen.cull.keep]]\naddress = \"80050002\"\nexpected = \"0043082B\"\nresult = 0\n"},
        {"keep SLTI", "[[widescreen.cull.keep]]\naddress = \"0\"\nexpected = \"28410010\"\nresult = 0\n"},
        {"angle ADDIU 1023", "[[widescreen.cull.angle]]\naddress = \"0\"\nexpected = \"240403FF\"\n"},
        {"angle ADDI 1", "[[widescreen.cull.angle]]\naddress = \"0\"\nexpected = \"20040001\"\n"},
        {"neighbouring signed bounds",
         "[[widescreen.signed_x_bound]]\naddress = \"0\"\nexpected = \"3C010000\"\n"
         "[[widescreen.signed_x_bound]]\naddress = \"4\"\nexpected = \"3C010000\"\n"},
        {"bg2d counts at 32 bits", "[widescreen.bg2d]\nring_cols = 2147483648\npacket_cap = 4294967295\n"},
        {"cone with SLT and a threshold", cone_with("expected", "expected = \"0043082A\"") + "cosine_threshold = 1\n"},
        {"nested arrays and dotted keys within reason",
         "[widescreen]\nx = [[[[[[[[1]]]]]]]]\na.b.c.d.e = 1\n"},
    };
    // An empty message stands for a file that loaded; on failure the loader's own complaint
    // appears beside the name of the case.
    for (const auto& [what, toml] : cases)
        EXPECT_EQ(load_error(project, game_with(toml)), "") << what;
}

} // namespace
