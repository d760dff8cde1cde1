// The title's five steps, one a frame as the title scene's sub-state names them: the set-up
// (the title's module, its data from the disc, music 16, the opening effect, then the title
// screen or straight into the menu), the title screen (flash, fade, wait for Start or Cross,
// the attract timeout), the three-item menu, the leave step that waits out the closing effect
// and switches the scene to the one `scene_step` names, and the option step that runs one of
// the two option screens and comes back to the menu with its item still marked.
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/disc_load_steps.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/guest_frames.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"

using namespace kit;
using namespace game;

// title_setup: the module's wait polls without yielding (nothing else runs until it is in);
// the request's wait sleeps a frame between polls, and one more frame once it is done.
GAME_ROUTINE(kTitleSetup, 77, kTitleSetupModulePoll, kTitleSetupAfterModulePoll, not_taken(0x800FEC24),
             kTitleSetupRequestPoll, kTitleSetupAfterRequestPoll, not_taken(0x800FEC3C), kTitleSetupAfterWait,
             label(0x800FEC4C), kTitleSetupAfterSleep, kTitleSetupAfterMusic, kTitleSetupAfterTiles,
             kTitleSetupAfterPalette, kTitleSetupAfterReset, kTitleSetupAfterLayers, kTitleSetupAfterRow0,
             not_taken(0x800FECC0), kTitleSetupAfterRow1, kTitleSetupAfterRow3, label(0x800FECF0), label(0x800FED08),
             kTitleSetupAfterEffect)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        CD_TITLE_TABLES();
        MODULE0_LOAD_AND_WAIT(kTitleSetupModulePoll, kTitleSetupAfterModulePoll, 0x800FEC24)
        RUN(2);
        r[A0] = kTitleRequest;
        CALL(kCdRequestStart, kTitleSetupRequestPoll);
    RESUME(kTitleSetupRequestPoll)
        RUN(2);
        CALL(kCdRequestDone, kTitleSetupAfterRequestPoll);
    RESUME(kTitleSetupAfterRequestPoll)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FEC4C);
    NOT_TAKEN(0x800FEC3C)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kTitleSetupAfterWait);
    RESUME(kTitleSetupAfterWait)
        RUN(2);
        GOTO(kTitleSetupRequestPoll);
    LABEL(0x800FEC4C)
        RUN(2);
        r[A0] = 1;
        CALL(kTaskSleep, kTitleSetupAfterSleep);
    RESUME(kTitleSetupAfterSleep)
        RUN(2);
        r[A0] = kTitleMusic;
        CALL(kBgmPlay, kTitleSetupAfterMusic);
    RESUME(kTitleSetupAfterMusic)
        RUN(5);
        r[A0] = kBlockStore;
        r[A1] = kLoadedTileBlocks;
        r[A2] = kTileBlocksBytes;
        CALL(kWordCopy, kTitleSetupAfterTiles);
    RESUME(kTitleSetupAfterTiles)
        RUN(5);
        r[A0] = kPaletteSource;
        r[A1] = kLoadedPalette;
        r[A2] = kPaletteLoadBytes;
        CALL(kWordCopy, kTitleSetupAfterPalette);
    RESUME(kTitleSetupAfterPalette)
        RUN(1);
        STORE8(kPaletteDirty, 1);
        RUN(2);
        CALL(kObjPoolsReset, kTitleSetupAfterReset);
    RESUME(kTitleSetupAfterReset)
        RUN(1);
        STORE16(kObjViewY, 0);
        STORE16(kObjViewX, 0);
        RUN(2);
        CALL(kLayersDefaultSet, kTitleSetupAfterLayers);
    RESUME(kTitleSetupAfterLayers)
        RUN(2);
        r[A0] = 0;
        CALL(kFxRowSpawn, kTitleSetupAfterRow0);
    // A mark left on the cursor opens the menu at once, with no item marked and no jingle.
    RESUME(kTitleSetupAfterRow0)
        RUN(1);
        r[V0] = LOAD8U(kPendingSceneId);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FECF0);
    NOT_TAKEN(0x800FECC0)
        RUN(2);
        r[A0] = 1;
        CALL(kFxRowSpawn, kTitleSetupAfterRow1);
    RESUME(kTitleSetupAfterRow1)
        RUN(2);
        r[A0] = 3;
        CALL(kFxRowSpawn, kTitleSetupAfterRow3);
    RESUME(kTitleSetupAfterRow3)
        RUN(2);
        STORE8(kSceneSubstate, 2);
        STORE8(kSceneStep, 1);
        RUN(1);
        STORE8(kPendingSceneId, 3);
        STORE32(kTitleSoundTimer, 0);
        RUN(1);
        GOTO(0x800FED08);
    LABEL(0x800FECF0)
        RUN(2);
        STORE8(kSceneSubstate, 1);
        STORE8(kSceneStep, 0);
        RUN(1);
        STORE32(kTitleSoundTimer, kTitleSoundFrames);
    LABEL(0x800FED08)
        RUN(2);
        r[A0] = kEffectOpen;
        CALL(kEffectStart, kTitleSetupAfterEffect);
    RESUME(kTitleSetupAfterEffect)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// title_screen: the step's own work (1 flash, 2 fade, 3 wait), then with the step as it now
