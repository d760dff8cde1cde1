// psxexe-run: runs a bare-metal PS-X EXE on the machine, interpreted, with no BIOS image,
// and writes what the GPU holds and shows at the end; or boots a disc through the
// translated BIOS with the given BIOS image.
//
//   psxexe-run [--lean] [--frames N] [--vram OUT.png] [--display OUT.png] FILE.exe
//   psxexe-run [--frames N] [--vram OUT.png] [--display OUT.png] --bios IMAGE --disc CUE|CHD|ISO
//   psxexe-run --write-test-bios FILE
//
// BIOS mode: the image must be the one this build's BIOS was translated from (its size and
// CRC-32). The boot runs from the reset vector for N vertical blanks (default 1800); BIOS
// code of the image no translated routine covers runs interpreted; the line "entered
// executable 0xADDRESS at cycle C" says when the boot reached the first instruction of the
// executable the BIOS loaded. Exit status 3 when the boot reached an address where no code
// can be, or one nothing could run (the message names it).
//
// --write-test-bios writes the tests' synthetic bootable image (512 KiB, with the seven
// kernel calls no translated routine serves as mipsel instructions) and prints its CRC-32:
// a build configured with -DDUREZAVOR_VIREZAZI_CRC32 set to it boots discs from that file.
//
// --lean runs the executable through the dispatch loop, as the machine runs code it has no
// translation for (the RAM-code dispatcher's lean run), instead of stepping it here one
// instruction at a time.
//
// Exit status: 0 after N vertical blanks (default 60); 2 when the program calls through
// the kernel's A0/B0/C0 vectors (there is no kernel to answer); 1 for bad arguments or a
// file that is not a PS-X EXE. The last lines printed are "vram sha256 HEX", "display
// sha256 HEX WxH", each the SHA-256 of the picture's 24-bit RGB rows, and "display origin X
// Y", the VRAM column and row of the display picture's top-left pixel, so the display can be
// lined up with VRAM.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/config/ps1_exe_parser.h"
#include "tests/tools/psxexe_run/bios_boot.h"
#include "tests/tools/psxexe_run/exe_machine.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/virezazi_backend.h"

namespace {

int usage(const char* message)
{
    std::fprintf(stderr,
                 "psxexe-run: %s\nusage: psxexe-run [--lean] [--frames N] [--vram OUT.png] [--display OUT.png] FILE.exe\n"
                 "       psxexe-run [--frames N] [--vram OUT.png] [--display OUT.png] --bios IMAGE --disc "
                 "CUE|CHD|ISO\n"
                 "       psxexe-run --write-test-bios FILE\n",
                 message);
    return 1;
}

bool parse_count(const char* text, uint64_t& out)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v == 0 || v > 1000000)
        return false;
    out = v;
    return true;
}

// The pictures at the end of a run, as both modes print them.
bool report_pictures(uint64_t frames, const std::string& vram_png, const std::string& display_png)
{
    const exe_run::Picture vram = exe_run::capture_vram();
    const exe_run::Picture display = exe_run::capture_display();
    bool written = true;
    if (!vram_png.empty() && !exe_run::write_png(vram_png, vram)) {
        std::fprintf(stderr, "psxexe-run: cannot write %s\n", vram_png.c_str());
        written = false;
    }
    if (!display_png.empty() && !exe_run::write_png(display_png, display)) {
        std::fprintf(stderr, "psxexe-run: cannot write %s (display %dx%d)\n", display_png.c_str(), display.width,
                     display.height);
        written = false;
    }
    std::printf("frames %llu\n", static_cast<unsigned long long>(frames));
    std::printf("vram sha256 %s\n", exe_run::sha256_hex(vram).c_str());
    std::printf("display sha256 %s %dx%d\n", exe_run::sha256_hex(display).c_str(), display.width, display.height);
    std::printf("display origin %d %d\n", display.origin_x, display.origin_y);
    std::fflush(stdout);
    return written;
}

