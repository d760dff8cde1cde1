/*
 * Captures PCM at several taps into rings of stereo frames, counts pump events, and writes a tap's
 * retained audio out as a WAV file. A tap's running total is both its frame count and its write
 * position, so readers work out from it which frames the ring still holds. The writer publishes
 * that total last, and the dump loads it first. Events go to a separate ring, stamped with tap 0's
 * total and the last noted frame number, so they can be lined up with the audio.
 */
#include "runtime/diag/trace/audio_trace.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/diag/fatal/diag_text.h"
#include "runtime/platform/diag_ring.h"

namespace audio_trace {

struct Tap {
    int16_t samples[kAudioTapFrames][2];
    // The host tap is written on the audio device's thread while the guest thread reads the
    // statistics: the counters are atomics so a reader never sees a torn value.
    std::atomic<uint64_t> total, nonzero, loud;
    // Largest absolute sample since the last init; it never falls in between.
    std::atomic<int32_t> peak;
};

struct Counters {
    uint64_t pump_calls, pump_skips, underruns, mutes, unmutes;
    uint32_t queue_hiwater, queue_lowater;
    uint32_t noted_frame;
};

Tap g_taps[kAudioTaps];
int32_t g_tap_rate[kAudioTaps] = {44100, 44100, 44100, 44100};
// The low-water mark starts at the maximum so that the first pump event always lowers it or leaves
// it equal.
Counters g_counters = {0, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0};
DiagRing<AudioEvent, kAudioEvents> g_events;
} // namespace audio_trace

using namespace audio_trace;

namespace {

void put_u32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void put_u16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

} // namespace

// Samples are left in place, since a zero total makes them unreachable. Tap rates are kept as
// well.
void audio_trace_init()
{
    for (Tap& t : g_taps) {
        t.total = 0;
        t.nonzero = 0;
        t.loud = 0;
        t.peak = 0;
    }
    g_events.clear();
    g_counters = Counters{0, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0};
}

int32_t audio_trace_tap_rate(int tap)
{
    return tap >= 0 && tap < kAudioTaps ? g_tap_rate[tap] : 44100;
}

uint64_t audio_trace_tap_total(int tap)
{
    // Acquire pairs with the release store in audio_trace_pcm: the samples counted by this total
    // are visible to the reader.
    return tap >= 0 && tap < kAudioTaps ? g_taps[tap].total.load(std::memory_order_acquire) : 0;
}

uint64_t audio_trace_events_total()
{
    return g_events.sequence();
}

uint32_t audio_trace_events_get(AudioEvent* out, uint32_t count)
{
    if (out == nullptr)
        return 0;
    const uint32_t n = g_events.size() < count ? g_events.size() : count;
    // newest(0) is the latest event, so counting the index down delivers the n most recent ones
    // oldest first; for n = 3 it reads 2, 1, 0.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = *g_events.newest(n - 1 - i);
    return n;
}

void audio_trace_get_stats(AudioTraceStats* out)
{
    if (out == nullptr)
        return;
    // Only the first three taps are reported here, although the dump accepts every tap.
    for (int i = 0; i < 3; ++i)
        out->taps[i] = AudioTraceTapStats{g_taps[i].total.load(), g_taps[i].nonzero.load(), g_taps[i].loud.load(),
                                          g_taps[i].peak.load()};
    out->pump_calls = g_counters.pump_calls;
    out->pump_skips = g_counters.pump_skips;
    out->underruns = g_counters.underruns;
    out->queue_hiwater = g_counters.queue_hiwater;
    // The untouched start value is reported as 0, meaning no pump event has set a level yet.
    out->queue_lowater = g_counters.queue_lowater == 0xFFFFFFFF ? 0 : g_counters.queue_lowater;
    out->mutes = g_counters.mutes;
    out->unmutes = g_counters.unmutes;
    out->events = g_events.sequence();
}

