// The memory-card files and directory: the kernel's file calls on the card devices wrapped
// with a fixed number of attempts (30, a result of -1 failing one, the vertical-sync call
// with 1 between them, which returns at once) and one shared path buffer, `card_path`: the
// device prefix of the game's data, the port digit stored at its third byte, the file name
// copied behind it. The scene-state table follows the buffer, so a name of more than 14
// characters would run over the table: its length is taken first, and a longer name fails
// the way a file that cannot be opened fails, before anything is copied.
#include <utility>

#include "runtime/kit/translated_kit.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/memory_card_addresses.h"
#include "translated_game/timing_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 kFailed = 0xFFFFFFFF;

} // namespace

// The prologue of the three file routines: the five saved words, the port digit stored, the
// request kept in s0 and the name's length asked for (then the next block).
#define CARD_FILE_PROLOGUE(frame, after, ...)                                                              \
        RUN(1);                                                                                            \
        r[SP] -= frame;                                                                                    \
        STORE32(r[SP] + 16, r[S0]);                                                                        \
        STORE32(r[SP] + 20, r[S1]);                                                                        \
        STORE32(r[SP] + 24, r[S2]);                                                                        \
        STORE32(r[SP] + 28, r[S3]);                                                                        \
        STORE32(r[SP] + 32, r[RA]);                                                                        \
        RUN(2);                                                                                            \
        STORE8(kCardPathDigit, r[A0] + 0x30);                                                              \
        __VA_ARGS__                                                                                        \
        r[S0] = r[A1];                                                                                     \
        r[A0] = LOAD32(r[A1] + kCardReqName);                                                              \
        CALL(kStrlenStub, after);
// The name copied behind the prefix (the attempts set to 30 in the call's delay slot).
#define CARD_NAME_COPY(after)                                                                              \
        RUN(2);                                                                                            \
        r[A0] = kCardPathName;                                                                             \
        r[A1] = LOAD32(r[S0] + kCardReqName);                                                              \
        RUN(2);                                                                                            \
        r[S1] = kCardAttempts;                                                                             \
        CALL(kStrcpyStub, after);
// One attempt's failure: out with `failed` in v0 when none are left, else the
// vertical-sync call with 1 (its return at `after`), then again from `again`.
#define CARD_RETRY(failed, out, wait, after, again)                                                        \
        RUN(2);                                                                                            \
        r[V0] = failed;                                                                                    \
        GOTO_IF(r[S1] == 0, out);                                                                          \
    NOT_TAKEN(wait)                                                                                        \
        RUN(2);                                                                                            \
        r[A0] = 1;                                                                                         \
        CALL(kVsync, after);                                                                               \
    RESUME(after)                                                                                          \
        RUN(2);                                                                                            \
        GOTO(again);
// A transfer's failure: its result slot 0 when none are left (to the close), else the
// vertical-sync call and the transfer again.
#define CARD_TRANSFER_RETRY(failed, close, wait, after, again)                                             \
        RUN(1);                                                                                            \
        STORE32(r[SP] + 36, failed);                                                                       \
        GOTO_IF(r[S1] == 0, close);                                                                        \
    NOT_TAKEN(wait)                                                                                        \
        RUN(2);                                                                                            \
        r[A0] = 1;                                                                                         \
        CALL(kVsync, after);                                                                               \
    RESUME(after)                                                                                          \
        RUN(2);                                                                                            \
        GOTO(again);
// An open with `mode`: the descriptor in s2, an attempt counted in the branch's delay slot.
#define CARD_OPEN(mode, after)                                                                             \
        RUN(4);                                                                                            \
        r[A0] = kCardPath;                                                                                 \
        r[A1] = mode;                                                                                      \
        CALL(kFileOpenStub, after);                                                                        \
    RESUME(after)                                                                                          \
        RUN(4);                                                                                            \
        r[S2] = r[V0];                                                                                     \
        r[S1] -= 1;
