/* Calls of game routines by address, as the game's own code makes them: each row names a
 * routine and its four arguments and receives v0 and v1 as the routine left them. The test
 * fills the rows and runs run_game_calls. */
#include "guest.h"

struct game_call_row {
    u32 routine;
    u32 a0, a1, a2, a3;
    u32 v0, v1;
};

struct game_call_row game_call_rows[8];
u32 game_call_count;

/* game_call.S: the routine called through a register, its v0 and v1 kept in the row. */
void game_call(struct game_call_row* row);

void run_game_calls(void)
{
    for (u32 i = 0; i < game_call_count; ++i)
        game_call(&game_call_rows[i]);
}

int main(void)
{
    run_game_calls();
    return 0;
}
