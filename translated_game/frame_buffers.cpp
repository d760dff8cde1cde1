// The vertical-blank callback and the two uploads of its flip. At every blank the frame is
// counted; when the frame loop asked for it, the current frame record is flipped: its display
// and drawing environments applied (the drawing area cleared with the colour the record
// holds), the palettes and the queued sprite images uploaded, the background colour copied
// into the record for its next turn, its ordering table drawn, the other record made current
// with its table cleared, the request cleared. Then, flip or not, voices 0-22 whose envelope
// has run down while keyed on are keyed off, the sound sequencer ticks and the pad words are
// updated from the controllers.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/sound_addresses.h"
#include "translated_game/spu_addresses.h"

using namespace kit;
using namespace game;

GAME_ROUTINE(kVblankCallback, 112, not_taken(0x800F8528), kVblankAfterDispEnv, kVblankAfterDrawEnv, kVblankAfterPalettes, kVblankAfterUploads, kVblankAfterDraw,
             kVblankAfterClear, label(kVblankSweep), label(kVblankSweepVoice), kVblankAfterStatus, not_taken(0x800F8604), kVblankAfterKeyOff,
             not_taken(0x800F8624), kVblankAfterTick, kVblankAfterPads)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[RA]);
        RUN(1);
        r[V0] = LOAD32(kFrameCounter);
        RUN(1);
        r[T0] = LOAD8U(kFlipRequest);
        RUN(1);
        r[V0] += 1;
        STORE32(kFrameCounter, r[V0]);
        RUN(6);
        GOTO_IF(r[T0] == 0, kVblankSweep);
    // The flip of the record in s1.
    NOT_TAKEN(0x800F8528)
        RUN(1);
        r[S1] = LOAD32(kFrameCurrent);
        RUN(3);
        r[A0] = r[S1] + kFrameDispEnv;
        CALL(kGpuPutDispEnv, kVblankAfterDispEnv);
    RESUME(kVblankAfterDispEnv)
        RUN(2);
        r[A0] = r[S1];
        CALL(kGpuPutDrawEnv, kVblankAfterDrawEnv);
    RESUME(kVblankAfterDrawEnv)
        RUN(2);
        CALL(kPaletteUpload, kVblankAfterPalettes);
    RESUME(kVblankAfterPalettes)
        RUN(2);
        CALL(kVramUploadFlush, kVblankAfterUploads);
    RESUME(kVblankAfterUploads)
        RUN(2);
        r[V0] = LOAD8U(kBackRed);
        RUN(1);
        r[V1] = LOAD8U(kBackGreen);
        RUN(1);
        r[A0] = LOAD8U(kBackBlue);
        RUN(1);
        STORE8(r[S1] + kFrameBackRed, r[V0]);
        STORE8(r[S1] + kFrameBackRed + 1, r[V1]);
        STORE8(r[S1] + kFrameBackRed + 2, r[A0]);
        RUN(2);
        r[A0] = r[S1] + kFrameOrderingTable;
        CALL(kGpuDrawChain, kVblankAfterDraw);
    RESUME(kVblankAfterDraw)
        RUN(1);
        r[V0] = LOAD8S(kFrameIndex);
        RUN(2);
        r[V0] ^= 1;
        STORE8(kFrameIndex, r[V0]);
        RUN(9);
        r[A0] = kFrameRecord0 + kFrameRecordBytes * r[V0];
        RUN(1);
        STORE32(kFrameCurrent, r[A0]);
        RUN(4);
        r[A0] += kFrameOrderingTable;
        r[A1] = kFrameTableEntries;
        CALL(kGpuClearTable, kVblankAfterClear);
    RESUME(kVblankAfterClear)
        RUN(1);
        STORE8(kFlipRequest, 0);
    // The voices: s0 the voice, s1 its entry of the bit table.
    LABEL(kVblankSweep)
        RUN(3);
        r[S0] = 0;
        r[S1] = kVoiceBitTable;
    LABEL(kVblankSweepVoice)
        r[A0] = LOAD32(r[S1]);
        RUN(2);
        CALL(kSpuKeyStatus, kVblankAfterStatus);
    RESUME(kVblankAfterStatus)
        RUN(3);
        GOTO_IF(r[V0] != kVoiceRunDown, kVblankAfterKeyOff);
    NOT_TAKEN(0x800F8604)
        r[A1] = LOAD32(r[S1]);
        RUN(2);
        r[A0] = 0;
        CALL(kSpuKeyWrite, kVblankAfterKeyOff);
    RESUME(kVblankAfterKeyOff)
        RUN(5);
        r[S0] += 1;
        r[S1] += 4;
        GOTO_IF(r[S0] < kSweptVoices, kVblankSweepVoice);
    NOT_TAKEN(0x800F8624)
        RUN(2);
        CALL(kSoundTick, kVblankAfterTick);
    RESUME(kVblankAfterTick)
        RUN(2);
        r[A0] = 0;
        CALL(kPadRead, kVblankAfterPads);
    // The pad words from v0 (1 = pressed; pad 2 in the high half).
    RESUME(kVblankAfterPads)
        RUN(5);
        r[V1] = LOAD16U(kPad1Held);
        STORE16(kPad1Held, r[V0]);
        r[A1] = LOAD16U(kPad2Held);
        RUN(1);
        r[A2] = r[V0] >> 16;
        STORE16(kPad2Held, r[A2]);
        STORE16(kPad1Previous, r[V1]);
        RUN(3);
        r[T0] = ((r[V1] ^ r[V0]) & r[V0]) & 0xFFFF;
        STORE16(kPad1Pressed, r[T0]);
        STORE16(kPad2Previous, r[A1]);
        RUN(3);
        r[T1] = (r[A1] ^ r[A2]) & r[A2];
        STORE16(kPad2Pressed, r[T1]);
        RUN(4);
        r[RA] = LOAD32(r[SP] + 24);
        r[S1] = LOAD32(r[SP] + 20);
        r[S0] = LOAD32(r[SP] + 16);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// One palette block's upload: the rectangle at sp+16 (x 0, the block's rows, 256 wide, 8 high).