int boot_disc(const std::string& bios, const std::string& disc, uint64_t frames, const std::string& vram_png,
              const std::string& display_png)
{
    std::string error;
    std::vector<uint8_t> image;
    if (!exe_run::load_bios_image(bios, VireZAZI_psx_bios_backend, image, error)) {
        std::fprintf(stderr, "psxexe-run: %s: %s\n", bios.c_str(), error.c_str());
        return 1;
    }
    CPUState* ctx = exe_run::build_machine();
    if (!exe_run::insert_disc(disc, error)) {
        std::fprintf(stderr, "psxexe-run: %s: %s\n", disc.c_str(), error.c_str());
        return 1;
    }
    const exe_run::BootResult result = exe_run::boot_bios(ctx, VireZAZI_psx_bios_backend, image, frames, false);
    if (result.interpreted != 0)
        std::printf("BIOS routines run interpreted: %u\n", result.interpreted);
    if (result.entered)
        std::printf("entered executable 0x%08X at cycle %llu\n", result.entry,
                    static_cast<unsigned long long>(result.entry_cycle));
    const bool written = report_pictures(result.frames, vram_png, display_png);
    if (result.kind == exe_run::BootResult::kNoCode) {
        std::fprintf(stderr, "psxexe-run: %s\n", result.message);
        return 3;
    }
    return written ? 0 : 1;
}

// The tests' bootable image into a file, and its CRC-32 for the build that is to boot it.
int write_test_bios(const std::string& path)
{
    const biostest::SyntheticImage image = biostest::bootable_image();
    const std::vector<u8>& bytes = image.data();
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0)
        return usage(("cannot write " + path).c_str());
    if (!written)
        return usage(("cannot write " + path).c_str());
    std::printf("wrote %s: %zu bytes, CRC-32 0x%08X\n", path.c_str(), bytes.size(), image.crc32());
    std::printf("boot it with a build configured with -DDUREZAVOR_VIREZAZI_CRC32=0x%08X\n", image.crc32());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t frames = 0;
    bool lean = false;
    std::string vram_png, display_png, file, bios, disc;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--lean") {
            lean = true;
        } else if (a == "--frames") {
            if (!parse_count(value, frames))
                return usage("--frames needs a whole number from 1 to 1000000");
            ++i;
        } else if (a == "--vram" || a == "--display") {
            if (value == nullptr)
                return usage((a + " needs a file name").c_str());
            (a == "--vram" ? vram_png : display_png) = value;
            ++i;
        } else if (a == "--write-test-bios") {
            if (value == nullptr)
                return usage("--write-test-bios needs a file name");
            if (argc != 3)
                return usage("--write-test-bios takes no other argument");
            return write_test_bios(value);
        } else if (a == "--bios" || a == "--disc") {
            if (value == nullptr)
                return usage((a + " needs a file name").c_str());
            (a == "--bios" ? bios : disc) = value;
            ++i;
        } else if (!a.empty() && a[0] == '-') {
            return usage(("unknown option " + a).c_str());
        } else if (file.empty()) {
            file = a;
        } else {
            return usage("one executable at a time");
        }
    }
    if (!bios.empty() || !disc.empty()) {
        if (bios.empty() || disc.empty())
            return usage("--bios and --disc go together");
        if (!file.empty())
            return usage("an executable or a BIOS boot, not both");
        if (lean)
            return usage("--lean runs an executable, not a BIOS boot");
        return boot_disc(bios, disc, frames != 0 ? frames : 1800, vram_png, display_png);
    }
    if (file.empty())
        return usage("no executable named");
    if (frames == 0)
        frames = 60;

    std::string error;
    const auto exe = DUREzavor::PS1ExeParser::parse_file(file, error);
    if (!exe) {
        std::fprintf(stderr, "psxexe-run: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }

    CPUState* ctx = exe_run::build_machine();
    if (!exe_run::load_executable(ctx, *exe, error)) {
        std::fprintf(stderr, "psxexe-run: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    const exe_run::RunResult result = lean ? exe_run::run_frames_lean(ctx, frames) : exe_run::run_frames(ctx, frames);
    const bool written = report_pictures(result.frames, vram_png, display_png);

    if (result.kind == exe_run::RunResult::kKernelCall) {
        std::fprintf(stderr, "psxexe-run: kernel call through the %02X vector, function 0x%02X (return address 0x%08X): no BIOS is loaded\n",
                     result.vector, result.function, result.pc);
        return 2;
    }
    if (result.kind == exe_run::RunResult::kStopped) {
        std::fprintf(stderr, "psxexe-run: %s\n", result.message);
        return 1;
    }
    return written ? 0 : 1;
}
