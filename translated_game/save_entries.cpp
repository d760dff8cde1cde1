// The 52-byte progress entry the save file carries: its check, its packing from the game's
// variables and back, the option settings alone, and the options taken over at start-up;
// the fresh save file header; and the check and repair of a set of six entries (three
// primaries, their backups behind them).
#include "runtime/kit/translated_kit.h"
#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_main_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/game_sound_addresses.h"
#include "translated_game/player_addresses.h"
#include "translated_game/save_file_addresses.h"

using namespace kit;
using namespace game;

namespace {
constexpr u32 kWork = kSaveEntryWork;
constexpr u32 kSoundMode = kSoundOutputMode;

// The game bytes an entry carries one to one, in the order the build and the restore take them.
struct EntryByte {
    u32 variable, field;
};
constexpr EntryByte kEntryBytes[] = {
    {kStageVars + kProgressPhase, kEntryProgressLevel},
    {kStageVars + kStage, kEntryStage},
    {kStageVars + kLives, kEntryLives},
    {kSoundMode, kEntrySoundMode},
};
}  // namespace

#define PACK_ENTRY_BYTE(i)                                                                                     \
    r[V0] = LOAD8U(kEntryBytes[i].variable);                                                                   \
    STORE8(kWork + kEntryBytes[i].field, r[V0]);
#define UNPACK_ENTRY_BYTE(i)                                                                                   \
    r[V0] = LOAD8U(kWork + kEntryBytes[i].field);                                                              \
    STORE8(kEntryBytes[i].variable, r[V0]);

// The seven button masks from `from` to `to`, a halfword a pass (a1 the source, a2 the
// destination, a3 the source's end).
#define COPY_OPTION_BUTTONS(from, to, loop)                                                                    \
        RUN(3);                                                                                                \
        r[A1] = from;                                                                                          \
        r[A2] = to;                                                                                            \
        r[A3] = (from) + 2 * kOptionWords;                                                                     \
    LABEL(loop)                                                                                                \
        r[V0] = LOAD16U(r[A1]);                                                                                \
        RUN(1);                                                                                                \
        r[A1] += 2;                                                                                            \
        STORE16(r[A2], r[V0]);                                                                                 \
        RUN(2);                                                                                                \
        r[A2] += 2;                                                                                            \
        GOTO_IF(r[A1] != r[A3], loop);

// a0 the entry: the 50 data bytes summed in v1, only the low 15 bits compared with the check
// word, so its bit 15 never makes an entry bad.
GAME_ROUTINE(kSaveEntryCheck, 16, label(0x80120D8C), not_taken(0x80120D9C))
{
    ROUTINE_BEGIN
        RUN(3);
        r[V1] = 0;
        r[A1] = r[A0] + kSaveEntryData;
        r[A2] = r[A0] + kSaveEntryBytes;
    LABEL(0x80120D8C)
        r[V0] = LOAD8U(r[A1]);
        RUN(3);
        r[A1] += 1;
        r[V1] += r[V0];
        GOTO_IF(r[A1] != r[A2], 0x80120D8C);
    NOT_TAKEN(0x80120D9C)
        r[V0] = LOAD16U(r[A0] + kSaveEntryCheckWord);
        RUN(8);
        r[V0] = ((r[V0] ^ r[V1]) & kSaveCheckMask) != 0 ? 1 : 0;
        RETURN();
    ROUTINE_END
}

#define BUILD_PROGRESS_BYTE(i)                                                                                 \
    r[V0] = LOAD8U(kProgressRecord + (i));                                                                     \
    STORE8(kWork + kEntryProgress + (i), r[V0]);