#define PALETTE_RECTANGLE(y)                                                                               \
    STORE16(r[SP] + 16, 0);                                                                                \
    RUN(1);                                                                                                \
    STORE16(r[SP] + 18, (y));                                                                              \
    RUN(1);                                                                                                \
    STORE16(r[SP] + 20, kPaletteWidth);                                                                    \
    RUN(1);                                                                                                \
    STORE16(r[SP] + 22, kPaletteRows);

GAME_ROUTINE(kPaletteUpload, 30, kPaletteUploadAfterSource, kPaletteUploadAfterFaded)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 24, r[RA]);
        PALETTE_RECTANGLE(kPaletteSourceY)
        RUN(4);
        r[A0] = r[SP] + 16;
        r[A1] = kPaletteSource;
        CALL(kGpuLoadImage, kPaletteUploadAfterSource);
    RESUME(kPaletteUploadAfterSource)
        PALETTE_RECTANGLE(kPaletteFadedY)
        RUN(6);
        r[A0] = r[SP] + 16;
        r[A1] = kPaletteFaded;
        CALL(kGpuLoadImage, kPaletteUploadAfterFaded);
    RESUME(kPaletteUploadAfterFaded)
        r[RA] = LOAD32(r[SP] + 24);
        RUN(3);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// The queued uploads: request s0 of the list (s1) while (s0 AND 0xFF) is below the count,
// read again after each; then the count cleared.
GAME_ROUTINE(kVramUploadFlush, 49, not_taken(0x800F8458), label(kVramUploadRequest), kVramUploadAfterLoad, label(kVramUploadDone))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 40;
        STORE32(r[SP] + 24, r[S0]);
        STORE32(r[SP] + 28, r[S1]);
        STORE32(r[SP] + 32, r[RA]);
        RUN(5);
        r[V0] = LOAD8U(kVramUploadCount);
        RUN(3);
        r[S0] = 0;
        GOTO_IF(r[V0] == 0, kVramUploadDone);
    NOT_TAKEN(0x800F8458)
        RUN(2);
        r[S1] = kVramUploadList;
    LABEL(kVramUploadRequest)
        RUN(4);
        r[V1] = r[S1] + kVramRequestBytes * r[S0];
        r[T0] = LOAD16U(r[V1] + 4);
        r[T1] = LOAD16U(r[V1] + 6);
        r[T2] = LOAD16U(r[V1] + 8);
        r[T3] = LOAD16U(r[V1] + 10);
        STORE16(r[SP] + 16, r[T0]);
        STORE16(r[SP] + 18, r[T1]);
        STORE16(r[SP] + 20, r[T2]);
        STORE16(r[SP] + 22, r[T3]);
        r[A1] = LOAD32(r[V1]);
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kGpuLoadImage, kVramUploadAfterLoad);
    RESUME(kVramUploadAfterLoad)
        RUN(2);
        r[S0] += 1;
        r[V1] = LOAD8U(kVramUploadCount);
        RUN(5);
        GOTO_IF((r[S0] & 0xFF) < r[V1], kVramUploadRequest);
    LABEL(kVramUploadDone)
        RUN(1);
        STORE8(kVramUploadCount, 0);
        r[RA] = LOAD32(r[SP] + 32);
        r[S1] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 24);
        RUN(6);
        r[SP] += 40;
        RETURN();
    ROUTINE_END
}
