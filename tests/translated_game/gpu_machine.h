// The game harness made ready for the GPU library's routines: the GPU on, drawing with the
// software renderer into its VRAM, the standard image's GPU data in RAM. The interrupt
// manager's mask swap and the video-mode word's getter run for real; the vertical-sync
// counter answers `vblanks` (the time-outs' controlled clock), and the manager's install and
// DMA callback setter are recording doubles, so that a case's requests start when the case
// says, not at a completion interrupt. Kernel services (the BIOS print, copy, fill and
// length, the GPU command word) run on the translated kernel.
#pragma once

#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"

namespace gametest {

class GpuMachine : public GameMachine {
public:
    explicit GpuMachine(const GameImage& image = GameImage::standard());

    // What the vertical-sync double answers: `vblanks`, which then moves on by `vblank_step`
    // (so that a wait's deadline passes).
    u32 vblanks = 0;
    u32 vblank_step = 0;

    // DMA channel 2 kept busy (started while DPCR has it disabled), or idle again.
    void hold_gpu_channel(bool busy);

    // The library's state as a full reset of the given GPU type leaves it (VRAM limits
    // 1024 x 512, request mode 1, no callback, DMA channel 2 enabled), without running the
    // reset.
    void set_library_state(u32 type, u32 debug_level = 0);
    // Points the library's register address word `ptr` at `address` (a RAM word a case
    // reads and writes instead of the register).
    void redirect_register(u32 ptr, u32 address);

    // The last call's writes to GP0 (0x1F801810) or GP1 (0x1F801814), in order.
    std::vector<u32> gp0_words() const;
    std::vector<u32> gp1_words() const;
    // Its writes to the DMA registers (0x1F801080-0x1F8010F4), in order.
    std::vector<biostest::DeviceWrite> dma_writes() const;
    // What the kernel's print wrote to the console since the last forget (the console's
    // carriage returns as line feeds).
    std::string printed() const;
    void forget_printed();
};

} // namespace gametest
