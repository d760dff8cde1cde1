// Display colour tables: every 15-bit console colour mapped to the 8-bit RGB a chosen
// kind of television would show. The GPU's display readers build one when the screen
// kind changes and map each displayed pixel through it.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// Screen kinds: 0 "raw" (pass-through), 1 "crt", 2 "composite", 3 "trinitron".
enum : u32 { SCREEN_RAW = 0, SCREEN_CRT = 1, SCREEN_COMPOSITE = 2, SCREEN_TRINITRON = 3 };
// Table targets: Display P3 primaries; anything else means sRGB.
enum : u32 { COLOR_TARGET_SRGB = 0, COLOR_TARGET_DISPLAY_P3 = 1 };

struct ColorLutRequest {
    u32 kind;
    double strength;  // negative: the kind's default
    u32 target;
};

inline constexpr int kColorLutEntries = 32768;

struct ColorLut {
    u8 rgb[kColorLutEntries][3];  // indexed by the 15-bit colour (red in bits 0-4)
    u8 passthrough;
};

// Chromaticities (x, y) of red, green, blue and the white point.
struct ColorPrimaries {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

struct ColorMat3 {
    double m[3][3];
};

// True and kind 0-3 for "raw", "crt", "composite", "trinitron" (exact, case-sensitive).
bool screen_kind_from_name(const char* name, u32* kind);

// A new table, or null when it cannot be allocated. A null request or kind 0 gives the
// pass-through table.
ColorLut* color_lut_create(const ColorLutRequest* request);
void color_lut_destroy(ColorLut* table);
int color_lut_is_passthrough(const ColorLut* table);
inline void color_lut_map555(const ColorLut* table, u16 colour, u8* r, u8* g, u8* b)
{
    const u8* e = table->rgb[colour & 0x7FFF];
    *r = e[0];
    *g = e[1];
    *b = e[2];
}

// The RGB-to-XYZ matrix of a primary set and the inverse of a matrix (adjugate over the
// determinant).
ColorMat3 rgb_to_xyz(const ColorPrimaries& primaries);
ColorMat3 mat_inverse(const ColorMat3& m);

// The primary sets the tables use.
extern const ColorPrimaries kCrtPrimaries;
extern const ColorPrimaries kTrinitronPrimaries;
extern const ColorPrimaries kSrgb;
extern const ColorPrimaries kDisplayP3;
