// Environment switches. Callers read a switch once and cache the answer; these helpers
// only apply the reading rules.
#pragma once

#include <cstdint>

// The usual rule: on when set, non-empty and not beginning with '0'.
bool host_env_flag(const char* name);
// On unless the value begins with '0' (so also on when unset or empty).
bool host_env_flag_default_on(const char* name);
// On only when the value begins with '1'.
bool host_env_flag_starts_with_1(const char* name);
// True when the variable exists at all, whatever its value.
bool host_env_is_set(const char* name);
// A number read with C integer parsing (decimal, 0x hex, 0 octal): fallback when
// unset, empty or not a number; otherwise at least minimum.
int64_t host_env_int(const char* name, int64_t fallback, int64_t minimum);
// The raw value, or null when unset.
const char* host_env_text(const char* name);
