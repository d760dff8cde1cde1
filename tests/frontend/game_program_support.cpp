// What the game program of the tests carries beside the real start-up, the translated
// VireZAZI BIOS and the translated game:
//   - the VireZAZI backend with the image descriptor of the tests' bootable synthetic image
//     (its CRC-32 in place of the build's setting), registered ahead of the build's own, so
//     the program boots the bios/virezazi.bin a test writes from that image;
//   - a frame script, read from DUREZAVOR_GAME_SCRIPT at the first dispatch: a list of
//     "FRAME ACTION" entries separated by ';', each run once in the host frame of that
//     number (the frame count the host frame keeps, which a re-simulation does not
//     advance). The actions go through the program's own requests:
//       save N / load N   a save-state request for slot N (taken at the next safe point)
//       dump NAME         guest RAM to NAME.ram and VRAM to NAME.vram, in the run folder
//       shot NAME         a screenshot request for NAME.png (presented runs only)
//       rewind            the rewind browser opened, one step back, accepted
//       quit              SIGTERM to the program itself: the run ends the orderly way
//     Each action done is one line "game script: FRAME ACTION" on standard error, a dump's
//     with the table key the dispatch loop ran last ("at 0xADDRESS").
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/screenshot.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/gpu/gpu.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/savestate.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/virezazi_backend.h"

namespace {

struct Entry {
    u64 frame;
    std::string action, argument;
};

std::vector<Entry> s_script;
void (*s_next_note_frame)(u64) = nullptr;

void write_file(const std::string& path, const void* data, size_t bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, bytes, f);
        std::fclose(f);
    }
}

void run_entry(const Entry& e)
{
    std::fprintf(stderr, "game script: %llu %s%s%s\n", static_cast<unsigned long long>(e.frame), e.action.c_str(),
                 e.argument.empty() ? "" : " ", e.argument.c_str());
    if (e.action == "save") {
        savestate_request_save(std::atoi(e.argument.c_str()));
    } else if (e.action == "load") {
        savestate_request_load(std::atoi(e.argument.c_str()));
    } else if (e.action == "dump") {
        write_file(e.argument + ".ram", g_psx_memory.ram, sizeof g_psx_memory.ram);
        write_file(e.argument + ".vram", gpu_get_vram(), gpu_get_vram_bytes());
        std::fprintf(stderr, "game script: %s at 0x%08X\n", e.argument.c_str(), unsigned(g_debug_current_func_addr));
    } else if (e.action == "shot") {
        present_shot_request((e.argument + ".png").c_str());
    } else if (e.action == "rewind") {
        psx_rewind_toggle();
        psx_rewind_move(-1);
        psx_rewind_accept();
    } else if (e.action == "quit") {
        std::raise(SIGTERM);
    } else {
        std::fprintf(stderr, "game script: unknown action %s\n", e.action.c_str());
    }
    std::fflush(stderr);
}

void note_frame(u64 frame)
{
    s_next_note_frame(frame);
    for (const Entry& e : s_script)
        if (e.frame == frame)
            run_entry(e);
}

// The script is read and the frame hook put in place when the guest first runs: by then
// start-up has filled the hooks record.
void arm_script()
{
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    const char* text = std::getenv("DUREZAVOR_GAME_SCRIPT");
    if (text == nullptr)
        return;
    std::stringstream all(text);
    for (std::string item; std::getline(all, item, ';');) {
        std::istringstream words(item);
        Entry e{};
        if (words >> e.frame >> e.action) {
            words >> e.argument;
            s_script.push_back(e);
        }
    }
    s_next_note_frame = g_machine_hooks.audio_trace_note_frame;
    g_machine_hooks.audio_trace_note_frame = note_frame;
}

void dispatch(CPUState* ctx, u32 pc)
{
    arm_script();
    psx_dispatch_impl(ctx, pc, 0);
}

void dispatch_call(CPUState* ctx, u32 pc, u32 return_pc)
{
    arm_script();
    psx_dispatch_impl(ctx, pc, return_pc);
}

PsxBiosImage s_image;
PsxBiosBackend s_backend;

// The build's own VireZAZI backend (its descriptor and dispatch entries are constants,
// there before any registration runs) gives way to this one.
struct Install {
    Install()
    {
        s_image = *VireZAZI_psx_bios_backend.image;
        s_image.crc32 = biostest::bootable_image().crc32();
        s_backend = VireZAZI_psx_bios_backend;
        s_backend.name = "VireZAZI (translated, the tests' synthetic image)";
        s_backend.image = &s_image;
        s_backend.dispatch = dispatch;
        s_backend.dispatch_call = dispatch_call;
        for (u32 i = 0; i < psx_bios_registry_count; ++i)
            if (psx_bios_registry[i] == &VireZAZI_psx_bios_backend) {
                psx_bios_registry[i] = &s_backend;
                return;
            }
        // Registered first, so the build's own (should it register later) is never the one
        // start-up finds.
        static const PsxBiosBackendRegistration registration(s_backend);
        if (psx_bios_registry_count > 1)
            std::rotate(psx_bios_registry, psx_bios_registry + psx_bios_registry_count - 1,
                        psx_bios_registry + psx_bios_registry_count);
    }
} s_install;

} // namespace
