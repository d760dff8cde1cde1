/* Draws the flat scene by writing every word to the GPU's ports. */
#include "ports.h"
#include "scenes.h"

int main(void)
{
    scene_send_display(gp1_write);
    scene_send_flat(gp0_write);
    return 0;
}
