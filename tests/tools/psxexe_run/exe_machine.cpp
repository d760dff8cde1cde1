/*
 * Builds the machine, loads an executable into it and turns what the GPU holds into RGB pictures
 * that can be hashed or saved. build_machine() comes first, as the loader writes into the
 * machine's RAM and the captures read the GPU's state. Both captures produce the same tightly
 * packed Picture, which sha256_hex() and write_png() take.
 */
#include "tests/tools/psxexe_run/exe_machine.h"

#include <stb_image_write.h>

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/disc/psx_sha256.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_sw_renderer.h"
#include "runtime/sound/spu.h"
#include "tests/support/core_power_on.h"

namespace exe_run {

namespace {

// The only context: build_machine() powers on this same object each time, and callers do not own
// the pointer.
CPUState s_ctx;

constexpr uint32_t kDefaultStack = 0x801FFFF0u;
constexpr unsigned kGp = 28;
constexpr unsigned kFp = 30;

uint8_t widen(uint32_t c)
{
    // Repeats the top bits at the bottom so the full range is reached: 31 gives 255, 16 gives 132
    // and 0 stays 0. The input must be at most 31.
    return uint8_t(c << 3 | c >> 2);
}

} // namespace

CPUState* build_machine()
{
    core_rig::power_on(&s_ctx, nullptr);
    spu_init();
    mdec_init();
    // The drive starts empty; a BIOS boot puts its disc in afterwards.
    cdrom_init(nullptr);
    gr_set_backend(GR_KIND_SOFTWARE);
    gpu_init();
    return &s_ctx;
}

bool load_executable(CPUState* ctx, const DUREzavor::PS1Executable& exe, std::string& error)
{
    // Reduces any RAM segment or mirror to an offset in the 2 MiB: 0x80010000 becomes 0x10000.
    const uint32_t offset = exe.header.load_address & 0x1FFFFFu;
    // Added as size_t, so a huge image cannot wrap past the check. One ending exactly at the end
    // of RAM still fits.
    if (size_t(offset) + exe.code.size() > sizeof g_psx_memory.ram) {
        error = "the image does not fit in RAM at its load address";
        return false;
    }
    std::memcpy(&g_psx_memory.ram[offset], exe.code.data(), exe.code.size());
    ctx->pc = exe.header.initial_pc;
    ctx->gpr[kGp] = exe.header.initial_gp;
    const uint32_t sp = exe.header.stack_address != 0 ? exe.header.stack_address : kDefaultStack;
    ctx->gpr[kRegSp] = sp;
    // The frame pointer starts equal to the stack pointer.
    ctx->gpr[kFp] = sp;
    return true;
}

Picture capture_vram()
{
    Picture p;
    p.width = kGpuVramWidth;
    p.height = kGpuVramHeight;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    const uint16_t* vram = gpu_get_vram();
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
        // Red is in the low five bits, then green, then blue; bit 15 is ignored. Every halfword is
        // read this way, even where VRAM holds 24-bit pixels.
        const uint32_t c = vram[i];
        p.rgb[i * 3 + 0] = widen(c & 31);
        p.rgb[i * 3 + 1] = widen((c >> 5) & 31);
        p.rgb[i * 3 + 2] = widen((c >> 10) & 31);
    }
    return p;
}

Picture capture_display()
{
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    Picture p;
    // A negative size becomes 0, giving an empty picture that still hashes but that write_png()
    // refuses.
    p.width = info.width > 0 ? info.width : 0;
    p.height = info.height > 0 ? info.height : 0;
    // Keeps the origin inside VRAM's 1024 columns and 512 rows.
    p.origin_x = info.display_x & 0x3FF;
    p.origin_y = info.display_y & 0x1FF;
    p.rgb.resize(size_t(p.width) * p.height * 3);
    std::vector<uint32_t> row(size_t(p.width));
    for (int y = 0; y < p.height; ++y) {
        // 24-bit rows are converted whole, other depths pixel by pixel. Either way the row ends up
        // as ARGB words, whose alpha is dropped below.
        if (info.depth24)
            gpu_depth24_present_row(&info, y, row.data(), p.width);
        else
            for (int x = 0; x < p.width; ++x)
                row[size_t(x)] = gpu_display_pixel_argb(&info, x, y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* out = &p.rgb[(size_t(y) * p.width + x) * 3];
            out[0] = uint8_t(row[size_t(x)] >> 16);
            out[1] = uint8_t(row[size_t(x)] >> 8);
            out[2] = uint8_t(row[size_t(x)]);
        }
    }
    return p;
}

std::string sha256_hex(const Picture& picture)
{
    uint8_t digest[32];
    psx_sha256_compute(picture.rgb.data(), picture.rgb.size(), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool write_png(const std::string& path, const Picture& picture)
{
    if (picture.width == 0 || picture.height == 0)
        return false;
    return stbi_write_png(path.c_str(), picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3) != 0;
}

} // namespace exe_run
