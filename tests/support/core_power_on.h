// Power-on of the machine core for the tests, the benchmarks and the test tools, the
// same steps start-up takes: RAM, scratchpad and the bus registers cleared, the one CPU
// context set up with its bus handlers, the cycle clock and the code-page records reset,
// the root counters, DMA, serial port and interrupt controller at power-on, and a backend
// made active. Each caller adds what its own machine needs after it.
#pragma once

struct CPUState;
struct PsxBiosBackend;

namespace core_rig {

// `backend` may be null: no backend is activated then.
void power_on(CPUState* ctx, const PsxBiosBackend* backend);

// Registers the game's text image as the frontend does (its bounds and a reference equal
// to the cleared RAM), so game routines run while their bytes are unchanged.
void register_game_text();

} // namespace core_rig
