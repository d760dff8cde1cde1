/* One frame drawn through the game's GPU library, as the game's start-up and frame loop
 * draw theirs: the library reset, a VRAM fill, a drawing and a display environment for the
 * second frame buffer (its background cleared), an ordering table cleared and filled with
 * rectangle packets, the debug font, a text stream with a formatted text, the table and the
 * stream sent, and a wait for the GPU. The test fills `gpu` with the routines' addresses and
 * `frame` with the frame's numbers, and reads `report` back. */
#include "guest.h"

typedef u32 (*fn0)(void);
typedef u32 (*fn1)(u32);
typedef u32 (*fn2)(u32, u32);
typedef u32 (*fn3)(u32, u32, u32);
typedef u32 (*fn4)(u32, u32, u32, u32);
typedef u32 (*fn5)(u32, u32, u32, u32, u32);
typedef u32 (*fn6)(u32, u32, u32, u32, u32, u32);

struct gpu_library {
    u32 reset, set_debug_level, fill_rect, draw_env_defaults, put_draw_env, disp_env_defaults, put_disp_env,
        display_enable, clear_table, set_rectangle, set_tile8, link, font_load, stream_open, stream_select, print,
        stream_flush, draw_chain, sync;
};
struct gpu_library gpu;

struct rectangle {
    s16 x, y, w, h;
};
struct tile {
    u32 tag;
    u8 r, g, b, code;
    s16 x, y;
    s16 w, h;
};
struct frame_numbers {
    struct rectangle fill;
    u8 fill_colour[4];
    struct rectangle buffer;      /* the drawing and display area */
    u8 background[4];
    struct tile tiles[3];         /* the last is an 8 x 8 tile: no size word */
    u32 entries[3];               /* the table entries they are linked into */
    struct rectangle stream;
    u32 value, hex;
};
struct frame_numbers frame;

struct frame_report {
    u32 type, last_entry, stream, printed, flushed, drawn, synced;
};
struct frame_report report;

u32 table[8];
u8 draw_env[92];
u8 disp_env[20];
const char text_format[] = "score %d\nlives %03x";

void run_frame(void)
{
    u32 i;
    report.type = ((fn1)gpu.reset)(0);
    ((fn1)gpu.set_debug_level)(0);
    ((fn4)gpu.fill_rect)((u32)&frame.fill, frame.fill_colour[0], frame.fill_colour[1], frame.fill_colour[2]);

    ((fn5)gpu.draw_env_defaults)((u32)draw_env, frame.buffer.x, frame.buffer.y, frame.buffer.w, frame.buffer.h);
    draw_env[24] = 1;
    draw_env[25] = frame.background[0];
    draw_env[26] = frame.background[1];
    draw_env[27] = frame.background[2];
    ((fn5)gpu.disp_env_defaults)((u32)disp_env, frame.buffer.x, frame.buffer.y, frame.buffer.w, frame.buffer.h);
    ((fn1)gpu.put_disp_env)((u32)disp_env);
    ((fn1)gpu.put_draw_env)((u32)draw_env);
    ((fn1)gpu.display_enable)(1);

    report.last_entry = ((fn2)gpu.clear_table)((u32)table, 8);
    for (i = 0; i < 3; ++i) {
        struct tile* t = &frame.tiles[i];
        u8 r = t->r, g = t->g, b = t->b;
        s16 x = t->x, y = t->y, w = t->w, h = t->h;
        ((fn1)(i < 2 ? gpu.set_rectangle : gpu.set_tile8))((u32)t);
        t->r = r, t->g = g, t->b = b, t->x = x, t->y = y, t->w = w, t->h = h;
        ((fn2)gpu.link)((u32)&table[frame.entries[i]], (u32)t);
    }

    ((fn2)gpu.font_load)(320, 256);
    report.stream = ((fn6)gpu.stream_open)(frame.stream.x, frame.stream.y, frame.stream.w, frame.stream.h, 0, 64);
    ((fn1)gpu.stream_select)(report.stream);
    report.printed = ((fn3)gpu.print)((u32)text_format, frame.value, frame.hex);
    report.drawn = ((fn1)gpu.draw_chain)((u32)table);
    report.flushed = ((fn1)gpu.stream_flush)((u32)-1);
    report.synced = ((fn1)gpu.sync)(0);
}

int main(void)
{
    run_frame();
    return 0;
}
