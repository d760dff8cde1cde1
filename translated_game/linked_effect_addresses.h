// Guest addresses of five effect-pool kinds: the blinking timed object (kind 5), the motion
// effect driven by a table of motion records (kind 6), the slide-in sprite group (kind 8), the
// effect that adds two companions (kind 12) and the linked effect with its spawner (kind 15);
// their state tables, the game data they read and the record bytes they use. Most routines are
// several host functions, one per entry the game's dispatch names; each name below is the
// guest word its host function starts at.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/camera_addresses.h"
#include "translated_game/controller_object_addresses.h"  // `fx_linked_spawn`, declared there first
#include "translated_game/game_sound_addresses.h"
#include "translated_game/object_addresses.h"
#include "translated_game/spawn_addresses.h"  // the per-bank palette and slot tables

namespace game {

// ---- The blinking timed object (effect kind 5) ----
inline constexpr u32 kBlinkStateTable = 0x80151D1C;  // 3 routine words by +1
inline constexpr u32 kBlinkHoldTime = kObjProbeBox;  // byte +56: frames of the hold, 0 = 256
inline constexpr u32 kBlinkCount = kObjWork57;       // byte +57: hidden while odd
inline constexpr u8 kBlinkBank = 33, kBlinkLayer = 4, kBlinkOpeningBase = 6, kBlinkHoldAnim = 8, kBlinkVanishAnim = 9;
inline constexpr u8 kSfxBlinkStart = 129;
inline constexpr u32 kBlinkSlot = kBankVramSlotTable + 2 * kBlinkBank;  // 0x8017038A

#define GAME_ENTRY_kBlinkObjUpdate GAME_AT(8012B6E4)
inline constexpr u32 kBlinkObjUpdate = GAME_ENTRY(kBlinkObjUpdate);
#define GAME_ENTRY_kBlinkObjShow GAME_AT(8012B73C)
inline constexpr u32 kBlinkObjShow = GAME_ENTRY(kBlinkObjShow);
#define GAME_ENTRY_kBlinkObjUpdateExit GAME_AT(8012B75C)
inline constexpr u32 kBlinkObjUpdateExit = GAME_ENTRY(kBlinkObjUpdateExit);
#define GAME_ENTRY_kBlinkObjInit GAME_AT(8012B770)
inline constexpr u32 kBlinkObjInit = GAME_ENTRY(kBlinkObjInit);
#define GAME_ENTRY_kBlinkObjInitFields GAME_AT(8012B77C)
inline constexpr u32 kBlinkObjInitFields = GAME_ENTRY(kBlinkObjInitFields);
#define GAME_ENTRY_kBlinkObjInitLook GAME_AT(8012B7BC)
inline constexpr u32 kBlinkObjInitLook = GAME_ENTRY(kBlinkObjInitLook);
#define GAME_ENTRY_kBlinkObjHold GAME_AT(8012B7E8)
inline constexpr u32 kBlinkObjHold = GAME_ENTRY(kBlinkObjHold);
#define GAME_ENTRY_kBlinkObjHoldSlot GAME_AT(8012B7FC)
inline constexpr u32 kBlinkObjHoldSlot = GAME_ENTRY(kBlinkObjHoldSlot);
#define GAME_ENTRY_kBlinkObjHoldOpening GAME_AT(8012B800)
inline constexpr u32 kBlinkObjHoldOpening = GAME_ENTRY(kBlinkObjHoldOpening);
#define GAME_ENTRY_kBlinkObjHoldCount GAME_AT(8012B824)
inline constexpr u32 kBlinkObjHoldCount = GAME_ENTRY(kBlinkObjHoldCount);
#define GAME_ENTRY_kBlinkObjHoldAnim9 GAME_AT(8012B83C)
inline constexpr u32 kBlinkObjHoldAnim9 = GAME_ENTRY(kBlinkObjHoldAnim9);
#define GAME_ENTRY_kBlinkObjHoldNext GAME_AT(8012B840)
inline constexpr u32 kBlinkObjHoldNext = GAME_ENTRY(kBlinkObjHoldNext);
#define GAME_ENTRY_kBlinkObjHoldAnimSet GAME_AT(8012B850)
inline constexpr u32 kBlinkObjHoldAnimSet = GAME_ENTRY(kBlinkObjHoldAnimSet);
#define GAME_ENTRY_kBlinkObjHoldExit GAME_AT(8012B858)
inline constexpr u32 kBlinkObjHoldExit = GAME_ENTRY(kBlinkObjHoldExit);
#define GAME_ENTRY_kBlinkObjVanish GAME_AT(8012B868)
inline constexpr u32 kBlinkObjVanish = GAME_ENTRY(kBlinkObjVanish);
#define GAME_ENTRY_kBlinkObjVanishStore GAME_AT(8012B87C)
inline constexpr u32 kBlinkObjVanishStore = GAME_ENTRY(kBlinkObjVanishStore);
#define GAME_ENTRY_kBlinkObjVanishExit GAME_AT(8012B890)
inline constexpr u32 kBlinkObjVanishExit = GAME_ENTRY(kBlinkObjVanishExit);

// ---- The table-driven motion effect (effect kind 6) ----
// `motion_record_table`: {vx, vy, ax, ay} 16.16 words by parameter & 0x7F.
inline constexpr u32 kMotionRecordTable = 0x80151D28;
inline constexpr u32 kMotionRecordBytes = 16;
inline constexpr u32 kMotionAnimByte = kObjProbeBox;  // byte +56: the animation with parameter bit 7
inline constexpr u32 kMotionFollowLayer = kObjWork57;  // byte +57: shifted with layer 0 while non-zero
inline constexpr u8 kMotionKeepLook = 0x80, kMotionRecordMask = 0x7F;
inline constexpr u8 kMotionRecordBig = 4, kMotionBigBank = 40, kMotionBigAnim = 5;
inline constexpr u8 kMotionSmallBank = 2, kMotionSmallAnim = 14;
inline constexpr u32 kMotionBank2Palette = kBankPaletteTable + kMotionSmallBank;   // 0x80159F66
inline constexpr u32 kMotionBank2Slot = kBankVramSlotTable + 2 * kMotionSmallBank;  // 0x8017034C
inline constexpr u32 kMotionBank40Slot = kBankVramSlotTable + 2 * kMotionBigBank;   // 0x80170398
inline constexpr u8 kLayerFollowMode = 1;  // layer 0's mode byte while objects follow its shift
#define GAME_ENTRY_kMotionFxUpdate GAME_AT(8012B89C)
inline constexpr u32 kMotionFxUpdate = GAME_ENTRY(kMotionFxUpdate);

// ---- The slide-in sprite group (effect kind 8) ----
inline constexpr u32 kSlideGroupLayers = 0x80151D78;  // 8 draw-layer bytes by parameter
inline constexpr u32 kSlideGroupRows = 0x80151D80;    // 3 screen-row bytes by head parameter
inline constexpr u32 kSlideGroupCountdown = kObjProbeBox;  // byte +56: frames left of the sub-state
inline constexpr u32 kSlideGroupOffsetX = kObjWork57;      // byte +57: screen x past the view's middle
inline constexpr u32 kSlideGroupRow = kObjWork58;          // byte: screen y
inline constexpr u32 kSlideGroupSound = kObjWork59;        // byte: a head's sound countdown
inline constexpr u8 kKindSlideGroup = 8, kSlideGroupBank = 31, kSlideGroupFirstPart = 3, kSlideGroupLastPart = 7;
inline constexpr u8 kSlideGroupStartX = 192, kSlideGroupInFrames = 30, kSlideGroupHoldFrames = 46,
                    kSlideGroupOutFrames = 5;
inline constexpr u8 kSlideGroupInStep = 3, kSlideGroupOutStep = 16, kSlideGroupSoundFrames = 32;
inline constexpr u8 kSfxSlideGroupHead0 = 253, kSfxSlideGroupHead = 127;
inline constexpr u32 kSlideGroupViewMiddle = 160;
inline constexpr u32 kSlideGroupPalette = kBankPaletteTable + kSlideGroupBank;   // 0x80159F83
inline constexpr u32 kSlideGroupSlot = kBankVramSlotTable + 2 * kSlideGroupBank;  // 0x80170386
#define GAME_ENTRY_kFxSlideGroupUpdate GAME_AT(8012BB74)
inline constexpr u32 kFxSlideGroupUpdate = GAME_ENTRY(kFxSlideGroupUpdate);
#define GAME_ENTRY_kFxSlideGroupUpdateBody GAME_AT(8012BB84)
inline constexpr u32 kFxSlideGroupUpdateBody = GAME_ENTRY(kFxSlideGroupUpdateBody);
#define GAME_ENTRY_kFxSlideGroupUpdateSlot GAME_AT(8012BBC4)
inline constexpr u32 kFxSlideGroupUpdateSlot = GAME_ENTRY(kFxSlideGroupUpdateSlot);
#define GAME_ENTRY_kFxSlideGroupStart GAME_AT(8012BBC8)
inline constexpr u32 kFxSlideGroupStart = GAME_ENTRY(kFxSlideGroupStart);
#define GAME_ENTRY_kFxSlideGroupStartFields GAME_AT(8012BC04)
inline constexpr u32 kFxSlideGroupStartFields = GAME_ENTRY(kFxSlideGroupStartFields);
#define GAME_ENTRY_kFxSlideGroupStartHead GAME_AT(8012BC44)
inline constexpr u32 kFxSlideGroupStartHead = GAME_ENTRY(kFxSlideGroupStartHead);
#define GAME_ENTRY_kFxSlideGroupStartAlloc GAME_AT(8012BC70)
inline constexpr u32 kFxSlideGroupStartAlloc = GAME_ENTRY(kFxSlideGroupStartAlloc);
#define GAME_ENTRY_kFxSlideGroupStartFill GAME_AT(8012BC84)
inline constexpr u32 kFxSlideGroupStartFill = GAME_ENTRY(kFxSlideGroupStartFill);
#define GAME_ENTRY_kFxSlideGroupStartNext GAME_AT(8012BCB4)
inline constexpr u32 kFxSlideGroupStartNext = GAME_ENTRY(kFxSlideGroupStartNext);
#define GAME_ENTRY_kFxSlideGroupStartExit GAME_AT(8012BCC4)
inline constexpr u32 kFxSlideGroupStartExit = GAME_ENTRY(kFxSlideGroupStartExit);
#define GAME_ENTRY_kFxSlideGroupRun GAME_AT(8012BCE8)
inline constexpr u32 kFxSlideGroupRun = GAME_ENTRY(kFxSlideGroupRun);

// ---- The effect with companions (effect kind 12) ----
inline constexpr u8 kKindTrio = 12, kTrioBank = 37, kTrioCompanions = 0x04;
inline constexpr u32 kTrioPalette = kBankPaletteTable + kTrioBank;   // 0x80159F89
inline constexpr u32 kTrioSlot = kBankVramSlotTable + 2 * kTrioBank;  // 0x80170392
#define GAME_ENTRY_kFxTrioUpdate GAME_AT(8012BF48)
inline constexpr u32 kFxTrioUpdate = GAME_ENTRY(kFxTrioUpdate);
#define GAME_ENTRY_kFxTrioUpdateShow GAME_AT(8012BF88)
inline constexpr u32 kFxTrioUpdateShow = GAME_ENTRY(kFxTrioUpdateShow);
#define GAME_ENTRY_kFxTrioUpdateExit GAME_AT(8012BFA8)
inline constexpr u32 kFxTrioUpdateExit = GAME_ENTRY(kFxTrioUpdateExit);
#define GAME_ENTRY_kFxTrioStart GAME_AT(8012BFBC)
inline constexpr u32 kFxTrioStart = GAME_ENTRY(kFxTrioStart);
#define GAME_ENTRY_kFxTrioStartFields GAME_AT(8012BFC8)
inline constexpr u32 kFxTrioStartFields = GAME_ENTRY(kFxTrioStartFields);
#define GAME_ENTRY_kFxTrioStartAnim GAME_AT(8012C008)
inline constexpr u32 kFxTrioStartAnim = GAME_ENTRY(kFxTrioStartAnim);
#define GAME_ENTRY_kFxTrioStartSecond GAME_AT(8012C048)
inline constexpr u32 kFxTrioStartSecond = GAME_ENTRY(kFxTrioStartSecond);
#define GAME_ENTRY_kFxTrioStartFree GAME_AT(8012C078)
inline constexpr u32 kFxTrioStartFree = GAME_ENTRY(kFxTrioStartFree);
#define GAME_ENTRY_kFxTrioStartExit GAME_AT(8012C080)
inline constexpr u32 kFxTrioStartExit = GAME_ENTRY(kFxTrioStartExit);
#define GAME_ENTRY_kFxCloneAfter GAME_AT(8012C094)
inline constexpr u32 kFxCloneAfter = GAME_ENTRY(kFxCloneAfter);

// ---- The linked effect (effect kind 15) ----
// Its links in the words other kinds move by.
inline constexpr u32 kLinkStatus = kObjVx;     // word: the status byte's address, or 0
inline constexpr u32 kLinkOffsetX = kObjVy;    // word: x from the parent (low half used)
inline constexpr u32 kLinkParent = kObjAx;     // word: the parent record
inline constexpr u32 kLinkOffsetY = kObjAy;    // word: y from the parent
inline constexpr u32 kLinkPaletteBase = kObjMapContact;  // byte +51: 0 = the bank's palette byte
inline constexpr u32 kLinkSound = kObjProbeBox;          // byte +56: played at the start, 0 none
inline constexpr u32 kLinkAnim = kObjWork57;             // byte +57
inline constexpr u32 kLinkMargin = kObjWork58;  // half: the window's margin with bit 0x80
inline constexpr u32 kLinkDelay = kObjWork60;  // s8: > 0 start delay, < 0 minus the pause
inline constexpr u32 kLinkCountdown = kObjWork61;  // byte
inline constexpr u32 kLinkParentBank = kObjWork62;  // byte: the parent's +39 at the spawn
inline constexpr u32 kLinkParentParam = kObjWork63;  // byte: the parent's +7 at the spawn
// The parameter's bits and the status byte's.
inline constexpr u8 kLinkPaletteAdd = 0x0F, kLinkKeepOffScreen = 0x10, kLinkRepeat = 0x20, kLinkAttached = 0x40,
                    kLinkUseMargin = 0x80;
inline constexpr u8 kLinkStatusMode = 0x0F, kLinkStatusRestart = 0x20, kLinkStatusFlips = 0xC0;
inline constexpr u8 kLinkShown = 0, kLinkFreed = 2, kLinkPalette0 = 3, kLinkHeld = 4, kLinkHiddenHeld = 5;
inline constexpr u8 kKindLinked = 15;
inline constexpr u32 kLinkedStateTable = 0x80151D9C;  // 4 routine words by +1
#define GAME_ENTRY_kFxLinkedUpdate GAME_AT(8012C218)
inline constexpr u32 kFxLinkedUpdate = GAME_ENTRY(kFxLinkedUpdate);
#define GAME_ENTRY_kFxLinkedStart GAME_AT(8012C398)
inline constexpr u32 kFxLinkedStart = GAME_ENTRY(kFxLinkedStart);
#define GAME_ENTRY_kFxLinkedDelay GAME_AT(8012C418)
inline constexpr u32 kFxLinkedDelay = GAME_ENTRY(kFxLinkedDelay);
#define GAME_ENTRY_kFxLinkedPlay GAME_AT(8012C440)
inline constexpr u32 kFxLinkedPlay = GAME_ENTRY(kFxLinkedPlay);
#define GAME_ENTRY_kFxLinkedPlayNoStatus GAME_AT(8012C4C0)
inline constexpr u32 kFxLinkedPlayNoStatus = GAME_ENTRY(kFxLinkedPlayNoStatus);
#define GAME_ENTRY_kFxLinkedPlayStatus GAME_AT(8012C4C4)
inline constexpr u32 kFxLinkedPlayStatus = GAME_ENTRY(kFxLinkedPlayStatus);
#define GAME_ENTRY_kFxLinkedPlayTests GAME_AT(8012C4C8)
inline constexpr u32 kFxLinkedPlayTests = GAME_ENTRY(kFxLinkedPlayTests);
#define GAME_ENTRY_kFxLinkedPlayStep GAME_AT(8012C4FC)
inline constexpr u32 kFxLinkedPlayStep = GAME_ENTRY(kFxLinkedPlayStep);
#define GAME_ENTRY_kFxLinkedPlayExit GAME_AT(8012C504)
inline constexpr u32 kFxLinkedPlayExit = GAME_ENTRY(kFxLinkedPlayExit);
#define GAME_ENTRY_kFxLinkedParentOk GAME_AT(8012C518)
inline constexpr u32 kFxLinkedParentOk = GAME_ENTRY(kFxLinkedParentOk);
#define GAME_ENTRY_kFxLinkedShow GAME_AT(8012C580)
inline constexpr u32 kFxLinkedShow = GAME_ENTRY(kFxLinkedShow);

} // namespace game
