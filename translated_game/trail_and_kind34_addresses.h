// Guest addresses of effect kinds 32 and 34: the trail (a leader and the chain of followers
// that repeat its path a frame apart, with the one-shot it drops) and kind 34's eleven
// variants on bank 86 (the sinking mote, the glued and blinking sprites, the sprite on a
// circle, the charge at its parent's attach point, the finale, the aura on the player and
// the watchers), with the tables of the game's data they read and the record bytes each
// gives a meaning of its own.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"      // kPlayFrameCounter
#include "translated_game/enemy_kind_addresses.h"  // kFxSpawnGroup
#include "translated_game/game_sound_addresses.h"  // kSfxPlay
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"       // bank tables, kSinScaled

namespace game {

// ---- Kind 32, the trail ----
inline constexpr u8 kFxTrailKind = 32;
inline constexpr u32 kFxTrailBanks = 0x80151ECC;      // `fx_trail_bank_table`: a byte a subtype (12)
inline constexpr u32 kFxTrailLayers = 0x80151ED8;     // `fx_trail_layer_table`: a byte a subtype (12)
inline constexpr u32 kFxTrailStates = 0x80151EE4;     // `fx_trail_state_table`: 7 routine words
inline constexpr u32 kFxTrailSubStates = 0x80151F00;  // `fx_trail_substate_table`: 3 routine words
inline constexpr u32 kFxTrailSetUps = 0x800F7670;     // `fx_trail_setup_table`: 10 routine words
inline constexpr u32 kFxTrailSetUpCount = 10;
inline constexpr u8 kFxTrailSubtypeMask = 0x7F, kFxTrailHidden = 0x80;

// The record's own bytes.
inline constexpr u32 kFxTrailStopped = kObjByte3;     // byte: the slide has stopped
inline constexpr u32 kFxTrailPrevFrame = 51;          // byte: +46's low byte before this frame's step
inline constexpr u32 kFxTrailCountdown = 56;          // byte: start delay, settle count
inline constexpr u32 kFxTrailParam = 57;              // byte: entries to skip, colour selector
inline constexpr u32 kFxTrailSignal = 58;             // byte
inline constexpr u32 kFxTrailLink = 60;               // word: the predecessor; half: a target

inline constexpr u8 kFxTrailStartDelay = 34, kFxTrailSettle = 4, kFxTrailFinished = 2;
inline constexpr u8 kFxTrailStartSignal = 255, kFxTrailIdleLoopTag = 3, kFxTrailArrived = 3;
inline constexpr u8 kFxTrailTagEvent = 0x80, kFxTrailTagColour = 1, kFxTrailTagStart = 2;
inline constexpr u8 kFxTrailColourBase = 32;
inline constexpr u32 kFxTrailSlideSpeed = 0xFFFC0000;  // -4.0
inline constexpr i32 kFxTrailSlideStop = 336, kFxTrailArcStop = 416;
inline constexpr u32 kFxTrailOneShotSound = 28;
inline constexpr u32 kFxTrailLength = 16;
inline constexpr u32 kFxTrailRunSpeed = 0xFFF60000;   // subtype 4, vx -10.0
inline constexpr u32 kFxTrailRiseSpeed = 0x000A0000;  // subtype 5, vy 10.0 (upward)
inline constexpr i16 kFxTrailArcX = 97, kFxTrailArcY = 208;
inline constexpr u32 kFxTrailArcVx = 0x00128000, kFxTrailArcVy = 0xFFF00000, kFxTrailArcAccel = 0xFFFF8000;

#define GAME_ENTRY_kFxTrailUpdate GAME_AT(8012DAAC)
inline constexpr u32 kFxTrailUpdate = GAME_ENTRY(kFxTrailUpdate);
#define GAME_ENTRY_kFxTrailDrawTail GAME_AT(8012DB08)
inline constexpr u32 kFxTrailDrawTail = GAME_ENTRY(kFxTrailDrawTail);
#define GAME_ENTRY_kFxTrailUpdateExit GAME_AT(8012DB10)
inline constexpr u32 kFxTrailUpdateExit = GAME_ENTRY(kFxTrailUpdateExit);
// State 0, one body: its first part, the rest, and the ten set-up entries by subtype.
#define GAME_ENTRY_kFxTrailSetUp GAME_AT(8012DB24)
inline constexpr u32 kFxTrailSetUp = GAME_ENTRY(kFxTrailSetUp);
#define GAME_ENTRY_kFxTrailSetUpRest GAME_AT(8012DB6C)
inline constexpr u32 kFxTrailSetUpRest = GAME_ENTRY(kFxTrailSetUpRest);
#define GAME_ENTRY_kFxTrailSetUp0 GAME_AT(8012DBC4)
inline constexpr u32 kFxTrailSetUp0 = GAME_ENTRY(kFxTrailSetUp0);
#define GAME_ENTRY_kFxTrailSetUp2 GAME_AT(8012DBEC)
inline constexpr u32 kFxTrailSetUp2 = GAME_ENTRY(kFxTrailSetUp2);
#define GAME_ENTRY_kFxTrailSetUp1 GAME_AT(8012DBFC)
inline constexpr u32 kFxTrailSetUp1 = GAME_ENTRY(kFxTrailSetUp1);
#define GAME_ENTRY_kFxTrailSetUp3 GAME_AT(8012DC10)
inline constexpr u32 kFxTrailSetUp3 = GAME_ENTRY(kFxTrailSetUp3);
#define GAME_ENTRY_kFxTrailSetUp4 GAME_AT(8012DC2C)
inline constexpr u32 kFxTrailSetUp4 = GAME_ENTRY(kFxTrailSetUp4);
#define GAME_ENTRY_kFxTrailSetUp7 GAME_AT(8012DC80)
inline constexpr u32 kFxTrailSetUp7 = GAME_ENTRY(kFxTrailSetUp7);
#define GAME_ENTRY_kFxTrailSetUp6 GAME_AT(8012DC90)
inline constexpr u32 kFxTrailSetUp6 = GAME_ENTRY(kFxTrailSetUp6);
#define GAME_ENTRY_kFxTrailSetUp5 GAME_AT(8012DCA4)
inline constexpr u32 kFxTrailSetUp5 = GAME_ENTRY(kFxTrailSetUp5);
#define GAME_ENTRY_kFxTrailSetUp8 GAME_AT(8012DD00)
inline constexpr u32 kFxTrailSetUp8 = GAME_ENTRY(kFxTrailSetUp8);
#define GAME_ENTRY_kFxTrailSetUp9 GAME_AT(8012DD58)
inline constexpr u32 kFxTrailSetUp9 = GAME_ENTRY(kFxTrailSetUp9);
// The handlers of states 1-6 and of state 1's sub-states.
#define GAME_ENTRY_kFxTrailLeader GAME_AT(8012DD8C)
inline constexpr u32 kFxTrailLeader = GAME_ENTRY(kFxTrailLeader);
#define GAME_ENTRY_kFxTrailIdle GAME_AT(8012DDCC)
inline constexpr u32 kFxTrailIdle = GAME_ENTRY(kFxTrailIdle);
#define GAME_ENTRY_kFxTrailPlay GAME_AT(8012DE54)
inline constexpr u32 kFxTrailPlay = GAME_ENTRY(kFxTrailPlay);
#define GAME_ENTRY_kFxTrailSlide GAME_AT(8012DF60)
inline constexpr u32 kFxTrailSlide = GAME_ENTRY(kFxTrailSlide);
#define GAME_ENTRY_kFxTrailFollow GAME_AT(8012DFC4)
inline constexpr u32 kFxTrailFollow = GAME_ENTRY(kFxTrailFollow);
#define GAME_ENTRY_kFxTrailRunLeft GAME_AT(8012E024)
inline constexpr u32 kFxTrailRunLeft = GAME_ENTRY(kFxTrailRunLeft);
#define GAME_ENTRY_kFxTrailOneShot GAME_AT(8012E0BC)
inline constexpr u32 kFxTrailOneShot = GAME_ENTRY(kFxTrailOneShot);
#define GAME_ENTRY_kFxTrailRise GAME_AT(8012E10C)
inline constexpr u32 kFxTrailRise = GAME_ENTRY(kFxTrailRise);
#define GAME_ENTRY_kFxTrailArc GAME_AT(8012E1CC)
inline constexpr u32 kFxTrailArc = GAME_ENTRY(kFxTrailArc);
#define GAME_ENTRY_kFxTrailAppend GAME_AT(8012E280)
inline constexpr u32 kFxTrailAppend = GAME_ENTRY(kFxTrailAppend);  // `fx_trail_append`

// ---- Kind 34, on bank 86 ----
inline constexpr u8 kKind34 = 34;
inline constexpr u32 kKind34AttachOffsets = 0x80151F0C;  // six {dx, dy} signed byte pairs, k = 1-6
inline constexpr u32 kKind34States = 0x80151F18;         // 10 routine words by +1
inline constexpr u32 kKind34SetUps = 0x80151F40;         // 11 routine words by +7
inline constexpr u8 kKind34Bank = 86;
inline constexpr u32 kKind34Slot = kBankVramSlotTable + 2 * kKind34Bank;  // 0x801703F4
inline constexpr u32 kKind34Palette = kBankPaletteTable + kKind34Bank;    // 0x80159FBA

// The record's own bytes.
inline constexpr u32 kKind34Parent = 32;   // word: the parent or watched record
inline constexpr u32 kKind34Count = 56;    // byte: random draw, countdown, blink counter
inline constexpr u32 kKind34Angle = 57;    // byte: bearing; blink switch
inline constexpr u32 kKind34Radius = 58;   // byte: radius; the parent's expected kind
inline constexpr u32 kKind34ParentParam = 59;  // byte: the parent's expected +7
inline constexpr u32 kKind34HomeX = 60;    // half; the own number (a byte) in states 8-9
inline constexpr u32 kKind34HomeY = 62;    // half
inline constexpr u32 kKind34Sounded = kObjByte3;  // byte: the end-frame sound played
// The parent's bytes.
inline constexpr u8 kKind34ParentKind = 31;
inline constexpr u32 kKind34ParentSignal = 94;  // byte: flight start, countdown, watched counter
inline constexpr u32 kKind34ParentHold = 95;    // byte: keeps the aura on the player
inline constexpr u8 kKind34ParentBurstState = 4;

inline constexpr u32 kKind34MoteVy = 0xFFFFA000;  // -0.375
inline constexpr u32 kKind34RadiusStep = 6;
inline constexpr u32 kKind34ChargeSound = 45, kKind34AuraSound = 44;
inline constexpr u32 kKind34BurstGroup = 26, kKind34BurstGroup2 = 27;
inline constexpr u8 kKind34MoteAnim = 67, kKind34GlueAnim = 53, kKind34OrbitAnim = 65, kKind34ChargeAnim = 56;
inline constexpr u8 kKind34BlinkAnimBase = 57, kKind34FinaleAnim = 64, kKind34AuraAnim = 55, kKind34WatchAnim = 59;

#define GAME_ENTRY_kKind34Update GAME_AT(8012E304)
inline constexpr u32 kKind34Update = GAME_ENTRY(kKind34Update);
#define GAME_ENTRY_kKind34SetUp GAME_AT(8012E340)
inline constexpr u32 kKind34SetUp = GAME_ENTRY(kKind34SetUp);
#define GAME_ENTRY_kKind34SetUpMote GAME_AT(8012E39C)
inline constexpr u32 kKind34SetUpMote = GAME_ENTRY(kKind34SetUpMote);
#define GAME_ENTRY_kKind34SetUpNone GAME_AT(8012E3F8)
inline constexpr u32 kKind34SetUpNone = GAME_ENTRY(kKind34SetUpNone);
#define GAME_ENTRY_kKind34SetUpGlued GAME_AT(8012E400)
inline constexpr u32 kKind34SetUpGlued = GAME_ENTRY(kKind34SetUpGlued);
#define GAME_ENTRY_kKind34SetUpOrbit GAME_AT(8012E444)
inline constexpr u32 kKind34SetUpOrbit = GAME_ENTRY(kKind34SetUpOrbit);
#define GAME_ENTRY_kKind34SetUpCharge GAME_AT(8012E4B4)
inline constexpr u32 kKind34SetUpCharge = GAME_ENTRY(kKind34SetUpCharge);
#define GAME_ENTRY_kKind34SetUpBlink GAME_AT(8012E4FC)
inline constexpr u32 kKind34SetUpBlink = GAME_ENTRY(kKind34SetUpBlink);
#define GAME_ENTRY_kKind34Finale GAME_AT(8012E54C)
inline constexpr u32 kKind34Finale = GAME_ENTRY(kKind34Finale);  // variant 7's set-up
#define GAME_ENTRY_kKind34SetUpAura GAME_AT(8012E58C)
inline constexpr u32 kKind34SetUpAura = GAME_ENTRY(kKind34SetUpAura);
#define GAME_ENTRY_kKind34SetUpWatch GAME_AT(8012E5C8)
inline constexpr u32 kKind34SetUpWatch = GAME_ENTRY(kKind34SetUpWatch);
#define GAME_ENTRY_kKind34Mote GAME_AT(8012E644)
inline constexpr u32 kKind34Mote = GAME_ENTRY(kKind34Mote);
#define GAME_ENTRY_kKind34Idle GAME_AT(8012E6BC)
inline constexpr u32 kKind34Idle = GAME_ENTRY(kKind34Idle);
#define GAME_ENTRY_kKind34Orbit GAME_AT(8012E6C4)
inline constexpr u32 kKind34Orbit = GAME_ENTRY(kKind34Orbit);
#define GAME_ENTRY_kKind34Charge GAME_AT(8012E7CC)
inline constexpr u32 kKind34Charge = GAME_ENTRY(kKind34Charge);
#define GAME_ENTRY_kKind34ChargeHeld GAME_AT(8012E80C)
inline constexpr u32 kKind34ChargeHeld = GAME_ENTRY(kKind34ChargeHeld);
#define GAME_ENTRY_kKind34ChargeCount GAME_AT(8012E940)
inline constexpr u32 kKind34ChargeCount = GAME_ENTRY(kKind34ChargeCount);
#define GAME_ENTRY_kKind34ChargeCountExit GAME_AT(8012E9B4)
inline constexpr u32 kKind34ChargeCountExit = GAME_ENTRY(kKind34ChargeCountExit);
#define GAME_ENTRY_kKind34Follow GAME_AT(8012E9C4)
inline constexpr u32 kKind34Follow = GAME_ENTRY(kKind34Follow);
#define GAME_ENTRY_kKind34FinaleState GAME_AT(8012EA80)
inline constexpr u32 kKind34FinaleState = GAME_ENTRY(kKind34FinaleState);
#define GAME_ENTRY_kKind34Aura GAME_AT(8012EAC8)
inline constexpr u32 kKind34Aura = GAME_ENTRY(kKind34Aura);
#define GAME_ENTRY_kKind34Watch GAME_AT(8012EB88)
inline constexpr u32 kKind34Watch = GAME_ENTRY(kKind34Watch);

} // namespace game
