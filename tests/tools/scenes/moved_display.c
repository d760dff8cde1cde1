/* The flat scene shown from another place in VRAM: the display starts at (64, 8). */
#include "ports.h"
#include "scenes.h"

int main(void)
{
    scene_send_display(gp1_write);
    gp1_write(SCENE_GP1(0x05, 64 | 8 << 10));
    scene_send_flat(gp0_write);
    return 0;
}
