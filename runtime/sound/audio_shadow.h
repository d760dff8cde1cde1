// The verifier behind the SPU shadow mixer: it follows the loudness envelopes of the
// normal ("canonical") output and of the shadow mix, and every 65,536 frames (about
// 1.5 s) compares their level and shape. A shadow that matches is accepted (its mix may
// be heard); one that stops matching for three evaluations in a row is degraded, and
// each degradation doubles the run of good evaluations needed to accept it again.
// Silence proves nothing either way and leaves the verdict as it was.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

inline constexpr u32 kShadowWindowFrames = 64;
inline constexpr u32 kShadowHistoryWindows = 1024;
inline constexpr u32 kShadowBadStreakLimit = 3;
inline constexpr u32 kShadowMaxRequiredGood = 16;
inline constexpr u32 kShadowMessageBytes = 160;

struct ShadowVerifier {
    float env[4];  // |canonical left|, |canonical right|, |shadow left|, |shadow right|
    float canon_history[kShadowHistoryWindows][2];
    float shadow_history[kShadowHistoryWindows][2];
    u32 window_count;    // 0-1024
    u32 window_samples;  // 0-63
    u32 bad_streak;
    float gain;               // applied to the shadow mix by its mixer
    u8 calibrated;
    float calibration[3];
    u32 calibration_count;
    u8 accepted;
    u32 required_good;
    u32 good_count;
    u64 degradations;
    char message[kShadowMessageBytes];  // waiting degradation message, "" when none
    float last_correlation;
    float last_level_ratio;
    u8 correlation_only_failure;
};

// Zeroes the record, gain 1, one good evaluation needed.
void shadow_verifier_reset(ShadowVerifier* v);

// One frame of both mixes, full scale 1.0.
void shadow_verifier_feed(ShadowVerifier* v, float canon_l, float canon_r, float shadow_l, float shadow_r);
