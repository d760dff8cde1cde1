// The overlay codegen configuration hash: unchanged by the order and spelling the file
// uses, changed by every member the generated code depends on.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/config/config_loader.h"
#include "tests/runtime/config/config_test_support.h"

using namespace config_test;
using DUREzavorV4::GameConfig;
using DUREzavorV4::overlay_codegen_config_hash;

namespace {

// Appends whole tables after the minimal game file. The tables must open with their own header, or
// their first keys would fall into whichever table the minimal text ends with.
std::string game_with(const std::string& tables)
{
    std::string text = kMinimalGame;
    return text + "\n" + tables;
}

// The lists hold at least two entries each, so that the shuffled twin can put them in another
// order.
const char* const kSites = R"(
[[dezedurira.patch]]
id = "a"
address = "80010000"
expected = "1"
replacement = "2"

[[dezedurira.patch]]
id = "b"
address = "80010010"
expected = "3"
replacement = "4"

[widescreen]
sprite_tag_funcs = ["80030000", "80030010", "80030020"]
sprite_anchor_addr = "800B0000"

[[widescreen.signed_x_bound]]
address = "80040000"
expected = "3C010140"

[[widescreen.signed_x_bound]]
address = "80040010"
expected = "3C010140"

[widescreen.cull]
bias_sites = ["1", "2", "3"]
range_sites = ["7", "8"]

[[widescreen.cull.keep]]
address = "80050000"
expected = "0043082A"
result = 0

[[widescreen.cull.keep]]
address = "80050010"
expected = "0043082B"
result = 1

[[widescreen.cull.angle]]
address = "80060000"
expected = "24040100"

[[widescreen.cull.angle]]
address = "80060010"
expected = "24040200"
)";

// The same configuration written in other orders, with aliases and repeats.
const char* const kSitesShuffled = R"(
[[dezedurira.patch]]
id = "renamed"
address = "00010010"
expected = "3"
replacement = "4"
note = "a note changes nothing"

[[dezedurira.patch]]
id = "a"
address = "80010000"
expected = "1"
replacement = "2"

[widescreen]
sprite_tag_funcs = ["80030020", "80030000", "80030010", "80030000"]
sprite_anchor_addr = "800C0000"

[[widescreen.signed_x_bound]]
address = "80040010"
expected = "3C010140"

[[widescreen.signed_x_bound]]
address = "80040000"
expected = "3C010140"

[widescreen.cull]
bias_sites = ["3", "1", "2", "2"]
range_sites = ["8", "7"]

[[widescreen.cull.keep]]
address = "80050010"
expected = "0043082B"
result = 1

[[widescreen.cull.keep]]
address = "80050000"
expected = "0043082A"
result = 0

[[widescreen.cull.angle]]
address = "80060010"
expected = "24040200"

[[widescreen.cull.angle]]
address = "80060000"
expected = "24040100"
)";

// The shuffled text differs in more than order: one patch has a new id, a note and the address
// 00010010 for 80010010, the same physical 0x10010; the sprite and bias lists repeat an entry; and
// the anchor address is another one. None of this may reach the hash.
TEST(ConfigHash, OrderAliasesAndRepeatsInTheFileDoNotChangeIt)
{
    Project project;
    const uint32_t base = overlay_codegen_config_hash(load_ok(project, game_with(kSites)));
    const uint32_t shuffled = overlay_codegen_config_hash(load_ok(project, game_with(kSitesShuffled)));
    EXPECT_EQ(base, shuffled);

    // Sorting works on copies: the record keeps the file's order.
    const GameConfig c = load_ok(project, game_with(kSitesShuffled));
    (void)overlay_codegen_config_hash(c);
    // The repeated 2 must survive as well: dropping duplicates is part of hashing, not of loading.
    EXPECT_EQ(c.cull_bias_sites, (std::vector<uint32_t>{3, 1, 2, 2}));
    EXPECT_EQ(c.patches[0].id, "renamed");
}

// The same five addresses stay in the file and only trade lists. The hash must tell them apart,
// because a site means something else in each list.
TEST(ConfigHash, ListsSwappedBetweenLabelsChangeIt)
{
    Project project;
    std::string swapped = kSites;
    swapped.replace(swapped.find("bias_sites = [\"1\", \"2\", \"3\"]"), 28, "bias_sites = [\"7\", \"8\"]");
    swapped.replace(swapped.find("range_sites = [\"7\", \"8\"]"), 24, "range_sites = [\"1\", \"2\", \"3\"]");
    const GameConfig a = load_ok(project, game_with(kSites));
    const GameConfig b = load_ok(project, game_with(swapped));
    // Makes sure the loader really read the swapped lists; otherwise the difference below could
    // come from some other effect of the edit.
    ASSERT_EQ(b.cull_bias_sites, (std::vector<uint32_t>{7, 8}));
    EXPECT_NE(overlay_codegen_config_hash(a), overlay_codegen_config_hash(b));
}

