/* The first stage's code module, loaded from the disc at 0x801D8000: the per-frame work of a
 * stage that the game image leaves to the stage's own code, reached each play frame through
 * the module's entry word. In order: the player's update and its map collision, the scroll driver; the main,
 * second and third pools' loops, each calling the routine of every record in use by its kind
 * byte (the main pool's table is this module's own, the others are the image's), with the
 * record's position saved first as the effect pool's loop saves it; the effect pool's own
 * loop; the tile animations and the palette cycles. Every routine is the game's, called by
 * its address. The camera and the background layers follow the player (the scroll driver)
 * right after the player's frame. Built with no start-up code: its data are all initialised. */
#include "guest.h"

typedef void (*record_routine)(u32 record);
typedef void (*plain_routine)(void);

#define PLAYER_RECORD 0x8015E23Cu
#define PLAYER_UPDATE 0x8010BC48u
#define MAP_COLLIDE 0x80106214u
#define SCROLL_OFFSET_UPDATE 0x80101DE4u
#define FX_UPDATE_ALL 0x8011EF28u
#define TILE_ANIM_STEP 0x80103388u
#define PALETTE_CYCLE_STEP 0x80103540u

#define POOL_MAIN 0x8015B174u
#define POOL_P2 0x801B12ACu
#define POOL_P3 0x801D184Cu
#define KIND_TABLE_P2 0x8015022Cu
#define KIND_TABLE_P3 0x8015027Cu

/* The main pool's kinds this stage places (the spawn table's kind bytes). */
#define KIND_ENEMY 10
#define KIND_PICKUP 20
#define KIND_EXIT 22
#define MAIN_KINDS 32
static const u32 main_kinds[MAIN_KINDS] = {
    [KIND_ENEMY] = 0x80123FA8u,  /* the bobbing target */
    [KIND_PICKUP] = 0x801288E8u, /* the pickup */
    [KIND_EXIT] = 0x801298E4u,   /* the once-only pickup */
};

u32 frames_run = 1; /* counts from 1: no zero-initialised data in a module without start-up code */

static void run_pool(u32 base, u32 bytes, u32 count, const u32 *kinds, u32 kind_count)
{
    u32 i;
    for (i = 0; i < count; ++i) {
        volatile u8 *rec = (volatile u8 *)(base + bytes * i);
        u8 kind;
        u32 routine;
        if (rec[0] == 0)
            continue;
        *(volatile u16 *)(rec + 52) = *(volatile u16 *)(rec + 14);
        *(volatile u16 *)(rec + 54) = *(volatile u16 *)(rec + 18);
        kind = rec[6];
        if (kind >= kind_count)
            continue;
        routine = kinds[kind];
        if (routine != 0)
            ((record_routine)routine)((u32)rec);
    }
}

void module_frame(void)
{
    ((record_routine)PLAYER_UPDATE)(PLAYER_RECORD);
    ((record_routine)MAP_COLLIDE)(PLAYER_RECORD);
    ((plain_routine)SCROLL_OFFSET_UPDATE)();
    run_pool(POOL_MAIN, 96, 64, main_kinds, MAIN_KINDS);
    run_pool(POOL_P2, 96, 32, (const u32 *)KIND_TABLE_P2, 28);
    run_pool(POOL_P3, 64, 64, (const u32 *)KIND_TABLE_P3, 8);
    ((plain_routine)FX_UPDATE_ALL)();
    ((plain_routine)TILE_ANIM_STEP)();
    ((plain_routine)PALETTE_CYCLE_STEP)();
    frames_run = frames_run + 1;
}
