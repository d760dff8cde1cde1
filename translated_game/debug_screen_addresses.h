// Guest addresses of the debug and status screens: the debug menu (its driver, six pages and
// their work bytes), the status-line overlay, the record field dumps, the cursor marker and
// the slot-value stepping, the voice level bars and the sound test screen. Their texts are
// format strings of the game's data at the addresses below; the program carries none of
// them. The single place for these: the routines, their rows and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"
#include "translated_game/game_mode_addresses.h"  // the item flags and the progress record the pages edit
#include "translated_game/player_addresses.h"     // the buttons the pages read

namespace game {

// ---- The debug menu's work bytes ----
inline constexpr u32 kDebugSwitches = 0x801585E0;   // seven bytes: the status-line groups
inline constexpr u32 kDebugSwitchCount = 7;
inline constexpr u32 kDebugPage = 0x801585E8;       // byte (read signed by the driver)
inline constexpr u32 kDebugCursor = 0x801585EC;     // byte: the page's row (the record view)
inline constexpr u32 kDebugValue = 0x801585F0;      // byte: the record index, the sound number
inline constexpr u32 kDebugBoxColumn = 0x801585F4;  // byte: the cursor cell
inline constexpr u32 kDebugBoxRow = 0x801585F8;     // byte
inline constexpr u32 kDebugPages = 6;

// ---- The driver ----
#define GAME_ENTRY_kDebugMenu GAME_AT(80134E7C)
inline constexpr u32 kDebugMenu = GAME_ENTRY(kDebugMenu);  // the loop; returns on Select
inline constexpr u32 kDebugMenuPass = 0x80134EAC;          // each pass from here
inline constexpr u32 kDebugMenuAfterVsync = 0x80134EC0;
inline constexpr u32 kDebugMenuAfterFlush = 0x80134ED0;
inline constexpr u32 kDebugMenuLeave = 0x80134F8C;
// The six call sites the page table names, one per page (16 bytes apart).
#define GAME_ENTRY_kDebugMenuSite0 GAME_AT(80134F24)
#define GAME_ENTRY_kDebugMenuSite1 GAME_AT(80134F34)
#define GAME_ENTRY_kDebugMenuSite2 GAME_AT(80134F44)
#define GAME_ENTRY_kDebugMenuSite3 GAME_AT(80134F54)
#define GAME_ENTRY_kDebugMenuSite4 GAME_AT(80134F64)
#define GAME_ENTRY_kDebugMenuSite5 GAME_AT(80134F74)
inline constexpr u32 kDebugMenuSite0 = GAME_ENTRY(kDebugMenuSite0), kDebugMenuSite1 = GAME_ENTRY(kDebugMenuSite1),
                     kDebugMenuSite2 = GAME_ENTRY(kDebugMenuSite2), kDebugMenuSite3 = GAME_ENTRY(kDebugMenuSite3),
                     kDebugMenuSite4 = GAME_ENTRY(kDebugMenuSite4), kDebugMenuSite5 = GAME_ENTRY(kDebugMenuSite5);
inline constexpr u32 kDebugMenuSiteBytes = 16;
inline constexpr u32 kDebugMenuCursorBox = 0x80134F7C;     // page 5's return: the cursor box
inline constexpr u32 kDebugMenuAfterBox = 0x80134F84;
inline constexpr u32 kDebugMenuPageTable = 0x800F76D8;     // six words of game data

// ---- Page list and switch page ----
#define GAME_ENTRY_kDebugPageList GAME_AT(80134FA0)
inline constexpr u32 kDebugPageList = GAME_ENTRY(kDebugPageList);
#define GAME_ENTRY_kDebugPageListSlot GAME_AT(801350A4)
inline constexpr u32 kDebugPageListSlot = GAME_ENTRY(kDebugPageListSlot);      // the branch's delay slot
#define GAME_ENTRY_kDebugPageListChoose GAME_AT(801350A8)
inline constexpr u32 kDebugPageListChoose = GAME_ENTRY(kDebugPageListChoose);  // Square newly pressed
#define GAME_ENTRY_kDebugPageListBox GAME_AT(801350C4)
inline constexpr u32 kDebugPageListBox = GAME_ENTRY(kDebugPageListBox);
#define GAME_ENTRY_kDebugSwitchPage GAME_AT(801350F0)
inline constexpr u32 kDebugSwitchPage = GAME_ENTRY(kDebugSwitchPage);
inline constexpr u32 kPageListFormats = 0x800F76F0;  // six, 12 bytes apart
inline constexpr u32 kPageListEntries = 5;
inline constexpr u32 kSwitchPageTitle = 0x800F7734;
inline constexpr u32 kSwitchOnMark = 0x800F773C, kSwitchOffMark = 0x800F7740;
inline constexpr u32 kSwitchLabels = 0x800F7748;     // seven, 8 bytes apart
inline constexpr u32 kLeaveLabel = 0x800F7778;       // also the record view's and sound test's

// ---- Record viewer ----
#define GAME_ENTRY_kDebugRecordView GAME_AT(80135368)
inline constexpr u32 kDebugRecordView = GAME_ENTRY(kDebugRecordView);
#define GAME_ENTRY_kRecordViewUp GAME_AT(801353F0)
#define GAME_ENTRY_kRecordViewDown GAME_AT(8013541C)
#define GAME_ENTRY_kRecordViewPlayer GAME_AT(801354C8)
#define GAME_ENTRY_kRecordViewThird GAME_AT(801354F8)
#define GAME_ENTRY_kRecordViewSecond GAME_AT(80135528)
#define GAME_ENTRY_kRecordViewMain GAME_AT(80135558)
#define GAME_ENTRY_kRecordViewWide GAME_AT(80135584)
#define GAME_ENTRY_kRecordViewPlayerTail GAME_AT(801355BC)
#define GAME_ENTRY_kRecordViewFourth GAME_AT(801355D4)
#define GAME_ENTRY_kRecordViewEffect GAME_AT(80135648)
#define GAME_ENTRY_kRecordViewNarrow GAME_AT(80135674)
#define GAME_ENTRY_kRecordViewSmall GAME_AT(8013569C)
#define GAME_ENTRY_kRecordViewLeave GAME_AT(801356E4)
#define GAME_ENTRY_kRecordViewReturn GAME_AT(80135724)
inline constexpr u32 kRecordViewUp = GAME_ENTRY(kRecordViewUp), kRecordViewDown = GAME_ENTRY(kRecordViewDown),
                     kRecordViewPlayer = GAME_ENTRY(kRecordViewPlayer), kRecordViewThird = GAME_ENTRY(kRecordViewThird),
                     kRecordViewSecond = GAME_ENTRY(kRecordViewSecond), kRecordViewMain = GAME_ENTRY(kRecordViewMain),
                     kRecordViewWide = GAME_ENTRY(kRecordViewWide),
                     kRecordViewPlayerTail = GAME_ENTRY(kRecordViewPlayerTail),
                     kRecordViewFourth = GAME_ENTRY(kRecordViewFourth), kRecordViewEffect = GAME_ENTRY(kRecordViewEffect),
                     kRecordViewNarrow = GAME_ENTRY(kRecordViewNarrow), kRecordViewSmall = GAME_ENTRY(kRecordViewSmall),
                     kRecordViewLeave = GAME_ENTRY(kRecordViewLeave), kRecordViewReturn = GAME_ENTRY(kRecordViewReturn);
inline constexpr u32 kRecordViewBounds = 0x80152880;  // a byte per view number
inline constexpr u32 kRecordViewTable = 0x800F77D0;   // eight words of game data
inline constexpr u32 kRecordViews = 8;
// The views' titles: the player record's and the leave entry's without a value, the
// others with the record index.
inline constexpr u32 kRecordViewTitles[kRecordViews] = {0x800F7780, 0x800F7788, 0x800F7794, 0x800F77A0,
                                                        0x800F77AC, 0x800F77B8, 0x800F77C4, kLeaveLabel};

// ---- Sound test page ----
#define GAME_ENTRY_kDebugSoundPage GAME_AT(80135738)
inline constexpr u32 kDebugSoundPage = GAME_ENTRY(kDebugSoundPage);
inline constexpr u32 kSoundPageOtherGroup = 0x800F77F0;  // a1 the sound: another group is loaded
inline constexpr u32 kSoundPageNumber = 0x800F7804;      // a1 the sound
inline constexpr u32 kSoundPageFirstBank = 0x800F7814, kSoundPageSecondBank = 0x800F7820;
inline constexpr u32 kSoundPageFields = 0x800F782C;      // five, 12 bytes apart
inline constexpr u32 kToneAttributes = 0x820;            // into a bank image
inline constexpr u32 kToneAttributeBytes = 32, kProgramToneBytes = 512;
inline constexpr u32 kToneAttributeStepped = 2;          // the byte Left and Right move

// ---- Flag and slot pages ----
// They edit the item flags (bytes +1 to +21) and the progress record's slot bytes and its flags
// +16 to +19 (game_mode_addresses.h).
#define GAME_ENTRY_kDebugFlagPage GAME_AT(80135A8C)
inline constexpr u32 kDebugFlagPage = GAME_ENTRY(kDebugFlagPage);
#define GAME_ENTRY_kDebugSlotPage GAME_AT(80135D74)
inline constexpr u32 kDebugSlotPage = GAME_ENTRY(kDebugSlotPage);
#define GAME_ENTRY_kDebugSlotPageBody GAME_AT(80135D88)
inline constexpr u32 kDebugSlotPageBody = GAME_ENTRY(kDebugSlotPageBody);  // a0 the pressed word
inline constexpr u32 kDebugWordTable = 0x80152924;   // a word per number 0-17
inline constexpr u32 kDebugFlagRows = 22;            // 21 flags and the leave entry
inline constexpr u32 kDebugSlotRows = 13;            // 8 slots, 4 flags and the leave entry
inline constexpr u32 kFlagLineFormat = 0x800F7868;   // a1 the word, a2 the flag
inline constexpr u32 kClosingFormats = 0x800F7870;   // five, 12 bytes apart, the last without value
inline constexpr u32 kSlotLineFormats = 0x800F78A8;  // eight, 12 bytes apart

// ---- Status-line overlay ----
#define GAME_ENTRY_kStatusLine GAME_AT(8013609C)
inline constexpr u32 kStatusLine = GAME_ENTRY(kStatusLine);
#define GAME_ENTRY_kStatusLineSlot GAME_AT(80136390)
inline constexpr u32 kStatusLineSlot = GAME_ENTRY(kStatusLineSlot);      // the step-6 branch's delay slot
#define GAME_ENTRY_kStatusLineTiming GAME_AT(80136394)
inline constexpr u32 kStatusLineTiming = GAME_ENTRY(kStatusLineTiming);
#define GAME_ENTRY_kStatusLineQuads GAME_AT(801363AC)
inline constexpr u32 kStatusLineQuads = GAME_ENTRY(kStatusLineQuads);
#define GAME_ENTRY_kStatusLineDefaults GAME_AT(801363F4)
inline constexpr u32 kStatusLineDefaults = GAME_ENTRY(kStatusLineDefaults);
inline constexpr u32 kVoiceMarkOff = 0x800F7908, kVoiceMarkOn = 0x800F790C;
inline constexpr u32 kVoiceMarkBreak = 0x800F7910, kVoiceMarkEnd = 0x800F7914;
inline constexpr u32 kVoiceMarkBreakAfter = 16;      // the voice the separator follows
inline constexpr u32 kPoolCountFormats = 0x800F7918; // six, 8 bytes apart
inline constexpr u32 kPlayerPositionFormat = 0x800F7948, kCameraPositionFormat = 0x800F795C;
inline constexpr u32 kFrameEndFormat = 0x800F7970, kTimingFormat = 0x800F797C, kQuadCountFormat = 0x800F7988;

// ---- Record field dumps ----
#define GAME_ENTRY_kDumpHead GAME_AT(801364D8)
#define GAME_ENTRY_kDumpHeadTail GAME_AT(8013658C)
#define GAME_ENTRY_kDumpMotion GAME_AT(801365D8)
#define GAME_ENTRY_kDumpBoxes GAME_AT(80136728)
#define GAME_ENTRY_kDumpHits GAME_AT(801367C4)
inline constexpr u32 kDumpHead = GAME_ENTRY(kDumpHead), kDumpHeadTail = GAME_ENTRY(kDumpHeadTail),
                     kDumpMotion = GAME_ENTRY(kDumpMotion), kDumpBoxes = GAME_ENTRY(kDumpBoxes),
                     kDumpHits = GAME_ENTRY(kDumpHits);
inline constexpr u32 kDumpFormats = 0x800F7994;      // 37, 12 bytes apart
// The fields in the order printed: offset and width (1 byte, -2 signed halfword, 4 word).
struct DumpField {
    u8 offset;
    i8 width;
};
inline constexpr DumpField kDumpFields[] = {
    {0, 1},   {1, 1},   {2, 1},   {3, 1},   {4, 1},   {5, 1},   {6, 1},   {7, 1},   {8, 4},   {12, 4},
    {16, 4},  {20, 4},  {24, 4},  {28, 4},  {32, 4},  {36, 1},  {37, 1},  {38, 1},  {39, 1},  {40, 4},
    {48, 1},  {49, 1},  {50, 1},  {51, 1},  {52, -2}, {54, -2}, {56, 4},  {60, 4},  {64, 1},  {65, 1},
    {66, 1},  {67, 1},  {68, 1},  {69, 1},  {70, 1},  {71, 1},  {72, 1}};
inline constexpr u32 kDumpLines = sizeof(kDumpFields) / sizeof(kDumpFields[0]);
// The first line each routine prints (the head's tail from line 8).
inline constexpr u32 kDumpHeadFirst = 0, kDumpTailFirst = 8, kDumpMotionFirst = 11, kDumpBoxesFirst = 26,
                     kDumpHitsFirst = 32;

// ---- Cursor marker and slot-value stepping ----
#define GAME_ENTRY_kDebugCursorBox GAME_AT(80136438)
inline constexpr u32 kDebugCursorBox = GAME_ENTRY(kDebugCursorBox);
#define GAME_ENTRY_kSlotValueStep GAME_AT(8013684C)
inline constexpr u32 kSlotValueStep = GAME_ENTRY(kSlotValueStep);  // a0 value, a1 step; v0 the next
inline constexpr u32 kCursorBoxPackets = 0x801585FC;  // two 12-byte tiles, one per buffer
inline constexpr u32 kCursorBoxPacketBytes = 12;
inline constexpr u32 kSlotValueLast = 17;
inline constexpr u32 kFrameTable = 112;               // the frame buffer record's ordering table
inline constexpr u32 kFrameTableSecond = 116;         // its second entry

// ---- Voice level bars ----
#define GAME_ENTRY_kVoiceBars GAME_AT(80136AF8)
#define GAME_ENTRY_kVoiceBarsVoice GAME_AT(80136B34)
#define GAME_ENTRY_kVoiceBarsNext GAME_AT(80136D78)
#define GAME_ENTRY_kVoiceBarsDone GAME_AT(80136D90)
inline constexpr u32 kVoiceBars = GAME_ENTRY(kVoiceBars), kVoiceBarsVoice = GAME_ENTRY(kVoiceBarsVoice),
                     kVoiceBarsNext = GAME_ENTRY(kVoiceBarsNext), kVoiceBarsDone = GAME_ENTRY(kVoiceBarsDone);
inline constexpr u32 kVoiceBarsAttributes = 0x8015861C;  // 64 bytes, the SPU layer's layout
inline constexpr u32 kVoiceBarPackets[3] = {0x8015865C, 0x8015895C, 0x80158C5C};  // level, left, right
inline constexpr u32 kVoiceBarPacketBytes = 16, kVoiceBarBufferBytes = 384;
inline constexpr u32 kVoiceBarVoices = 24;
inline constexpr u32 kVoiceBarLine = 158;
inline constexpr u32 kVoiceAttrVolumeLeft = 16, kVoiceAttrVolumeRight = 18, kVoiceAttrEnvelope = 26;

// ---- Sound test screen ----
#define GAME_ENTRY_kSoundTestScreen GAME_AT(801368C4)
#define GAME_ENTRY_kSoundTestFrame GAME_AT(801368F4)
#define GAME_ENTRY_kSoundTestFrameEnd GAME_AT(80136AA0)
inline constexpr u32 kSoundTestScreen = GAME_ENTRY(kSoundTestScreen), kSoundTestFrame = GAME_ENTRY(kSoundTestFrame),
                     kSoundTestFrameEnd = GAME_ENTRY(kSoundTestFrameEnd);
inline constexpr u32 kSoundTestEffect = 0x80158614;  // u16, 0-511
inline constexpr u32 kSoundTestMusic = 0x80158618;   // byte, 0-69
inline constexpr u32 kSoundTestEffectLast = 511, kSoundTestMusicLast = 69;
inline constexpr u32 kSoundTestTitle = 0x800F7B50, kSoundTestEffectLine = 0x800F7B5C, kSoundTestMusicLine = 0x800F7B7C;
// Its buttons: the effect down and up (pressed, or held for a repeat), the music down and
// up, play and stop of each.
inline constexpr u16 kTestEffectDownHeld = 0x0004, kTestEffectUpHeld = 0x0008;
inline constexpr u16 kTestPlayEffect = 0x0080, kTestPlayMusic = 0x0010, kTestStopEffect = 0x0040,
                     kTestStopMusic = 0x0020;

} // namespace game
