/*
 * Resamples a stream of 16-bit frames between two clocks through a ring of floats and a table of
 * windowed-sinc filters. Pushes append at a running frame count; pulls read at a fractional
 * position, choosing a filter row by its fraction, and trim their step slightly so that the fill
 * settles at the target. When too little is buffered the output fades out, and when the ring is
 * full the oldest frames go. A ring must be initialised before use, and pushes and pulls must not
 * overlap, since both update the read position.
 */
#include "runtime/sound_host/resampling_ring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include <immintrin.h>
#include "runtime/platform/psx_types.h"

namespace {

// Relaxed order makes single values readable from another thread but does not publish the samples
// behind them; the caller's lock has to order push against pull.
constexpr auto kRelaxed = std::memory_order_relaxed;

// A ring longer than this (in samples) is a configuration nobody means; refusing it keeps
// the size arithmetic far from overflow.
constexpr double kMaxRingSamples = double(1ull << 32);
// At 4 bytes a sample this caps the table at 1 GiB.
constexpr u64 kMaxTableSamples = 1ull << 28;

// Clears every field but the configuration and the buffers.
void reset_state(RabRing* r)
{
    r->frames_written.store(0, kRelaxed);
    // Starting half - 1 frames in puts the first tap on frame 0: with 32 taps the position is 15
    // and the window covers frames 0 to 31.
    r->read_pos.store(double(r->half - 1), kRelaxed);
    r->step = r->cfg.input_rate / r->cfg.output_rate;
    r->smoothed = 0.0;
    r->correction = 0.0;
    r->integral = 0.0;
    r->gain = 0.0;
    r->started = 0;
    r->last_l = 0.0f;
    r->last_r = 0.0f;
    r->frames_pushed.store(0, kRelaxed);
    r->frames_pulled.store(0, kRelaxed);
    r->underrun_frames.store(0, kRelaxed);
    r->overflow_frames.store(0, kRelaxed);
    r->fill_ms.store(0.0, kRelaxed);
    r->stat_correction.store(0.0, kRelaxed);
}

// Blackman-windowed sinc, one row of taps per fractional phase, each row summing to 1 so
// a steady level passes unchanged whatever the phase.
void design_filter(float* table, i32 taps, i32 phases, i32 half, double fc)
{
    const double pi = std::numbers::pi;
    for (i32 p = 0; p < phases; ++p) {
        float* row = table + size_t(p) * size_t(taps);
        for (i32 k = 0; k < taps; ++k) {
            // Distance in frames from the read position to the frame under tap k. With 32 taps,
            // phase 0 puts tap 15 at 0; halfway through the phases taps 15 and 16 sit at -0.5 and
            // 0.5.
            const double x = double(k + 1 - half) - double(p) / double(phases);
            const double xr = x / double(half);
            double w = 0.0;
            if (xr > -1.0 && xr < 1.0)
                w = 0.42 - 0.5 * std::cos(pi * (xr + 1.0)) + 0.08 * std::cos(2.0 * pi * (xr + 1.0));
            const double a = pi * x * fc;
            // At the centre sin(a) / a would be 0 / 0, so its limit is used.
            const double s = std::fabs(x * fc) < 1e-9 ? fc : std::sin(a) / a * fc;
            row[k] = float(w * s);
        }
        double sum = 0.0;
        for (i32 k = 0; k < taps; ++k)
            sum += double(row[k]);
        if (sum > 1e-12) {
            for (i32 k = 0; k < taps; ++k)
                row[k] = float(double(row[k]) / sum);
        }
    }
}

inline i16 to_pcm(float value, float gain)
{
    // Undoes the division by 32,768 made in rab_push. The clamp is needed because the filter can
    // overshoot its input and the narrowing to 16 bits would wrap.
    float v = value * gain * 32768.0f;
    v = std::clamp(v, -32768.0f, 32767.0f);
    // Round to nearest (ties to even, the SSE default) without a libm call.
    return i16(_mm_cvtss_si32(_mm_set_ss(v)));
}

// Taps times interleaved stereo samples, in four partial sums per channel so the adds do
// not wait on each other.
inline void dot_stereo(const float* s, const float* row, i32 taps, float* out_l, float* out_r)
{
    float l[4] = {0, 0, 0, 0};
    float r[4] = {0, 0, 0, 0};
    // Whole groups of four: 34 taps give 32 here and leave two for the loop below.
    const i32 whole = taps & ~3;
    for (i32 k = 0; k < whole; k += 4) {
        for (i32 j = 0; j < 4; ++j) {
            l[j] += s[2 * (k + j)] * row[k + j];
            r[j] += s[2 * (k + j) + 1] * row[k + j];
        }
    }
    for (i32 k = whole; k < taps; ++k) {  // taps are even: at most two left
        l[k & 3] += s[2 * k] * row[k];
        r[k & 3] += s[2 * k + 1] * row[k];
    }
    *out_l = (l[0] + l[1]) + (l[2] + l[3]);
    *out_r = (r[0] + r[1]) + (r[2] + r[3]);
}

void dot_stereo_wrapped(const float* ring, i64 capacity, i64 first, const float* row, i32 taps,
                        float* out_l, float* out_r)
{
    // Serves windows that run past the end of the ring. With 12,382 slots and 32 taps, a window
    // starting at 12,360 reads 22 frames there and the other 10 from slot 0 on.
    float l = 0.0f, r = 0.0f;
    i64 slot = first;
    for (i32 k = 0; k < taps; ++k) {
        l += ring[2 * slot] * row[k];
        r += ring[2 * slot + 1] * row[k];
        if (++slot == capacity)
            slot = 0;
    }
    *out_l = l;
    *out_r = r;
}

inline float dot_mono(const float* s, const float* row, i32 taps)
{
    float a[4] = {0, 0, 0, 0};
    const i32 whole = taps & ~3;
    for (i32 k = 0; k < whole; k += 4) {
        for (i32 j = 0; j < 4; ++j)
            a[j] += s[k + j] * row[k + j];
    }
    for (i32 k = whole; k < taps; ++k)
        a[k & 3] += s[k] * row[k];
    return (a[0] + a[1]) + (a[2] + a[3]);
}

float dot_mono_wrapped(const float* ring, i64 capacity, i64 first, const float* row, i32 taps)
{
    float a = 0.0f;
    i64 slot = first;
    for (i32 k = 0; k < taps; ++k) {
        a += ring[slot] * row[k];
        if (++slot == capacity)
            slot = 0;
    }
    return a;
}

} // namespace

