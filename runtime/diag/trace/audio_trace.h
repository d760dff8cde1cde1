// The audio trace: the last 2^22 stereo frames at four points of the sound path (0 the
// SPU's output, 1 CD audio into the SPU, 2 what the host sends to the device, 3 a point
// inside SPU rendering) with silence and loudness counts, a 2^19-entry ring of audio
// events, and the WAV dump of a tap. The recorders are declared in diag_services.h
// (audio_trace_event, audio_trace_pcm, audio_trace_set_tap_rate) and host_frame_services.h
// (audio_trace_note_frame).
#pragma once

#include <cstdint>

#include "runtime/diag/trace/diag_services.h"

inline constexpr int kAudioTaps = 4;
inline constexpr uint32_t kAudioTapFrames = 1u << 22;
inline constexpr uint32_t kAudioEvents = 1u << 19;

struct AudioEvent {
    uint64_t seq;
    uint64_t smp;    // tap 0's total when it was recorded
    uint32_t frame;  // the last frame number noted
    uint16_t kind;
    uint16_t zero;
    int32_t a;
    uint32_t b;
};

struct AudioTraceTapStats {
    uint64_t frames, nonzero, loud;
    int32_t peak;
};
struct AudioTraceStats {
    AudioTraceTapStats taps[3];  // spu_out, cd_in, host
    uint64_t pump_calls, pump_skips, underruns;
    uint32_t queue_hiwater, queue_lowater;  // lowater 0 while unset
    uint64_t mutes, unmutes, events;
};

void audio_trace_init();
int32_t audio_trace_tap_rate(int tap);
void audio_trace_note_frame(uint64_t frame);
uint64_t audio_trace_tap_total(int tap);
uint64_t audio_trace_events_total();
// The newest min(total, 2^19, count) events, oldest first; how many.
uint32_t audio_trace_events_get(AudioEvent* out, uint32_t count);
void audio_trace_get_stats(AudioTraceStats* out);
// Writes frames of a tap as a 16-bit stereo WAV file: start < 0 from the oldest retained
// frame, else from max(start, oldest); frames 0 (or more than there are) for all of them.
// The number of frames written, or -1 (nothing to write, a bad tap or path, a write error).
int64_t audio_trace_dump_wav(int tap, const char* path, int64_t start, uint64_t frames);