// The close of s2, then the result slot in v0 and the epilogue of the five saved words.
#define CARD_FILE_CLOSE_AND_OUT(frame, after, out)                                                         \
        RUN(2);                                                                                            \
        r[A0] = r[S2];                                                                                     \
        CALL(kFileCloseStub, after);                                                                       \
    RESUME(after)                                                                                          \
        r[V0] = LOAD32(r[SP] + 36);                                                                        \
    LABEL(out)                                                                                             \
        r[S0] = LOAD32(r[SP] + 16);                                                                        \
        r[S1] = LOAD32(r[SP] + 20);                                                                        \
        r[S2] = LOAD32(r[SP] + 24);                                                                        \
        r[S3] = LOAD32(r[SP] + 28);                                                                        \
        r[RA] = LOAD32(r[SP] + 32);                                                                        \
        RUN(2);                                                                                            \
        r[SP] += frame;                                                                                    \
        RETURN();

// The transfer of the request's buffer and count through `stub`: the
// attempts reset, the buffer and the count read again at every attempt, the result (0 when
// every attempt failed; a short count stands) kept at sp+36 across the close, the epilogue.
#define CARD_TRANSFER(stub, reset, loop, after, failed, wait, waited, close, closed, out)                   \
    LABEL(reset)                                                                                           \
        RUN(1);                                                                                            \
        r[S1] = kCardAttempts;                                                                             \
    LABEL(loop)                                                                                            \
        r[A1] = LOAD32(r[S0] + kCardReqBuffer);                                                            \
        r[A2] = LOAD32(r[S0] + kCardReqCount);                                                             \
        RUN(2);                                                                                            \
        r[A0] = r[S2];                                                                                     \
        CALL(stub, after);                                                                                 \
    RESUME(after)                                                                                          \
        RUN(3);                                                                                            \
        r[S1] -= 1;                                                                                        \
        STORE32(r[SP] + 36, r[V0]);                                                                        \
        GOTO_IF(r[V0] != kFailed, close);                                                                  \
    NOT_TAKEN(failed)                                                                                      \
        CARD_TRANSFER_RETRY(0, close, wait, waited, loop)                                                  \
    LABEL(close)                                                                                           \
        CARD_FILE_CLOSE_AND_OUT(40, closed, out)

// memcard_file_read(a0 port, a1 request): s0 the request, s1 the attempts left, s2 the
// descriptor; the read's result kept at sp+36 across the close.
GAME_ROUTINE(kCardFileRead, 57, 0x800FE344, not_taken(0x800FE350), 0x800FE364, 0x800FE374, not_taken(0x800FE384),
             not_taken(0x800FE38C), 0x800FE394, label(0x800FE39C), label(0x800FE3A0), 0x800FE3B0, not_taken(0x800FE3C0),
             not_taken(0x800FE3C8), 0x800FE3D0, label(0x800FE3D8), 0x800FE3E0, label(0x800FE3E4))
{
    ROUTINE_BEGIN
        CARD_FILE_PROLOGUE(40, 0x800FE344)
    RESUME(0x800FE344)
        RUN(3);
        GOTO_IF(std::exchange(r[V0], 0) > kCardNameMost, 0x800FE3E4);
    NOT_TAKEN(0x800FE350)
        CARD_NAME_COPY(0x800FE364)
    // The open, until a descriptor comes or the attempts run out (nothing to close then).
    RESUME(0x800FE364)
        CARD_OPEN(kCardReadMode, 0x800FE374)
        GOTO_IF(r[V0] != kFailed, 0x800FE39C);
    NOT_TAKEN(0x800FE384)
        CARD_RETRY(0, 0x800FE3E4, 0x800FE38C, 0x800FE394, 0x800FE364)
    // The read.
        CARD_TRANSFER(kFileReadStub, 0x800FE39C, 0x800FE3A0, 0x800FE3B0, 0x800FE3C0,
                      0x800FE3C8, 0x800FE3D0, 0x800FE3D8, 0x800FE3E0, 0x800FE3E4)
    ROUTINE_END
}