void rab_config_defaults(RabConfig* cfg)
{
    if (!cfg)
        return;
    cfg->channels = 2;
    cfg->input_rate = 48000.0;
    cfg->output_rate = 48000.0;
    cfg->taps = 32;
    cfg->phases = 512;
    cfg->target_fill_ms = 180.0;
    cfg->capacity_ms = 280.0;
    cfg->proportional_gain = 0.02;
    cfg->integral_gain = 0.0;
    cfg->max_correction = 0.005;
    cfg->smoothing_ms = 75.0;
    cfg->max_slew = 0.75;
    cfg->deadband_ms = 1.0;
}

i32 rab_init(RabRing* ring, const RabConfig* cfg)
{
    // The arguments are checked before anything is written, so a refused configuration leaves the
    // ring as it was.
    if (!ring || !cfg)
        return RAB_ERR_NULL;
    if (cfg->channels != 1 && cfg->channels != 2)
        return RAB_ERR_CHANNELS;
    // An even count lets the window split into equal halves around the read position.
    if (cfg->taps < 4 || (cfg->taps & 1))
        return RAB_ERR_TAPS;
    if (cfg->phases < 16)
        return RAB_ERR_PHASES;
    // Written as "not above 0" so that NaN is refused too.
    if (!(cfg->input_rate > 0.0) || !(cfg->output_rate > 0.0))
        return RAB_ERR_RATE;

    ring->cfg = *cfg;
    ring->half = cfg->taps / 2;
    // Old buffers are overwritten, not freed, so a ring already set up must go through rab_free
    // before it is initialised again.
    ring->table = nullptr;
    ring->ring = nullptr;
    ring->capacity = 0;

    const u64 table_samples = u64(cfg->phases) * u64(cfg->taps);
    if (table_samples <= kMaxTableSamples)
        ring->table = static_cast<float*>(std::malloc(size_t(table_samples) * sizeof(float)));
    // Catches both a table over the limit, for which no allocation was tried, and a failed
    // allocation.
    if (!ring->table)
        return RAB_ERR_TABLE_ALLOC;

    // The ring gets at least 40 ms above the target, since playback starts only once the target
    // fill is reached. The defaults at 44,100 Hz give 280 ms, or 12,348 frames, plus 34 for the
    // filter: 12,382.
    const double ms = std::max(40.0 + cfg->target_fill_ms, cfg->capacity_ms);
    const double frames = std::trunc(ms * cfg->input_rate / 1000.0);
    if (std::isfinite(frames) && frames >= 0.0 &&
        (frames + cfg->taps + 2) * cfg->channels < kMaxRingSamples) {
        ring->capacity = i64(frames) + cfg->taps + 2;
        ring->ring = static_cast<float*>(std::calloc(size_t(ring->capacity) * size_t(cfg->channels), sizeof(float)));
    }
    // Releases the table as well, so a failed set-up holds no memory and push and pull return at
    // once.
    if (!ring->ring) {
        std::free(ring->table);
        ring->table = nullptr;
        ring->capacity = 0;
        return RAB_ERR_RING_ALLOC;
    }

    // The cutoff, as a fraction of the input's Nyquist frequency, falls with the output rate to
    // keep aliases out: 44,100 to 48,000 Hz gives 0.92, 44,100 to 22,050 Hz gives 0.46.
    const double fc = 0.92 * std::min(1.0, cfg->output_rate / cfg->input_rate);
    design_filter(ring->table, cfg->taps, cfg->phases, ring->half, fc);
    reset_state(ring);
    return RAB_OK;
}