// The live variables packed into `save_entry_work`, the lives raised to their floor in the
// entry only, then the check word summed into place byte by byte.
GAME_ROUTINE(kSaveEntryBuild, 93, label(0x80120E9C), not_taken(0x80120EB0), label(0x80120EBC), not_taken(0x80120ED0),
             not_taken(0x80120EDC), label(0x80120EE0), label(0x80120F00), not_taken(0x80120F18))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = kWork;
        REPEAT(4, PACK_ENTRY_BYTE)
        REPEAT(20, BUILD_PROGRESS_BYTE)
        r[V0] = LOAD8U(kPendingNotice);
        STORE8(r[T0] + kEntryPendingNotice, r[V0]);
        COPY_OPTION_BUTTONS(kOptionBlock, kWork + kEntryOptions, 0x80120E9C)
    NOT_TAKEN(0x80120EB0)
        RUN(3);
        r[A1] = kVariantRecords;
        r[A2] = r[T0] + kEntryStageMarks;
        r[A3] = r[A2] + kEntryStageMarkCount;
    LABEL(0x80120EBC)
        r[V0] = LOAD8U(r[A1]);
        RUN(1);
        r[A1] += kVariantRecordBytes;
        STORE8(r[A2], r[V0]);
        RUN(2);
        r[A2] += 1;
        GOTO_IF(r[A2] != r[A3], 0x80120EBC);
    NOT_TAKEN(0x80120ED0)
        r[V0] = LOAD8U(kLivesFloorFlag);
        RUN(2);
        r[V1] = kLivesFloor;
        GOTO_IF(r[V0] == 0, 0x80120EE0);
    NOT_TAKEN(0x80120EDC)
        RUN(1);
        r[V1] = kLivesFloorWithFlag;
    LABEL(0x80120EE0)
        r[V0] = LOAD8U(r[T0] + kEntryLives);
        RUN(2);
        STORE8_OR_RUN(r[V0] < r[V1], r[T0] + kEntryLives, r[V1]);
        STORE16(r[T0] + kSaveEntryCheckWord, 0);
        RUN(3);
        r[A1] = r[T0] + kSaveEntryData;
        r[A2] = r[T0] + kSaveEntryBytes;
    LABEL(0x80120F00)
        r[V0] = LOAD8U(r[A1]);
        r[V1] = LOAD16U(r[T0] + kSaveEntryCheckWord);
        RUN(1);
        STORE16(r[T0] + kSaveEntryCheckWord, r[V1] + r[V0]);
        RUN(2);
        r[A1] += 1;
        GOTO_IF(r[A1] != r[A2], 0x80120F00);
    NOT_TAKEN(0x80120F18)
        RUN(7);
        RETURN();
    ROUTINE_END
}

#define RESTORE_PROGRESS_BYTE(i)                                                                               \
    r[V0] = LOAD8U(kWork + kEntryProgress + (i));                                                              \
    STORE8(kProgressRecord + (i), r[V0]);

// `save_entry_work` unpacked into the live variables, whatever its check word says; an
// available stage record gets its byte 3 set again, then the sound output follows the
// restored flag. 24-byte frame, ra at +16.
GAME_ROUTINE(kSaveEntryRestore, 82, label(0x80121014), not_taken(0x80121028), label(0x80121034),
             not_taken(0x80121048), label(0x80121050), not_taken(0x8012105C), 0x80121068)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        RUN(1);
        r[T0] = kWork;
        REPEAT(20, RESTORE_PROGRESS_BYTE)
        REPEAT(4, UNPACK_ENTRY_BYTE)
        r[V0] = LOAD8U(r[T0] + kEntryPendingNotice);
        STORE8(kPendingNotice, r[V0]);
        COPY_OPTION_BUTTONS(kWork + kEntryOptions, kOptionBlock, 0x80121014)
    NOT_TAKEN(0x80121028)
        RUN(3);
        r[A1] = r[T0] + kEntryStageMarks;
        r[A2] = kVariantRecords;
        r[A3] = r[A1] + kEntryStageMarkCount;
    LABEL(0x80121034)
        r[V0] = LOAD8U(r[A1]);
        RUN(1);
        r[A1] += 1;
        STORE8(r[A2], r[V0]);
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x80121050);
    NOT_TAKEN(0x80121048)
        RUN(1);
        r[T1] = kStageMarkRestoredValue;
        STORE8(r[A2] + kStageMarkRestored, r[T1]);
    LABEL(0x80121050)
        RUN(3);
        r[A2] += kVariantRecordBytes;
        GOTO_IF(r[A1] != r[A3], 0x80121034);
    NOT_TAKEN(0x8012105C)
        r[V0] = LOAD8U(kSoundMode);
        RUN(2);
        r[A0] = r[V0] ^ 1;
        CALL(kSoundStereoOrMono, 0x80121068);
    RESUME(0x80121068)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(4);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// Only the sound flag and the buttons: the check word stays as it was.
