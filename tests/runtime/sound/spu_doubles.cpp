// Recording doubles for the machine core and diagnostics services the SPU calls
// (spu_core_services.h, spu_diag_services.h); the diagnostics ones fill the machine's hooks
// (the host audio's tests fill diagnostics' own record with them too, host_audio_support). The shadow mixer is the real one.
#include <cstdint>

#include "runtime/sound/spu_core_services.h"
#include "runtime/sound/spu_diag_services.h"
#include "tests/runtime/sound/spu_test_support.h"
#include "runtime/machine/machine_hooks.h"

namespace spu_test {

Doubles& doubles()
{
    static Doubles d;
    return d;
}

std::atomic<uint64_t>& host_output_tap_frames()
{
    static std::atomic<uint64_t> frames{0};
    return frames;
}

void reset_doubles()
{
    doubles() = Doubles{};
    psx_cycle_count = 0;
    g_psx_cyc_batch = 0;
    host_output_tap_frames().store(0);
}

} // namespace spu_test


// The real interrupt controller reports every raise to the device trace: the SPU's own
// line (9) is what these tests look at.
void device_trace_note(u32 line, u32 detail)
{
    if (line == 9)
        spu_test::doubles().irqs.push_back({line, i32(detail)});
}

namespace spu_test {

void audio_trace_event(u16 kind, i32 a, u32 b)
{
    doubles().events.push_back({kind, a, b});
}

void audio_trace_pcm(int tap, const int16_t* frames, int count)
{
    if (tap < 0 || tap > 3 || !frames || count <= 0)
        return;
    if (tap == 2) {
        // The host output tap is fed from SDL's audio thread too.
        host_output_tap_frames().fetch_add(uint64_t(count));
        return;
    }
    doubles().pcm_frames[size_t(tap)] += uint64_t(count);
    if (tap == 3)
        doubles().tap3.insert(doubles().tap3.end(), frames, frames + 2 * count);
}

void audio_trace_set_tap_rate(int tap, int32_t rate)
{
    if (tap >= 0 && tap <= 3)
        doubles().tap_rates[size_t(tap)] = rate;
}

} // namespace spu_test

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.device_trace_note = device_trace_note;
    g_machine_hooks.audio_trace_event = spu_test::audio_trace_event;
    g_machine_hooks.audio_trace_pcm = spu_test::audio_trace_pcm;
    return true;
}();
} // namespace
