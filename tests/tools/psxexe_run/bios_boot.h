// psxexe-run's BIOS mode: the machine booted through the translated BIOS from the reset
// vector with a BIOS image and a disc, the way the console boots a disc, instead of a
// program loaded straight into RAM. BIOS code of the image that no translated routine
// covers runs interpreted (the machine logs each such routine once). The run notes when
// the boot enters the executable the BIOS loaded (its first instruction), and stops with a
// message naming the address when the boot reaches one where no code can be, so a boot
// that cannot go on ends instead of hanging.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CPUState;
struct PsxBiosBackend;

namespace exe_run {

// Reads a BIOS image: it must be exactly the size and have the CRC-32 of the image the
// backend's routines were translated from. False with a message otherwise.
bool load_bios_image(const std::string& path, const PsxBiosBackend& backend, std::vector<uint8_t>& image,
                     std::string& error);

// Puts a disc image (cue sheet, CHD or ISO) in the drive; false with a message when it
// cannot be opened.
bool insert_disc(const std::string& path, std::string& error);

struct BootResult {
    // kFrames: the frames ran out; kEntered: stopped at the executable's first instruction
    // (when asked to); kNoCode: the boot reached an address where no code can be.
    enum Kind { kFrames, kEntered, kNoCode } kind = kFrames;
    bool entered = false;     // the executable's first instruction was reached
    uint32_t entry = 0;       // its address
    uint64_t entry_cycle = 0; // the guest cycle count then
    uint64_t frames = 0;      // vertical blanks run
    uint64_t cycles = 0;      // guest cycles run
    uint32_t interpreted = 0; // BIOS routines that ran interpreted (no translated routine)
    char message[200] = {};
};

// Copies the image into the BIOS region, activates the backend and runs from the reset
// vector (SR = boot exception vectors) for at most `frames` vertical blanks.
BootResult boot_bios(CPUState* ctx, const PsxBiosBackend& backend, const std::vector<uint8_t>& image,
                     uint64_t frames, bool stop_at_entry);

} // namespace exe_run
