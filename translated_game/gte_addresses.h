// Guest addresses of the game library's GTE routines (start-up and the patch laid over the
// kernel's exception handler, matrix and vector routines, the matrix stack, scaling and
// rotation from angles), the layouts of the records they take (`gte_matrix`, the short and
// long `gte_vector`), and the data they keep in the game image (the saved return
// addresses, the stack and its messages, the sine and cosine table). Shared by the routines
// and their tests.
#pragma once

#include "runtime/core/psx_types.h"

namespace game {

// ---- `gte_matrix`: 32 bytes, rotation in 4.12 fixed point (4096 = 1.0) ----
inline constexpr u32 kGteMatrixBytes = 32;
inline constexpr u32 kGteMatrixElement = 0;      // m[i][j] at 2 * (3i + j), s16
inline constexpr u32 kGteMatrixPad = 18;         // s16, read only as part of word +16
inline constexpr u32 kGteMatrixTranslation = 20; // t[i] at 20 + 4i, s32
inline constexpr u32 kGteMatrixWords = 5;        // the rotation part as GTE registers 0-4
inline constexpr u32 kGteOne = 4096;

// ---- `gte_vector` ----
inline constexpr u32 kGteShortVectorBytes = 8;   // s16 x, y, z at +0, +2, +4; pad at +6
inline constexpr u32 kGteShortVectorPad = 6;
inline constexpr u32 kGteLongVectorBytes = 12;   // s32 x, y, z at +0, +4, +8

// ---- GTE start-up and the exception-handler patch ----
inline constexpr u32 kGteStartUp = 0x800D696C;
inline constexpr u32 kGteStartUpBytes = 0x80;
inline constexpr u32 kGteStartUpAfterPatch = 0x800D697C;
inline constexpr u32 kGteStartUpSavedRa = 0x800DB17C;
inline constexpr u32 kExceptionPatch = 0x800D784C;
inline constexpr u32 kExceptionPatchBytes = 0x68;
inline constexpr u32 kExceptionPatchSavedRa = 0x800F05E4;
// `gte_exception_patch`: the 14 words copied over the start of the kernel's handler.
inline constexpr u32 kGteExceptionPatchWords = 0x800D78B4;
inline constexpr u32 kGteExceptionPatchCount = 14;
inline constexpr u32 kGetC0TableNumber = 0x56;   // B0:56h, made without a stub
inline constexpr u32 kC0ExceptionHandlerSlot = 6; // the handler's word in the C0 table

// ---- Matrix and vector routines ----
inline constexpr u32 kGteCompose = 0x800D69EC;        // out = A x B with translation
inline constexpr u32 kGteMulRotation = 0x800D6B4C;    // out.rotation = A x B
inline constexpr u32 kGteMulCurrent = 0x800D6C58;     // out.rotation = RT x B
inline constexpr u32 kGteMulCurrentInPlace = 0x800D6D3C;
inline constexpr u32 kGteLoadProduct = 0x800D6E24;    // RT = A x B
inline constexpr u32 kGteRotateLong = 0x800D6F34;     // long vector, full precision
inline constexpr u32 kGteRotateLongBytes = 0x160;
inline constexpr u32 kGteRotateShort = 0x800D7094;    // IR of RT x v
inline constexpr u32 kGteRotateMac = 0x800D740C;      // MAC of M x v
inline constexpr u32 kGteLoadRotation = 0x800D758C;
inline constexpr u32 kGteStoreRotation = 0x800D7328;  // RT and TR
inline constexpr u32 kGteStoreLight = 0x800D7370;     // LLM and BK
inline constexpr u32 kGteStoreLightColour = 0x800D73B8; // LCM and FC

// ---- Matrix stack ----
inline constexpr u32 kGteMatrixPush = 0x800D71E8;
inline constexpr u32 kGteMatrixPushBody = 0x800D7224;
inline constexpr u32 kGteMatrixPop = 0x800D7288;
inline constexpr u32 kGteMatrixPopBody = 0x800D72C0;
inline constexpr u32 kGteMatrixStackSavedRa = 0x800DB18C;
inline constexpr u32 kGteMatrixStackOffset = 0x800DB198;  // `gte_matrix_stack_offset`, signed
inline constexpr u32 kGteMatrixStack = 0x800DB19C;        // `gte_matrix_stack`
inline constexpr u32 kGteMatrixStackDepth = 20;
inline constexpr u32 kGteMatrixStackLimit = kGteMatrixStackDepth * kGteMatrixBytes;  // 640
inline constexpr u32 kGteMatrixOverflowText = 0x800DB41C;
inline constexpr u32 kGteMatrixUnderflowText = 0x800DB44D;

// ---- Scaling and rotation from angles ----
inline constexpr u32 kGteRotationFromAngles = 0x800D75BC;  // a0 angles, a1 out
inline constexpr u32 kGteScaleRows = 0x800D70C4;
inline constexpr u32 kGteScaleColumns = 0x800D745C;
// `gte_sin_cos_table`: word i holds sine (low half) and cosine (high half) of angle i.
inline constexpr u32 kGteSinCosTable = 0x800DB49C;
inline constexpr u32 kGteSinCosEntries = 4096;
inline constexpr u32 kGteAngleMask = 0xFFF;  // 4096 units a turn

static_assert(kGteMatrixStack + kGteMatrixStackLimit == kGteMatrixOverflowText,
              "the overflow text follows the last stack entry");
static_assert(kExceptionPatch + kExceptionPatchBytes == kGteExceptionPatchWords &&
                  kGteExceptionPatchWords + 4 * kGteExceptionPatchCount == 0x800D78EC,
              "the patch words lie between the patch routine and the cache flush's stub");

} // namespace game