// is the Start skip of the flash and the fade, and the jingle's countdown.
GAME_ROUTINE(kTitleScreen, 108, not_taken(0x800FED74), not_taken(0x800FED7C), not_taken(0x800FED84),
             not_taken(0x800FED98), kTitleScreenAfterPressSound, kTitleScreenAfterPressRow, label(0x800FEDC0),
             not_taken(0x800FEDD8), kTitleScreenAfterTimeout, label(0x800FEDF4), kTitleScreenAfterFlashRow,
             label(0x800FEE24), not_taken(0x800FEE40), label(0x800FEE50), label(0x800FEE64), not_taken(0x800FEE74),
             not_taken(0x800FEE84), not_taken(0x800FEE98), not_taken(0x800FEEA0), kTitleScreenSkip, label(0x800FEED0),
             not_taken(0x800FEEE0), not_taken(0x800FEEF0), kTitleScreenDone)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V1] = LOAD8S(kSceneStep);
        RUN(3);
        GOTO_IF(r[V1] == 1, 0x800FEDF4);
    NOT_TAKEN(0x800FED74)
        RUN(2);
        GOTO_IF(r[V1] == 2, 0x800FEE24);
    NOT_TAKEN(0x800FED7C)
        RUN(2);
        GOTO_IF(r[V1] != 3, 0x800FEE64);
    NOT_TAKEN(0x800FED84)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonsEnter) == 0, 0x800FEDC0);
    NOT_TAKEN(0x800FED98)
        RUN(2);
        r[A0] = kSoundPress;
        CALL(kSfxPlay, kTitleScreenAfterPressSound);
    RESUME(kTitleScreenAfterPressSound)
        RUN(2);
        r[A0] = 2;
        CALL(kFxRowSpawn, kTitleScreenAfterPressRow);
    RESUME(kTitleScreenAfterPressRow)
        RUN(2);
        STORE8(kSceneSubstate, 2);
        STORE8(kSceneStep, 0);
        STORE8(kPendingSceneId, 0);
        RUN(1);
        GOTO(0x800FEE64);
    // No button: the attract countdown; at 0 the closing effect, then the demo.
    LABEL(0x800FEDC0)
        RUN(1);
        r[V0] = LOAD32(kSceneTimer);
        RUN(2);
        r[V0] -= 1;
        STORE32(kSceneTimer, r[V0]);
        RUN(1);
        GOTO_IF(r[V0] != 0, 0x800FEE64);
    NOT_TAKEN(0x800FEDD8)
        RUN(2);
        r[A0] = kEffectClose;
        CALL(kEffectStart, kTitleScreenAfterTimeout);
    RESUME(kTitleScreenAfterTimeout)
        RUN(2);
        STORE8(kSceneSubstate, 3);
        STORE8(kSceneStep, 2);
        RUN(1);
        GOTO(0x800FEE64);
    LABEL(0x800FEDF4)
        RUN(2);
        STORE8(kFadeFlags, kFlashFade);
        RUN(1);
        STORE8(kFadeLevels + 0, 255);
        STORE8(kFadeLevels + 1, 255);
        STORE8(kFadeLevels + 2, 255);
        STORE32(kSceneTimer, 255);
        RUN(1);
        r[A0] = 1;
        CALL(kFxRowSpawn, kTitleScreenAfterFlashRow);
    RESUME(kTitleScreenAfterFlashRow)
        RUN(1);
        STORE8(kSceneStep, 2);
        RUN(1);
        GOTO(0x800FEE64);
    // The fade: the levels follow the timer down by 2 a frame until it would go below 128.
    LABEL(0x800FEE24)
        RUN(1);
        r[V0] = LOAD32(kSceneTimer);
        RUN(2);
        r[V0] -= 2;
        STORE32(kSceneTimer, r[V0]);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V0]) < 128, 0x800FEE50);
    NOT_TAKEN(0x800FEE40)
        STORE8(kFadeLevels + 0, r[V0]);
        STORE8(kFadeLevels + 1, r[V0]);
        STORE8(kFadeLevels + 2, r[V0]);
        RUN(1);
        GOTO(0x800FEE64);
    LABEL(0x800FEE50)
        RUN(1);
        STORE8(kSceneStep, 3);
        STORE8(kFadeFlags, 0);
        RUN(1);
        STORE32(kSceneTimer, kAttractFrames);
    // Start before the wait skips the flash and the fade (the row of the flash spawned first
    // when the flash has not begun).
    LABEL(0x800FEE64)
        RUN(1);
        r[V1] = LOAD8S(kSceneStep);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V1]) >= 3, 0x800FEED0);
    NOT_TAKEN(0x800FEE74)
        RUN(1);
        r[V0] = LOAD8S(kSceneSubstate);
        RUN(2);
        GOTO_IF(r[V0] != 1, 0x800FEED0);
    NOT_TAKEN(0x800FEE84)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonStart) == 0, 0x800FEED0);
    NOT_TAKEN(0x800FEE98)
        RUN(2);
        GOTO_IF(r[V1] != 0, kTitleScreenSkip);
    NOT_TAKEN(0x800FEEA0)
        RUN(2);
        r[A0] = 1;
        CALL(kFxRowSpawn, kTitleScreenSkip);
    RESUME(kTitleScreenSkip)
        RUN(2);
        STORE8(kFadeLevels + 0, 128);
        STORE8(kFadeLevels + 1, 128);
        STORE8(kFadeLevels + 2, 128);
        STORE8(kFadeFlags, 0);
        RUN(1);
        STORE32(kSceneTimer, kAttractFrames);
        RUN(1);
        STORE8(kSceneStep, 3);
    LABEL(0x800FEED0)
        RUN(1);
        r[V0] = LOAD32(kTitleSoundTimer);
        RUN(2);
        GOTO_IF(r[V0] == 0, kTitleScreenDone);
    NOT_TAKEN(0x800FEEE0)
        RUN(1);
        r[V0] -= 1;
        STORE32(kTitleSoundTimer, r[V0]);
        RUN(2);
        GOTO_IF(r[V0] != kTitleSoundAt, kTitleScreenDone);
    NOT_TAKEN(0x800FEEF0)
        RUN(2);
        r[A0] = kSoundJingle;
        CALL(kSfxPlay, kTitleScreenDone);
    RESUME(kTitleScreenDone)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// title_menu: nothing while the step is 0 or an effect runs; Start or Cross takes the marked
