// The memory card's stream read and write: whole 128-byte sectors of a file between the card
// and a guest buffer. Synchronously, the calling thread moves one sector per driver call and
// waits for each; a write asks for the card's status after each run of sectors in one block,
// and moves a sector the card reports as failed to a replacement frame. Asynchronously, the
// first sector is started and the card's completion steps move the rest.
//
// A transfer ends at the end of the file: at most the sectors up to the file's size are
// moved, and the count of those is the result, as it is when the file's block chain ends
// before its size does. No sector outside the file's blocks is ever addressed, and an
// asynchronous transfer that has nothing left to move ends at once, as one of no sectors
// does. A first sector the driver refuses releases the port again, so the failed start does
// not leave the port busy. A failure report on the first sector of a run (which can name no
// sector of this transfer) ends the transfer with that code instead of relocating a sector
// with bytes from outside the caller's buffer. A unit that names neither port is refused as
// a busy port.
#include "translated_bios/card_file_ops_addresses.h"
#include "translated_bios/card_fs_addresses.h"
#include "translated_bios/routine_set.h"

using namespace kit;
using namespace virezazi::cardfs;

namespace {
// Both frames: the run's length, its first card sector and the byte count that is a whole
// transfer, then s0-s7 and ra.
constexpr u32 kRunLength = 16;
constexpr u32 kRunSector = 20;
constexpr u32 kWhole = 24;
constexpr u32 kSaves = 32;
constexpr u32 kFrame = 72;
static_assert(kSaves + 36 <= kFrame);
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr u32 kWriteReportedFailed = 4;  // the wait's code: the write before this one failed
}