GAME_ROUTINE(kSaveEntryStoreOptions, 18, label(0x80121094), not_taken(0x801210A8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[T0] = kWork;
        r[V0] = LOAD8U(kSoundMode);
        STORE8(r[T0] + kEntrySoundMode, r[V0]);
        COPY_OPTION_BUTTONS(kOptionBlock, kWork + kEntryOptions, 0x80121094)
    NOT_TAKEN(0x801210A8)
        RUN(7);
        RETURN();
    ROUTINE_END
}

// The buttons and the sound flag of `save_entry_work` made live, the sound output set from
// the flag. 24-byte frame, ra at +16.
GAME_ROUTINE(kOptionsInit, 24, label(0x801210D8), not_taken(0x801210EC), 0x801210FC)
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 24;
        STORE32(r[SP] + 16, r[RA]);
        COPY_OPTION_BUTTONS(kWork + kEntryOptions, kOptionBlock, 0x801210D8)
    NOT_TAKEN(0x801210EC)
        r[V0] = LOAD8U(kWork + kEntrySoundMode);
        STORE8(kSoundMode, r[V0]);
        RUN(2);
        r[A0] = r[V0] ^ 1;
        CALL(kSoundStereoOrMono, 0x801210FC);
    RESUME(0x801210FC)
        r[RA] = LOAD32(r[SP] + 16);
        RUN(9);
        r[SP] += 24;
        RETURN();
    ROUTINE_END
}

// A new file in `save_image`: the four fixed bytes, the title and the icon data copied byte
// by byte as they stand, the six entries and the rest cleared; bytes 22-95 keep what they
// held.
GAME_ROUTINE(kSaveImageFresh, 44, label(0x80120AA8), not_taken(0x80120AC4), label(0x80120AD0), not_taken(0x80120AEC),
             label(0x80120AF8), not_taken(0x80120B10))
{
    ROUTINE_BEGIN
        RUN(2);
        r[T0] = kSaveImage;
        RUN(1);
        STORE8(r[T0] + 0, kSaveMagic[0]);
        RUN(1);
        STORE8(r[T0] + 1, kSaveMagic[1]);
        RUN(1);
        STORE8(r[T0] + 2, kSaveMagic[2]);
        RUN(1);
        STORE8(r[T0] + 3, kSaveMagic[3]);
        RUN(1);
        r[V1] = 0;
    LABEL(0x80120AA8)
        r[V0] = LOAD8U(kSaveTitle + r[V1]);
        RUN(2);
        STORE8(r[T0] + kSaveTitleAt + r[V1], r[V0]);
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] < kSaveTitleBytes, 0x80120AA8);
    NOT_TAKEN(0x80120AC4)
        RUN(3);
        r[V1] = 0;
    LABEL(0x80120AD0)
        r[V0] = LOAD8U(kSaveIcon + r[V1]);
        RUN(2);
        STORE8(r[T0] + kSaveIconAt + r[V1], r[V0]);
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] < kSaveIconBytes, 0x80120AD0);
    NOT_TAKEN(0x80120AEC)
        RUN(3);
        r[V1] = 0;
    LABEL(0x80120AF8)
        RUN(2);
        STORE8(r[T0] + kSaveHeaderBytes + r[V1], 0);
        RUN(3);
        r[V1] += 1;
        GOTO_IF(r[V1] < kSaveImageBytes - kSaveHeaderBytes, 0x80120AF8);
    NOT_TAKEN(0x80120B10)
        RUN(7);
        RETURN();
    ROUTINE_END
}

