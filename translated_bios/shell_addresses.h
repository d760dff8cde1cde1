// Guest addresses of the intro shell (run addresses: the shell runs from 0x80030000 as a
// copy of its ROM image) that its routines and their tests share.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/io_registers.h"  // the I/O registers several areas drive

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
using virezazi::kGp0;
using virezazi::kGp1;
using virezazi::kIStat;
using virezazi::kIMask;
inline constexpr u32 kSignatureWord = 0x1F802080;
inline constexpr u32 kTimer1Value = 0xBF801110;
inline constexpr u32 kTimer1Mode = 0xBF801114;

// ---- The main routine's data ----
// Initialised data (it comes with the ROM image).
inline constexpr u32 kStartText = 0x80043504;     // printed at start
inline constexpr u32 kExpansionItem = 0x8004352C; // its address goes to an expansion-2 word
inline constexpr u32 kFoundText = 0x80043588;     // printed when the disc is identified
inline constexpr u32 kFaceNormals = 0x80043624;   // 6 x {x, y, z}
inline constexpr u32 kFaceCorners = 0x8004366C;   // 6 x {c0, c1, c2, c3}, around the face
inline constexpr u32 kCubeCorners = 0x800436CC;   // 8 x {x, y, z}
inline constexpr u32 kCubeScale = 0x80043D1C;
inline constexpr u32 kAngle2 = 0x80043D20;
inline constexpr u32 kVelocity2 = 0x80043D24;
inline constexpr u32 kVelocity1 = 0x80043D28;
inline constexpr u32 kVelocity0 = 0x80043D2C;
inline constexpr u32 kRegionByte = 0xBFC7FF52;    // 'E' on a 50 Hz ROM
// Zero-initialised control words.
inline constexpr u32 kDiscSeen = 0x80044DA4;
inline constexpr u32 kNoDisc = 0x80044DA8;
inline constexpr u32 kEndSteps = 0x80044DAC;
inline constexpr u32 kEndRequested = 0x80044DB0;
inline constexpr u32 kAngle1 = 0x80044DB4;
inline constexpr u32 kAngle0 = 0x80044DB8;
inline constexpr u32 kAcceleration2 = 0x80044DBC;
inline constexpr u32 kAcceleration1 = 0x80044DC0;
inline constexpr u32 kAcceleration0 = 0x80044DC4;
inline constexpr u32 kDarkColour = 0x80044DC8;
inline constexpr u32 kLightColour = 0x80044DCC;
inline constexpr u32 kBackgroundColour = 0x80044DD0;
inline constexpr u32 kFps = 0x80044DD8;
inline constexpr u32 kOneSecond = 0x80044DDC;
inline constexpr u32 kFrameCounter = 0x80044DE0;
inline constexpr u32 kOutlineFrames = 0x80044DE4;
inline constexpr u32 kOutlineCount = 0x80044DE8;
inline constexpr u32 kFaceLights = 0x80044DEC;    // 6 words
inline constexpr u32 kProjected = 0x80044E04;     // 8 x {x, y}
inline constexpr u32 kOutline = 0x80044E44;       // up to 8 x {x, y}

} // namespace virezazi::shell
