// The plugin and resolver registries, and the four built-in plugins reading their options
// from the committed plan and calling the front end.
#include <gtest/gtest.h>

#include <tuple>

#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/mods/mod_builtin_plugins.h"
#include "runtime/mods/mod_registry.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/mods/mod_frontend_hooks.h"

using namespace DUREzavorV4;

namespace {

// What the front end's setters were called with, in order.
std::vector<std::tuple<std::string, uint32_t, uint32_t>> g_calls;
std::string g_bezel;

} // namespace

// Stands in for the front end: it records the call and returns 1 for accepted, so a test can check
// which values a plugin worked out from its options.
extern "C" int psx_mod_set_disc_speed(uint32_t divisor, uint32_t budget)
{
    g_calls.emplace_back("disc_speed", divisor, budget);
    return 1;
}

extern "C" int psx_mod_set_load_acceleration(uint32_t multiplier, uint32_t frames)
{
    g_calls.emplace_back("load_acceleration", multiplier, frames);
    return 1;
}

extern "C" int psx_mod_set_bezel_artwork(const char* path)
{
    g_bezel = path;
    return 1;
}

namespace {

// Separate counters, so a callback that runs through the wrong registry member shows up in the
// wrong one.
int g_first = 0;
int g_second = 0;
void first() { ++g_first; }
void second() { ++g_second; }

// A committed plan with one package whose feature holds the given option values.
void commit(const std::string& package_id, const std::string& feature_id,
            const std::map<std::string, std::string>& values)
{
    // Starting from an empty state keeps options of an earlier case from leaking into this one.
    state() = RuntimeMods();
    ModPackage package;
    package.id = package_id;
    package.version = "1.0.0";
    package.features = {{feature_id, "F", "", "", "General", true, false, false}};
    // Each option is declared in the package first; its value goes into the user's selection
    // below. The loop therefore needs only the ids.
    for (const auto& [id, value] : values) {
        (void)value;
        ModOption option;
        option.feature = feature_id;
        option.id = id;
        package.options.push_back(option);
    }
    state().manager.packages[package_id]["1.0.0"] = package;
    state().manager.selections[package_id].features[feature_id].options = values;
    state().active = true;
    // Plugins read their options only while the committed plan is ok; without this they would fall
    // back to their defaults.
    state().committed.ok = true;
}

} // namespace

TEST(ModRegistry, Registration)
{
    for (const char* id : {"psx.cd-speed", "psx.fast-loading", "psx.pgxp", "psx.bezel"}) {
        ASSERT_TRUE(mod_plugin_registered(id)) << id << " is registered before main";
        EXPECT_NE(registered_plugins().at(id).activation, nullptr) << id;
        EXPECT_EQ(registered_plugins().at(id).vblank, nullptr) << id;
    }
    // An id has two members, activation and vblank, and each can be filled only once. The refused
    // call must leave the first function in place, as the next line checks.
    EXPECT_EQ(psx_mod_register_activation_plugin("psx.cd-speed", first), 0) << "a second activation for one id";
    EXPECT_EQ(registered_plugins().at("psx.cd-speed").activation, &builtin_cd_speed_activate);
    EXPECT_EQ(psx_mod_register_vblank_plugin("psx.pgxp", first), 1) << "the other member fills";
    EXPECT_TRUE(mod_plugin_registered("psx.pgxp"));

    // This removes the built-in plugins as well, so they have to be registered again at the end of
    // the test for the ones after it.
    mod_clear_plugins_for_tests();
    EXPECT_FALSE(mod_plugin_registered("psx.pgxp"));
    const struct {
        std::string id;
        bool accepted;
    } ids[] = {
        {"Psx.bezel", false}, {".psx", false}, {"psx.", false}, {"psx/bezel", false},
        {"", false},          {std::string(97, 'a'), false},    {std::string(96, 'a'), true},
    };
    for (const auto& c : ids)
        EXPECT_EQ(mod_register_activation_plugin(c.id, first), c.accepted) << c.id;
    EXPECT_EQ(psx_mod_register_activation_plugin(nullptr, first), 0);
    EXPECT_EQ(psx_mod_register_activation_plugin("x.y", nullptr), 0);
    EXPECT_FALSE(mod_plugin_registered("x.y")) << "a refusal leaves no entry that counts";

    ASSERT_EQ(psx_mod_register_vblank_plugin("x.y", second), 1);
    ASSERT_EQ(psx_mod_register_activation_plugin("x.y", first), 1);
    g_first = g_second = 0;
    // Each kind of call must reach only its own member: one activation and two vblank calls give 1
    // and 2. The call for "nobody" has to return without effect.
    mod_invoke_activation_plugin("x.y");
    mod_invoke_vblank_plugin("x.y");
    mod_invoke_vblank_plugin("x.y");
    mod_invoke_activation_plugin("nobody");
    EXPECT_EQ(g_first, 1);
    EXPECT_EQ(g_second, 2);

    mod_clear_plugins_for_tests();
    psx_register_builtin_speed_plugins();
    psx_register_builtin_pgxp_plugin();
    psx_register_builtin_bezel_plugin();
    // The speed call registers two plugins, cd-speed and fast-loading; with pgxp and bezel that
    // makes 4. The ids added by this test are gone.
    EXPECT_EQ(registered_plugins().size(), 4u);
}