// memcard_file_write(a0 port, a1 request, a2 0 when the file is new): s3 the flag. A new
// file is created with its size in 8192-byte blocks (rounded up, the count read again at
// every attempt) and closed at once; then it is opened for writing.
GAME_ROUTINE(kCardFileWrite, 85, 0x800FE434, not_taken(0x800FE440), 0x800FE454, label(0x800FE45C),
             0x800FE484, not_taken(0x800FE494), not_taken(0x800FE49C), 0x800FE4A4, label(0x800FE4AC), 0x800FE4B4,
             label(0x800FE4B8), 0x800FE4C8, not_taken(0x800FE4D8), not_taken(0x800FE4E0), 0x800FE4E8, label(0x800FE4F0),
             label(0x800FE4F4), 0x800FE504, not_taken(0x800FE514), not_taken(0x800FE51C), 0x800FE524, label(0x800FE52C),
             0x800FE534, label(0x800FE538))
{
    ROUTINE_BEGIN
        CARD_FILE_PROLOGUE(40, 0x800FE434, RUN(3); r[S3] = r[A2];)
    RESUME(0x800FE434)
        RUN(3);
        GOTO_IF(std::exchange(r[V0], 0) > kCardNameMost, 0x800FE538);
    NOT_TAKEN(0x800FE440)
        CARD_NAME_COPY(0x800FE454)
    RESUME(0x800FE454)
        RUN(2);
        GOTO_IF(r[S3] != 0, 0x800FE4B8);
    LABEL(0x800FE45C)
    {
        const u32 count = LOAD32(r[S0] + kCardReqCount);
        const u32 blocks = (count >> kCardBlockShift) + ((count & ((1u << kCardBlockShift) - 1)) != 0 ? 1 : 0);
        RUN(9);
        r[A0] = kCardPath;
        r[A1] = (blocks << 16) | kCardCreateMode;
    }
        CALL(kFileOpenStub, 0x800FE484);
    RESUME(0x800FE484)
        RUN(4);
        r[S2] = r[V0];
        r[S1] -= 1;
        GOTO_IF(r[V0] != kFailed, 0x800FE4AC);
    NOT_TAKEN(0x800FE494)
        CARD_RETRY(0, 0x800FE538, 0x800FE49C, 0x800FE4A4, 0x800FE45C)
    LABEL(0x800FE4AC)
        RUN(2);
        r[A0] = r[S2];
        CALL(kFileCloseStub, 0x800FE4B4);
    RESUME(0x800FE4B4)
        RUN(1);
        r[S1] = kCardAttempts;
    LABEL(0x800FE4B8)
        CARD_OPEN(kCardWriteMode, 0x800FE4C8)
        GOTO_IF(r[V0] != kFailed, 0x800FE4F0);
    NOT_TAKEN(0x800FE4D8)
        CARD_RETRY(0, 0x800FE538, 0x800FE4E0, 0x800FE4E8, 0x800FE4B8)
        CARD_TRANSFER(kFileWriteStub, 0x800FE4F0, 0x800FE4F4, 0x800FE504, 0x800FE514,
                      0x800FE51C, 0x800FE524, 0x800FE52C, 0x800FE534, 0x800FE538)
    ROUTINE_END
}

