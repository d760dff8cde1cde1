// Guest addresses of the intro shell (run addresses: the shell runs from 0x80030000 as a
// copy of its ROM image) that its routines and their tests share.
#pragma once

#include "runtime/core/psx_types.h"

namespace virezazi::shell {

// ---- Routines ----
inline constexpr u32 kBuildCosTable = 0x800313CC;
inline constexpr u32 kGpuWaitReady = 0x80031428;
inline constexpr u32 kFillFrame = 0x8003144C;
inline constexpr u32 kWaitField = 0x800315A8;
inline constexpr u32 kGpuInit = 0x80031694;
inline constexpr u32 kOrient = 0x80031724;
inline constexpr u32 kCmpAngle = 0x80031788;
inline constexpr u32 kSortPoints = 0x8003186C;
inline constexpr u32 kConvexHull = 0x800319AC;
inline constexpr u32 kGpuVertex = 0x80031BDC;
inline constexpr u32 kTrackPreset = 0x80031C10;
inline constexpr u32 kFieldPoll = 0x80031DAC;
inline constexpr u32 kLerpRgb = 0x80031DC8;
inline constexpr u32 kCos = 0x80031E54;
inline constexpr u32 kRotMatrix = 0x80031EC0;
inline constexpr u32 kMatMul = 0x80031FA8;
inline constexpr u32 kMatScale = 0x80032328;
inline constexpr u32 kMatVec = 0x80032470;
inline constexpr u32 kMatVecZ = 0x800325B0;
inline constexpr u32 kFixDiv = 0x80032620;
inline constexpr u32 kSndStart = 0x80032740;
inline constexpr u32 kSndTick = 0x80032798;
inline constexpr u32 kSndStop = 0x80032874;
inline constexpr u32 kSndCueRefresh = 0x8003288C;
inline constexpr u32 kSndCueOn = 0x800328EC;
inline constexpr u32 kSndCueOff = 0x80032920;
inline constexpr u32 kSndCueStop = 0x80032978;

// The CD-ROM driver's poll (the field-wait callback polls it).
inline constexpr u32 kCdPoll = 0x80030DB0;

// The shell's sound code (its start, tick and stop) and the data block its start takes.
inline constexpr u32 kSoundCodeStart = 0x80033384;
inline constexpr u32 kSoundCodeStop = 0x8003338C;
inline constexpr u32 kSoundCodeTick = 0x800333C4;
inline constexpr u32 kSoundDataBlock = 0x80033B6C;

// ---- Data ----
inline constexpr u32 kCosTable = 0x80044598;      // 512 words
inline constexpr u32 kFieldParity = 0x80044D98;
inline constexpr u32 kDrawBuffer = 0x80044D9C;
inline constexpr u32 kHullPivot = 0x80044DA0;
inline constexpr u32 kTrackSpeed = 0x80044DD4;    // the default track speed
inline constexpr u32 kTrackTable = 0x80043C74;    // 7 records of 24 bytes

inline constexpr u32 kSndPeriod = 0x80043D44;
inline constexpr u32 kSndCueCopyState = 0x80043D30;
inline constexpr u32 kSndCueCopyCue = 0x80043D34;
inline constexpr u32 kSndCueCopyTicks = 0x80043D38;
inline constexpr u32 kSndCueLatch = 0x80043D3C;
inline constexpr u32 kSndCueRequest = 0x80043D58;
inline constexpr u32 kSndCuePending = 0x80043D5C;
inline constexpr u32 kSndCueTicks = 0x80043D78;
inline constexpr u32 kSndCueState = 0x80043D7C;
inline constexpr u32 kSndCue = 0x80043D80;
inline constexpr u32 kTimer1SavedMode = 0x80044E84;  // 16 bits
inline constexpr u32 kSndDeadline = 0x80044E86;      // 16 bits

// ---- Devices ----
inline constexpr u32 kGp0 = 0x1F801810;
inline constexpr u32 kGp1 = 0x1F801814;  // GPU status when read
inline constexpr u32 kIStat = 0xBF801070;
inline constexpr u32 kIMask = 0xBF801074;
inline constexpr u32 kSignatureWord = 0x1F802080;
inline constexpr u32 kTimer1Value = 0xBF801110;
inline constexpr u32 kTimer1Mode = 0xBF801114;

} // namespace virezazi::shell
