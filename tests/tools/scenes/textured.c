/* Uploads a CLUT and a 4-bit texture made by code and draws the textured scene with them. */
#include "ports.h"
#include "scenes.h"

int main(void)
{
    scene_send_display(gp1_write);
    scene_send_textured(gp0_write);
    return 0;
}
