// What the GPU's source files share beyond the public header: VRAM, the command
// execution steps and the widescreen questions asked on every primitive.
#pragma once

#include "runtime/platform/psx_types.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_services.h"
#include "runtime/gpu/gpu_hooks.h"
#include "runtime/gpu/ws_hooks.h"

extern u16 vram[kGpuVramWidth * kGpuVramHeight];

// Command processor (gpu.cpp).
void gp0_execute_command();
void gp0_commit_cpu_to_vram();
// The x extent of the polygon command in gp0_cmd_buf (opcodes 20-3F).
void gpu_polygon_x_extent(const GpuState& g, u8 op, i32* xmin, i32* xmax);

// Primitives (gpu_primitives.cpp), one per command family; each reads gp0_cmd_buf.
void gp0_exec_triangle(u8 opcode);
void gp0_exec_mono_quad();
void gp0_exec_textured_quad();
void gp0_exec_shaded_quad();
void gp0_exec_shaded_textured_quad();
void gp0_exec_line(u8 opcode);
void gp0_exec_flat_rect();
void gp0_exec_textured_rect();
void gp0_exec_fixed_rect(u8 opcode);

// Display (gpu_display.cpp): the display width and height the primitives compare with
// (the GpuDisplayInfo values, 320 and 240 when they are 0).
int gpu_display_width_or_320();
int gpu_display_height_or_240();

// Sign extension of the 11-bit coordinate fields.
inline i32 gpu_sext11(u32 v)
{
    return i32(v << 21) >> 21;
}
inline i32 gpu_vertex_x(u32 word)
{
    return gpu_sext11(word);
}
inline i32 gpu_vertex_y(u32 word)
{
    return gpu_sext11(word >> 16);
}

// Widescreen states as the primitives need them. The engine's 4:3 question is asked only
// when its answer matters (a mode that widens or squashes is set).
inline bool gpu_ws_native_wide()
{
    return g_ws.mode == 2 && !g_ws_hooks.present_native_43();
}
inline bool gpu_ws_squash_active()
{
    return g_ws.xnum != g_ws.xden && !g_ws_hooks.present_native_43();
}

// A GP0 E5 command set this vertical drawing offset (the frame's range for the diagnostics).
void gpu_note_vertical_offset(i32 y);
