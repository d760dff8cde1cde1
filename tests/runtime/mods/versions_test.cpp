// Versions, ranges, effective values, the enabled rule, conditions and constraints.
#include <gtest/gtest.h>

#include "runtime/mods/mod_versions.h"

using namespace DUREzavorV4;

TEST(ModVersions, ParseSemver)
{
    // Leading zeros are dropped, so "01.002.3" gives 1, 2, 3. Everything after the first dash is
    // the pre-release, taken as it stands: it may be empty or hold more dashes, dots and slashes.
    // A "+build" suffix is rejected, and so is a number too large for int64_t, rather than being
    // wrapped.
    const struct {
        std::string text;
        bool valid;
        int64_t major, minor, patch;
        const char* prerelease;
    } cases[] = {
        {"1.2.3", true, 1, 2, 3, ""},
        {"01.002.3", true, 1, 2, 3, ""},
        {"1.2.3-", true, 1, 2, 3, ""},
        {"1.2.3-beta-2", true, 1, 2, 3, "beta-2"},
        {"1.2.3-../../x", true, 1, 2, 3, "../../x"},
        {"1.2", false, 0, 0, 0, ""},
        {"1.2.3.4", false, 0, 0, 0, ""},
        {"1.2.3.", false, 0, 0, 0, ""},
        {"1..3", false, 0, 0, 0, ""},
        {"1.2.x", false, 0, 0, 0, ""},
        {"1.2.3+build", false, 0, 0, 0, ""},
        {"v1.2.3", false, 0, 0, 0, ""},
        {" 1.2.3", false, 0, 0, 0, ""},
        {"99999999999999999999.0.0", false, 0, 0, 0, ""},
        {"", false, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        const SemanticVersion v = parse_semver(c.text);
        EXPECT_EQ(v.valid, c.valid) << c.text;
        // The parts are compared for valid versions alone; what they hold after a failed parse is
        // not something a caller may rely on.
        if (c.valid) {
            EXPECT_EQ(v.major, c.major) << c.text;
            EXPECT_EQ(v.minor, c.minor) << c.text;
            EXPECT_EQ(v.patch, c.patch) << c.text;
            EXPECT_EQ(v.prerelease, c.prerelease) << c.text;
        }
    }
}

TEST(ModVersions, CompareAndSatisfy)
{
    // Number parts compare as numbers, so 1.10.0 is above 1.9.0. Pre-releases compare as text, so
    // alpha.10 comes before alpha.2 because '1' sorts before '2'. An empty pre-release after a
    // dash equals none, and "abc", which does not parse, ranks above 1.0.0.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } order[] = {
        {"1.0.0-rc1", "1.0.0", -1}, {"1.10.0", "1.9.0", 1},           {"1.0.0-alpha.10", "1.0.0-alpha.2", -1},
        {"1.0.0-rc1", "1.0.0-beta2", 1}, {"1.2.3-", "1.2.3", 0},     {"1.0.0", "01.0.0", 0},
        {"abc", "1.0.0", 1},        {"2.0.0", "10.0.0", -1},          {"1.0.0", "1.0.0", 0},
    };
    for (const auto& c : order) {
        const int r = compare_semver(c.a, c.b);
        // The result is reduced to -1, 0 or 1 because its sign is what counts, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }

    // A caret asks for the same major number and at least the given version: 1.5.0 is in ^1.2.0,
    // 1.1.0 is not. Major 0 gets no special treatment, so ^0.2.0 takes 0.9.0. A bare version must
    // be complete, since "1.0" does not accept 1.0.0. Both "*" and an empty range accept any text,
    // even one that is no version.
    const struct {
        const char* version;
        const char* range;
        bool satisfied;
    } ranges[] = {
        {"1.5.0", "^1.2.0", true},   {"1.5.0", "^2.0.0", false},  {"0.9.0", "^0.2.0", true},
        {"1.1.0", "^1.2.0", false},  {"1.0.0", "1.0", false},     {"1.0.0", "1.0.0", true},
        {"1.0.0", ">=1.0.0", true},  {"0.9.9", ">=1.0.0", false}, {"1.0.0", ">= 1.0.0", true},
        {"1.0.0", "<=1.0.0", true},  {"1.0.1", "<=1.0.0", false}, {"1.0.1", ">1.0.0", true},
        {"1.0.0", ">1.0.0", false},  {"0.1.0", "<1.0.0", true},   {"2.0.0", "*", true},
        {"anything", "", true},      {"1.0.0", "^x", false},
    };
    for (const auto& c : ranges)
        EXPECT_EQ(version_satisfies(c.version, c.range), c.satisfied) << c.version << " in " << c.range;
}

namespace {

// "main" is off by default, "extra" is on, and "nameless" has an empty name to exercise the
// fallback to the id. Of the three closing flags the first is the default state, and the last is
// set for a legacy feature. Tests index features by position, so the order matters.
ModPackage feature_package()
{
    ModPackage p;
    p.id = "pkg";
    p.features = {{"main", "Main", "", "", "General", false, false, false},
                  {"extra", "Extra", "", "", "General", true, false, false},
                  {"nameless", "", "", "", "General", false, false, false}};
    const auto integer = [](const char* feature, const char* id, const char* label, const char* value) {
        ModOption o;
        o.feature = feature;
        o.id = id;
        o.label = label;
        o.type = ModOptionType::integer;
        o.min = -100;
        o.max = 100;
        o.default_value = value;
        return o;
    };
    // The defaults 1, 3 and 5 rise, so a nondecreasing order over them holds until a test stores
    // another value.
    p.options = {integer("main", "low", "Low", "1"), integer("main", "mid", "Mid", "3"),
                 integer("main", "high", "High", "5")};
    ModOption mode;
    mode.feature = "extra";
    mode.id = "mode";
    mode.label = "Mode";
    mode.type = ModOptionType::choice;
    mode.choices = {{"fast", "Fast"}, {"slow", "Slow"}};
    // The default is not "fast", so a constraint that asks for "fast" fails until the selection
    // says otherwise.
    mode.default_value = "slow";
    p.options.push_back(mode);
    return p;
}

// The order of the ids is part of the rule: neighbours in the list are compared with each other,
// in the given direction.
ModConstraint ordered(std::vector<std::string> options, ModOrderDirection direction)
{
    ModConstraint c;
    c.feature = "main";
    c.kind = ModConstraintKind::ordered_integer;
    c.direction = direction;
    c.options = std::move(options);
    return c;
}

} // namespace

TEST(ModVersions, EffectiveValuesAndEnabledRule)
{
    ModPackage p = feature_package();
    // One selection is changed step by step through the test, so the later checks depend on the
    // values and switches set earlier.
    ModSelection s;
    EXPECT_EQ(effective_option_value(p, s, "main", "mid"), "3");
    // An id that is not declared gives an empty string, the same as an option whose value is
    // empty.
    EXPECT_EQ(effective_option_value(p, s, "main", "none"), "");
    s.features["main"].options["mid"] = "7";
    EXPECT_EQ(effective_option_value(p, s, "main", "mid"), "7");
    s.options["mid"] = "9";  // package-level values belong to a legacy feature only
    EXPECT_EQ(effective_option_value(p, s, "main", "mid"), "7");

    // Default, explicit choice, and an entry that only holds values.
    EXPECT_FALSE(feature_on(p, s, p.features[0]));
    EXPECT_TRUE(feature_on(p, s, p.features[1]));
    s.features["extra"].enabled_set = false;
    s.features["extra"].enabled = false;
    EXPECT_TRUE(feature_on(p, s, p.features[1])) << "enabled without enabled_set is not a choice";
    // With the flag set, the stored false becomes a choice and overrides the default of "extra".
    s.features["extra"].enabled_set = true;
    EXPECT_FALSE(feature_on(p, s, p.features[1]));
    // "main" already has an entry with a value, but a value alone does not switch a feature on,
    // and "nameless" is off by default.
    EXPECT_FALSE(has_enabled_feature(p, s));
    s.features["main"].enabled = s.features["main"].enabled_set = true;
    EXPECT_TRUE(has_enabled_feature(p, s));

    s.features["main"].resources["art"] = "/x/y.png";
    // The stored path is returned as it is; the test creates no such file.
    EXPECT_EQ(effective_resource_path(p, s, "main", "art"), std::filesystem::path("/x/y.png"));
    EXPECT_TRUE(effective_resource_path(p, s, "extra", "art").empty());

    // No conditions means a match. Otherwise all must hold, against effective values: "mid" is the
    // stored 7 and "low" the default 1, so asking for low = 2 fails.
    EXPECT_TRUE(conditions_match(p, s, "main", {}));
    EXPECT_TRUE(conditions_match(p, s, "main", {{"mid", "7"}, {"low", "1"}}));
    EXPECT_FALSE(conditions_match(p, s, "main", {{"mid", "7"}, {"low", "2"}}));

    ModPackage legacy;
    // The last flag makes this a legacy feature, so its values come from the package-level options
    // and its on/off state from the package's own switch.
    legacy.features = {{"legacy", "L", "", "", "General", false, false, true}};
    ModOption lo;
    lo.feature = "legacy";
    lo.id = "x";
    lo.default_value = "false";
    legacy.options = {lo};
    ModSelection ls;
    ls.options["x"] = "true";
    EXPECT_EQ(effective_option_value(legacy, ls, "legacy", "x"), "true");
    EXPECT_FALSE(has_enabled_feature(legacy, ls));
    ls.enabled = true;
    EXPECT_TRUE(has_enabled_feature(legacy, ls));
}

TEST(ModVersions, OrderedIntegerConstraints)
{
    const ModPackage p = feature_package();
    // The values belong to low, mid and high in that order. Equal neighbours are fine in both
    // directions. The message names the failing pair: 5, 3, 6 breaks at Low and Mid, while 1, 5, 3
    // passes there and breaks at Mid and High. Integers must be in plain form, so "007", "+7" and
    // an empty text are refused before any comparison.
    const struct {
        std::vector<std::string> values;
        ModOrderDirection direction;
        bool holds;
        const char* message;
    } cases[] = {
        {{"3", "3", "5"}, ModOrderDirection::nondecreasing, true, ""},
        {{"5", "3", "6"}, ModOrderDirection::nondecreasing, false, "Low must be less than or equal to Mid"},
        {{"1", "5", "3"}, ModOrderDirection::nondecreasing, false, "Mid must be less than or equal to High"},
        {{"5", "5", "1"}, ModOrderDirection::nonincreasing, true, ""},
        {{"1", "5", "1"}, ModOrderDirection::nonincreasing, false, "Low must be greater than or equal to Mid"},
        {{"007", "8", "9"}, ModOrderDirection::nondecreasing, false, "constraint references a non-integer value"},
        {{"+7", "8", "9"}, ModOrderDirection::nondecreasing, false, "constraint references a non-integer value"},
        {{"", "8", "9"}, ModOrderDirection::nondecreasing, false, "constraint references a non-integer value"},
    };
    const std::vector<std::string> ids{"low", "mid", "high"};
    for (const auto& c : cases) {
        const ModConstraint constraint = ordered(ids, c.direction);
        std::string error;
        // Values come from the callback and not from a selection. It turns the id into an index
        // into the row, which works because the constraint names no id outside the list; an
        // unknown one would index past the end.
        const bool holds = constraint_satisfied(
            p, constraint,
            [&](const std::string& id) { return c.values[size_t(std::find(ids.begin(), ids.end(), id) - ids.begin())]; },
            &error);
        EXPECT_EQ(holds, c.holds) << c.values[0] << "," << c.values[1] << "," << c.values[2];
        // The string is new for each row, so an empty message also shows that nothing is written
        // when the order holds.
        EXPECT_EQ(error, c.message);
    }
    // An option without a declaration is named by its id.
    std::string error;
    // The values are 9 for "ghost" and 1 for "low", so the order fails and the message has to name
    // both.
    EXPECT_FALSE(constraint_satisfied(p, ordered({"ghost", "low"}, ModOrderDirection::nondecreasing),
                                      [](const std::string& id) { return id == "ghost" ? "9" : "1"; }, &error));
    EXPECT_EQ(error, "ghost must be less than or equal to Low");
    // This function judges ordered_integer alone; another kind counts as not satisfied. A null
    // error pointer is accepted.
    ModConstraint other;
    other.kind = ModConstraintKind::requires_feature;
    EXPECT_FALSE(constraint_satisfied(p, other, [](const std::string&) { return "1"; }, nullptr));
}

TEST(ModVersions, RuntimeConstraints)
{
    ModPackage p = feature_package();
    // "main" needs "extra" to be on and its mode to be "fast". The copy below clears the option
    // and value, which leaves just the demand that the feature is on.
    ModConstraint requires_extra;
    requires_extra.feature = "main";
    requires_extra.kind = ModConstraintKind::requires_feature;
    requires_extra.requires_feature = "extra";
    requires_extra.requires_option = "mode";
    requires_extra.requires_value = "fast";
    ModConstraint requires_nameless = requires_extra;
    requires_nameless.requires_feature = "nameless";
    requires_nameless.requires_option.clear();
    requires_nameless.requires_value.clear();

    ModSelection s;
    std::string error;
    EXPECT_TRUE(runtime_constraint_satisfied(p, s, requires_extra, &error)) << "owner off: the constraint holds";
    s.features["main"].enabled = s.features["main"].enabled_set = true;
    // The owner is now on. "extra" is on by default, but its mode is still "slow", so the option
    // part fails; the message uses the feature's name and the option's label.
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, requires_extra, &error));
    EXPECT_EQ(error, "requires Extra Mode = fast");
    // Storing a value adds an entry without a choice, so "extra" stays on by its default and both
    // parts hold.
    s.features["extra"].options["mode"] = "fast";
    EXPECT_TRUE(runtime_constraint_satisfied(p, s, requires_extra, &error));
    s.features["extra"].enabled_set = true;  // enabled stays false
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, requires_extra, &error));
    EXPECT_EQ(error, "requires Extra to be enabled");
    EXPECT_FALSE(runtime_constraint_satisfied(p, s, requires_nameless, &error));
    EXPECT_EQ(error, "requires nameless to be enabled") << "an empty name is replaced by the id";

    // Both constraints fail once low is 9 and mid is 3, as "nameless" is still off. The report is
    // about the first one in the list.
    p.constraints = {ordered({"low", "mid"}, ModOrderDirection::nondecreasing), requires_nameless};
    std::string feature = "untouched";
    std::string message = "untouched";
    s.features["main"].options["low"] = "9";
    EXPECT_FALSE(package_constraints_satisfied(p, s, &feature, &message));
    EXPECT_EQ(feature, "main");
    EXPECT_EQ(message, "Low must be less than or equal to Mid");
    // Without the stored 9, low is back at its default 1, and 1 <= 3 holds. Switching "nameless"
    // on settles the other constraint.
    s.features["main"].options.erase("low");
    s.features["nameless"].enabled = s.features["nameless"].enabled_set = true;
    // The outputs are reset to a marker to show that success leaves them as they were, so a caller
    // must look at the return value first.
    feature = message = "untouched";
    EXPECT_TRUE(package_constraints_satisfied(p, s, &feature, &message));
    EXPECT_EQ(feature, "untouched");
    EXPECT_EQ(message, "untouched");
}