// Returns the number of frames written, or -1 on failure. A negative start means the oldest frame
// still held; otherwise start is an absolute frame number.
int64_t audio_trace_dump_wav(int tap, const char* path, int64_t start, uint64_t frames)
{
    if (tap < 0 || tap >= kAudioTaps || path == nullptr || path[0] == '\0')
        return -1;
    const Tap& t = g_taps[tap];
    const uint64_t total = t.total.load(std::memory_order_acquire);
    if (total == 0)
        return -1;
    const uint64_t retained = total < kAudioTapFrames ? total : kAudioTapFrames;
    // With a ring of 1000 frames and a total of 1500, frames 500 to 1499 remain, and a start of
    // 200 is moved up to 500.
    const uint64_t oldest = total - retained;
    uint64_t begin = 0;
    uint64_t count = 0;
    if (start < 0) {
        begin = oldest;
        // A count of zero, or one larger than what is held, selects everything held.
        count = (frames >= 1 && frames <= retained) ? frames : retained;
    } else {
        begin = uint64_t(start) > oldest ? uint64_t(start) : oldest;
        if (begin >= total)
            return -1;
        const uint64_t available = total - begin;
        count = (frames >= 1 && frames <= available) ? frames : available;
        if (count > kAudioTapFrames)
            count = kAudioTapFrames;
    }
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // A frame is two 16-bit samples, hence 4 bytes; the same 4 gives the byte rate and block
    // alignment below.
    const uint32_t data_size = uint32_t(count * 4);
    const uint32_t rate = uint32_t(g_tap_rate[tap]);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 header bytes plus the data.
    put_u32(h + 4, data_size + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);
    put_u16(h + 22, 2);
    put_u32(h + 24, rate);
    put_u32(h + 28, rate * 4);
    put_u16(h + 32, 4);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, data_size);
    bool ok = diag_write_all(fd, h, sizeof h);
    // The ring holds host-order samples; a WAV file is little-endian, as is this host.
    uint64_t done = 0;
    while (ok && done < count) {
        const uint32_t slot = uint32_t((begin + done) % kAudioTapFrames);
        // A run stops at the end of the array, so a range that wraps goes out in two writes, the
        // second from slot 0.
        uint64_t run = kAudioTapFrames - slot;
        if (run > count - done)
            run = count - done;
        ok = diag_write_all(fd, t.samples[slot], size_t(run) * 4);
        done += run;
    }
    ok = (::close(fd) == 0) && ok;
    return ok ? int64_t(count) : -1;
}

void audio_trace_pcm(int tap, const int16_t* frames, int count)
{
    if (frames == nullptr || count <= 0 || tap < 0 || tap >= kAudioTaps)
        return;
    Tap& t = g_taps[tap];
    // The total is loaded here and stored at the end, not incremented atomically, so each tap
    // needs a single writer at a time.
    const uint64_t total = t.total.load(std::memory_order_relaxed);
    uint64_t nonzero = 0;
    uint64_t loud = 0;
    int32_t peak = t.peak.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        const int16_t l = frames[2 * i];
        const int16_t r = frames[2 * i + 1];
        int16_t* slot = t.samples[(total + uint64_t(i)) % kAudioTapFrames];
        slot[0] = l;
        slot[1] = r;
        // The 32-bit magnitude can hold 32768, which negating -32768 gives and int16_t cannot
        // represent.
        const int32_t ml = l < 0 ? -int32_t(l) : int32_t(l);
        const int32_t mr = r < 0 ? -int32_t(r) : int32_t(r);
        // The louder channel stands for the frame, so the nonzero and loud counts are in frames,
        // not samples.
        const int32_t m = ml > mr ? ml : mr;
        nonzero += m > 0;
        loud += m > 256;
        if (m > peak)
            peak = m;
    }
    t.nonzero.fetch_add(nonzero, std::memory_order_relaxed);
    t.loud.fetch_add(loud, std::memory_order_relaxed);
    t.peak.store(peak, std::memory_order_relaxed);
    // Stored last with release order, so a reader that sees the new total also sees the samples
    // and statistics written before it.
    t.total.store(total + uint64_t(count), std::memory_order_release);
}

void audio_trace_event(u16 kind, i32 a, u32 b)
{
    switch (kind) {
    case 2:
        // For this kind, b is the queue level that moves the high and low marks.
        ++g_counters.pump_calls;
        if (b > g_counters.queue_hiwater)
            g_counters.queue_hiwater = b;
        if (b < g_counters.queue_lowater)
            g_counters.queue_lowater = b;
        break;
    case 3: ++g_counters.pump_skips; break;
    case 4: ++g_counters.underruns; break;
    case 5: ++g_counters.mutes; break;
    case 6: ++g_counters.unmutes; break;
    default: break;
    }
    // Kinds without a counter are still recorded in the ring.
    g_events.append(AudioEvent{g_events.sequence(), g_taps[0].total.load(std::memory_order_relaxed),
                               g_counters.noted_frame, kind, 0, a, b});
}

void audio_trace_set_tap_rate(int tap, int32_t rate)
{
    // A zero rate leaves the previous one in force.
    if (tap < 0 || tap >= kAudioTaps || rate == 0)
        return;
    audio_trace::g_tap_rate[tap] = rate;
}

void audio_trace_note_frame(uint64_t frame)
{
    // Only the low 32 bits are kept; later events carry this number until the next call.
    audio_trace::g_counters.noted_frame = uint32_t(frame);
}
