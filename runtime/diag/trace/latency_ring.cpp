/*
 * Keeps one record per host frame in a ring and turns the records into latency figures.
 * latency_ring_frame_begin appends a record with its input stamp, latency_ring_restamp_input may
 * move that stamp, and latency_ring_mark fills in the later stages, both working on the newest
 * record. The two JSON readers walk the ring from old to new, take records through record_at and
 * convert ticks with micros. Stamps and conversion share one clock setting, so a clock has to be
 * set before the frames it times.
 */
#include "runtime/diag/trace/latency_ring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/host_time.h"

namespace latency_ring {

DiagRing<LatencyRecord, kLatencyRecords> g_ring;

namespace {
uint64_t mono_clock()
{
    return uint64_t(host_mono_ns());
}
LatencyClock s_clock = mono_clock;
uint64_t s_frequency = 1000000000ull;
char s_backend[16] = "?";
int s_present_mode = 1;
// Scratch space that latency_ring_summary_json fills and series sorts, once per figure, so two
// summaries must not run at the same time.
double s_samples[kLatencyRecords];
} // namespace

uint64_t now()
{
    return s_clock();
}

} // namespace latency_ring

using namespace latency_ring;

void latency_ring_set_clock(LatencyClock clock, uint64_t ticks_per_second)
{
    // A null clock restores the monotonic one together with its nanosecond rate. A custom clock
    // given with a rate of 0 is also read as nanoseconds. Ticks already stored are not converted.
    s_clock = clock ? clock : mono_clock;
    s_frequency = clock && ticks_per_second ? ticks_per_second : 1000000000ull;
}

void latency_ring_reset()
{
    g_ring.clear();
}

void latency_ring_set_backend(const char* name)
{
    if (name == nullptr)
        return;
    // Copies the name, cut to 15 characters; a null name leaves the previous one in place.
    std::snprintf(s_backend, sizeof s_backend, "%s", name);
}

void latency_ring_set_present_mode(int mode)
{
    s_present_mode = mode;
}

uint64_t latency_ring_frames()
{
    return g_ring.sequence();
}

namespace {

// The record with that frame index, when it is still held and valid.
const LatencyRecord* record_at(uint64_t index)
{
    const LatencyRecord* r = g_ring.at(index);
    return r != nullptr && r->index == index ? r : nullptr;
}

double micros(uint64_t ticks)
{
    return double(ticks) * 1000000.0 / double(s_frequency);
}

int series(char* out, size_t size, const char* name, double* samples, int n, bool last)
{
    // Sorting in place makes minimum, maximum and percentiles plain index lookups. With n = 10,
    // p50 is samples[5] and p95 is samples[int(9.5)] = samples[9]. With n = 0 every figure is 0.
    std::sort(samples, samples + n);
    double mean = 0;
    for (int i = 0; i < n; ++i)
        mean += samples[i];
    if (n > 0)
        mean /= n;
    const double lo = n ? samples[0] : 0;
    const double hi = n ? samples[n - 1] : 0;
    const double p50 = n ? samples[n / 2] : 0;
    const double p95 = n ? samples[int(0.95 * n)] : 0;
    return std::snprintf(out, size,
                         "\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,\"p95_us\":%.1f,"
                         "\"n\":%d}%s",
                         name, mean, lo, hi, p50, p95, n, last ? "" : ",");
}

} // namespace

