// The mods screens' logic without a window: the search tests, the list order, and
// switching every feature at once over a provider double that can refuse.
#include "launcher/launcher_mod_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/launcher/launcher_test_support.h"

namespace {

// Checks the search, the ordering and the bulk switch by calling them directly on hand-built
// records. The builder here makes zeroed features for the order test and for the SetAll fixture.
// In the fixture the provider's C callbacks ignore their user pointer and work on the shared
// g_double, which SetUp resets before each test. A test then changes g_double or provider_, calls
// set_all_mod_features on the model, and reads the logged calls and the status text.
TavrixLauncherCModFeature feature(const char* group, const char* name, const char* package, const char* id)
{
    TavrixLauncherCModFeature f{};
    std::snprintf(f.group, sizeof f.group, "%s", group);
    std::snprintf(f.name, sizeof f.name, "%s", name);
    std::snprintf(f.package_id, sizeof f.package_id, "%s", package);
    std::snprintf(f.id, sizeof f.id, "%s", id);
    return f;
}

TEST(ModScreens, PackageSearchIsOneLoweredSubstringOfTheJoinedFields)
{
    TavrixLauncherCModPackage p{};
    std::snprintf(p.name, sizeof p.name, "Crt Look");
    std::snprintf(p.id, sizeof p.id, "crt-pack");
    std::snprintf(p.author, sizeof p.author, "Ada");
    std::snprintf(p.description, sizeof p.description, "Scanlines");
    // The fields are joined as name, id, author, description with one space between. "look crt-"
    // runs from the name into the id, "pack ada" from the id into the author, and "ada scan" from
    // the author into the description. The search text is not trimmed: " crt look" fails because
    // nothing stands before the name, and two spaces never match one.
    const std::pair<const char*, bool> cases[] = {
        {"", true},         {"CRT LOOK", true},   {"look crt-", true}, {"ada scan", true},
        {" crt look", false}, {"crt  look", false}, {"zzz", false},      {"pack ada", true},
    };
    for (auto [search, match] : cases)
        EXPECT_EQ(mod_text_matches(search, p), match) << '"' << search << '"';
}

TEST(ModScreens, FeatureOrderIsByGroupNamePackageAndIdBytewise)
{
    // Each neighbouring pair isolates one key. The empty group comes first although its name is
    // "Zed"; package "a" goes before "b" although the ids run the other way, "z" then "a"; the
    // next pair differs only in its id. "Audio" precedes "audio" because 'A' (65) is below 'a'
    // (97), so case is not folded.
    std::vector<TavrixLauncherCModFeature> sorted = {
        feature("", "Zed", "p", "a"),       feature("Audio", "Same", "a", "z"),
        feature("Audio", "Same", "b", "a"), feature("Audio", "Same", "b", "b"),
        feature("audio", "Alpha", "a", "a"),
    };
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(mod_feature_less(sorted[i], sorted[i + 1])) << i;
        EXPECT_FALSE(mod_feature_less(sorted[i + 1], sorted[i])) << i;
    }
    // std::sort requires a comparison that never puts an element before itself.
    EXPECT_FALSE(mod_feature_less(sorted[0], sorted[0]));
}

// A provider of four features whose feature_enable fails for one of them.
struct Double {
    std::vector<TavrixLauncherCModFeature> features;
    std::string fail_id;
    std::string reason;
    std::vector<std::string> calls;
};
Double g_double;

int count(void*)
{
    return int(g_double.features.size());
}
int get(void*, int i, TavrixLauncherCModFeature* out)
{
    // An index outside the list returns 0 and leaves the caller's record untouched.
    if (i < 0 || size_t(i) >= g_double.features.size())
        return 0;
    *out = g_double.features[size_t(i)];
    return 1;
}
int option_get(void*, const char*, const char*, int, TavrixLauncherCModOption*)
{
    return 0;
}
int enable(void*, const char*, const char* id, int on)
{
    // Logged before the refusal is decided, so a refused switch still shows up in the calls, as
    // "d+" does in the failure test.
    g_double.calls.push_back(std::string(id) + (on ? "+" : "-"));
    if (g_double.fail_id == id)
        return 0;
    for (auto& f : g_double.features)
        if (g_double.fail_id != id && std::string(f.id) == id)
            f.enabled = uint32_t(on);
    return 1;
}
int set_option(void*, const char*, const char*, const char*, const char*)
{
    return 1;
}
const char* error(void*)
{
    return g_double.reason.c_str();
}

// The model reaches provider_ through a pointer, so a slot changed after SetUp takes effect in the
// next call. model_ is declared last and is therefore destroyed before the records it points to.
class SetAll : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_double = Double{};
        for (const char* id : {"a", "b", "c", "d"})
            g_double.features.push_back(feature("", id, "pkg", id));
        // "b" starts switched on, so enabling everything has only a, c and d left to call.
        g_double.features[1].enabled = 1;
        provider_.feature_count = count;
        provider_.feature_get = get;
        provider_.feature_option_get = option_get;
        provider_.feature_enable = enable;
        provider_.feature_set_option = set_option;
        provider_.error = error;
        info_ = launcher_test::psx_info();
        info_.mod_provider = &provider_;
        model_ = launcher_test::make_model(nullptr, &info_);
    }
    TavrixLauncherCModProvider provider_{};
    TavrixLauncherCGameInfo info_{};
    std::unique_ptr<LauncherModel> model_;
};

TEST_F(SetAll, EnablesOnlyWhatDiffers)
{
    set_all_mod_features(model_.get(), true);
    EXPECT_EQ(g_double.calls, (std::vector<std::string>{"a+", "c+", "d+"}));
    EXPECT_STREQ(model_->mod_status, "All mod features enabled. Changes apply on PLAY.");
    set_all_mod_features(model_.get(), false);
    EXPECT_STREQ(model_->mod_status, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(SetAll, AFailureSwitchesBackInReverseOrderAndReportsTheReason)
{
    g_double.fail_id = "d";
    g_double.reason = "d conflicts with b";
    set_all_mod_features(model_.get(), true);
    // a and c succeed and d refuses, so the two that changed are undone, last one first. b gets no
    // call in either direction because it was on before the operation started.
    EXPECT_EQ(g_double.calls, (std::vector<std::string>{"a+", "c+", "d+", "c-", "a-"}));
    EXPECT_STREQ(model_->mod_status, "d conflicts with b");
    EXPECT_EQ(g_double.features[0].enabled, 0u);
    EXPECT_EQ(g_double.features[2].enabled, 0u);

    g_double.calls.clear();
    // fail_id is still "d", so the second attempt fails too. With an empty reason the status falls
    // back to a fixed sentence.
    g_double.reason.clear();
    set_all_mod_features(model_.get(), true);
    EXPECT_STREQ(model_->mod_status, "The mod operation failed.");
}

TEST_F(SetAll, NoFeaturesStillReportsSuccessAndAMissingSlotDoesNothing)
{
    // With nothing to switch the operation counts as done and reports success without a single
    // call.
    g_double.features.clear();
    set_all_mod_features(model_.get(), true);
    EXPECT_STREQ(model_->mod_status, "All mod features enabled. Changes apply on PLAY.");
    EXPECT_TRUE(g_double.calls.empty());
    // Emptied so that the check below can tell a status left alone from one written again by the
    // second call.
    model_->mod_status[0] = '\0';
    provider_.feature_enable = nullptr;
    set_all_mod_features(model_.get(), false);
    EXPECT_STREQ(model_->mod_status, "");
    EXPECT_FALSE(mod_provider_has_features(&provider_));
}

}  // namespace