TEST(ModRegistry, SpeedPlugins)
{
    // Instant mode gives divisor 0 with a budget, 32 unless a usable one is set; otherwise the
    // multiplier is the divisor and the budget is 0. A multiplier that is zero, negative, not a
    // number, empty or too long falls back to 4. Parsing is looser than for canonical integers: "
    // 8" gives 8 and "+9" gives 9. The value 4294967297 is 2^32 + 1, so plain truncation would
    // yield 1.
    const struct {
        std::map<std::string, std::string> values;
        uint32_t divisor, budget;
    } cd[] = {
        {{{"instant", "true"}}, 0, 32},
        {{{"instant", "true"}, {"instant_budget", "7"}}, 0, 7},
        {{{"instant", "true"}, {"instant_budget", "0"}}, 0, 32},
        {{{"instant", "TRUE"}, {"multiplier", "2"}}, 2, 0},
        {{{"multiplier", "0"}}, 4, 0},
        {{{"multiplier", "-2"}}, 4, 0},
        {{{"multiplier", "3x"}}, 4, 0},
        {{{"multiplier", ""}}, 4, 0},
        {{{"multiplier", " 8"}}, 8, 0},
        {{{"multiplier", "+9"}}, 9, 0},
        {{{"multiplier", "2000"}}, 2000, 0},
        {{{"multiplier", "4294967297"}}, 0xFFFFFFFF, 0},  // too large for 32 bits: not cut to 1
        {{{"multiplier", std::string(40, '1')}}, 4, 0},     // too long for the buffer
        {{}, 4, 0},
    };
    for (const auto& c : cd) {
        commit("psx.enhancement.cd-speed", "cd-speed", c.values);
        g_calls.clear();
        mod_invoke_activation_plugin("psx.cd-speed");
        // An assertion that ends the test, because the next line indexes into the list.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], std::make_tuple(std::string("disc_speed"), c.divisor, c.budget))
            << (c.values.count("multiplier") ? c.values.at("multiplier") : "");
    }

    // Uncapped is passed on as multiplier 0 and wins over a multiplier that is also set. An
    // unusable multiplier becomes 4, and the frame count is 0 in each case.
    const struct {
        std::map<std::string, std::string> values;
        uint32_t multiplier;
    } loading[] = {
        {{{"uncapped", "true"}, {"multiplier", "6"}}, 0},
        {{{"uncapped", "false"}, {"multiplier", "6"}}, 6},
        {{{"multiplier", "zero"}}, 4},
    };
    for (const auto& c : loading) {
        commit("psx.enhancement.fast-loading", "fast-loading", c.values);
        g_calls.clear();
        mod_invoke_activation_plugin("psx.fast-loading");
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], std::make_tuple(std::string("load_acceleration"), c.multiplier, 0u));
    }

    // Without a committed plan nothing can be read: the defaults apply.
    commit("psx.enhancement.cd-speed", "cd-speed", {{"multiplier", "2"}});
    // Only the flag changes; the multiplier of 2 is still stored. Getting 4 below therefore proves
    // that the plan's state is checked before the option is read.
    state().committed.ok = false;
    g_calls.clear();
    builtin_cd_speed_activate();
    EXPECT_EQ(g_calls.at(0), std::make_tuple(std::string("disc_speed"), 4u, 0u));
    state() = RuntimeMods();
}

