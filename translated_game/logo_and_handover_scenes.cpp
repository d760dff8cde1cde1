// Three scenes of the front end: the logo (one sprite for 180 frames or until a button), the
// hand-over that clears the front end's bytes and turns slot 0 over to the game's scene task,
// and the demo's watch step, which plays the recording a frame at a time, ends it on a
// button, on the end of its time or when the player is gone, lets the closing effect finish,
// puts back the stage state the demo replaced and goes on to the scene chosen at its end.
#include "runtime/kit/translated_kit.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/renderer_addresses.h"
#include "translated_game/spawn_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u32 kLogoSprite = kPoolFx.base;  // used as is, without an allocation
}

// logo_scene: play_scene_id is its own step (0 the set-up frame, 1 the frames drawn).
GAME_ROUTINE(kLogoScene, 59, not_taken(0x800FF5D8), kLogoSceneAfterReset, kLogoSceneAfterAnim, label(0x800FF63C),
             not_taken(0x800FF65C), not_taken(0x800FF664), kLogoSceneAfterClear, kLogoSceneAfterVisible,
             kLogoSceneAfterDraw, label(0x800FF684), label(0x800FF69C))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF63C);
    NOT_TAKEN(0x800FF5D8)
        RUN(2);
        CALL(kObjPoolsReset, kLogoSceneAfterReset);
    // The sprite: in use first, then its bank, position and the bank's two table entries.
    RESUME(kLogoSceneAfterReset)
        RUN(2);
        r[A0] = kLogoSprite;
        STORE8(r[A0] + kObjInUse, 1);
        RUN(1);
        STORE8(r[A0] + kObjAnimBank, kLogoBank);
        RUN(1);
        STORE16(r[A0] + kObjXPixel, kLogoX);
        RUN(1);
        STORE16(r[A0] + kObjYPixel, kLogoY);
        r[V0] = LOAD8U(kBankPaletteTable + kLogoBank);
        RUN(1);
        STORE8(r[A0] + kObjPalette, r[V0]);
        r[V0] = LOAD16U(kBankVramSlotTable + 2 * kLogoBank);
        RUN(1);
        STORE16(r[A0] + kObjVramSlot, r[V0]);
        RUN(1);
        r[A1] = 0;
        CALL(kObjAnimSet, kLogoSceneAfterAnim);
    RESUME(kLogoSceneAfterAnim)
        STORE16(kObjViewY, 0);
        STORE16(kObjViewX, 0);
        RUN(1);
        STORE32(kSceneTimer, kLogoFrames);
        RUN(1);
        STORE8(kSceneSubstate, 1);
        RUN(1);
        GOTO(0x800FF69C);
    // A frame drawn unless a button or the end of the time ends the logo.
    LABEL(0x800FF63C)
        RUN(1);
        r[V0] = LOAD32(kSceneTimer);
        RUN(1);
        r[V0] -= 1;
        STORE32(kSceneTimer, r[V0]);
        r[V1] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V1] & kButtonsAny) != 0, 0x800FF684);
    NOT_TAKEN(0x800FF65C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FF684);
    NOT_TAKEN(0x800FF664)
        RUN(2);
        CALL(kDrawListsClear, kLogoSceneAfterClear);
    RESUME(kLogoSceneAfterClear)
        RUN(2);
        r[A0] = kLogoSprite;
        CALL(kObjVisibleUpdate, kLogoSceneAfterVisible);
    RESUME(kLogoSceneAfterVisible)
        RUN(2);
        CALL(kObjDrawAll, kLogoSceneAfterDraw);
    RESUME(kLogoSceneAfterDraw)
        RUN(2);
        GOTO(0x800FF69C);
    // The end: the title after a button, else the movie; the sprite freed.
    LABEL(0x800FF684)
        RUN(2);
        r[V0] = (r[V1] & kButtonsAny) != 0 ? 1 : 0;
        STORE8(kSceneState, r[V0]);
        STORE8(kSceneSubstate, 0);
        RUN(1);
        STORE8(kLogoSprite + kObjInUse, 0);
    LABEL(0x800FF69C)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// game_handover: every front-end byte and timer 0, the pools reset, the resume flag cleared,