// a0 = descriptor, a1 = buffer, a2 = length: synchronously the bytes read (the length, or
// fewer at the file's end), else the negated code of the port's last failed transfer;
// asynchronously 0 when started. -1 when the port is busy, the position is not a whole
// sector inside the file (error 22) or the first sector is refused (error 16).
// s0 = descriptor, s1 = the run's place in the buffer, s2 = length, s3 = port, s4 = sector
// index, s5 = sectors left, s6 = sectors of whole runs, s7 = bytes of the current run.
BIOS_ROUTINE(VireZAZI, 1FC02640, 217, not_taken(0xBFC02684), 0xBFC02694, 0xBFC0269C, not_taken(0xBFC026B8),
             not_taken(0xBFC026DC), 0xBFC026E4, not_taken(0xBFC026F4), 0xBFC026F8, not_taken(0xBFC02700), 0xBFC02728,
             not_taken(0xBFC02734), 0xBFC0273C, 0xBFC0274C, 0xBFC02770, not_taken(0xBFC0277C), 0xBFC02784,
             not_taken(0xBFC02790), 0xBFC0279C, not_taken(0xBFC027B0), 0xBFC027C8, 0xBFC027D0, not_taken(0xBFC027F8),
             0xBFC02804, not_taken(0xBFC02814), 0xBFC02834, 0xBFC0283C, 0xBFC02858, 0xBFC02860, 0xBFC02870,
             not_taken(0xBFC0287C), 0xBFC02888, 0xBFC028B8, not_taken(0xBFC028C4), 0xBFC028D0, 0xBFC028DC, 0xBFC028E4,
             0xBFC028E8, label(0xBFC02914))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaves + 0, r[S0]);
        STORE32(r[SP] + kSaves + 4, r[S1]);
        STORE32(r[SP] + kSaves + 8, r[S2]);
        STORE32(r[SP] + kSaves + 12, r[S3]);
        STORE32(r[SP] + kSaves + 16, r[S4]);
        STORE32(r[SP] + kSaves + 20, r[S5]);
        STORE32(r[SP] + kSaves + 24, r[S6]);
        STORE32(r[SP] + kSaves + 28, r[S7]);
        STORE32(r[SP] + kSaves + 32, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[S3] = port_of(r[T0]);
        GOTO_IF(r[S3] >= ops::kPorts, 0xBFC028E4);
    NOT_TAKEN(0xBFC02684)
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC028E4);
    RESUME(0xBFC02694)
        RUN(2);
        CALL(kCardReset, 0xBFC0269C);
    RESUME(0xBFC0269C)
        r[T0] = LOAD32(r[S0] + kFdPosition);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(5);
        GOTO_IF((r[T0] & 0x7F) != 0 || r[T0] >= r[T1], 0xBFC028DC);
    NOT_TAKEN(0xBFC026B8)
        RUN(6);
        r[S4] = r[T0] >> 7;
        r[S5] = static_cast<u32>(static_cast<i32>(r[S2]) / 128);
        if (static_cast<i32>(r[S5]) < 0)
            r[S5] = 0;
        r[T2] = (r[T1] >> 7) - r[S4];
        STORE32(r[SP] + kWhole, r[S2]);
        RUN(2);
        GOTO_IF(r[S5] <= r[T2], 0xBFC026E4);
    NOT_TAKEN(0xBFC026DC)
        RUN(1);
        r[S5] = r[T2];
        STORE32(r[SP] + kWhole, r[T2] << 7);
    RESUME(0xBFC026E4)
        r[T0] = LOAD32(r[S0] + ops::kFdMode);
        RUN(3);
        GOTO_IF((r[T0] & ops::kModeAsync) != 0, 0xBFC02804);
    NOT_TAKEN(0xBFC026F4)
        RUN(1);
        r[S6] = 0;
    RESUME(0xBFC026F8)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC027D0);
    NOT_TAKEN(0xBFC02700)
        RUN(5);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        if (r[T0] > r[S5])
            r[T0] = r[S5];
        STORE32(r[SP] + kRunLength, r[T0]);
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02728);
    RESUME(0xBFC02728)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC027C8);
    NOT_TAKEN(0xBFC02734)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC0273C)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC0274C);
    RESUME(0xBFC0274C)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC02770);
    RESUME(0xBFC02770)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC027D0);
    NOT_TAKEN(0xBFC0277C)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC02784);
    RESUME(0xBFC02784)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC0279C);
    NOT_TAKEN(0xBFC02790)
        RUN(1);
        STORE32(ops::kSyncError + 4 * r[S3], r[V0]);
        RUN(1);
        GOTO(0xBFC027D0);
    RESUME(0xBFC0279C)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(4);
        r[S7] += kFrameBytes;
        GOTO_IF(r[S7] < kFrameBytes * r[T0], 0xBFC0273C);
    NOT_TAKEN(0xBFC027B0)
        RUN(6);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC026F8);
    RESUME(0xBFC027C8)
        // The chain ends before the size does: the file ends here.
        RUN(1);
        STORE32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC027D0)
        STORE32(r[S0] + kFdError, 0);
        r[T0] = LOAD32(r[S0] + kFdPosition);
        RUN(2);
        STORE32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        STORE32(kPortState + 4 * r[S3], 0);
        r[T1] = LOAD32(r[SP] + kWhole);
        RUN(3);
        r[V0] = r[S6] << 7;
        GOTO_IF(r[V0] == r[T1], 0xBFC028E8);
    NOT_TAKEN(0xBFC027F8)
        r[T2] = LOAD32(ops::kSyncError + 4 * r[S3]);
        RUN(2);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC028E8);
    RESUME(0xBFC02804)
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC028E4);
    NOT_TAKEN(0xBFC02814)
        RUN(1);
        STORE32(kPortState + 4 * r[S3], 2);
        STORE32(ops::kOpIndex + 4 * r[S3], r[S4]);
        STORE32(ops::kOpRemaining + 4 * r[S3], r[S5]);
        STORE32(ops::kOpBuffer + 4 * r[S3], r[S1]);
        STORE32(ops::kOpDescriptor + 4 * r[S3], r[S0]);
        RUN(2);
        CALL(kCardReset, 0xBFC02834);
    RESUME(0xBFC02834)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0xBFC02860);
    RESUME(0xBFC0283C)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        STORE32(kIoDone, 1);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC02858);
    RESUME(0xBFC02858)
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC028E8);
    RESUME(0xBFC02860)
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02870);
    RESUME(0xBFC02870)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC0283C);
    NOT_TAKEN(0xBFC0287C)
        RUN(2);
        r[A0] = r[S3];
        r[A1] = r[V0];
        STORE32(r[SP] + kRunSector, r[V0]);
        CALL(ops::kReplacementFrame, 0xBFC02888);
    RESUME(0xBFC02888)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0];
        STORE32(ops::kOpSector + 4 * r[S3], r[A1]);
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC028B8);
    RESUME(0xBFC028B8)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0xBFC028D0);
    NOT_TAKEN(0xBFC028C4)
        STORE32(kPortState + 4 * r[S3], 0);
        RUN(2);
        r[V0] = kNone;
        GOTO(0xBFC028E8);
    RESUME(0xBFC028D0)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[V0] = 0;
        GOTO(0xBFC028E8);
    RESUME(0xBFC028DC)
        RUN(1);
        STORE32(r[S0] + kFdError, ops::kErrInvalid);
    RESUME(0xBFC028E4)
        RUN(1);
        r[V0] = kNone;
    RESUME(0xBFC028E8)
        r[S0] = LOAD32(r[SP] + kSaves + 0);
        r[S1] = LOAD32(r[SP] + kSaves + 4);
        r[S2] = LOAD32(r[SP] + kSaves + 8);
        r[S3] = LOAD32(r[SP] + kSaves + 12);
        r[S4] = LOAD32(r[SP] + kSaves + 16);
        r[S5] = LOAD32(r[SP] + kSaves + 20);
        r[S6] = LOAD32(r[SP] + kSaves + 24);
        r[S7] = LOAD32(r[SP] + kSaves + 28);
        r[RA] = LOAD32(r[SP] + kSaves + 32);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    LABEL(0xBFC02914)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(36);
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = buffer, a2 = length: as the read, the other way. A wait that reports
// the write before the one just made as failed relocates that sector with its bytes, and so
// does the status request's report after a run's last sector; a failed relocation is code 1.
BIOS_ROUTINE(VireZAZI, 1FC029A4, 269, not_taken(0xBFC029E8), 0xBFC029F8, 0xBFC02A00, not_taken(0xBFC02A1C),
             not_taken(0xBFC02A40), 0xBFC02A48, not_taken(0xBFC02A58), 0xBFC02A5C, not_taken(0xBFC02A64), 0xBFC02A8C,
             not_taken(0xBFC02A98), 0xBFC02AA0, 0xBFC02AB0, 0xBFC02AD4, not_taken(0xBFC02AE0), 0xBFC02AE8,
             not_taken(0xBFC02AF4), not_taken(0xBFC02B00), not_taken(0xBFC02B0C), 0xBFC02B1C, 0xBFC02B38, 0xBFC02B44,
             not_taken(0xBFC02B58), 0xBFC02B64, not_taken(0xBFC02B70), 0xBFC02B78, not_taken(0xBFC02B84),
             not_taken(0xBFC02B90), 0xBFC02BA8, 0xBFC02BC8, 0xBFC02BD4, 0xBFC02BF0, 0xBFC02BF4, 0xBFC02C00, 0xBFC02C08,
             not_taken(0xBFC02C30), 0xBFC02C3C, not_taken(0xBFC02C4C), 0xBFC02C6C, 0xBFC02C74, 0xBFC02C90, 0xBFC02C98,
             0xBFC02CA8, not_taken(0xBFC02CB4), 0xBFC02CC0, 0xBFC02CF0, not_taken(0xBFC02CFC), 0xBFC02D08, 0xBFC02D14,
             0xBFC02D1C, 0xBFC02D20, label(0xBFC02D4C))
{
    ROUTINE_BEGIN
        RUN(1);
        r[SP] -= kFrame;
        STORE32(r[SP] + kSaves + 0, r[S0]);
        STORE32(r[SP] + kSaves + 4, r[S1]);
        STORE32(r[SP] + kSaves + 8, r[S2]);
        STORE32(r[SP] + kSaves + 12, r[S3]);
        STORE32(r[SP] + kSaves + 16, r[S4]);
        STORE32(r[SP] + kSaves + 20, r[S5]);
        STORE32(r[SP] + kSaves + 24, r[S6]);
        STORE32(r[SP] + kSaves + 28, r[S7]);
        STORE32(r[SP] + kSaves + 32, r[RA]);
        RUN(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[T0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[S3] = port_of(r[T0]);
        GOTO_IF(r[S3] >= ops::kPorts, 0xBFC02D1C);
    NOT_TAKEN(0xBFC029E8)
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02D1C);
    RESUME(0xBFC029F8)
        RUN(2);
        CALL(kCardReset, 0xBFC02A00);
    RESUME(0xBFC02A00)
        r[T0] = LOAD32(r[S0] + kFdPosition);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(5);
        GOTO_IF((r[T0] & 0x7F) != 0 || r[T0] >= r[T1], 0xBFC02D14);
    NOT_TAKEN(0xBFC02A1C)
        RUN(6);
        r[S4] = r[T0] >> 7;
        r[S5] = static_cast<u32>(static_cast<i32>(r[S2]) / 128);
        if (static_cast<i32>(r[S5]) < 0)
            r[S5] = 0;
        r[T2] = (r[T1] >> 7) - r[S4];
        STORE32(r[SP] + kWhole, r[S2]);
        RUN(2);
        GOTO_IF(r[S5] <= r[T2], 0xBFC02A48);
    NOT_TAKEN(0xBFC02A40)
        RUN(1);
        r[S5] = r[T2];
        STORE32(r[SP] + kWhole, r[T2] << 7);
    RESUME(0xBFC02A48)
        r[T0] = LOAD32(r[S0] + ops::kFdMode);
        RUN(3);
        GOTO_IF((r[T0] & ops::kModeAsync) != 0, 0xBFC02C3C);
    NOT_TAKEN(0xBFC02A58)
        RUN(1);
        r[S6] = 0;
    RESUME(0xBFC02A5C)
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC02C08);
    NOT_TAKEN(0xBFC02A64)
        RUN(5);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        if (r[T0] > r[S5])
            r[T0] = r[S5];
        STORE32(r[SP] + kRunLength, r[T0]);
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02A8C);
    RESUME(0xBFC02A8C)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC02C00);
    NOT_TAKEN(0xBFC02A98)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC02AA0)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC02AB0);
    RESUME(0xBFC02AB0)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02AD4);
    RESUME(0xBFC02AD4)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02C08);
    NOT_TAKEN(0xBFC02AE0)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC02AE8);
    RESUME(0xBFC02AE8)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02B44);
    NOT_TAKEN(0xBFC02AF4)
        RUN(3);
        GOTO_IF(r[V0] != kWriteReportedFailed, 0xBFC02BF4);
    NOT_TAKEN(0xBFC02B00)
        // The sector before this one failed; on a run's first sector no such sector is ours.
        RUN(3);
        GOTO_IF(r[S7] == 0, 0xBFC02BF4);
    NOT_TAKEN(0xBFC02B0C)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7) - 1;
        CALL(ops::kReplacementFrame, 0xBFC02B1C);
    RESUME(0xBFC02B1C)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7) - 1;
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02B38);
    RESUME(0xBFC02B38)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02BF0);
    RESUME(0xBFC02B44)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(4);
        r[S7] += kFrameBytes;
        GOTO_IF(r[S7] < kFrameBytes * r[T0], 0xBFC02AA0);
    NOT_TAKEN(0xBFC02B58)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        CALL(ops::kStartStatus, 0xBFC02B64);
    RESUME(0xBFC02B64)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02C08);
    NOT_TAKEN(0xBFC02B70)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC02B78);
    RESUME(0xBFC02B78)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02BD4);
    NOT_TAKEN(0xBFC02B84)
        RUN(3);
        GOTO_IF(r[V0] != kWriteReportedFailed, 0xBFC02BF4);
    NOT_TAKEN(0xBFC02B90)
        r[T0] = LOAD32(r[SP] + kRunSector);
        r[T1] = LOAD32(r[SP] + kRunLength);
        RUN(4);
        r[A0] = r[S3];
        r[A1] = r[T0] + r[T1] - 1;
        CALL(ops::kReplacementFrame, 0xBFC02BA8);
    RESUME(0xBFC02BA8)
        r[T0] = LOAD32(r[SP] + kRunSector);
        r[T1] = LOAD32(r[SP] + kRunLength);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + r[T1] - 1;
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(2);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02BC8);
    RESUME(0xBFC02BC8)
        RUN(3);
        GOTO_IF(r[V0] == 0, 0xBFC02BF0);
    RESUME(0xBFC02BD4)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(6);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC02A5C);
    RESUME(0xBFC02BF0)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC02BF4)
        RUN(1);
        STORE32(ops::kSyncError + 4 * r[S3], r[V0]);
        RUN(1);
        GOTO(0xBFC02C08);
    RESUME(0xBFC02C00)
        // The chain ends before the size does: the file ends here.
        RUN(1);
        STORE32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC02C08)
        STORE32(r[S0] + kFdError, 0);
        r[T0] = LOAD32(r[S0] + kFdPosition);
        RUN(2);
        STORE32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        STORE32(kPortState + 4 * r[S3], 0);
        r[T1] = LOAD32(r[SP] + kWhole);
        RUN(3);
        r[V0] = r[S6] << 7;
        GOTO_IF(r[V0] == r[T1], 0xBFC02D20);
    NOT_TAKEN(0xBFC02C30)
        r[T2] = LOAD32(ops::kSyncError + 4 * r[S3]);
        RUN(2);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC02D20);
    RESUME(0xBFC02C3C)
        r[T1] = LOAD32(kPortState + 4 * r[S3]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02D1C);
    NOT_TAKEN(0xBFC02C4C)
        RUN(1);
        STORE32(kPortState + 4 * r[S3], 3);
        STORE32(ops::kOpIndex + 4 * r[S3], r[S4]);
        STORE32(ops::kOpRemaining + 4 * r[S3], r[S5]);
        STORE32(ops::kOpBuffer + 4 * r[S3], r[S1]);
        STORE32(ops::kOpDescriptor + 4 * r[S3], r[S0]);
        RUN(2);
        CALL(kCardReset, 0xBFC02C6C);
    RESUME(0xBFC02C6C)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0xBFC02C98);
    RESUME(0xBFC02C74)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        STORE32(kIoDone, 1);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC02C90);
    RESUME(0xBFC02C90)
        RUN(2);
        r[V0] = 0;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02C98)
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02CA8);
    RESUME(0xBFC02CA8)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC02C74);
    NOT_TAKEN(0xBFC02CB4)
        RUN(2);
        r[A0] = r[S3];
        r[A1] = r[V0];
        STORE32(r[SP] + kRunSector, r[V0]);
        CALL(ops::kReplacementFrame, 0xBFC02CC0);
    RESUME(0xBFC02CC0)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0];
        STORE32(ops::kOpSector + 4 * r[S3], r[A1]);
        RUN(1);
        STORE32(r[S0] + kFdError, kErrBusy);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(4);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02CF0);
    RESUME(0xBFC02CF0)
        RUN(3);
        GOTO_IF(r[V0] != 0, 0xBFC02D08);
    NOT_TAKEN(0xBFC02CFC)
        STORE32(kPortState + 4 * r[S3], 0);
        RUN(2);
        r[V0] = kNone;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02D08)
        RUN(1);
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[V0] = 0;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02D14)
        RUN(1);
        STORE32(r[S0] + kFdError, ops::kErrInvalid);
    RESUME(0xBFC02D1C)
        RUN(1);
        r[V0] = kNone;
    RESUME(0xBFC02D20)
        r[S0] = LOAD32(r[SP] + kSaves + 0);
        r[S1] = LOAD32(r[SP] + kSaves + 4);
        r[S2] = LOAD32(r[SP] + kSaves + 8);
        r[S3] = LOAD32(r[SP] + kSaves + 12);
        r[S4] = LOAD32(r[SP] + kSaves + 16);
        r[S5] = LOAD32(r[SP] + kSaves + 20);
        r[S6] = LOAD32(r[SP] + kSaves + 24);
        r[S7] = LOAD32(r[SP] + kSaves + 28);
        r[RA] = LOAD32(r[SP] + kSaves + 32);
        RUN(2);
        r[SP] += kFrame;
        RETURN();
    LABEL(0xBFC02D4C)
        // The words after the return's delay slot up to the next routine: no path runs them.
        RUN(35);
        RETURN();
    ROUTINE_END
}