// Works on loaded records and not on file text, so one member can be changed at a time. A new
// member that affects the generated code belongs in the first table, one that does not in the
// second.
TEST(ConfigHash, EveryHashedMemberCountsAndNothingElse)
{
    Project project;
    const GameConfig base = load_ok(project, game_with(kSites));
    const uint32_t h = overlay_codegen_config_hash(base);
    using Change = std::function<void(GameConfig&)>;
    // Each change must leave the member different from its value in base, or the hash rightly
    // stays equal. The width entry can pop a value because that list is not empty by default.
    const std::pair<const char*, Change> hashed[] = {
        {"sprite tag", [](GameConfig& c) { c.sprite_tag_funcs.push_back(1); }},
        {"mod entry", [](GameConfig& c) { c.mod_function_entry_funcs.push_back(1); }},
        {"a1 list", [](GameConfig& c) { c.cull_a1_sites.push_back(1); }},
        {"branch keep list", [](GameConfig& c) { c.cull_branch_keep_sites.push_back(1); }},
        {"width immediates", [](GameConfig& c) { c.cull_screen_w_imms.pop_back(); }},
        {"height immediates", [](GameConfig& c) { c.cull_screen_h_imms.push_back(0x100); }},
        {"backdrop x", [](GameConfig& c) { c.backdrop_x_sites.push_back(1); }},
        {"unsquash", [](GameConfig& c) { c.backdrop_unsquash_funcs.push_back(1); }},
        {"auto screen x", [](GameConfig& c) { c.auto_screen_x = true; }},
        {"auto backdrop", [](GameConfig& c) { c.auto_backdrop = true; }},
        {"bg2d init", [](GameConfig& c) { c.bg2d_init_func = 1; }},
        {"guard", [](GameConfig& c) { c.cull_guard_pixels = 1; }},
        {"activation guard", [](GameConfig& c) { c.cull_activation_guard_pixels = 1; }},
        {"signed bound word", [](GameConfig& c) { c.signed_x_bound_sites[0].expected ^= 1; }},
        {"keep result", [](GameConfig& c) { c.cull_keep_sites[0].result ^= 1; }},
        {"angle word", [](GameConfig& c) { c.cull_angle_sites[1].expected ^= 1; }},
        {"cone site", [](GameConfig& c) { c.aspect_cone_sites.push_back({}); }},
        {"cone forward", [](GameConfig& c) { c.aspect_cone_forward_addr = 2; }},
        {"cone y register", [](GameConfig& c) { c.aspect_cone_y_reg = 3; }},
        {"cone capacity", [](GameConfig& c) { c.aspect_cone_queue_capacities[2] = 5; }},
        {"cone mask", [](GameConfig& c) { c.aspect_cone_queue_type_masks[0] = 5; }},
        {"patch replacement", [](GameConfig& c) { c.patches[1].replacement = 9; }},
        {"patch physical address", [](GameConfig& c) { c.patches[1].address = 0x80010020; }},
        {"batch switch", [](GameConfig& c) { c.load_charge_batch = true; }},
        {"batch repeat", [](GameConfig& c) { c.load_charge_batch_funcs = {5, 5}; }},
    };
    for (const auto& [what, change] : hashed) {
        // A fresh copy for each entry, so changes do not pile up and a failure points at a single
        // member.
        GameConfig c = base;
        change(c);
        EXPECT_NE(overlay_codegen_config_hash(c), h) << what;
    }

    // The guard flag exists only inside a cone site, and adding a site already changes the hash.
    // Two records with one site each are therefore compared with each other and not with base.
    // This relies on the flag being on by default.
    GameConfig guarded = base;
    guarded.aspect_cone_sites.push_back({});
    GameConfig unguarded = guarded;
    unguarded.aspect_cone_sites[0].queue_guard = false;
    EXPECT_NE(overlay_codegen_config_hash(guarded), overlay_codegen_config_hash(unguarded)) << "cone site guard";

    // Some entries hold only for the chosen value: 0xA0010000 and 0x80010000 share the physical
    // address 0x10000, and the bias list already contains 1. Another physical address or a new
    // site would change the hash.
    const std::pair<const char*, Change> ignored[] = {
        {"anchor", [](GameConfig& c) { c.sprite_anchor_addr = 5; }},
        {"runtime", [](GameConfig& c) { c.runtime.renderer = 0; }},
        {"patch id and note", [](GameConfig& c) { c.patches[0].id = "z", c.patches[0].note = "n"; }},
        {"patch segment", [](GameConfig& c) { c.patches[0].address = 0xA0010000; }},
        {"hot functions alone", [](GameConfig& c) { c.hot_funcs = {1, 2}; }},
        {"repeat in a plain list", [](GameConfig& c) { c.cull_bias_sites.push_back(1); }},
        {"name", [](GameConfig& c) { c.name = "Other"; }},
        {"bg2d ring", [](GameConfig& c) { c.bg2d_ring_cols = 8; }},
    };
    for (const auto& [what, change] : ignored) {
        GameConfig c = base;
        change(c);
        EXPECT_EQ(overlay_codegen_config_hash(c), h) << what;
    }
}