int latency_ring_summary_json(char* buffer, size_t size, int window)
{
    if (buffer == nullptr || size == 0)
        return 0;
    if (window <= 0)
        window = 240;
    const uint64_t head = g_ring.sequence();
    // The span never exceeds head, so head - span cannot wrap: after 100 frames a window of 240
    // covers indexes 0 to 99.
    const uint64_t span = std::min<uint64_t>({uint64_t(window), head, kLatencyRecords});
    size_t len = 0;
    // snprintf returns the length it wanted, not what fitted. Capping len at size - 1 keeps size -
    // len at 1 or more, so later calls on a full buffer write only the terminator.
    auto add = [&](int w) {
        if (w > 0)
            len = std::min(size - 1, len + size_t(w));
    };
    add(std::snprintf(buffer, size, "{\"backend\":\"%s\",\"present_mode\":%d,\"frames\":%llu,", s_backend,
                      s_present_mode, static_cast<unsigned long long>(head)));
    static const char* const names[] = {"frame_period", "input_to_swap", "swap_block", "input_to_paced"};
    for (int k = 0; k < 4; ++k) {
        int n = 0;
        for (uint64_t index = head - span; index < head && n < int(kLatencyRecords); ++index) {
            const LatencyRecord* r = record_at(index);
            if (r == nullptr)
                continue;
            uint64_t a = 0;
            uint64_t b = 0;
            switch (k) {
            case 0: {
                // The period needs the directly preceding frame, so a gap gives no sample. An
                // unstamped r->input is 0, which is below any stamped prev->input and is skipped
                // too.
                const LatencyRecord* prev = index > 0 ? record_at(index - 1) : nullptr;
                if (prev == nullptr || prev->input == 0 || prev->input > r->input)
                    continue;
                a = prev->input;
                b = r->input;
                break;
            }
            case 1: a = r->input, b = r->swap_end; break;
            case 2: a = r->swap_begin, b = r->swap_end; break;
            default: a = r->input, b = r->paced; break;
            }
            // A frame still in progress has 0 in its later stages and is left out here; b < a
            // would wrap the unsigned difference. Case 0 has made its own checks.
            if (k != 0 && (a == 0 || b == 0 || b < a))
                continue;
            s_samples[n++] = micros(b - a);
        }
        add(series(buffer + len, size - len, names[k], s_samples, n, k == 3));
    }
    add(std::snprintf(buffer + len, size - len, "}"));
    return int(len);
}

int latency_ring_dump_json(char* buffer, size_t size, int count)
{
    if (buffer == nullptr || size < 2)
        return 0;
    if (count <= 0)
        count = 120;
    const uint64_t head = g_ring.sequence();
    const uint64_t span = std::min<uint64_t>({uint64_t(count), head, kLatencyRecords});
    size_t len = 0;
    buffer[len++] = '[';
    bool first = true;
    uint64_t base = 0;
    for (uint64_t index = head - span; index < head; ++index) {
        // Records are written oldest first, so a small buffer drops the newest ones.
        if (size - len < 128)
            break;
        const LatencyRecord* r = record_at(index);
        if (r == nullptr)
            continue;
        if (first)
            base = r->input;
        // Both times become doubles before the subtraction, so a stamp earlier than base gives a
        // negative number instead of wrapping.
        auto rel = [&](uint64_t t) { return t == 0 ? -1.0 : micros(t) - micros(base); };
        int w = std::snprintf(buffer + len, size - len, "%s{\"f\":%llu,\"input\":%.1f,\"paced\":%.1f,\"swap_begin\":%.1f,"
                              "\"swap_end\":%.1f}",
                              first ? "" : ",", static_cast<unsigned long long>(r->index), rel(r->input),
                              rel(r->paced), rel(r->swap_begin), rel(r->swap_end));
        if (w > 0)
            len = std::min(size - 2, len + size_t(w));
        first = false;
    }
    buffer[len++] = ']';
    buffer[len] = '\0';
    return int(len);
}

void latency_ring_mark(int stage)
{
    // Null until a first frame has begun, in which case the mark is dropped.
    LatencyRecord* r = latency_ring::g_ring.newest(0);
    if (r == nullptr)
        return;
    switch (stage) {
    case 1: r->paced = latency_ring::now(); break;
    case 2: r->swap_begin = latency_ring::now(); break;
    case 3: r->swap_end = latency_ring::now(); break;
    default: break;
    }
}

void latency_ring_frame_begin()
{
    // Read before the append, so the stored index equals the record's position, which record_at
    // checks.
    const uint64_t index = latency_ring::g_ring.sequence();
    latency_ring::g_ring.append(LatencyRecord{latency_ring::now(), 0, 0, 0, index});
}

void latency_ring_restamp_input()
{
    if (LatencyRecord* r = latency_ring::g_ring.newest(0))
        r->input = latency_ring::now();
}
