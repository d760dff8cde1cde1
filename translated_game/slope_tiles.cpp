// The twelve sloped floor tiles of the down table: for the centre point of the down probe
// they land the object's bottom edge on the surface row h - 1 of the probe point's tile,
// h the open rows at the top of the column of the box centre; the end points pass. In exact
// mode a bottom still in the open part of the column passes too. They differ only in h.
#include "runtime/kit/translated_kit.h"
#include "translated_game/object_addresses.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The depth of the surface for column c, as each member forms it: a dividend of c (rising:
// the constant less c; falling: c plus the constant) shifted right arithmetically by 1 or 2,
// with the rounding toward zero its division takes for a negative dividend (never met for
// c from 0 to 15).
constexpr u32 rising_half(u32 c, i32 k)
{
    const i32 d = k - static_cast<i32>(c);
    return static_cast<u32>((d + static_cast<i32>(static_cast<u32>(d) >> 31)) >> 1);
}
constexpr u32 falling_half(u32 c, i32 k)
{
    return static_cast<u32>((static_cast<i32>(c) + k) >> 1);
}
constexpr u32 rising_quarter(u32 c, i32 k)
{
    const i32 d = k - static_cast<i32>(c);
    return static_cast<u32>((d < 0 ? d + 3 : d) >> 2);
}
constexpr u32 falling_quarter(u32 c, i32 k)
{
    const i32 d = static_cast<i32>(c) + k;
    return static_cast<u32>((d < 0 ? d + 3 : d) >> 2);
}

} // namespace

// One member: `depth_run` instructions form h (in v0) from c, and the landing then takes
// `land_run` beside its three loads and its store; its block starts: the depth, the exact-mode
// test, the landing and the pass.
#define SLOPE(entry, length, depth_run, DEPTH, k, land_run, depth, exact, land, pass)                          \
    GAME_ROUTINE(entry, length, not_taken(depth), not_taken(exact), label(land), label(pass))                  \
    {                                                                                                          \
        ROUTINE_BEGIN                                                                                          \
            r[V0] = LOAD8U(r[A1] + kProbeCentreFlag);                                                          \
            RUN(3);                                                                                            \
            GOTO_IF(r[V0] == 0, pass);                                                   \
        NOT_TAKEN(depth)                                                                                  \
            r[V0] = LOAD16U(r[A1] + kProbeSecond);                                                             \
            RUN(depth_run);                                                                                    \
            r[V0] = DEPTH(r[V0] & 15, k);                                                                      \
            r[V1] = LOAD8U(r[A0] + kObjGroundMode);                                                            \
            RUN(3);                                                                                            \
            GOTO_IF(r[V1] == 0, land);                                                 \
        NOT_TAKEN(exact)                                                                \
            r[V1] = LOAD16U(r[A1] + kProbeDownY);                                                              \
            RUN(5);                                                                                            \
            GOTO_IF(static_cast<i32>(r[V1] & 15) < static_cast<i32>(r[V0]), pass);       \
        LABEL(land)                                                                    \
            r[V1] = LOAD16U(r[A0] + kObjYPixel);                                                               \
            r[A2] = LOAD16U(r[A1] + kProbeCorrection);                                                         \
            r[A3] = LOAD16U(r[A1] + kProbeExtension);                                                          \
            RUN(land_run);                                                                                     \
            r[V1] = r[V1] - r[A2] + r[A3] + r[V0];                                                             \
            STORE16(r[A0] + kObjYPixel, r[V1]);                                                                \
            RUN(2);                                                                                            \
            r[V0] = 1;                                                                                         \
            RETURN();                                                                                          \
        LABEL(pass)                                                                      \
            RUN(2);                                                                                            \
            r[V0] = 0;                                                                                         \
            RETURN();                                                                                          \
        ROUTINE_END                                                                                            \
    }

// 1:2, each tile half the tile's height.
SLOPE(kSlope16To8, 34, 6, rising_half, 32, 5, 0x80106BCC, 0x80106BF8, 0x80106C10, 0x80106C3C)
SLOPE(kSlope8To0, 34, 6, rising_half, 16, 5, 0x80106C54, 0x80106C80, 0x80106C98, 0x80106CC4)
SLOPE(kSlope8To16, 31, 3, falling_half, 17, 5, 0x80106CDC, 0x80106CFC, 0x80106D14, 0x80106D40)
SLOPE(kSlope0To8, 31, 3, falling_half, 1, 5, 0x80106D58, 0x80106D78, 0x80106D90, 0x80106DBC)
// 1:4, each tile a quarter.
SLOPE(kSlope16To12, 34, 7, rising_quarter, 64, 4, 0x80106DD4, 0x80106E04, 0x80106E1C, 0x80106E44)
SLOPE(kSlope12To8, 34, 7, rising_quarter, 48, 4, 0x80106E5C, 0x80106E8C, 0x80106EA4, 0x80106ECC)
SLOPE(kSlope8To4, 34, 7, rising_quarter, 32, 4, 0x80106EE4, 0x80106F14, 0x80106F2C, 0x80106F54)
SLOPE(kSlope4To0, 34, 7, rising_quarter, 16, 4, 0x80106F6C, 0x80106F9C, 0x80106FB4, 0x80106FDC)
SLOPE(kSlope12To16, 34, 7, falling_quarter, 49, 4, 0x80106FF4, 0x80107024, 0x8010703C, 0x80107064)
SLOPE(kSlope8To12, 34, 7, falling_quarter, 33, 4, 0x8010707C, 0x801070AC, 0x801070C4, 0x801070EC)
SLOPE(kSlope4To8, 34, 7, falling_quarter, 17, 4, 0x80107104, 0x80107134, 0x8010714C, 0x80107174)
SLOPE(kSlope0To4, 34, 7, falling_quarter, 1, 4, 0x8010718C, 0x801071BC, 0x801071D4, 0x801071FC)
