// The two lookups on the stage's collision map: the tile word at a map pixel (block column
// from bits 8-15 of x as a signed byte, block row from y wrapped at 8192, no bound on either)
// and the collision attribute of that tile from its descriptor's last byte.
#include "runtime/kit/translated_kit.h"
#include "translated_game/guest_frames.h"
#include "translated_game/tile_map_addresses.h"

using namespace kit;
using namespace game;

// map_tile_attr: x and y sign-extended from their low halves, the tile word looked up, its
// descriptor's attribute returned. 24-byte frame, ra at +16.
GAME_ROUTINE(kMapTileAttr, 18, 0x80107220)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(5);
        r[A0] = sext16(r[A0]);
        r[A1] = sext16(r[A1]);
        CALL(kMapTileAt, 0x80107220);
    RESUME(0x80107220)
        RUN(4);
        r[V0] = kTileDescTable + kTileDescAttr + (r[V0] & kTileIndexMask) * kTileDescBytes;
        r[V0] = LOAD8U(r[V0]);
        RUN(2);
        r[V0] &= kTileAttrMask;
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// map_tile_at: block number n at block_map + bx + 32 by, then the halfword of tile cell
// c = (x >> 4 & 15) + 16 (y >> 4 & 15) in block n.
GAME_ROUTINE(kMapTileAt, 21)
{
    ROUTINE_BEGIN
        RUN(9);
        r[V0] = sra32(r[A0] << 16, 24);
        r[V1] = (r[A1] & 0x1F00) >> 3;
        r[V0] = LOAD8U(kBlockMap + r[V0] + r[V1]);
        RUN(8);
        r[A0] = ((r[A0] & 0xF0) >> 4) + (r[A1] & 0xF0);
        r[V0] = kBlockStore + r[V0] * kBlockBytes + 2 * r[A0];
        r[V0] = LOAD16U(r[V0]);
        RUN(2);
        RETURN();
    ROUTINE_END
}
