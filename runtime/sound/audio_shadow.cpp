/*
 * Decides whether the shadow mix follows the canonical mix closely enough to be accepted.
 * shadow_verifier_feed smooths the absolute samples into envelopes and stores one point per
 * window; a full history goes to evaluate, which reduces it to a level ratio and a best
 * correlation over several lags. The resulting verdict moves the accept and degrade counters,
 * unless calibration corrects the gain instead. All state lives in the caller's ShadowVerifier,
 * which needs shadow_verifier_reset before its first feed.
 */
#include "runtime/sound/audio_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "runtime/platform/psx_types.h"

namespace {

// Each frame closes 0.75 % of the gap to the input, a time constant of about 133 frames, or
// roughly two windows.
constexpr float kEnvelopeRate = 0.0075f;
constexpr double kQuietMean = 0.002;
constexpr double kSteadyVariance = 1e-10;
constexpr double kMinSumSquares = 1e-12;
constexpr u32 kLagSkip = 56;     // windows: the largest lag and the correlated span's start
constexpr u32 kLagStride = 2;
constexpr double kLevelLow = 0.55;
constexpr double kLevelHigh = 1.6;
constexpr double kGoodCorrelation = 0.5;
constexpr double kCalibrateCorrelation = 0.7;
constexpr u32 kMaxCalibrationSamples = 6;

enum class Verdict { kGood, kBad, kNone };

// Pearson correlation of one channel between canonical windows 56..1023 and shadow
// windows shifted back by `lag`; false when either side is flat.
bool channel_correlation(const ShadowVerifier& v, u32 channel, u32 lag, double* out)
{
    // The span is 968 windows at every lag, so the scores are comparable. A lag above kLagSkip
    // would make the unsigned shadow index wrap below zero.
    const u32 n = kShadowHistoryWindows - kLagSkip;
    double mean_c = 0.0, mean_s = 0.0;
    for (u32 i = 0; i < n; ++i) {
        mean_c += v.canon_history[kLagSkip + i][channel];
        mean_s += v.shadow_history[kLagSkip - lag + i][channel];
    }
    mean_c /= n;
    mean_s /= n;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (u32 i = 0; i < n; ++i) {
        const double x = v.canon_history[kLagSkip + i][channel] - mean_c;
        const double y = v.shadow_history[kLagSkip - lag + i][channel] - mean_s;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    // A flat channel would divide by nearly zero, so it yields no value and the caller averages
    // without it.
    if (sxx <= kMinSumSquares || syy <= kMinSumSquares)
        return false;
    *out = sxy / std::sqrt(sxx * syy);
    return true;
}

void degrade(ShadowVerifier& v)
{
    std::snprintf(v.message, sizeof v.message,
                  "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)",
                  double(v.last_correlation), double(v.last_level_ratio));
    // Repeated degradations raise the requirement 1, 2, 4, 8, 16, where it stays.
    v.required_good = std::min(v.required_good * 2, kShadowMaxRequiredGood);
    v.accepted = 0;
    v.good_count = 0;
    v.bad_streak = 0;
    ++v.degradations;
}

void count_bad(ShadowVerifier& v)
{
    // Before acceptance a single bad evaluation throws away the good run collected so far.
    if (!v.accepted) {
        v.good_count = 0;
        return;
    }
    if (++v.bad_streak >= kShadowBadStreakLimit)
        degrade(v);
}

void count_good(ShadowVerifier& v)
{
    if (!v.accepted) {
        if (++v.good_count >= v.required_good) {
            v.accepted = 1;
            v.bad_streak = 0;
        }
        return;
    }
    // A good evaluation takes back only one bad one: bad, bad, good, bad, bad counts 1, 2, 1, 2, 3
    // and degrades.
    if (v.bad_streak > 0)
        --v.bad_streak;
}

Verdict by_level(double ratio)
{
    return ratio >= kLevelLow && ratio <= kLevelHigh ? Verdict::kGood : Verdict::kBad;
}

// A shadow that only differs by a steady level factor (another driver's volume scaling)
// gets its gain corrected once three consistent measurements agree.
Verdict calibration_step(ShadowVerifier& v, double ratio)
{
    if (ratio >= 0.85 && ratio <= 1.15)
        return Verdict::kGood;
    const bool off_level = (ratio >= 0.2 && ratio < 0.85) || (ratio > 1.15 && ratio <= 5.0);
    if (!off_level || v.calibration_count >= kMaxCalibrationSamples)
        return by_level(ratio);
    // The three slots hold the latest off-level ratios. After six measurements without agreement
    // the attempts end and the plain level bounds decide.
    v.calibration[v.calibration_count % 3] = float(ratio);
    ++v.calibration_count;
    if (v.calibration_count >= 3) {
        // Ratios 0.48, 0.50 and 0.52 have mean 0.50 and lie within its 10 % tolerance of 0.05, so
        // a gain of 1 becomes 2.
        const double mean = (double(v.calibration[0]) + v.calibration[1] + v.calibration[2]) / 3.0;
        bool consistent = true;
        for (float c : v.calibration)
            consistent = consistent && std::fabs(double(c) - mean) <= 0.1 * mean;
        if (consistent) {
            v.gain = std::clamp(float(double(v.gain) / mean), 0.25f, 4.0f);
            v.calibrated = 1;
            v.bad_streak = 0;
            // This history was measured with the old gain, so it counts neither for nor against
            // the shadow.
            return Verdict::kNone;
        }
    }
    return by_level(ratio);
}

void evaluate(ShadowVerifier& v)
{
    double sum_cl = 0.0, sum_cr = 0.0, sum_sl = 0.0, sum_sr = 0.0;
    for (u32 i = 0; i < kShadowHistoryWindows; ++i) {
        sum_cl += v.canon_history[i][0];
        sum_cr += v.canon_history[i][1];
        sum_sl += v.shadow_history[i][0];
        sum_sr += v.shadow_history[i][1];
    }
    const double n = kShadowHistoryWindows;
    const double mean_cl = sum_cl / n, mean_cr = sum_cr / n;
    const double mean_c = (mean_cl + mean_cr) / 2.0;
    const double mean_s = (sum_sl / n + sum_sr / n) / 2.0;
    // Leaves before any counter changes, and keeps the division below away from a near-zero mean.
    if (mean_c < kQuietMean)
        return;
    const double ratio = mean_s / mean_c;

    double variance = 0.0;
    for (u32 i = 0; i < kShadowHistoryWindows; ++i) {
        const double dl = v.canon_history[i][0] - mean_cl;
        const double dr = v.canon_history[i][1] - mean_cr;
        variance += dl * dl + dr * dr;
    }
    variance /= n;
    // A constant envelope has no shape to correlate, so it is given correlation 1 and the level
    // alone decides.
    const bool steady = variance <= kSteadyVariance;

    bool have_correlation = steady;
    double correlation = steady ? 1.0 : 0.0;
    if (!steady) {
        double best = 0.0;
        // Tries 29 lags, 0 to 56 windows, setting canonical windows against earlier shadow
        // windows; 56 windows are 3,584 frames.
        for (u32 lag = 0; lag <= kLagSkip; lag += kLagStride) {
            double sum = 0.0;
            int usable = 0;
            for (u32 ch = 0; ch < 2; ++ch) {
                double c;
                if (channel_correlation(v, ch, lag, &c)) {
                    sum += c;
                    ++usable;
                }
            }
            if (usable == 0)
                continue;
            const double value = sum / usable;
            // The first usable lag seeds the maximum even when negative; otherwise the initial 0
            // would hide that every lag correlated negatively.
            if (!have_correlation || value > best)
                best = value;
            have_correlation = true;
        }
        correlation = have_correlation ? best : 0.0;
    }
    v.last_correlation = float(correlation);
    v.last_level_ratio = float(ratio);

    Verdict verdict;
    // Calibration goes first because a wrong gain would otherwise fail the level test below before
    // it could be corrected.
    if (!v.calibrated && (steady || (have_correlation && correlation >= kCalibrateCorrelation))) {
        verdict = calibration_step(v, ratio);
    } else if (ratio < kLevelLow || ratio > kLevelHigh) {
        verdict = Verdict::kBad;
    } else if (steady || (have_correlation && correlation >= kGoodCorrelation)) {
        verdict = Verdict::kGood;
    } else {
        // Level fine, shape wrong.
        v.correlation_only_failure = 1;
        verdict = Verdict::kBad;
    }
    if (verdict == Verdict::kGood)
        count_good(v);
    else if (verdict == Verdict::kBad)
        count_bad(v);
}

} // namespace

void shadow_verifier_reset(ShadowVerifier* v)
{
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->gain = 1.0f;
    v->required_good = 1;
}

void shadow_verifier_feed(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r)
{
    const float in[4] = {std::fabs(canon_l), std::fabs(canon_r), std::fabs(shadow_l), std::fabs(shadow_r)};
    for (int i = 0; i < 4; ++i)
        v->env[i] += kEnvelopeRate * (in[i] - v->env[i]);
    if (++v->window_samples < kShadowWindowFrames)
        return;
    v->window_samples = 0;
    v->canon_history[v->window_count][0] = v->env[0];
    v->canon_history[v->window_count][1] = v->env[1];
    v->shadow_history[v->window_count][0] = v->env[2];
    v->shadow_history[v->window_count][1] = v->env[3];
    if (++v->window_count < kShadowHistoryWindows)
        return;
    // Evaluations use separate histories that do not overlap, while the envelopes run on across
    // the boundary.
    v->window_count = 0;
    evaluate(*v);
}
