// The game's one-time start-up, in its fixed order: the interrupt-callback manager, the GPU
// library (reset, no logging), the GTE, the controllers, the game's card and CD services;
// both display buffers of VRAM filled black; the debug font and text stream; the timing-mark
// packets; the two frame records (environments, ordering tables, background flags); the
// per-frame globals; display on; the vertical-blank and drawing-completion callbacks; the
// four task slots with their stacks and kernel threads 1-4's status words; sound.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"

using namespace kit;
using namespace game;

namespace {

// The frame: the callees' argument words at +16 and +20, the fill's rectangle at +24, then
// s0-s3 and ra.
constexpr u32 kFrame = 56;
constexpr u32 kRectangle = 24;
constexpr u32 kSaved = 32;

// The environments' height (the argument word at sp+16) and width.
constexpr u32 kBufferWidth = 320;
constexpr u32 kBufferHeight = 240;

} // namespace

// One frame record's environments: drawing at y `draw_y`, shown from y `show_y`.
#define STARTUP_DRAW_ENV(record, draw_y)                                                                   \
    STORE32(r[SP] + 16, kBufferHeight);                                                                    \
    RUN(5);                                                                                                \
    r[A0] = (record);                                                                                      \
    r[A1] = 0;                                                                                             \
    r[A2] = (draw_y);                                                                                      \
    r[A3] = kBufferWidth;

