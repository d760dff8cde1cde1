// Guest addresses of the special record: the one fixed 96-byte object record outside the
// pools that a menu routine starts in one of four kinds. Its runner calls the routine of its
// state byte once per frame: the set-up, the drop-in beside the player, the kind's own state
// (kind 0 rides on the player, kind 1 drops a fourth-pool record, kinds 2 and 3 fly across
// the top of the view dropping objects while a two-digit counter runs down) and the leave
// state that flies it off the screen. The record layout stays in object_addresses.h; the
// steps' tables and boxes are the game's data.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/homing_and_burst_addresses.h"  // the player's facing
#include "translated_game/object_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/spawn_addresses.h"

namespace game {

// The record itself (`obj_fixed_96`).
inline constexpr u32 kSpecialRecord = kObjFixed96;

// ---- Its fields beside the common layout ----
inline constexpr u32 kSpecialCountdown = 84;     // byte: frames, drop-in wait and state 3's drop
inline constexpr u32 kSpecialBobPhase = 84;      // byte: states 4 and 5
inline constexpr u32 kSpecialPeriod = 85;        // byte: frames until the counter's next step
inline constexpr u32 kSpecialDropRight = 86;     // byte: state 4's drop countdown
inline constexpr u32 kSpecialDropLeft = 87;      // byte: state 5's drop countdown
inline constexpr u32 kSpecialFallThrough = 88;   // byte: drop-in: 1 when it may not land
inline constexpr u32 kSpecialUnseen = 88;        // byte: states 4 and 5: frames in a row not visible

// ---- The game's data it reads ----
inline constexpr u32 kSpecialStates = 0x801392C8;        // 7 words by +1
inline constexpr u32 kSpecialProbeBox = 0x801392E4;
inline constexpr u32 kSpecialHitbox = 0x801392EC;
inline constexpr u32 kSpecialDropWeights = 0x801392F0;   // 4 rows of 4 weight bytes
inline constexpr u32 kSpecialFirstStates = 0x80139300;   // a state byte by kind
inline constexpr u32 kSpecialDropInSteps = 0x80139304;   // 5 words by +2
inline constexpr u32 kSpecialRideSteps = 0x80139318;     // 5 words
inline constexpr u32 kSpecialDropperSteps = 0x8013932C;  // 6 words
inline constexpr u32 kSpecialFlyRightSteps = 0x80139344; // 4 words, state 4
inline constexpr u32 kSpecialFlyLeftSteps = 0x80139354;  // 4 words, state 5
inline constexpr u32 kSpecialLeaveSteps = 0x80139364;    // 3 words, state 6
inline constexpr u8 kSpecialBank = 25;
inline constexpr u32 kSpecialBankPalette = kBankPaletteTable + kSpecialBank;     // byte
inline constexpr u32 kSpecialBankSlot = kBankVramSlotTable + 2 * kSpecialBank;   // half
inline constexpr u32 kSpecialImageBase = 0x80054000;

// The player's fields it follows (its facing: kPlayerFlipByte).
inline constexpr u32 kPlayerXPixel = kPlayerRecord + kObjXPixel;
inline constexpr u32 kPlayerYPixel = kPlayerRecord + kObjYPixel;
inline constexpr u32 kPlayerVramSlot = kPlayerRecord + kObjVramSlot;
inline constexpr u32 kPlayerFrameHalf = kPlayerRecord + kObjFrame;
inline constexpr u32 kPlayerTimedEndByte = kPlayerRecord + kPlayerTimedEnd;
inline constexpr u32 kPlayerAltLifeByte = kPlayerRecord + kPlayerAltLife;

// ---- from the per-kind flags ----
#define GAME_ENTRY_kKindFlagClear GAME_AT(8011C4EC)
inline constexpr u32 kKindFlagClear = GAME_ENTRY(kKindFlagClear);  // clears the kind's byte of kFourWayFlags

// ---- The runner, the fall check, the set-up and the drop-in (state 1) ----
#define GAME_ENTRY_kSpecialRecordRun GAME_AT(8011B014)
#define GAME_ENTRY_kSpecialSetUp GAME_AT(8011B06C)
#define GAME_ENTRY_kSpecialDropIn GAME_AT(8011B120)
#define GAME_ENTRY_kSpecialEnter GAME_AT(8011B190)
#define GAME_ENTRY_kSpecialFallAndLand GAME_AT(8011B264)
#define GAME_ENTRY_kSpecialLanding GAME_AT(8011B34C)
#define GAME_ENTRY_kSpecialWait GAME_AT(8011B3D8)
#define GAME_ENTRY_kSpecialCallTwice GAME_AT(8011B454)
#define GAME_ENTRY_kSpecialFallCheck GAME_AT(8011C4A0)
inline constexpr u32 kSpecialRecordRun = GAME_ENTRY(kSpecialRecordRun);
inline constexpr u32 kSpecialSetUp = GAME_ENTRY(kSpecialSetUp);
inline constexpr u32 kSpecialDropIn = GAME_ENTRY(kSpecialDropIn);
inline constexpr u32 kSpecialEnter = GAME_ENTRY(kSpecialEnter);
inline constexpr u32 kSpecialFallAndLand = GAME_ENTRY(kSpecialFallAndLand);
inline constexpr u32 kSpecialLanding = GAME_ENTRY(kSpecialLanding);
inline constexpr u32 kSpecialWait = GAME_ENTRY(kSpecialWait);
inline constexpr u32 kSpecialCallTwice = GAME_ENTRY(kSpecialCallTwice);
inline constexpr u32 kSpecialFallCheck = GAME_ENTRY(kSpecialFallCheck);

// ---- State 2 (kind 0): rides on the player ----
#define GAME_ENTRY_kSpecialRideRun GAME_AT(8011B4D8)
#define GAME_ENTRY_kSpecialRideStart GAME_AT(8011B538)
#define GAME_ENTRY_kSpecialRideReady GAME_AT(8011B57C)
#define GAME_ENTRY_kSpecialRideWait GAME_AT(8011B5D0)
#define GAME_ENTRY_kSpecialRideOn GAME_AT(8011B6A0)
#define GAME_ENTRY_kSpecialRideOff GAME_AT(8011B758)
inline constexpr u32 kSpecialRideRun = GAME_ENTRY(kSpecialRideRun);
inline constexpr u32 kSpecialRideStart = GAME_ENTRY(kSpecialRideStart);
inline constexpr u32 kSpecialRideReady = GAME_ENTRY(kSpecialRideReady);
inline constexpr u32 kSpecialRideWait = GAME_ENTRY(kSpecialRideWait);
inline constexpr u32 kSpecialRideOn = GAME_ENTRY(kSpecialRideOn);
inline constexpr u32 kSpecialRideOff = GAME_ENTRY(kSpecialRideOff);

// ---- State 3 (kind 1): drops a fourth-pool record ----
#define GAME_ENTRY_kSpecialDropperRun GAME_AT(8011B7A8)
#define GAME_ENTRY_kSpecialDropperStart GAME_AT(8011B85C)
#define GAME_ENTRY_kSpecialDropperReady GAME_AT(8011B8E0)
#define GAME_ENTRY_kSpecialDropperDrop GAME_AT(8011B924)
#define GAME_ENTRY_kSpecialDropperDropWait GAME_AT(8011B954)
#define GAME_ENTRY_kSpecialDropperDropAfter GAME_AT(8011B9F0)
#define GAME_ENTRY_kSpecialDropperDropReturn GAME_AT(8011BA24)
#define GAME_ENTRY_kSpecialDropperPass GAME_AT(8011BA40)
#define GAME_ENTRY_kSpecialDropperEnd GAME_AT(8011BA88)
#define GAME_ENTRY_kSpecialDropperPassAlt GAME_AT(8011BAD0)
inline constexpr u32 kSpecialDropperRun = GAME_ENTRY(kSpecialDropperRun);
inline constexpr u32 kSpecialDropperStart = GAME_ENTRY(kSpecialDropperStart);
inline constexpr u32 kSpecialDropperReady = GAME_ENTRY(kSpecialDropperReady);
inline constexpr u32 kSpecialDropperDrop = GAME_ENTRY(kSpecialDropperDrop);
inline constexpr u32 kSpecialDropperDropWait = GAME_ENTRY(kSpecialDropperDropWait);
inline constexpr u32 kSpecialDropperDropAfter = GAME_ENTRY(kSpecialDropperDropAfter);
inline constexpr u32 kSpecialDropperDropReturn = GAME_ENTRY(kSpecialDropperDropReturn);
inline constexpr u32 kSpecialDropperPass = GAME_ENTRY(kSpecialDropperPass);
inline constexpr u32 kSpecialDropperEnd = GAME_ENTRY(kSpecialDropperEnd);
inline constexpr u32 kSpecialDropperPassAlt = GAME_ENTRY(kSpecialDropperPassAlt);

// ---- States 4 and 5 (kinds 2 and 3): fly across the top of the view ----
#define GAME_ENTRY_kSpecialFlyRightRun GAME_AT(8011BB18)
#define GAME_ENTRY_kSpecialFlyRightSlot GAME_AT(8011BB70)
#define GAME_ENTRY_kSpecialFlyRightAfterRefresh GAME_AT(8011BB74)
#define GAME_ENTRY_kSpecialFlyRightReturn GAME_AT(8011BBEC)
#define GAME_ENTRY_kSpecialFlyRightStart GAME_AT(8011BC00)
#define GAME_ENTRY_kSpecialFlyEnter GAME_AT(8011BC70)
#define GAME_ENTRY_kSpecialFlyRightPace GAME_AT(8011BCD8)
#define GAME_ENTRY_kSpecialFlyLeave GAME_AT(8011BEA4)
#define GAME_ENTRY_kSpecialFlyLeftRun GAME_AT(8011BEF4)
#define GAME_ENTRY_kSpecialFlyLeftStart GAME_AT(8011BFDC)
#define GAME_ENTRY_kSpecialFlyLeftPace GAME_AT(8011C048)
inline constexpr u32 kSpecialFlyRightRun = GAME_ENTRY(kSpecialFlyRightRun);
inline constexpr u32 kSpecialFlyRightSlot = GAME_ENTRY(kSpecialFlyRightSlot);
inline constexpr u32 kSpecialFlyRightAfterRefresh = GAME_ENTRY(kSpecialFlyRightAfterRefresh);
inline constexpr u32 kSpecialFlyRightReturn = GAME_ENTRY(kSpecialFlyRightReturn);
inline constexpr u32 kSpecialFlyRightStart = GAME_ENTRY(kSpecialFlyRightStart);
inline constexpr u32 kSpecialFlyEnter = GAME_ENTRY(kSpecialFlyEnter);
inline constexpr u32 kSpecialFlyRightPace = GAME_ENTRY(kSpecialFlyRightPace);
inline constexpr u32 kSpecialFlyLeave = GAME_ENTRY(kSpecialFlyLeave);
inline constexpr u32 kSpecialFlyLeftRun = GAME_ENTRY(kSpecialFlyLeftRun);
inline constexpr u32 kSpecialFlyLeftStart = GAME_ENTRY(kSpecialFlyLeftStart);
inline constexpr u32 kSpecialFlyLeftPace = GAME_ENTRY(kSpecialFlyLeftPace);

// ---- State 6: the leave, and the bob and drop of states 4 and 5 ----
#define GAME_ENTRY_kSpecialLeaveRun GAME_AT(8011C1E8)
#define GAME_ENTRY_kSpecialLeaveStart GAME_AT(8011C258)
#define GAME_ENTRY_kSpecialLeaveAnim GAME_AT(8011C2BC)
#define GAME_ENTRY_kSpecialLeaveRise GAME_AT(8011C32C)
#define GAME_ENTRY_kSpecialBob GAME_AT(8011C34C)
#define GAME_ENTRY_kSpecialDrop GAME_AT(8011C390)
inline constexpr u32 kSpecialLeaveRun = GAME_ENTRY(kSpecialLeaveRun);
inline constexpr u32 kSpecialLeaveStart = GAME_ENTRY(kSpecialLeaveStart);
inline constexpr u32 kSpecialLeaveAnim = GAME_ENTRY(kSpecialLeaveAnim);
inline constexpr u32 kSpecialLeaveRise = GAME_ENTRY(kSpecialLeaveRise);
inline constexpr u32 kSpecialBob = GAME_ENTRY(kSpecialBob);
inline constexpr u32 kSpecialDrop = GAME_ENTRY(kSpecialDrop);

// ---- Values the states set ----
inline constexpr u8 kSpecialLeaveState = 6;
inline constexpr u8 kSpecialDrawList = 5, kSpecialRideDrawList = 255;
inline constexpr u8 kSpecialDropInPalette = 26;
inline constexpr u32 kSpecialCounterStart = 40;
inline constexpr u8 kSpecialKindDropped = 18;  // second-pool kind state 4 drops
inline constexpr u32 kSpecialUnseenMost = 61;

} // namespace game
