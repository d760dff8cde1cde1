// Fuzz target: a translation table. The table is loaded as the only file of a project's
// translations folder, in English with capture on; then every string it names is placed
// in guest RAM and handed to a translated function, the fixed-address passes run, a VRAM
// upload is patched and every debug listing is read out.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/config/text_xlate.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "tests/fuzz/driver/fuzz_target.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kText = 0x80100000;
constexpr uint32_t kSp = 0x801FF000;

void call(uint32_t a0, uint32_t a1, uint32_t pc)
{
    CPUState ctx{};
    ctx.gpr[kRegA0] = a0;
    ctx.gpr[kRegA1] = a1;
    ctx.gpr[kRegSp] = kSp;
    ctx.gpr[kRegRa] = 0x800C1234;
    text_xlate_on_dispatch(&ctx, pc);
}

// The source strings the table names (src_hex = "..."), as the game would hold them.
std::vector<std::vector<uint8_t>> sources(const std::string& text)
{
    std::vector<std::vector<uint8_t>> found;
    for (size_t at = text.find("src_hex"); at != std::string::npos && found.size() < 32;
         at = text.find("src_hex", at + 1)) {
        const size_t open = text.find('"', at);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos || close - open > 512)
            break;
        found.push_back(text_xlate::hex_to_bytes(std::string_view(text).substr(open + 1, close - open - 1)));
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("PSX_XLATE_CAPTURE", "1", 1);
    unsetenv("PSX_LANG");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path root = fs::path(fuzz::scratch_dir()) / "project";
    fs::create_directories(root / "translations");
    {
        std::ofstream out(root / "translations" / "table.toml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    uint8_t* ram = memory_get_ram_ptr();
    std::memset(ram, 0, 0x200000);
    text_xlate_init(root.c_str(), "en");

    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::vector<uint8_t>& source : sources(text)) {
        const size_t n = std::min<size_t>(source.size(), 0x1000);
        if (n == 0)
            continue;
        std::memcpy(ram + (kText & 0x1FFFFF), source.data(), n);
        std::memset(ram + (kText & 0x1FFFFF) + n, 0, 4);
        call(kText, kText, 0x800C1000);
    }
    for (int i = 0; i < 512; ++i)
        call(0, 0, 0x800C2000);
    text_xlate_vram_upload(0, 0, 1024, 512);
    text_xlate_vram_upload(512, 256, 64, 64);
    static char json[1 << 16];
    for (const char* request : {"stats", "vpatch", "glyph", "todo", "all", "reload"})
        (void)text_xlate_debug_json(request, json, int(sizeof json));
    (void)text_xlate_debug_json("stats", json, 16);
    text_xlate_set_language("fr");
    text_xlate_set_language("en");
    return 0;
}