void rab_free(RabRing* ring)
{
    if (!ring)
        return;
    // Clearing the pointers makes a second call harmless. No pull may be running meanwhile.
    std::free(ring->table);
    std::free(ring->ring);
    ring->table = nullptr;
    ring->ring = nullptr;
    ring->capacity = 0;
}

void rab_push(RabRing* ring, const i16* frames, i32 count)
{
    if (!ring || !ring->ring || !frames || count <= 0)
        return;
    const i32 channels = ring->cfg.channels;
    const i64 capacity = ring->capacity;
    u64 written = ring->frames_written.load(kRelaxed);
    double pos = ring->read_pos.load(kRelaxed);
    u64 dropped = 0;
    // The filter still reads half - 1 frames behind the read position, so fullness is
    // measured from the oldest of those: a full ring drops a frame before it would
    // overwrite one the next output needs.
    const double reach = double(ring->half - 1);
    i64 slot = i64(written % u64(capacity));
    for (i32 i = 0; i < count; ++i) {
        // With 12,382 slots, 32 taps and the position at 15, this first holds when 12,381 frames
        // are written. Moving the position by a whole frame keeps its fraction, and the new frame
        // is stored either way.
        if (double(written) - (pos - reach) >= double(capacity - 1)) {
            pos += 1.0;
            ++dropped;
        }
        float* dst = ring->ring + size_t(slot) * size_t(channels);
        for (i32 c = 0; c < channels; ++c)
            dst[c] = float(frames[size_t(i) * size_t(channels) + size_t(c)]) / 32768.0f;
        ++written;
        if (++slot == capacity)
            slot = 0;
    }
    if (dropped) {
        ring->read_pos.store(pos, kRelaxed);
        ring->overflow_frames.fetch_add(dropped, kRelaxed);
    }
    ring->frames_written.store(written, kRelaxed);
    ring->frames_pushed.fetch_add(u64(count), kRelaxed);
}

