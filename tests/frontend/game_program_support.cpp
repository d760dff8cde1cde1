// What the game program of the tests carries beside the real start-up, the translated
// VireZAZI BIOS and the translated game:
//   - the VireZAZI backend with the image descriptor of the tests' bootable synthetic image
//     (its CRC-32 in place of the build's setting), registered ahead of the build's own, so
//     the program boots the bios/virezazi.bin a test writes from that image;
//   - the kernel word that lets an unknown caller of the kernel's table service go on, set
//     when the game's executable is entered: the kernel hashes the code behind the game's
//     request and knows the game's own sequences, and the synthetic disc's text has filler
//     there (a console with the player's disc needs nothing of the kind);
//   - a mod plugin, "durezavor-tests.wide-16-9", that selects a fixed 16:9 display aspect
//     through the frontend's mod services when a package's feature in force names it: the
//     program's launcher offers no aspect and its settings are held to 4:3 (widescreen is
//     the mods' to choose), and the build carries no such plugin of its own;
//   - a frame script, read from DUREZAVOR_GAME_SCRIPT at the first dispatch: a list of
//     entries separated by ';', each run once:
//       FRAME ACTION [ARGUMENT [COUNT]]       in the host frame of that number (the frame
//                                             count the host frame keeps, which a
//                                             re-simulation does not advance);
//       @S/P/T[+N] ACTION [ARGUMENT [COUNT]]  N frames (0 if not given) after the first host
//                                             frame that ends with the game's scene bytes
//                                             (scene, play scene, step) S, P and T.
//     The actions go through the program's own requests:
//       save N / load N   a save-state request for slot N (taken at the next safe point)
//       dump NAME         guest RAM to NAME.ram and VRAM (1024 x 512 pixels of 16 bits, row
//                         by row) to NAME.vram, in the run folder
//       shot NAME         a screenshot request for NAME.png (presented runs only)
//       rewind            the rewind browser opened, one step back, accepted
//       press B[+B..] [F] the buttons named (start, select, cross, circle, square, triangle,
//                         up, down, left, right, l1, r1, l2, r2) held on pad 1 for F frames
//                         (3 if not given) from the next frame on, as the scripted button
//                         word that replaces live input
//       quit              SIGTERM to the program itself: the run ends the orderly way
//     Each action done is one line "game script: FRAME ACTION" on standard error, a dump's
//     with the table key the dispatch loop ran last ("at 0xADDRESS").
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/frontend_services.h"
#include "frontend/screenshot.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/gpu/gpu.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/state/psx_rewind.h"
#include "runtime/state/savestate.h"
#include "runtime/sio/pad.h"
#include "tests/translated_bios/bootable_image.h"
#include "runtime/state/state_entries.h"
#include "runtime/diag/trace/diag_entries.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/virezazi_backend.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/program_start_addresses.h"
#include "translated_game/scene_addresses.h"

namespace {

struct Entry {
    u64 frame = 0;
    bool on_scene = false;  // at `scene` + `frame` frames, once the scene bytes have been seen
    i8 scene[3] = {};
    std::string action, argument, count;
    bool done = false;
};

// A press: the button word's bits cleared (a pressed button reads 0) over host frames
// [from, to).
struct Press {
    u64 from, to;
    u16 buttons;
};

std::vector<Entry> s_script;
std::vector<Press> s_presses;
u64 s_frame = 0;
void (*s_next_note_frame)(u64) = nullptr;
int (*s_next_mash_override)(u16*) = nullptr;
void (*s_next_mark)(CPUState*, u32) = nullptr;

u16 button_bits(const std::string& names)
{
    static const struct {
        const char* name;
        u16 bit;
    } kButtons[] = {{"start", PAD_BTN_START},   {"select", PAD_BTN_SELECT}, {"cross", PAD_BTN_CROSS},
                    {"circle", PAD_BTN_CIRCLE}, {"square", PAD_BTN_SQUARE}, {"triangle", PAD_BTN_TRIANGLE},
                    {"up", PAD_BTN_UP},         {"down", PAD_BTN_DOWN},     {"left", PAD_BTN_LEFT},
                    {"right", PAD_BTN_RIGHT},   {"l1", PAD_BTN_L1},         {"r1", PAD_BTN_R1},
                    {"l2", PAD_BTN_L2},         {"r2", PAD_BTN_R2}};
    u16 bits = 0;
    std::stringstream all(names);
    for (std::string name; std::getline(all, name, '+');) {
        bool known = false;
        for (const auto& b : kButtons)
            if (name == b.name) {
                bits |= b.bit;
                known = true;
            }
        if (!known)
            std::fprintf(stderr, "game script: unknown button %s\n", name.c_str());
    }
    return bits;
}

void write_file(const std::string& path, const void* data, size_t bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, bytes, f);
        std::fclose(f);
    }
}

