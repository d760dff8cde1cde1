// The machine psxexe-run builds: memory, GPU with the software renderer, DMA, root
// counters, interrupts, SPU, CD-ROM, serial port and MDEC at power-on, no BIOS image; a
// PS-X EXE loaded at its text address and run in the interpreter; VRAM and the displayed
// area captured as 24-bit pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/config/ps1_exe_parser.h"

struct CPUState;

namespace exe_run {

// Every device at power-on and an empty RAM; the one CPU context, set up.
CPUState* build_machine();

// Copies the image to RAM at its load address and sets pc, gp and sp (the header's stack
// base, or 0x801FFFF0 when that is 0). False with a message when the image does not fit
// in RAM.
bool load_executable(CPUState* ctx, const DUREzavor::PS1Executable& exe, std::string& error);

struct RunResult {
    // kStopped: the program could not go on (message says why).
    enum Kind { kFrames, kKernelCall, kStopped } kind = kFrames;
    uint32_t vector = 0;     // 0xA0, 0xB0 or 0xC0 for a kernel call
    uint32_t function = 0;   // t1 at the call
    uint32_t pc = 0;         // the caller's return address
    uint64_t frames = 0;     // vertical blanks run
    char message[160] = {};
};

// Interprets from the context's pc until `frames` vertical blanks have passed, the
// program calls through one of the kernel vectors, or it cannot go on.
RunResult run_frames(CPUState* ctx, uint64_t frames);
// The same through the dispatch loop under the scheduler, as the machine runs code it holds
// no translation for: the RAM-code dispatcher's lean run interprets it, and calls are
// nested host calls.
RunResult run_frames_lean(CPUState* ctx, uint64_t frames);

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
    // Where the picture's top-left pixel lies in VRAM (halfword columns, rows); 0, 0 for
    // VRAM itself.
    int origin_x = 0;
    int origin_y = 0;
};

// The whole VRAM, each 5-bit channel widened as c << 3 | c >> 2.
Picture capture_vram();
// The area the display shows, as the GPU's display description gives it (24-bit
// displays included).
Picture capture_display();

std::string sha256_hex(const Picture& picture);
bool write_png(const std::string& path, const Picture& picture);

} // namespace exe_run
