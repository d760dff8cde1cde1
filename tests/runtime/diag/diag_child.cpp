// A program that ends the ways a player's run can end, for the crash-report tests: each
// scenario installs the handlers the frontend installs, then exits, crashes, aborts,
// halts fatally, freezes, or waits for SIGTERM. It runs in the working directory the test
// gives it, where its reports land.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_install.h"
#include "runtime/diag/trace/diag_machine.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/diag/trace/freeze_heartbeat.h"

namespace {

CPUState s_cpu{};
volatile uintptr_t s_bad_address = 16;
volatile uint64_t s_spin_sink = 0;

void put_le32(u8* p, u32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = u8(v >> (8 * i));
}

// A guest context the reports show: ra returns after a JAL whose target field is 0x040000.
void register_guest_context()
{
    s_cpu.pc = 0x80010010;
    s_cpu.gpr[31] = 0x80010008;
    s_cpu.gpr[16] = 0x80020000;
    s_cpu.gpr[29] = 0x801FFF00;
    s_cpu.cop0[12] = 0x401;
    u8* ram = memory_get_ram_ptr();
    put_le32(ram + 0x10000, 0x0C040000);
    for (int i = 0; i < 64; ++i)
        ram[0x100000 + i] = u8(0xA0 + i);
    diag_register_cpu(&s_cpu);
}

} // namespace

// The function the main thread is stuck in during the freeze scenario: the dump must name it.
extern "C" [[gnu::noinline]] void diag_child_spin(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (freeze_dump_policy().dumps_written == 0 && std::chrono::steady_clock::now() < end)
        for (int i = 0; i < 1000; ++i)
            s_spin_sink = s_spin_sink + uint64_t(i);
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* scenario = argv[1];
    diag_install_machine_hooks();
    diag_connect_runtime();
    psx_crash_trace_install_handlers();
    register_guest_context();
    if (!std::strcmp(scenario, "exit")) {
        psx_crash_trace_set_exit_origin("test_quit");
        return 0;
    }
    if (!std::strcmp(scenario, "segv")) {
        *reinterpret_cast<volatile int*>(s_bad_address) = 1;
        return 3;
    }
    if (!std::strcmp(scenario, "abort"))
        std::abort();
    if (!std::strcmp(scenario, "fatal"))
        psx_fatal_halt("halt \"quoted\" back\\slash\ttab");
    if (!std::strcmp(scenario, "freeze")) {
        // The frame counter stands still from before the heartbeat's first sample: set after
        // the start, a first sample taken before it (a slow or loaded machine) saw frames
        // 0 then 7, a slow-frames episode, and a second dump as it hardened.
        s_frame_count = 7;
        if (!freeze_heartbeat_start("child"))
            return 4;
        diag_child_spin(20.0);
        return freeze_dump_policy().dumps_written > 0 ? 0 : 5;
    }
    if (!std::strcmp(scenario, "sigterm") || !std::strcmp(scenario, "deaf")) {
        const bool listening = scenario[0] == 's';
        std::puts("ready");
        std::fflush(stdout);
        for (int i = 0; i < 2000; ++i) {
            // The frontend's main loop: an exit request ends the run from here.
            if (listening && psx_crash_trace_soft_exit_requested()) {
                psx_crash_trace_set_exit_origin("sigterm");
                std::exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return 6;
    }
    return 2;
}