void run_entry(const Entry& e)
{
    std::fprintf(stderr, "game script: %llu %s%s%s\n", static_cast<unsigned long long>(s_frame), e.action.c_str(),
                 e.argument.empty() ? "" : " ", e.argument.c_str());
    if (e.action == "save") {
        savestate_request_save(std::atoi(e.argument.c_str()));
    } else if (e.action == "load") {
        savestate_request_load(std::atoi(e.argument.c_str()));
    } else if (e.action == "dump") {
        write_file(e.argument + ".ram", g_psx_memory.ram, sizeof g_psx_memory.ram);
        // Through the renderer, which holds VRAM as the GPU drew it.
        std::vector<u16> vram(size_t(kGpuVramWidth) * kGpuVramHeight);
        for (u32 y = 0; y < u32(kGpuVramHeight); ++y)
            for (u32 x = 0; x < u32(kGpuVramWidth); ++x)
                vram[size_t(y) * kGpuVramWidth + x] = gpu_vram_peek(x, y);
        write_file(e.argument + ".vram", vram.data(), vram.size() * sizeof(u16));
        std::fprintf(stderr, "game script: %s at 0x%08X\n", e.argument.c_str(), unsigned(g_debug_current_func_addr));
    } else if (e.action == "shot") {
        present_shot_request((e.argument + ".png").c_str());
    } else if (e.action == "rewind") {
        psx_rewind_toggle();
        psx_rewind_move(-1);
        psx_rewind_accept();
    } else if (e.action == "press") {
        const u64 frames = e.count.empty() ? 3 : std::strtoull(e.count.c_str(), nullptr, 10);
        s_presses.push_back({s_frame + 1, s_frame + 1 + frames, button_bits(e.argument)});
    } else if (e.action == "quit") {
        std::raise(SIGTERM);
    } else {
        std::fprintf(stderr, "game script: unknown action %s\n", e.action.c_str());
    }
    std::fflush(stderr);
}

i8 guest_byte(u32 address)
{
    return static_cast<i8>(g_psx_memory.ram[address & 0x1FFFFF]);
}

void note_frame(u64 frame)
{
    s_next_note_frame(frame);
    s_frame = frame;
    const i8 now[3] = {guest_byte(game::kSceneState), guest_byte(game::kSceneSubstate), guest_byte(game::kSceneStep)};
    for (Entry& e : s_script) {
        if (e.on_scene && std::equal(now, now + 3, e.scene)) {
            e.on_scene = false;
            e.frame += frame;
        }
        if (!e.on_scene && !e.done && e.frame == frame) {
            e.done = true;
            run_entry(e);
        }
    }
}

// The buttons the script holds in this frame, as the scripted word that replaces live
// input (the self-check's records take it as they take a pad).
int scripted_pad(u16* word)
{
    const u64 frame = s_frame + 1;  // the input is sampled before the frame's count is noted
    u16 held = 0;
    for (const Press& p : s_presses)
        if (frame >= p.from && frame < p.to)
            held |= p.buttons;
    if (held == 0)
        return s_next_mash_override(word);
    *word = static_cast<u16>(~held);
    return 1;
}

// Once the executable is entered (the boot having laid the kernel's RAM out) the word is
// set and the start-up's own mark hook put back.
void mark_game_start(CPUState* ctx, u32 pc)
{
    if (pc == game::kProgramStart) {
        const u32 on = 1;
        std::memcpy(&g_psx_memory.ram[virezazi::kLetUnknownPass & 0x1FFFFF], &on, sizeof on);
        machine_hooks_set_game_start_mark(s_next_mark);
    }
    s_next_mark(ctx, pc);
}

// The script is read and the frame hook put in place when the guest first runs: by then
// start-up has filled the hooks record.
void arm_script()
{
    static bool armed = false;
    if (armed)
        return;
    armed = true;
    s_next_mark = g_machine_hooks.fntrace_maybe_mark_game_started;
    machine_hooks_set_game_start_mark(mark_game_start);
    const char* text = std::getenv("DUREZAVOR_GAME_SCRIPT");
    if (text == nullptr)
        return;
    std::stringstream all(text);
    for (std::string item; std::getline(all, item, ';');) {
        std::istringstream words(item);
        Entry e{};
        std::string when;
        if (!(words >> when >> e.action))
            continue;
        int s = 0, p = 0, t = 0;
        unsigned long long after = 0;
        if (std::sscanf(when.c_str(), "@%d/%d/%d+%llu", &s, &p, &t, &after) >= 3) {
            e.on_scene = true;
            e.scene[0] = static_cast<i8>(s), e.scene[1] = static_cast<i8>(p), e.scene[2] = static_cast<i8>(t);
            e.frame = after;
        } else {
            e.frame = std::strtoull(when.c_str(), nullptr, 10);
        }
        words >> e.argument >> e.count;
        s_script.push_back(e);
    }
    s_next_note_frame = g_diag_entries.audio_trace_note_frame;
    g_diag_entries.audio_trace_note_frame = note_frame;
    s_next_mash_override = g_state_entries.psx_selfcheck_mash_override;
    g_state_entries.psx_selfcheck_mash_override = scripted_pad;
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

void select_wide_aspect()
{
    psx_mod_set_fixed_display_aspect_16_9();
}
[[maybe_unused]] const int s_wide_plugin = psx_mod_register_activation_plugin("durezavor-tests.wide-16-9", select_wide_aspect);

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
