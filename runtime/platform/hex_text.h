// Reading hexadecimal text: the value of one digit, the same for every reader of hex
// strings in configuration, translation tables, mod manifests and overlay manifests.
#pragma once

// 0-15 for 0-9, a-f and A-F; -1 for any other character.
inline int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The value of exactly `count` (1-8) hex digits at text; false when any is not a digit.
inline bool hex_digits_value(const char* text, int count, unsigned* out)
{
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
        const int d = hex_digit_value(text[i]);
        if (d < 0)
            return false;
        value = (value << 4) | static_cast<unsigned>(d);
    }
    *out = value;
    return true;
}
