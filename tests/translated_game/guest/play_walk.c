/* The stage module's per-frame routine as the play walk loads it: the player's frame (its
 * update, then the map collision on its record), reached by the play scenes through the
 * module's entry word as the stage's own code is. The test fills in the routines' addresses. */
#include "guest.h"

typedef void (*routine)(u32 a0);

u32 player_update;
u32 map_collide;
u32 player_record;
u32 frames_run;

void module_frame(void)
{
    ((routine)player_update)(player_record);
    ((routine)map_collide)(player_record);
    frames_run = frames_run + 1;
}

int main(void)
{
    return 0;
}
