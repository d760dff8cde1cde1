/*
 * Holds one program counter, initially 1, an address no aligned instruction has.
 */
#include "runtime/gpu/gpu.h"

constinit u32 g_gpu_bios_gp0_copy_loop_pc = 1;

void gpu_set_bios_gp0_copy_loop_pc(u32 pc)
{
    g_gpu_bios_gp0_copy_loop_pc = pc;
}
