// The verifier behind the SPU shadow mixer: it follows the loudness envelopes of the
// normal ("canonical") output and of the shadow mix, and every 65,536 frames (about
// 1.5 s) compares their level and shape. A shadow that matches is accepted (its mix may
// be heard); one that stops matching for three evaluations in a row is degraded, and
// each degradation doubles the run of good evaluations needed to accept it again.
// Silence proves nothing either way and leaves the verdict as it was.
#pragma once

#include <cstdint>

inline constexpr uint32_t kShadowWindowFrames = 64;
inline constexpr uint32_t kShadowHistoryWindows = 1024;
inline constexpr uint32_t kShadowBadStreakLimit = 3;
inline constexpr uint32_t kShadowMaxRequiredGood = 16;
inline constexpr uint32_t kShadowMessageBytes = 160;

struct ShadowVerifier {
    float env[4];  // |canonical left|, |canonical right|, |shadow left|, |shadow right|
    float canon_history[kShadowHistoryWindows][2];
    float shadow_history[kShadowHistoryWindows][2];
    uint32_t window_count;    // 0-1024
    uint32_t window_samples;  // 0-63
    uint32_t bad_streak;
    float gain;               // applied to the shadow mix by its mixer
    uint8_t calibrated;
    float calibration[3];
    uint32_t calibration_count;
    uint8_t accepted;
    uint32_t required_good;
    uint32_t good_count;
    uint64_t degradations;
    char message[kShadowMessageBytes];  // waiting degradation message, "" when none
    float last_correlation;
    float last_level_ratio;
    uint8_t correlation_only_failure;
};

// Zeroes the record, gain 1, one good evaluation needed.
void shadow_verifier_reset(ShadowVerifier* v);

// One frame of both mixes, full scale 1.0.
void shadow_verifier_feed(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r);
