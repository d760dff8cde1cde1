// Guest addresses of the game library's GTE routines (start-up and the patch laid over the
// kernel's exception handler, matrix and vector routines, the matrix stack, scaling and
// rotation from angles), the layouts of the records they take (`gte_matrix`, the short and
// long `gte_vector`), and the data they keep in the game image (the saved return
// addresses, the stack and its messages, the sine and cosine table). Shared by the routines
// and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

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
#define GAME_ENTRY_kGteStartUp GAME_AT(800D696C)
inline constexpr u32 kGteStartUp = GAME_ENTRY(kGteStartUp);
inline constexpr u32 kGteStartUpBytes = 0x80;
inline constexpr u32 kGteStartUpAfterPatch = 0x800D697C;
inline constexpr u32 kGteStartUpSavedRa = 0x800DB17C;
#define GAME_ENTRY_kExceptionPatch GAME_AT(800D784C)
inline constexpr u32 kExceptionPatch = GAME_ENTRY(kExceptionPatch);
inline constexpr u32 kExceptionPatchBytes = 0x68;
inline constexpr u32 kExceptionPatchSavedRa = 0x800F05E4;
// `gte_exception_patch`: the 14 words copied over the start of the kernel's handler.
inline constexpr u32 kGteExceptionPatchWords = 0x800D78B4;
inline constexpr u32 kGteExceptionPatchCount = 14;
inline constexpr u32 kGetC0TableNumber = 0x56;   // B0:56h, made without a stub
inline constexpr u32 kC0ExceptionHandlerSlot = 6; // the handler's word in the C0 table

// ---- Matrix and vector routines ----
#define GAME_ENTRY_kGteCompose GAME_AT(800D69EC)
inline constexpr u32 kGteCompose = GAME_ENTRY(kGteCompose);        // out = A x B with translation
#define GAME_ENTRY_kGteMulRotation GAME_AT(800D6B4C)
inline constexpr u32 kGteMulRotation = GAME_ENTRY(kGteMulRotation);    // out.rotation = A x B
#define GAME_ENTRY_kGteMulCurrent GAME_AT(800D6C58)
inline constexpr u32 kGteMulCurrent = GAME_ENTRY(kGteMulCurrent);     // out.rotation = RT x B
#define GAME_ENTRY_kGteMulCurrentInPlace GAME_AT(800D6D3C)
inline constexpr u32 kGteMulCurrentInPlace = GAME_ENTRY(kGteMulCurrentInPlace);
#define GAME_ENTRY_kGteLoadProduct GAME_AT(800D6E24)
inline constexpr u32 kGteLoadProduct = GAME_ENTRY(kGteLoadProduct);    // RT = A x B
#define GAME_ENTRY_kGteRotateLong GAME_AT(800D6F34)
inline constexpr u32 kGteRotateLong = GAME_ENTRY(kGteRotateLong);     // long vector, full precision
inline constexpr u32 kGteRotateLongBytes = 0x160;
#define GAME_ENTRY_kGteRotateShort GAME_AT(800D7094)
inline constexpr u32 kGteRotateShort = GAME_ENTRY(kGteRotateShort);    // IR of RT x v
#define GAME_ENTRY_kGteRotateMac GAME_AT(800D740C)
inline constexpr u32 kGteRotateMac = GAME_ENTRY(kGteRotateMac);      // MAC of M x v
#define GAME_ENTRY_kGteLoadRotation GAME_AT(800D758C)
inline constexpr u32 kGteLoadRotation = GAME_ENTRY(kGteLoadRotation);
#define GAME_ENTRY_kGteStoreRotation GAME_AT(800D7328)
inline constexpr u32 kGteStoreRotation = GAME_ENTRY(kGteStoreRotation);  // RT and TR
#define GAME_ENTRY_kGteStoreLight GAME_AT(800D7370)
inline constexpr u32 kGteStoreLight = GAME_ENTRY(kGteStoreLight);     // LLM and BK
#define GAME_ENTRY_kGteStoreLightColour GAME_AT(800D73B8)
inline constexpr u32 kGteStoreLightColour = GAME_ENTRY(kGteStoreLightColour); // LCM and FC

// ---- Matrix stack ----
#define GAME_ENTRY_kGteMatrixPush GAME_AT(800D71E8)
inline constexpr u32 kGteMatrixPush = GAME_ENTRY(kGteMatrixPush);
#define GAME_ENTRY_kGteMatrixPushBody GAME_AT(800D7224)
inline constexpr u32 kGteMatrixPushBody = GAME_ENTRY(kGteMatrixPushBody);
#define GAME_ENTRY_kGteMatrixPop GAME_AT(800D7288)
inline constexpr u32 kGteMatrixPop = GAME_ENTRY(kGteMatrixPop);
#define GAME_ENTRY_kGteMatrixPopBody GAME_AT(800D72C0)
inline constexpr u32 kGteMatrixPopBody = GAME_ENTRY(kGteMatrixPopBody);
inline constexpr u32 kGteMatrixStackSavedRa = 0x800DB18C;
inline constexpr u32 kGteMatrixStackOffset = 0x800DB198;  // `gte_matrix_stack_offset`, signed
inline constexpr u32 kGteMatrixStack = 0x800DB19C;        // `gte_matrix_stack`
inline constexpr u32 kGteMatrixStackDepth = 20;
inline constexpr u32 kGteMatrixStackLimit = kGteMatrixStackDepth * kGteMatrixBytes;  // 640
inline constexpr u32 kGteMatrixOverflowText = 0x800DB41C;
inline constexpr u32 kGteMatrixUnderflowText = 0x800DB44D;

// ---- Scaling and rotation from angles ----
#define GAME_ENTRY_kGteRotationFromAngles GAME_AT(800D75BC)
inline constexpr u32 kGteRotationFromAngles = GAME_ENTRY(kGteRotationFromAngles);  // a0 angles, a1 out
#define GAME_ENTRY_kGteScaleRows GAME_AT(800D70C4)
inline constexpr u32 kGteScaleRows = GAME_ENTRY(kGteScaleRows);
#define GAME_ENTRY_kGteScaleColumns GAME_AT(800D745C)
inline constexpr u32 kGteScaleColumns = GAME_ENTRY(kGteScaleColumns);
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