// item (0 the game, 1 and 2 an option screen, anything else only the sound); Down then Up
// move the mark round 0-2, with one sound for either or both.
GAME_ROUTINE(kTitleMenu, 67, not_taken(0x800FEFAC), not_taken(0x800FEFBC), not_taken(0x800FEFD0),
             kTitleMenuAfterChoiceSound, not_taken(0x800FEFE8), not_taken(0x800FEFF4), label(0x800FF008),
             kTitleMenuAfterMusicStop, kTitleMenuAfterCloseEffect, label(0x800FF02C), not_taken(0x800FF034),
             not_taken(0x800FF044), label(0x800FF04C), label(0x800FF054), not_taken(0x800FF05C), not_taken(0x800FF06C),
             label(0x800FF078), label(0x800FF080), not_taken(0x800FF088), kTitleMenuDone)
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kSceneStep);
        RUN(2);
        GOTO_IF(r[V0] == 0, kTitleMenuDone);
    NOT_TAKEN(0x800FEFAC)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, kTitleMenuDone);
    NOT_TAKEN(0x800FEFBC)
        RUN(1);
        r[V0] = LOAD16U(kPad1Pressed);
        RUN(3);
        GOTO_IF((r[V0] & kButtonsEnter) == 0, 0x800FF02C);
    NOT_TAKEN(0x800FEFD0)
        RUN(2);
        r[A0] = kSoundChoice;
        CALL(kSfxPlay, kTitleMenuAfterChoiceSound);
    RESUME(kTitleMenuAfterChoiceSound)
        RUN(1);
        r[V0] = LOAD8S(kPendingSceneId);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FF008);
    NOT_TAKEN(0x800FEFE8)
        RUN(3);
        GOTO_IF(r[V0] - 1 >= 2, kTitleMenuDone);
    NOT_TAKEN(0x800FEFF4)
        RUN(2);
        STORE8(kSceneSubstate, 4);
        STORE8(kSceneStep, 0);
        RUN(1);
        GOTO(kTitleMenuDone);
    // Item 0: the music stops before the closing effect; the game follows it.
    LABEL(0x800FF008)
        RUN(2);
        CALL(kBgmStop, kTitleMenuAfterMusicStop);
    RESUME(kTitleMenuAfterMusicStop)
        RUN(2);
        r[A0] = kEffectClose;
        CALL(kEffectStart, kTitleMenuAfterCloseEffect);
    RESUME(kTitleMenuAfterCloseEffect)
        RUN(2);
        STORE8(kSceneSubstate, 3);
        STORE8(kSceneStep, 4);
        RUN(1);
        GOTO(kTitleMenuDone);
    LABEL(0x800FF02C)
        RUN(2);
        GOTO_IF((r[V0] & kButtonDown) == 0, 0x800FF054);
    NOT_TAKEN(0x800FF034)
        RUN(1);
        r[V1] = LOAD8S(kPendingSceneId);
        RUN(2);
        GOTO_IF(static_cast<i32>(r[V1]) < 2, 0x800FF04C);
    NOT_TAKEN(0x800FF044)
        STORE8(kPendingSceneId, 0);
        RUN(1);
        GOTO(0x800FF054);
    LABEL(0x800FF04C)
        RUN(1);
        STORE8(kPendingSceneId, r[V1] + 1);
    LABEL(0x800FF054)
        RUN(2);
        GOTO_IF((r[V0] & kButtonUp) == 0, 0x800FF080);
    NOT_TAKEN(0x800FF05C)
        RUN(1);
        r[V1] = LOAD8S(kPendingSceneId);
        RUN(2);
        GOTO_IF(r[V1] != 0, 0x800FF078);
    NOT_TAKEN(0x800FF06C)
        RUN(1);
        STORE8(kPendingSceneId, 2);
        RUN(1);
        GOTO(0x800FF080);
    LABEL(0x800FF078)
        RUN(1);
        STORE8(kPendingSceneId, r[V1] - 1);
    LABEL(0x800FF080)
        RUN(2);
        GOTO_IF((r[V0] & (kButtonUp | kButtonDown)) == 0, kTitleMenuDone);
    NOT_TAKEN(0x800FF088)
        RUN(2);
        r[A0] = kSoundCursor;
        CALL(kSfxPlay, kTitleMenuDone);
    RESUME(kTitleMenuDone)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// title_leave: once the closing effect is over, the pools reset and the scene `scene_step`
