/*
 * Checks the text that identifies mod items and holds option values, and looks up features and
 * options inside a package. The lookups walk the package's vectors and return pointers into them,
 * so a result is good only while that package and its vectors stay unchanged. valid_option_value
 * leans on parse_canonical_int64, so an integer option has one accepted spelling per number.
 */
#include "runtime/mods/mod_records.h"

#include <charconv>

namespace DUREzavorV4 {

bool valid_id(const std::string& text)
{
    if (text.empty() || text.size() > 96 || text.front() == '.' || text.back() == '.')
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

const ModFeature* find_feature(const ModPackage& package, const std::string& feature_id)
{
    for (const ModFeature& feature : package.features)
        if (feature.id == feature_id)
            return &feature;
    return nullptr;
}

// An option id is matched together with its feature, so two features may use the same id.
const ModOption* find_option(const ModPackage& package, const std::string& feature_id, const std::string& option_id)
{
    for (const ModOption& option : package.options)
        if (option.feature == feature_id && option.id == option_id)
            return &option;
    return nullptr;
}

bool parse_canonical_int64(const std::string& text, int64_t& value)
{
    int64_t parsed = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [stop, err] = std::from_chars(begin, end, parsed);
    if (err != std::errc() || stop != end)
        return false;
    // from_chars takes no '+' and no blanks; what is left to refuse is a form that is
    // not the number's own decimal text (leading zeros, "-0").
    if (std::to_string(parsed) != text)
        return false;
    // Written last, so a refusal leaves the caller's variable as it was.
    value = parsed;
    return true;
}

bool valid_option_value(const ModOption& option, const std::string& text)
{
    switch (option.type) {
    case ModOptionType::boolean:
        return text == "true" || text == "false";
    case ModOptionType::choice:
        for (const ModChoice& choice : option.choices)
            if (choice.value == text)
                return true;
        return false;
    case ModOptionType::integer: {
        int64_t v = 0;
        if (!parse_canonical_int64(text, v) || v < option.min || v > option.max || option.step <= 0)
            return false;
        // v - min cannot overflow as an unsigned difference of two ordered values.
        const uint64_t distance = uint64_t(v) - uint64_t(option.min);
        // With min -5 and step 3, the text "4" gives distance 9 and passes, while "5" gives 10 and
        // is refused.
        return distance % uint64_t(option.step) == 0;
    }
    }
    return false;
}

} // namespace DUREzavorV4
