// The vertical blank's listeners (runtime/core/vblank_listeners.h) as the interrupt controller
// runs them: the line raised once, the GPU's part, then the mods, the card pump and the host
// frame in that order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/core_hooks.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_card_handoff.h"
#include "tests/runtime/machine/device_rig.h"

namespace {

std::vector<std::string> s_heard;

// Who ran, and whether line 0 stood raised when it did.
void heard(const char* who)
{
    s_heard.push_back(std::string(who) + ((i_stat & 1) ? ", line 0 raised" : ", line 0 clear"));
}

class VblankListeners : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        hooks_ = g_machine_hooks;
        core_hooks_ = g_core_hooks;
        ports_ = g_device_ports;
        s_heard.clear();
        i_stat = 0;
        g_device_ports.gpu_vblank_tick = [] { heard("gpu"); };
        g_machine_hooks.device_trace_note = [](u32 line, u32) {
            s_heard.push_back("line " + std::to_string(line) + " raised");
        };
        psx_vblank_listener_set(PsxVblankListener::mods, [] { heard("mods"); });
        psx_vblank_listener_set(PsxVblankListener::card_pump, [] { heard("card pump"); });
        psx_set_vblank_present([] { heard("host frame"); });
    }
    void TearDown() override
    {
        psx_set_vblank_present(nullptr);
        psx_vblank_listener_set(PsxVblankListener::mods, nullptr);
        psx_vblank_listener_set(PsxVblankListener::card_pump, sio_zul_card_unstick_pump);
        psx_vblank_clear_deferred_present();
        machine_hooks_restore(hooks_);
        g_core_hooks = core_hooks_;
        g_device_ports = ports_;
        DeviceTest::TearDown();
    }
    static void blank()
    {
        interrupts_set_cycles_since_vblank(vblank_cycles);
        interrupts_service_scheduled_events();
    }
    MachineHooks hooks_{};
    CoreHooks core_hooks_{};
    PsxDevicePorts ports_{};
};

TEST_F(VblankListeners, HearTheBlankAfterTheLineAndTheGpuInTheirOrder)
{
    blank();
    EXPECT_EQ(s_heard, (std::vector<std::string>{"line 0 raised", "gpu, line 0 raised", "mods, line 0 raised",
                                                 "card pump, line 0 raised", "host frame, line 0 raised"}));
    // An empty place is passed over; the others keep their order.
    s_heard.clear();
    psx_vblank_listener_set(PsxVblankListener::mods, nullptr);
    blank();
    EXPECT_EQ(s_heard, (std::vector<std::string>{"line 0 raised", "gpu, line 0 raised", "card pump, line 0 raised",
                                                 "host frame, line 0 raised"}));
}

// The line is raised once, before the listeners: one that acknowledges it (a mods plugin
// writing I_STAT) leaves it acknowledged.
TEST_F(VblankListeners, RaiseTheLineOnceBeforeThem)
{
    psx_vblank_listener_set(PsxVblankListener::mods, [] {
        heard("mods");
        psx_write_word(0x1F801070, ~1u);
    });
    blank();
    EXPECT_EQ(s_heard, (std::vector<std::string>{"line 0 raised", "gpu, line 0 raised", "mods, line 0 raised",
                                                 "card pump, line 0 clear", "host frame, line 0 clear"}));
    EXPECT_EQ(i_stat & 1, 0u);
}

// While the presenter holds the host frame is owed, not run; the flush runs it.
TEST_F(VblankListeners, OweTheHostFrameWhileThePresenterHolds)
{
    g_core_hooks.host_frame_held = [] { return i32{1}; };
    blank();
    EXPECT_EQ(s_heard.back(), "card pump, line 0 raised");
    EXPECT_EQ(psx_vblank_present_pending(), 1);
    psx_vblank_flush_present();
    EXPECT_EQ(s_heard.back(), "host frame, line 0 raised");
    EXPECT_EQ(psx_vblank_present_pending(), 0);
}

} // namespace