// names (read unsigned) taken, with the title's bytes cleared.
GAME_ROUTINE(kTitleLeave, 19, not_taken(0x800FF10C), kTitleLeaveAfterReset, label(0x800FF130))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF130);
    NOT_TAKEN(0x800FF10C)
        RUN(2);
        CALL(kObjPoolsReset, kTitleLeaveAfterReset);
    RESUME(kTitleLeaveAfterReset)
        RUN(1);
        r[V0] = LOAD8U(kSceneStep);
        RUN(1);
        STORE8(kPendingSceneId, 0);
        STORE8(kSceneStep, 0);
        STORE8(kSceneSubstate, 0);
        STORE8(kSceneState, r[V0]);
    LABEL(0x800FF130)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}

// title_option: the closing effect first (step 0 to 1); once it is over, the option screen of
// the marked item runs to its close inside this call; then the title's layers and rows again,
// the opening effect, and the menu with the same item marked.
GAME_ROUTINE(kTitleOption, 42, not_taken(0x800FF160), kTitleOptionAfterCloseEffect, label(0x800FF174),
             not_taken(0x800FF184), not_taken(0x800FF198), kTitleOptionAfterScreen, label(0x800FF1A8),
             kTitleOptionAfterOtherScreen, kTitleOptionAfterLayers, kTitleOptionAfterRow0, kTitleOptionAfterRow1,
             kTitleOptionAfterRow3, kTitleOptionAfterOpenEffect, label(0x800FF1E0))
{
    ROUTINE_BEGIN
        OPEN_RA_FRAME(24);
        RUN(1);
        r[V0] = LOAD8S(kSceneStep);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF174);
    NOT_TAKEN(0x800FF160)
        RUN(2);
        r[A0] = kEffectClose;
        CALL(kEffectStart, kTitleOptionAfterCloseEffect);
    RESUME(kTitleOptionAfterCloseEffect)
        RUN(1);
        STORE8(kSceneStep, 1);
        RUN(1);
        GOTO(0x800FF1E0);
    LABEL(0x800FF174)
        RUN(1);
        r[V0] = LOAD8U(kEffectState + kEffectRunning);
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800FF1E0);
    NOT_TAKEN(0x800FF184)
        RUN(1);
        r[V0] = LOAD8S(kPendingSceneId);
        RUN(3);
        GOTO_IF(r[V0] != 2, 0x800FF1A8);
    NOT_TAKEN(0x800FF198)
        RUN(2);
        CALL(kOptionScreen, kTitleOptionAfterScreen);
    RESUME(kTitleOptionAfterScreen)
        RUN(2);
        GOTO(kTitleOptionAfterOtherScreen);
    LABEL(0x800FF1A8)
        RUN(2);
        r[A0] = 1;
        CALL(kOptionScreenOther, kTitleOptionAfterOtherScreen);
    RESUME(kTitleOptionAfterOtherScreen)
        RUN(2);
        CALL(kLayersDefaultSet, kTitleOptionAfterLayers);
    RESUME(kTitleOptionAfterLayers)
        RUN(2);
        r[A0] = 0;
        CALL(kFxRowSpawn, kTitleOptionAfterRow0);
    RESUME(kTitleOptionAfterRow0)
        RUN(2);
        r[A0] = 1;
        CALL(kFxRowSpawn, kTitleOptionAfterRow1);
    RESUME(kTitleOptionAfterRow1)
        RUN(2);
        r[A0] = 3;
        CALL(kFxRowSpawn, kTitleOptionAfterRow3);
    RESUME(kTitleOptionAfterRow3)
        RUN(2);
        r[A0] = kEffectOpen;
        CALL(kEffectStart, kTitleOptionAfterOpenEffect);
    RESUME(kTitleOptionAfterOpenEffect)
        RUN(1);
        STORE8(kSceneSubstate, 2);
    LABEL(0x800FF1E0)
        CLOSE_RA_FRAME(24);
    ROUTINE_END
}