GAME_ROUTINE(kSystemStartup, 184, kStartupAfterManager, kStartupAfterGpuReset, kStartupAfterDebugLevel, kStartupAfterGte, kStartupAfterPads, kStartupAfterCard, kStartupAfterCd,
             kStartupAfterFill, kStartupAfterFont, kStartupAfterStreamOpen, kStartupAfterStreamSelect, label(kStartupMarkBuffer), label(kStartupMark), kStartupAfterMarkHeader,
             not_taken(0x800F8198), not_taken(0x800F81C8), kStartupAfterDrawEnv0, kStartupAfterDispEnv0, kStartupAfterClear0, kStartupAfterDrawEnv1,
             kStartupAfterDispEnv1, kStartupAfterClear1, kStartupAfterDisplayOn, kStartupAfterVblankCallback, kStartupAfterDrawCallback, label(kStartupTaskSlot),
             not_taken(0x800F8318), kStartupAfterSound)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaved, r[S0]);
        STORE32(r[SP] + kSaved + 4, r[S1]);
        STORE32(r[SP] + kSaved + 8, r[S2]);
        STORE32(r[SP] + kSaved + 12, r[S3]);
        STORE32(r[SP] + kSaved + 16, r[RA]);
        RUN(6);
        CALL(kInstallCallbackManager, kStartupAfterManager);
    RESUME(kStartupAfterManager)
        RUN(2);
        r[A0] = 0;
        CALL(kGpuReset, kStartupAfterGpuReset);
    RESUME(kStartupAfterGpuReset)
        RUN(2);
        r[A0] = 0;
        CALL(kGpuSetDebugLevel, kStartupAfterDebugLevel);
    RESUME(kStartupAfterDebugLevel)
        RUN(2);
        CALL(kGteStartUp, kStartupAfterGte);
    RESUME(kStartupAfterGte)
        RUN(2);
        r[A0] = 0;
        CALL(kPadStart, kStartupAfterPads);
    RESUME(kStartupAfterPads)
        RUN(2);
        CALL(kCardStartup, kStartupAfterCard);
    RESUME(kStartupAfterCard)
        RUN(2);
        CALL(kCdStreamInit, kStartupAfterCd);
    RESUME(kStartupAfterCd)
        STORE16(r[SP] + kRectangle, 0);
        STORE16(r[SP] + kRectangle + 2, 0);
        RUN(1);
        STORE16(r[SP] + kRectangle + 4, kStartupFillWidth);
        RUN(1);
        STORE16(r[SP] + kRectangle + 6, kStartupFillHeight);
        RUN(5);
        r[A0] = r[SP] + kRectangle;
        r[A1] = 0;
        r[A2] = 0;
        r[A3] = 0;
        CALL(kGpuFillRect, kStartupAfterFill);
    RESUME(kStartupAfterFill)
        RUN(3);
        r[A0] = kDebugFontX;
        r[A1] = kDebugFontY;
        CALL(kGpuFontLoad, kStartupAfterFont);
    RESUME(kStartupAfterFont)
        STORE32(r[SP] + 16, 0);
        RUN(1);
        STORE32(r[SP] + 20, kDebugStreamCharacters);
        RUN(5);
        r[A0] = kDebugStreamArea[0];
        r[A1] = kDebugStreamArea[1];
        r[A2] = kDebugStreamArea[2];
        r[A3] = kDebugStreamArea[3];
        CALL(kGpuStreamOpen, kStartupAfterStreamOpen);
    RESUME(kStartupAfterStreamOpen)
        RUN(2);
        r[A0] = r[V0];
        CALL(kGpuStreamSelect, kStartupAfterStreamSelect);
    RESUME(kStartupAfterStreamSelect)
        RUN(1);
        STORE8(kTimingMeterOn, 0);
        RUN(1);
        r[S1] = 0;  // the buffer
    // The timing marks: buffer s1, mark s2, the packet in s0.
    LABEL(kStartupMarkBuffer)
        RUN(1);
        r[S2] = 0;
    LABEL(kStartupMark)
        RUN(12);
        r[S0] = kTimingMarks + kTimingMarkBufferBytes * r[S1] + kTimingMarkBytes * r[S2];
        r[A0] = r[S0];
        CALL(kGpuSetFlatTriangle, kStartupAfterMarkHeader);
    RESUME(kStartupAfterMarkHeader)
        STORE8(r[S0] + 4, 0);
        STORE8(r[S0] + 5, 0);
        STORE8(r[S0] + 6, 0);
        STORE16(r[S0] + 8, 0);
        RUN(1);
        STORE16(r[S0] + 12, 16);
        STORE16(r[S0] + 16, 16);
        RUN(4);
        r[S2] += 1;
        GOTO_IF(r[S2] < 2, kStartupMark);
    NOT_TAKEN(0x800F8198)
        RUN(6);
        r[V1] = kTimingMarks + kTimingMarkBufferBytes * r[S1];
        STORE8(r[V1] + 4, kMarkColour);                     // red of mark 0
        STORE8(r[V1] + kTimingMarkBytes + 6, kMarkColour);  // blue of mark 1
        RUN(4);
        r[S1] += 1;
        GOTO_IF(r[S1] < 2, kStartupMarkBuffer);
    // The frame records: buffer 0 draws at y 0 and shows y 240, buffer 1 the other way.
    NOT_TAKEN(0x800F81C8)
        RUN(3);
        r[S0] = kFrameRecord0;
        STARTUP_DRAW_ENV(r[S0], 0)
        CALL(kGpuDrawEnvDefaults, kStartupAfterDrawEnv0);
    RESUME(kStartupAfterDrawEnv0)
        RUN(1);
        STARTUP_DRAW_ENV(r[S0] + kFrameDispEnv, kBufferHeight)
        CALL(kGpuDispEnvDefaults, kStartupAfterDispEnv0);
    RESUME(kStartupAfterDispEnv0)
        RUN(3);
        r[A0] = r[S0] + kFrameOrderingTable;
        r[A1] = kFrameTableEntries;
        CALL(kGpuClearTable, kStartupAfterClear0);
    RESUME(kStartupAfterClear0)
        RUN(1);
        STORE8(r[S0] + kFrameBackgroundFlag, 1);
        RUN(2);
        r[S1] = r[S0] + kFrameRecordBytes;
        STARTUP_DRAW_ENV(r[S1], kBufferHeight)
        CALL(kGpuDrawEnvDefaults, kStartupAfterDrawEnv1);
    RESUME(kStartupAfterDrawEnv1)
        RUN(1);
        STARTUP_DRAW_ENV(r[S1] + kFrameDispEnv, 0)
        CALL(kGpuDispEnvDefaults, kStartupAfterDispEnv1);
    RESUME(kStartupAfterDispEnv1)
        RUN(3);
        r[A0] = r[S1] + kFrameOrderingTable;
        r[A1] = kFrameTableEntries;
        CALL(kGpuClearTable, kStartupAfterClear1);
    RESUME(kStartupAfterClear1)
        RUN(1);
        STORE8(r[S1] + kFrameBackgroundFlag, 1);
        RUN(1);
        STORE8(kBackBlue, 0);
        STORE8(kBackGreen, 0);
        STORE8(kBackRed, 0);
        RUN(1);
        STORE8(kVramUploadCount, 0);
        RUN(1);
        STORE8(kFrameIndex, 0);
        RUN(1);
        STORE32(kFrameCurrent, r[S0]);
        RUN(6);
        r[A0] = 1;
        CALL(kGpuDisplayEnable, kStartupAfterDisplayOn);
    RESUME(kStartupAfterDisplayOn)
        RUN(3);
        r[A0] = kVblankCallback;
        CALL(kSetVblankCallback, kStartupAfterVblankCallback);
    RESUME(kStartupAfterVblankCallback)
        RUN(3);
        r[A0] = kDrawDoneCallback;
        CALL(kGpuSetDrawCallback, kStartupAfterDrawCallback);
    // The task slots: record s0, stack top s1, control-block offset s2, s3 slots to go.
    RESUME(kStartupAfterDrawCallback)
        RUN(6);
        r[S0] = kTaskTable;
        r[S1] = kTaskStackTop0;
        r[S2] = kKernelTcbBytes;
        r[S3] = kTaskSlots;
    LABEL(kStartupTaskSlot)
        STORE16(r[S0] + kTaskState, kTaskFree);
        STORE32(r[S0] + kTaskStackTop, r[S1]);
        r[V0] = LOAD32(kKernelTcbTableWord);
        RUN(2);
        r[V0] += r[S2];
        STORE32(r[S0] + kTaskControlBlock, r[V0]);
        RUN(2);
        STORE32(r[V0] + kKernelTcbStatus, kTaskThreadStatus);
        RUN(6);
        r[S0] += kTaskRecordBytes;
        r[S1] += kTaskStackBytes;
        r[S2] += kKernelTcbBytes;
        r[S3] -= 1;
        GOTO_IF(r[S3] != 0, kStartupTaskSlot);
    NOT_TAKEN(0x800F8318)
        RUN(2);
        CALL(kSoundInit, kStartupAfterSound);
    RESUME(kStartupAfterSound)
        r[RA] = LOAD32(r[SP] + kSaved + 16);
        r[S3] = LOAD32(r[SP] + kSaved + 12);
        r[S2] = LOAD32(r[SP] + kSaved + 8);
        r[S1] = LOAD32(r[SP] + kSaved + 4);
        r[S0] = LOAD32(r[SP] + kSaved);
        RUN(6);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
