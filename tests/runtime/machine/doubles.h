// Recording doubles of the services the machine core calls in other modules, and a fixture
// that puts the core back into its boot state before every test.
//
// Devices are modelled as scheduled event sources with their own device clock: advancing
// a device moves its clock and fires the events it passes (unless held); its "cycles to
// next event" query answers from that clock. Every register access and hook call is
// appended to one ordered log.
//
// The doubles of the core's own devices and of the serial port (which drive the
// EventDevices sio, dma, timers, vblank and spu below) live in core_device_doubles.cpp, so
// an executable that tests the real devices links this file without them
// (device_rig.h).
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace doubles {

struct Call {
    std::string fn;
    u32 a = 0;
    u32 b = 0;
    u32 c = 0;
    u32 d = 0;
};

// The ordered log of every recorded call since the last reset.
extern std::vector<Call> calls;
std::vector<Call> calls_of(const std::string& fn);
size_t count(const std::string& fn);
// Calls except the ones that happen on every access (trace hooks, IP2 refresh).
std::vector<Call> device_calls();

// A device with scheduled events on its own clock.
struct EventDevice {
    u64 time = 0;                 // cycles this device has been advanced
    std::deque<u64> pending;      // absolute device times of the next events, ascending
    std::vector<u64> fired_at;    // device time at which each event fired
    std::vector<u32> steps;       // every advance, in order
    bool hold = false;            // a due event stays pending (and reports 0)
    i64 fixed_to_next = -1;       // when >= 0, the query answers this whatever the clock
    void (*on_advance)() = nullptr;  // runs inside every advance
    u32 last_mask = 0;

    u32 to_next() const;
    void advance(u32 k);
    void fire_due();
};

extern EventDevice sio, cdrom, dma, timers, vblank, spu;

// Value every device register read returns.
extern u32 read_value;
// Runs inside every device register read (for nested accesses).
extern void (*on_device_read)();
// Scripted answers.
extern int hold_imask_bit7;
extern int game_started;
extern u32 in_exception;
extern u32 vblank_can_fire_in;  // interrupts_cycles_to_vblank_can_fire_in answers this
extern int cdrom_loading;  // cdrom_load_in_progress answers this
extern i32 netplay_active;
extern i32 selfcheck_enabled;
extern u32 ls_replay_value;

void reset();
// Puts every double of doubles.cpp in its record: the machine's hooks, the device rows and
// ports (CoreTest::SetUp does, and the start-up).
void fill_records();

} // namespace doubles

// Every core test starts from the boot state: memories and registers zero, clock at 0,
// bookkeeping reset, no diagnostic or recording mode on, every double inert.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Switches that are read once per run can only be tried in a fresh process: the check runs
// in a re-executed copy of the test binary, and every failed check is printed to stderr
// there and makes the copy exit with 1.
#define EXPECT_IN_FRESH_PROCESS(...)                                                    \
    do {                                                                                \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                 \
        auto fresh_body_ = [&]() { __VA_ARGS__; };                                      \
        EXPECT_EXIT(run_in_fresh_process(fresh_body_), ::testing::ExitedWithCode(0), ""); \
    } while (0)

// Runs the body and ends the process: status 0 when every fresh_check passed.
[[noreturn]] void run_in_fresh_process(const std::function<void()>& body);
int fresh_process_failures();
// Records a failure in the fresh copy; `what` should say the expected and actual values.
void fresh_check(bool ok, const std::string& what);
