// The GPU test rig: a recording renderer (an operations table that writes each call into
// a log), doubles of the neighbours the GPU asks (widescreen engine, PGXP and the GTE's
// precision control, text translation, mods, netplay, the event ring) and a fixture that
// resets the GPU with a full-VRAM drawing area.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/gpu/gpu.h"

struct GrBackend;

namespace gpu_test {

// "name(a,b,c)" with every argument in decimal.
std::string call(const char* name, std::initializer_list<long long> args);

struct Recorder {
    std::vector<std::string> calls;
    int vram_reads = 0;
    // The pixels of the last upload the renderer was handed.
    std::vector<uint16_t> last_upload;
    void clear();
    // The log without the "no precise data" announcements made before every triangle.
    std::vector<std::string> drawn() const;
};
extern Recorder rec;

// Every slot logs; vram_read answers from the GPU's VRAM.
extern const GrBackend kRecordingBackend;

// Vertex, texture and colour words.
constexpr uint32_t V(int x, int y)
{
    return (uint32_t(y) & 0x7FF) << 16 | (uint32_t(x) & 0x7FF);
}
constexpr uint32_t UV(int u, int v, uint32_t upper = 0)
{
    return uint32_t(u & 0xFF) | uint32_t(v & 0xFF) << 8 | upper << 16;
}
constexpr uint32_t clut_bits(int clut_x, int clut_y)
{
    return uint32_t(clut_x / 16) | uint32_t(clut_y) << 6;
}
constexpr uint32_t page_bits(int tx, int ty, int semi, int colors)
{
    return uint32_t(tx) | uint32_t(ty) << 4 | uint32_t(semi) << 5 | uint32_t(colors) << 7;
}
constexpr uint32_t cmd(uint8_t op, uint32_t rgb = 0)
{
    return uint32_t(op) << 24 | (rgb & 0xFFFFFF);
}
constexpr uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}
constexpr long long bgr(uint32_t c)
{
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10);
}

void send(std::initializer_list<uint32_t> words);
void send(const std::vector<uint32_t>& words);

} // namespace gpu_test

// What the doubles answer and what they saw.
namespace gpu_doubles {
extern int native_43;          // g_ws_hooks.present_native_43
extern int nw_offset;          // g_ws_hooks.nw_offset
extern int hud_shift;          // g_ws_hooks.nw_hud_shift
extern int tagged;             // g_ws_hooks.prim_is_tagged
extern int anchor_valid;       // g_ws_hooks.tagged_anchor
extern int32_t anchor;
extern int sprt_fixed_width;   // g_ws_hooks.sprt_fixed_transform's answer
extern int sync_target_calls;  // g_ws_hooks.nw_sync_target
extern int geometry_correction;
// pgxp_get_precise_vertex: address -> precise (x, y) in 16.16; every query is kept.
extern std::map<uint32_t, std::pair<int32_t, int32_t>> precise;
extern std::vector<uint32_t> precise_queries;
// gte_precision_load_word: address -> depth.
extern std::map<uint32_t, uint16_t> depth;
extern std::vector<int> pgxp_enable_calls;
extern std::vector<std::vector<int>> text_uploads;
extern int mod_vblanks;
extern int netplay_active;
extern std::vector<std::vector<long long>> event_ring;
void reset();
} // namespace gpu_doubles

class GpuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};
