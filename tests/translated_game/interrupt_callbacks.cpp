#include "tests/translated_game/interrupt_callbacks.h"

#include <gtest/gtest.h>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/memory.h"

namespace gametest {

InterruptCallbacks::InterruptCallbacks(GameMachine& machine)
    : g_(machine), program_(load_guest_program("interrupt_callbacks"))
{
    EXPECT_GE(program_.text, kDriverAddress);
    EXPECT_LE(program_.text + program_.size, kTextStart) << "the callbacks lie below the game's text";
    // Its code was placed at run time, and nothing clears its variables before it runs.
    dirty_ram_mark_executable_range(program_.text & kRamMask, program_.size);
    for (const char* counter : {"vblank_runs", "slices_done", "pad_read"})
        put(counter, 0);
}

} // namespace gametest