// The plugins' setters refuse while the frontend has not filled them.
TEST(ModRegistry, UnfilledSettersRefuse)
{
    // An unfilled table holds functions that return 0, not null pointers, so a plugin can call
    // them without checking first.
    const ModFrontendHooks none = mod_frontend_hooks_none();
    EXPECT_EQ(none.psx_mod_set_disc_speed(2, 0), 0);
    EXPECT_EQ(none.psx_mod_set_load_acceleration(4, 0), 0);
    EXPECT_EQ(none.psx_mod_set_bezel_artwork("/bezel.png"), 0);
}

TEST(ModRegistry, PgxpAndBezelPlugins)
{
    for (const auto& [value, mode] : {std::pair{"true", 1}, std::pair{"yes", 0}}) {
        commit("psx.enhancement.pgxp", "pgxp", {{"cpu_mode", value}});
        // Both corrections are switched off before each round, so finding them on afterwards is
        // the work of the activation. Only the exact text "true" turns the CPU mode on; "yes"
        // gives 0.
        gte_geometry_correction_set(0);
        gpu_texture_correction_set(0);
        mod_invoke_activation_plugin("psx.pgxp");
        EXPECT_EQ(gte_geometry_correction_enabled(), 1);
        EXPECT_EQ(gpu_texture_correction_enabled(), 1);
        EXPECT_EQ(pgxp_cpu_mode(), mode) << value;
    }
    // These switches belong to the process and not to the mod state, so resetting the state would
    // not restore them.
    gte_geometry_correction_set(0);
    gpu_texture_correction_set(0);
    pgxp_set_cpu_mode(0);

    commit("skin", "frame", {});
    // Two features of the same package have a resource called artwork, and the wrong one comes
    // first. A lookup by package and resource id alone would find /wrong.png; the feature of the
    // current plugin has to decide.
    state().committed.resources = {{"skin", "other", "artwork", "/wrong.png"}, {"skin", "frame", "artwork", "/bezel.png"}};
    state().committed.plugins = {{"psx.bezel", "skin", "frame"}};
    g_bezel.clear();
    testing::internal::CaptureStdout();
    mod_invoke_activation_plugin("psx.bezel");  // outside a plugin walk: no current plugin
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "durezavor: bezel artwork enabled with no image selected\n");
    // Without an image the setter is not called at all; the plugin only prints its message.
    EXPECT_TRUE(g_bezel.empty());
    // This points into the committed plan's own list, so the list must not change while the plugin
    // runs. The reset below drops both together.
    state().current_plugin = &state().committed.plugins[0];
    mod_invoke_activation_plugin("psx.bezel");
    EXPECT_EQ(g_bezel, "/bezel.png");
    state() = RuntimeMods();
}

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// The variable exists for its initializer, which fills the hooks during static initialization,
// before any test runs. Without it the setters would refuse and nothing would be recorded.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_mod_frontend_hooks.psx_mod_set_disc_speed = psx_mod_set_disc_speed;
    g_mod_frontend_hooks.psx_mod_set_load_acceleration = psx_mod_set_load_acceleration;
    g_mod_frontend_hooks.psx_mod_set_bezel_artwork = psx_mod_set_bezel_artwork;
    return true;
}();
} // namespace
