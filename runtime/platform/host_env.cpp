/*
 * Each helper asks getenv afresh and applies its own reading rule to the text, with unset reported
 * as null.
 */
#include "runtime/platform/host_env.h"

#include <cerrno>
#include <cstdlib>

const char* host_env_text(const char* name)
{
    return std::getenv(name);
}

bool host_env_is_set(const char* name)
{
    return std::getenv(name) != nullptr;
}

bool host_env_flag(const char* name)
{
    const char* v = std::getenv(name);
    return v && v[0] != '\0' && v[0] != '0';
}

bool host_env_flag_default_on(const char* name)
{
    const char* v = std::getenv(name);
    return !(v && v[0] == '0');
}

bool host_env_flag_starts_with_1(const char* name)
{
    const char* v = std::getenv(name);
    return v && v[0] == '1';
}

int64_t host_env_int(const char* name, int64_t fallback, int64_t minimum)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return fallback;
    // strtoll signals overflow only through errno, so an old ERANGE has to be cleared first.
    errno = 0;
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 0);
    if (end == v || errno == ERANGE)
        return fallback;
    // The floor applies to parsed numbers, not to fallback; "12ab" parses as 12.
    return n < minimum ? minimum : int64_t(n);
}