// hot_funcs matters only while load_charge_batch is on, so changing it with the switch off must
// not alter the hash.
TEST(ConfigHash, HotFunctionsCountOnlyThroughTheBatch)
{
    Project project;
    // Inserts the keys in front of "seeds", into the table that holds it. Each string must end
    // with a line break, or seeds would be glued to the last key.
    auto hash_of = [&](const std::string& keys) {
        std::string text = kMinimalGame;
        text.insert(text.find("seeds"), keys);
        return overlay_codegen_config_hash(load_ok(project, text));
    };
    EXPECT_EQ(hash_of("hot_funcs = [\"1\"]\n"), hash_of("hot_funcs = [\"2\"]\n"));
    EXPECT_NE(hash_of("hot_funcs = [\"1\"]\nload_charge_batch = true\n"),
              hash_of("hot_funcs = [\"2\"]\nload_charge_batch = true\n"));
    // Unlike the plain site lists, this one counts repeats: one entry and the same entry twice
    // hash differently. Order still does not matter.
    EXPECT_NE(hash_of("load_charge_batch_funcs = [\"1\"]\n"), hash_of("load_charge_batch_funcs = [\"1\", \"1\"]\n"));
    EXPECT_EQ(hash_of("load_charge_batch_funcs = [\"2\", \"1\"]\n"), hash_of("load_charge_batch_funcs = [\"1\", \"2\"]\n"));
}

// The byte stream of a configuration with nothing but defaults, fed through FNV-1a here
// independently: catches a wrong byte order, a missing terminator or a step out of place.
TEST(ConfigHash, KnownStreamOfTheDefaults)
{
    // The standard 32-bit FNV-1a start value; the multiplication wraps modulo 2^32 by way of
    // uint32_t.
    uint32_t state = 0x811C9DC5u;
    // XOR first, then multiply: the other order would be FNV-1 and give another result.
    auto byte = [&](uint8_t b) { state = (state ^ b) * 16777619u; };
    // Lowest byte first, whatever the host's byte order: 320 is fed as 40 01 00 00. The comma
    // operator fixes the order of the four calls.
    auto word = [&](uint32_t v) {
        byte(uint8_t(v)), byte(uint8_t(v >> 8)), byte(uint8_t(v >> 16)), byte(uint8_t(v >> 24));
    };
    // The closing zero byte marks where a label ends, so its last letters cannot run into the
    // number after it.
    auto label = [&](const char* text) {
        for (const char* p = text; *p; ++p)
            byte(uint8_t(*p));
        byte(0);
    };
    label("durezavor-overlay-config-v1");
    // An empty list still feeds its label and a zero count. The order of these names and their
    // exact spelling are part of the hash, so renaming or moving one changes the result for every
    // game.
    for (const char* empty : {"sprite_tag_funcs", "mod_function_entry_funcs", "cull_bias", "cull_range", "cull_a1",
                              "cull_screen_x", "cull_slti", "cull_slti_lower", "cull_bltz", "cull_negsub",
                              "cull_vxrange", "cull_depth", "cull_plane_nx", "cull_xclip_load", "cull_nclip_keep",
                              "cull_nclip_exact", "cull_branch_keep"}) {
        label(empty);
        word(0);
    }
    // These two lists are not empty by default: the count comes first, then the values in
    // ascending order.
    label("cull_w_imms"), word(2), word(320), word(321);
    label("cull_h_imms"), word(2), word(224), word(241);
    label("backdrop_x"), word(0);
    label("backdrop_unsquash"), word(0);
    label("flags");
    for (int i = 0; i < 5; ++i)
        word(0);
    for (const char* empty : {"signed_x_bounds", "cull_keep", "cull_angle", "aspect_cone"})
        label(empty), word(0);
    // These words follow the cone list without a label of their own, and they are fed even when
    // that list is empty.
    for (int i = 0; i < 17; ++i)
        word(0);
    label("instruction_patches"), word(0);
    label("load_charge_batch"), word(0), word(0);

    // Uses a default-constructed record and not a loaded file, so it also pins the member
    // defaults. Changing a hashed default or the stream itself means updating the steps above.
    EXPECT_EQ(overlay_codegen_config_hash(GameConfig{}), state);
}

} // namespace
