/*
 * Opens and closes the audio device together with the resampling ring, and reports how full the
 * active path is. Opening leaves the device paused until the ring is ready; closing stops the
 * device before the ring's memory goes. The pump is kicked once at the end of opening and reset at
 * the end of closing.
 */
#include "runtime/sound_host/host_audio_output.h"

#include "runtime/sound_host/audio_pump.h"
#include "runtime/sound_host/psx_sdl_audio.h"
#include "runtime/sound_host/resampling_ring.h"
#include "runtime/sound/spu_core_services.h"
#include "runtime/platform/psx_types.h"
#include "runtime/diag/trace/diag_entries.h"

namespace {
constexpr double kSpuRate = 44100.0;
constexpr double kLegacyBytesPerSecond = 176400.0;  // 44,100 Hz x 2 channels x 2 bytes
constexpr int kTapHostOutput = 2;
} // namespace

int psx_audio_out_stats(double* fill_ms, double* target_ms, u64* underruns, u64* overflows,
                        double* correction, i32* legacy, i32* host_rate)
{
    const bool legacy_mode = audio_legacy_mode();
    if (legacy)
        *legacy = legacy_mode ? 1 : 0;
    if (host_rate)
        *host_rate = g_audio_host_rate;

    if (!legacy_mode && s_drc_ready.load()) {
        RabStats stats;
        rab_get_stats(&s_drc, &stats);
        // Computed from the ring's present positions, whereas the fill in stats dates from the
        // last pull.
        if (fill_ms)
            *fill_ms = rab_fill_ms(&s_drc);
        if (target_ms)
            *target_ms = s_drc.cfg.target_fill_ms;
        if (underruns)
            *underruns = stats.underrun_frames;
        if (overflows)
            *overflows = stats.overflow_frames;
        if (correction)
            *correction = stats.correction;
        return 1;
    }

    const u32 device = sdl_audio_device;
    // Queued bytes become time at the rate of S16 stereo: 35,280 bytes are 200 ms.
    if (fill_ms)
        *fill_ms = device ? double(psx_sdl_audio_queued_size(device)) / kLegacyBytesPerSecond * 1000.0 : 0.0;
    if (target_ms)
        *target_ms = 0.0;
    if (underruns)
        *underruns = g_legacy_underruns;
    if (overflows)
        *overflows = 0;
    if (correction)
        *correction = 0.0;
    return device ? 1 : 0;
}

u32 sdl_audio_open_output()
{
    const bool legacy = audio_legacy_mode();
    PsxAudioRequest want{};
    want.frequency = g_audio_freq;
    want.format = kPsxAudioFormatS16LE;
    want.channels = 2;
    want.samples = kPsxAudioBufferFrames;
    // Legacy frames reach the device without resampling, so SDL is held to the requested rate and
    // converts if the hardware differs. Ring mode accepts the device's rate and resamples to it.
    want.allow_frequency_change = legacy ? 0 : 1;
    want.callback = legacy ? nullptr : sdl_drc_callback;
    want.userdata = nullptr;
    PsxAudioObtained have{};
    sdl_audio_device = psx_sdl_audio_open(&want, &have);
    if (sdl_audio_device != 0) {
        if (!legacy) {
            RabConfig cfg;
            rab_config_defaults(&cfg);
            cfg.channels = 2;
            cfg.input_rate = kSpuRate;
            cfg.output_rate = double(have.frequency);
            // The callback cannot run before the device is resumed below, so the ring is
            // complete before SDL's thread first looks at it.
            s_drc_ready.store(rab_init(&s_drc, &cfg) == RAB_OK);
        }
        g_audio_host_rate = have.frequency;
        g_diag_entries.audio_trace_set_tap_rate(kTapHostOutput, have.frequency);
        // SDL opens devices paused. If the ring could not be set up the device runs all the same,
        // with the callback writing silence and the pump discarding.
        psx_sdl_audio_resume(sdl_audio_device);
    }
    psx_set_midframe_audio_pump(sdl_audio_pump_midframe);
    sdl_audio_pump_midframe();
    return sdl_audio_device;
}

void sdl_audio_close_output()
{
    // Closing the device ends its callback, so this must come before rab_free, or SDL's thread
    // could read freed samples. With the id back at 0, later pumps discard.
    if (sdl_audio_device != 0) {
        psx_sdl_audio_clear(sdl_audio_device);
        psx_sdl_audio_close(sdl_audio_device);
        sdl_audio_device = 0;
    }
    if (s_drc_ready.load()) {
        s_drc_ready.store(false);
        rab_free(&s_drc);
    }
    sdl_audio_pump_reset();
}
