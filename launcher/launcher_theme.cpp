// The palettes the screens draw with, chosen by the console id.
#include <cstring>

#include "launcher/launcher_window.h"

namespace {

// Fills a LauncherTheme from constant tables: launcher_theme_for_console clears it, copies the
// shared metrics, then picks a palette by the first letters of the id. The ps branch takes this
// table unchanged; the others go through accented, which copies it and overwrites three slots.
// Slots are addressed by index, so the row order must not change.
constexpr float kPsxColors[16][4] = {
    {0.039f, 0.047f, 0.078f, 1}, {0.063f, 0.078f, 0.122f, 1}, {0.071f, 0.094f, 0.149f, 1},
    {0.110f, 0.153f, 0.251f, 1}, {0.086f, 0.114f, 0.180f, 1}, {0.129f, 0.176f, 0.271f, 1},
    {0.157f, 0.196f, 0.282f, 1}, {0.180f, 0.490f, 1.000f, 1}, {0.102f, 0.353f, 0.839f, 1},
    {1, 1, 1, 1},                {0.180f, 0.490f, 1.000f, 1}, {0.910f, 0.925f, 0.961f, 1},
    {0.494f, 0.541f, 0.639f, 1}, {0.275f, 0.890f, 0.608f, 1}, {0.961f, 0.698f, 0.235f, 1},
    {0.220f, 0.882f, 0.902f, 1},
};

constexpr float kMetrics[12] = {0.18f, 4, 8, 16, 24, 6, 14, 44, 18, 34, 13, 2.5f};

// The other consoles share the PlayStation's layout of dark panels and light text; only
// the accent (slots 7, 8 and 10) differs.
void accented(LauncherTheme* out, float r, float g, float b)
{
    // The whole table goes in first; copied after the accent, it would wipe slots 7, 8 and 10.
    std::memcpy(out->colors, kPsxColors, sizeof kPsxColors);
    const float accent[4] = {r, g, b, 1};
    const float pressed[4] = {r * 0.6f, g * 0.6f, b * 0.6f, 1};
    std::memcpy(out->colors[7], accent, sizeof accent);
    std::memcpy(out->colors[8], pressed, sizeof pressed);
    std::memcpy(out->colors[10], accent, sizeof accent);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

void launcher_theme_for_console(const char* id, LauncherTheme* out)
{
    if (!out)
        return;
    // Zeroes the fields that are not set below, so a reused struct keeps nothing from an earlier
    // theme.
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->metrics, kMetrics, sizeof kMetrics);
    out->rounded_default = true;
    // Each letter is read only when the one before it is not the terminator, so a null, empty or
    // one-letter id is not read past its end.
    const char c0 = id ? lower(id[0]) : 0;
    const char c1 = c0 ? lower(id[1]) : 0;
    const char c2 = c1 ? lower(id[2]) : 0;
    if (c0 == 'p' && c1 == 's') {
        std::memcpy(out->colors, kPsxColors, sizeof kPsxColors);
        out->rounded_default = false;
    } else if (c0 == 'g' && c1 == 'b' && c2 == 'a') {
        // The gba and gbc tests must stay ahead of the plain gb branch, which would catch both.
        accented(out, 0.55f, 0.36f, 0.96f);
    } else if (c0 == 'g' && c1 == 'b' && c2 == 'c') {
        accented(out, 0.20f, 0.78f, 0.45f);
    } else if (c0 == 'g' && c1 == 'b') {
        accented(out, 0.55f, 0.74f, 0.06f);
    } else if (c0 == 'g' && c1 == 'e') {
        accented(out, 0.90f, 0.22f, 0.21f);
    } else if (id && id[0] == 'n' && c1 == 'd' && c2 == 's') {
        accented(out, 0.62f, 0.64f, 0.70f);
    } else if (id && id[0] == 'n' && id[1] == '6' && id[2] == '4') {
        accented(out, 0.13f, 0.59f, 0.29f);
    } else if (c0 == 'n' && c1 == 'e' && c2 == 's') {
        accented(out, 0.80f, 0.10f, 0.15f);
    } else {
        // A null, empty or unmatched id ends here, so a non-null out gets a palette in every case.
        accented(out, 0.35f, 0.55f, 0.85f);
    }
}