// memcard_file_compare(a0 port, a1 request): s3 the byte index, the result kept at sp+36
// (each branch's delay slot stores the result its taken way leaves with), the byte read at
// sp+40. One kernel read a byte, nothing buffered.
GAME_ROUTINE(kCardFileCompare, 73, 0x800FE584, not_taken(0x800FE590), 0x800FE5A4, 0x800FE5B4, not_taken(0x800FE5C4),
             not_taken(0x800FE5CC), 0x800FE5D4, label(0x800FE5DC), label(0x800FE5EC), label(0x800FE5F0), 0x800FE600,
             not_taken(0x800FE60C), not_taken(0x800FE614), 0x800FE61C, label(0x800FE624), not_taken(0x800FE63C),
             label(0x800FE650), 0x800FE658, label(0x800FE65C))
{
    ROUTINE_BEGIN
        CARD_FILE_PROLOGUE(48, 0x800FE584, RUN(2);)
    RESUME(0x800FE584)
        RUN(3);
        GOTO_IF(std::exchange(r[V0], 1) > kCardNameMost, 0x800FE65C);
    NOT_TAKEN(0x800FE590)
        CARD_NAME_COPY(0x800FE5A4)
    RESUME(0x800FE5A4)
        CARD_OPEN(kCardReadMode, 0x800FE5B4)
        GOTO_IF(r[V0] != kFailed, 0x800FE5DC);
    NOT_TAKEN(0x800FE5C4)
        CARD_RETRY(1, 0x800FE65C, 0x800FE5CC, 0x800FE5D4, 0x800FE5A4)
    LABEL(0x800FE5DC)
        r[V0] = LOAD32(r[S0] + kCardReqCount);
        RUN(2);
        r[S3] = 0;
        STORE32(r[SP] + 36, 0);
        GOTO_IF(r[V0] == 0, 0x800FE650);
    LABEL(0x800FE5EC)
        RUN(1);
        r[S1] = kCardAttempts;
    LABEL(0x800FE5F0)
        RUN(4);
        r[A0] = r[S2];
        r[A1] = r[SP] + 40;
        r[A2] = 1;
        CALL(kFileReadStub, 0x800FE600);
    RESUME(0x800FE600)
        RUN(3);
        r[S1] -= 1;
        GOTO_IF(r[V0] != kFailed, 0x800FE624);
    NOT_TAKEN(0x800FE60C)
        CARD_TRANSFER_RETRY(1, 0x800FE650, 0x800FE614, 0x800FE61C, 0x800FE5F0)
    LABEL(0x800FE624)
        r[V0] = LOAD8U(r[SP] + 40);
        r[A0] = LOAD32(r[S0] + kCardReqBuffer);
        RUN(1);
        r[A0] += r[S3];
        r[V1] = LOAD8U(r[A0]);
        RUN(1);
        STORE32(r[SP] + 36, 2);
        GOTO_IF(r[V0] != r[V1], 0x800FE650);
    NOT_TAKEN(0x800FE63C)
        RUN(1);
        r[S3] += 1;
        r[V0] = LOAD32(r[S0] + kCardReqCount);
        RUN(2);
        STORE32(r[SP] + 36, 0);
        GOTO_IF(r[S3] < r[V0], 0x800FE5EC);
    LABEL(0x800FE650)
        CARD_FILE_CLOSE_AND_OUT(48, 0x800FE658, 0x800FE65C)
    ROUTINE_END
}