// and slot 0 chained to the game's scene task; the chain ends this task, so the last block
// is never reached.
GAME_ROUTINE(kGameHandover, 22, kGameHandoverAfterReset, kGameHandoverAfterChain)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        STORE8(kPendingSceneId, 0);
        STORE8(kSceneStep, 0);
        STORE8(kSceneSubstate, 0);
        STORE8(kSceneState, 0);
        RUN(1);
        STORE32(kSceneWords[0], 0);
        STORE32(kSceneWords[1], 0);
        STORE32(kSceneWords[2], 0);
        STORE32(kSceneWords[3], 0);
        RUN(2);
        CALL(kObjPoolsReset, kGameHandoverAfterReset);
    RESUME(kGameHandoverAfterReset)
        RUN(1);
        STORE8(kStageVars + kResumeFlag, 0);
        RUN(3);
        r[A0] = kGameSceneTask;
        CALL(kTaskChain, kGameHandoverAfterChain);
    RESUME(kGameHandoverAfterChain)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// demo_watch: an effect running plays the frame whatever else holds (buttons are not seen
// until it is over); after the closing effect the state goes back and the scene moves on.
GAME_ROUTINE(kDemoWatch, 65, not_taken(0x800FF494), not_taken(0x800FF4A4), kDemoWatchAfterMusicStop,
             kDemoWatchAfterSoundsStop, kDemoWatchAfterRestore, label(0x800FF4E0), not_taken(0x800FF4F4),
             not_taken(0x800FF504), label(0x800FF514), kDemoWatchAfterEndMusicStop, kDemoWatchAfterEndEffect,
             label(0x800FF540), kDemoWatchAfterPlayback, label(0x800FF570))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF540);
    NOT_TAKEN(0x800FF494)
        RUN(1);
        r[V0] = LOAD8S(kSceneStep);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FF4E0);
    NOT_TAKEN(0x800FF4A4)
        RUN(2);
        CALL(kBgmStop, kDemoWatchAfterMusicStop);
    RESUME(kDemoWatchAfterMusicStop)
        RUN(2);
        CALL(kSfxStopAll, kDemoWatchAfterSoundsStop);
    RESUME(kDemoWatchAfterSoundsStop)
        RUN(2);
        CALL(kDemoStateRestore, kDemoWatchAfterRestore);
    RESUME(kDemoWatchAfterRestore)
        RUN(1);
        r[V0] = LOAD8U(kPendingSceneId);
        RUN(1);
        STORE8(kPendingSceneId, 0);
        STORE8(kSceneStep, 0);
        STORE8(kSceneSubstate, 0);
        STORE32(kDemoTimer, 0);
        STORE8(kSceneState, r[V0]);
        RUN(1);
        GOTO(0x800FF570);
    // The demo goes on unless a button, the end of its time or a lost player ends it.
    LABEL(0x800FF4E0)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonsAny) != 0, 0x800FF514);
    NOT_TAKEN(0x800FF4F4)
        RUN(1);
        r[V0] = LOAD32(kDemoTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FF514);
    NOT_TAKEN(0x800FF504)
        RUN(1);
        r[V0] = LOAD8U(kPlayerRecord + 0);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF540);
    // The closing effect, and the scene after it: the title after a button, else the logo.
    LABEL(0x800FF514)
        RUN(2);
        CALL(kBgmStop, kDemoWatchAfterEndMusicStop);
    RESUME(kDemoWatchAfterEndMusicStop)
        RUN(2);
        r[A0] = kEffectFadeOut;
        CALL(kEffectStart, kDemoWatchAfterEndEffect);
    RESUME(kDemoWatchAfterEndEffect)
        RUN(1);
        STORE8(kSceneStep, 1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        r[V1] = (r[V0] & kButtonsAny) != 0 ? 1 : 3;
        STORE8(kPendingSceneId, r[V1]);
    // A demo frame; the time may run below 0 while the closing effect plays.
    LABEL(0x800FF540)
        RUN(1);
        r[V0] = LOAD32(kDemoTimer);
        RUN(2);
        STORE32(kDemoTimer, r[V0] - 1);
        RUN(2);
        CALL(kDemoPlaybackStep, kDemoWatchAfterPlayback);
    RESUME(kDemoWatchAfterPlayback)
        RUN(2);
        STORE8(kSceneState, 2);
        STORE8(kSceneSubstate, 1);
        RUN(1);
        r[V0] = 1;
    LABEL(0x800FF570)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
