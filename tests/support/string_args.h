// Arguments of string-routine test cases: a plain number, or a guest address inside one of
// the two strings a case lays out (at addresses of the test's own).
#pragma once

#include <cstdint>

namespace test_support {

struct StringArg {
    enum Kind { Number, First, Second } kind;
    uint32_t value;
};

constexpr StringArg num(uint32_t v)
{
    return {StringArg::Number, v};
}

constexpr StringArg first(uint32_t offset = 0)
{
    return {StringArg::First, offset};
}

constexpr StringArg second(uint32_t offset = 0)
{
    return {StringArg::Second, offset};
}

// The argument's value with the first string at first_at and the second at second_at.
constexpr uint32_t resolve(const StringArg& a, uint32_t first_at, uint32_t second_at)
{
    return a.kind == StringArg::First ? first_at + a.value : a.kind == StringArg::Second ? second_at + a.value : a.value;
}

} // namespace test_support