// memcard_dir_list(a0 port, a1 name or 0, a2 summary): s0 the summary, the directory entry
// at sp+16, the name kept in its home word (sp+68) across the length call.
GAME_ROUTINE(kCardDirList, 48, not_taken(0x800FE870), 0x800FE878, not_taken(0x800FE884), 0x800FE894, 0x800FE8A0,
             label(0x800FE8A8), 0x800FE8C4, label(0x800FE8CC), 0x800FE8F0, label(0x800FE8F8))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 64;
        STORE32(r[SP] + 56, r[S0]);
        STORE32(r[SP] + 60, r[RA]);
        RUN(1);
        r[S0] = r[A2];
        STORE16(r[A2] + kCardSumFiles, 0);
        STORE32(r[A2] + kCardSumSizes, 0);
        RUN(1);
        STORE8(kCardPathDigit, r[A0] + 0x30);
        RUN(2);
        r[A0] = r[A1];
        GOTO_IF(r[A1] == 0, 0x800FE8A8);
    // The named search; a name too long for the path counts as not found.
    NOT_TAKEN(0x800FE870)
        RUN(1);
        STORE32(r[SP] + 68, r[A1]);
        CALL(kStrlenStub, 0x800FE878);
    RESUME(0x800FE878)
        RUN(2);
        STORE16(r[S0] + kCardSumFound, 0);
        GOTO_IF(r[V0] > kCardNameMost, 0x800FE8A8);
    NOT_TAKEN(0x800FE884)
        RUN(1);
        r[A1] = LOAD32(r[SP] + 68);
        RUN(2);
        r[A0] = kCardPathName;
        CALL(kStrcpyStub, 0x800FE894);
    // strcpy gives back its destination: the path is five bytes in front of it.
    RESUME(0x800FE894)
        RUN(3);
        r[A1] = r[SP] + 16;
        r[A0] = r[V0] - (kCardPathName - kCardPath);
        CALL(kFirstFileStub, 0x800FE8A0);
    RESUME(0x800FE8A0)
        RUN(1);
        STORE16(r[S0] + kCardSumFound, r[V0] != 0 ? 1 : 0);
    // Every file: the prefix and a wildcard.
    LABEL(0x800FE8A8)
        RUN(2);
        STORE8(kCardPathName, '*');
        STORE8(kCardPathName + 1, 0);
        RUN(3);
        r[A0] = kCardPath;
        r[A1] = r[SP] + 16;
        CALL(kFirstFileStub, 0x800FE8C4);
    RESUME(0x800FE8C4)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FE8F8);
    LABEL(0x800FE8CC)
        r[V0] = LOAD16U(r[S0] + kCardSumFiles);
        r[V1] = LOAD32(r[SP] + 16 + kCardEntrySize);
        r[A1] = LOAD32(r[S0] + kCardSumSizes);
        RUN(2);
        STORE16(r[S0] + kCardSumFiles, r[V0] + 1);
        STORE32(r[S0] + kCardSumSizes, r[A1] + r[V1]);
        RUN(2);
        r[A0] = r[SP] + 16;
        CALL(kNextFileStub, 0x800FE8F0);
    RESUME(0x800FE8F0)
        RUN(2);
        GOTO_IF(std::exchange(r[V0], 1) != 0, 0x800FE8CC);
    LABEL(0x800FE8F8)
        r[S0] = LOAD32(r[SP] + 56);
        r[RA] = LOAD32(r[SP] + 60);
        RUN(2);
        r[SP] += 64;
        RETURN();
    ROUTINE_END
}

// memcard_name_list(a0 port, a1 slots): s0 the next slot; the search path copied byte by
// byte to sp+16 and the port added to its third byte, the directory entry at sp+24.
GAME_ROUTINE(kCardNameList, 40, 0x800FE970, label(0x800FE978), 0x800FE984, 0x800FE990, label(0x800FE998))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= 72;
        STORE32(r[SP] + 64, r[S0]);
        STORE32(r[SP] + 68, r[RA]);
        RUN(3);
        r[S0] = r[A1];
#define CARD_SEARCH_PATH_BYTE(i)                                                                           \
        r[V0] = LOAD8U(kCardSearchPath + (i));                                                             \
        STORE8(r[SP] + 16 + (i), r[V0]);
        REPEAT(7, CARD_SEARCH_PATH_BYTE)
#undef CARD_SEARCH_PATH_BYTE
        r[V0] = LOAD8U(r[SP] + 18);
        RUN(1);
        STORE8(r[SP] + 18, r[V0] + r[A0]);
        RUN(3);
        r[A1] = r[SP] + 24;
        r[A0] = r[SP] + 16;
        CALL(kFirstFileStub, 0x800FE970);
    RESUME(0x800FE970)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800FE998);
    LABEL(0x800FE978)
        RUN(3);
        r[A0] = r[S0];
        r[A1] = r[SP] + 24;
        CALL(kStrcpyStub, 0x800FE984);
    RESUME(0x800FE984)
        RUN(3);
        r[S0] += kCardNameSlot;
        r[A0] = r[SP] + 24;
        CALL(kNextFileStub, 0x800FE990);
    RESUME(0x800FE990)
        RUN(2);
        GOTO_IF(std::exchange(r[V0], 1) != 0, 0x800FE978);
    LABEL(0x800FE998)
        r[S0] = LOAD32(r[SP] + 64);
        r[RA] = LOAD32(r[SP] + 68);
        RUN(2);
        r[SP] += 72;
        RETURN();
    ROUTINE_END
}