i32 rab_pull(RabRing* ring, i16* out, i32 count)
{
    if (!ring || !ring->ring || !ring->table || !out || count <= 0)
        return 0;
    const RabConfig& c = ring->cfg;
    const u64 written = ring->frames_written.load(kRelaxed);
    double pos = ring->read_pos.load(kRelaxed);

    // Rate control, once per pull.
    const double fill = std::max(double(written) - pos, 0.0) * 1000.0 / c.input_rate;
    ring->fill_ms.store(fill, kRelaxed);
    // Output stays silent until the target is first reached, 7,938 frames for 180 ms at 44,100 Hz.
    // The flag then stays set through underruns until the ring is initialised again.
    if (!ring->started && fill >= c.target_fill_ms)
        ring->started = 1;

    // Time covered by this pull, 21.3 ms for 1,024 frames at 48,000 Hz. Its bounds keep tiny or
    // huge requests from distorting the control step.
    double dt = double(count) * 1000.0 / c.output_rate;
    double dts;
    if (dt < 0.1) {
        dt = 0.1;
        dts = 0.0001;
    } else {
        dt = std::min(dt, 100.0);
        dts = dt / 1000.0;
    }
    const double target = c.target_fill_ms;
    // Relative to the target, so 198 ms against 180 gives 0.1, while 180.5 lies in the 1 ms dead
    // band and gives 0.
    const double error =
        (fill > target - c.deadband_ms && fill < target + c.deadband_ms) ? 0.0 : (fill - target) / target;
    // A one-pole low-pass that evens out the jumps each push and pull cause. With a 21.3 ms pull
    // and 75 ms smoothing, about 22% of the difference is taken over.
    ring->smoothed += dt / (c.smoothing_ms + dt) * (error - ring->smoothed);
    const double limit = c.max_correction;
    // With the default gain of 0.02 a smoothed error of 0.1 asks for 0.002, and the 0.005 limit is
    // reached at an error of 0.25, a steady fill of 225 ms.
    const double v = c.proportional_gain * ring->smoothed + ring->integral;
    // Conditional integration: the integral only winds further while the output is not
    // pinned at a limit in the direction the error pushes.
    if ((v >= -limit && v <= limit) || (v > limit && ring->smoothed < 0.0) || (v < -limit && ring->smoothed > 0.0))
        ring->integral = std::clamp(ring->integral + ring->smoothed * c.integral_gain * dts, -limit, limit);
    const double wanted = std::clamp(v, -limit, limit);
    // max_slew is in percent per second: 0.75 over a 21.3 ms pull allows a change of 0.00016, so
    // the pitch glides rather than jumps.
    const double slew = c.max_slew / 100.0 * dts;
    ring->correction += std::clamp(wanted - ring->correction, -slew, slew);
    ring->stat_correction.store(ring->correction, kRelaxed);
    // An overfull ring yields a positive correction and a longer step, which drains it faster; an
    // underfull one does the reverse.
    ring->step = c.input_rate / c.output_rate * (1.0 + ring->correction);

    // Per-frame change that crosses the full gain range in 3 ms, 1/144 at 48,000 Hz.
    const float gain_step = float(1.0 / (c.output_rate * 0.003));
    const i32 taps = c.taps;
    const i32 half = ring->half;
    const i32 phases = c.phases;
    const i32 channels = c.channels;
    const i64 capacity = ring->capacity;
    const float* samples = ring->ring;
    const double step = ring->step;
    const i64 end = i64(written);
    float gain = float(ring->gain);
    float last_l = ring->last_l;
    float last_r = ring->last_r;
    u64 underruns = 0;

    // The slot of the first tap follows the read position incrementally; one division
    // per pull instead of one per frame.
    i64 slot_base = i64(pos);  // the read position is never negative
    // The first tap lies half - 1 frames behind the position; adding the capacity before the
    // second remainder keeps the slot non-negative.
    i64 first_slot = ((slot_base - half + 1) % capacity + capacity) % capacity;

    for (i32 i = 0; i < count; ++i) {
        const i64 base = i64(pos);
        if (base != slot_base) {
            first_slot += base - slot_base;
            while (first_slot >= capacity)
                first_slot -= capacity;
            slot_base = base;
        }
        float target_gain = 0.0f;
        // The last tap must already be written and the first must not precede frame 0.
        if (ring->started && base + half < end && base - half >= -1) {
            // The fraction picks the row: position 1000.75 with 512 phases uses row 384. The cap
            // guards against rounding up past the last row.
            i32 phase = i32((pos - double(base)) * double(phases));
            phase = std::min(phase, phases - 1);
            const float* row = ring->table + size_t(phase) * size_t(taps);
            if (channels == 2) {
                if (first_slot + taps <= capacity)
                    dot_stereo(samples + size_t(first_slot) * 2, row, taps, &last_l, &last_r);
                else
                    dot_stereo_wrapped(samples, capacity, first_slot, row, taps, &last_l, &last_r);
            } else {
                if (first_slot + taps <= capacity)
                    last_l = dot_mono(samples + first_slot, row, taps);
                else
                    last_l = dot_mono_wrapped(samples, capacity, first_slot, row, taps);
                last_r = last_l;
            }
            // The position advances only when a frame was filtered, so a starved ring resumes
            // exactly where it stopped.
            pos += step;
            target_gain = 1.0f;
        } else if (ring->started && base + half >= end) {
            // Silence before playback has started is not counted as an underrun.
            ++underruns;
        }
        // A starved ring holds its last value while the gain ramps to 0 (3 ms), so the
        // gap is a short fade rather than a click; the same ramp brings it back.
        if (gain < target_gain)
            gain = std::min(gain + gain_step, target_gain);
        else if (gain > target_gain)
            gain = std::max(gain - gain_step, target_gain);
        if (channels == 2) {
            out[2 * size_t(i)] = to_pcm(last_l, gain);
            out[2 * size_t(i) + 1] = to_pcm(last_r, gain);
        } else {
            out[i] = to_pcm(last_l, gain);
        }
    }

    // The gain and held sample carry over, so a fade can span two pulls without a step.
    ring->gain = gain;
    ring->last_l = last_l;
    ring->last_r = last_r;
    ring->read_pos.store(pos, kRelaxed);
    if (underruns)
        ring->underrun_frames.fetch_add(underruns, kRelaxed);
    ring->frames_pulled.fetch_add(u64(count), kRelaxed);
    // Starved frames are filled too, so the result does not reveal an underrun; the counter does.
    return count;
}

double rab_fill_ms(const RabRing* ring)
{
    if (!ring || !(ring->cfg.input_rate > 0.0))
        return 0.0;
    // A fresh ring has nothing written but a position of half - 1, hence the clamp below. The two
    // loads are separate, so a reading taken beside a running pull is approximate.
    const double buffered = double(ring->frames_written.load(kRelaxed)) - ring->read_pos.load(kRelaxed);
    return std::max(buffered, 0.0) * 1000.0 / ring->cfg.input_rate;
}

void rab_get_stats(const RabRing* ring, RabStats* out)
{
    if (!ring || !out)
        return;
    // Each value is loaded on its own, so they need not belong to one instant; fill and correction
    // are those of the last pull.
    out->frames_pushed = ring->frames_pushed.load(kRelaxed);
    out->frames_pulled = ring->frames_pulled.load(kRelaxed);
    out->underrun_frames = ring->underrun_frames.load(kRelaxed);
    out->overflow_frames = ring->overflow_frames.load(kRelaxed);
    out->fill_ms = ring->fill_ms.load(kRelaxed);
    out->correction = ring->stat_correction.load(kRelaxed);
}