// a0 the set: bit k of v0 for each damaged entry k. s0 walks the entries, s1 counts them,
// s2 gathers the mask; 32-byte frame, ra at +28, s0-s2 at +16.
GAME_ROUTINE(kSaveSetCheck, 29, label(0x80121158), 0x80121160, not_taken(0x8012117C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 32;
        STORE32(r[SP] + 28, r[RA]);
        STORE32(r[SP] + 16, r[S0]);
        STORE32(r[SP] + 20, r[S1]);
        STORE32(r[SP] + 24, r[S2]);
        RUN(8);
        r[S0] = r[A0];
        r[S1] = 0;
        r[S2] = 0;
    LABEL(0x80121158)
        RUN(2);
        r[A0] = r[S0];
        CALL(kSaveEntryCheck, 0x80121160);
    RESUME(0x80121160)
        RUN(7);
        r[S2] |= (r[V0] != 0 ? 1u : 0u) << r[S1];
        r[S1] += 1;
        r[S0] += kSaveEntryBytes;
        GOTO_IF(r[S1] < kSaveSetEntries, 0x80121158);
    NOT_TAKEN(0x8012117C)
        RUN(1);
        r[V0] = r[S2];
        r[RA] = LOAD32(r[SP] + 28);
        r[S0] = LOAD32(r[SP] + 16);
        r[S1] = LOAD32(r[SP] + 20);
        r[S2] = LOAD32(r[SP] + 24);
        RUN(2);
        r[SP] += 32;
        RETURN();
    ROUTINE_END
}

// a0 the set, a1 the mask: each damaged primary from its backup, or from `save_entry_blank`
// when the backup is damaged too; byte by byte, so any alignment of the set will do. t0 the
// mask, t1 the slot, a2 the primary, a3 the source, t3 the byte.
GAME_ROUTINE(kSaveSetRepair, 76, label(0x801211D8), not_taken(0x801211E4), not_taken(0x801211F0), label(0x801211F8),
             label(0x801211FC), label(0x80121204), not_taken(0x80121218), label(0x80121234), not_taken(0x80121244))
{
    ROUTINE_BEGIN
        RUN(16);
        r[T0] = r[A1] & 0xFF;
        r[T1] = 0;
        r[A2] = r[A0];
    LABEL(0x801211D8)
        RUN(3);
        GOTO_IF(((r[T0] >> r[T1]) & 1) == 0, 0x80121234);
    NOT_TAKEN(0x801211E4)
        RUN(3);
        GOTO_IF(((r[T0] >> (r[T1] + 3)) & 1) == 0, 0x801211F8);
    NOT_TAKEN(0x801211F0)
        RUN(2);
        r[A3] = kSaveEntryBlank;
        GOTO(0x801211FC);
    LABEL(0x801211F8)
        RUN(1);
        r[A3] = r[A2] + kSaveBackupOffset;
    LABEL(0x801211FC)
        RUN(2);
        r[T3] = 0;
    LABEL(0x80121204)
        r[V1] = LOAD8U(r[A3] + r[T3]);
        RUN(1);
        STORE8(r[A2] + r[T3], r[V1]);
        RUN(2);
        r[T3] += 1;
        GOTO_IF(r[T3] < kSaveEntryBytes, 0x80121204);
    NOT_TAKEN(0x80121218)
        RUN(7);
    LABEL(0x80121234)
        RUN(4);
        r[T1] += 1;
        r[A2] += kSaveEntryBytes;
        GOTO_IF(r[T1] < kSaveSlots, 0x801211D8);
    NOT_TAKEN(0x80121244)
        RUN(33);
        r[V0] = r[A1] & kSaveSetBackupBits;
        RETURN();
    ROUTINE_END
}
