/* The boot executable of the boot tests: built and packed as a PS-X EXE like any program,
 * loaded and started by the BIOS's loader. It has initialised data and a bss block, and
 * on running writes a marker and its data word into its result block. */
#include "guest.h"

volatile u32 boot_target_data = 0x5EED5EED;
volatile u32 boot_target_result[4];
volatile u32 boot_target_bss[64];

int main(void)
{
    boot_target_result[0] = 0x600DB007;
    boot_target_result[1] = boot_target_data;
    boot_target_result[2] = boot_target_bss[0] | boot_target_bss[63];
    return 7;
}
