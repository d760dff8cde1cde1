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
BIOS_ROUTINE(VireZAZI, 1FC02640, 217, 0xBFC02694, 0xBFC0269C, 0xBFC026E4, 0xBFC026F8, 0xBFC02728, 0xBFC0273C, 0xBFC0274C, 0xBFC02770, 0xBFC02784, 0xBFC0279C, 0xBFC027C8, 0xBFC027D0, 0xBFC02804, 0xBFC02834, 0xBFC0283C, 0xBFC02858, 0xBFC02860, 0xBFC02870, 0xBFC02888, 0xBFC028B8, 0xBFC028D0, 0xBFC028DC, 0xBFC028E4, 0xBFC028E8)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= kFrame;
        k.store32(r[SP] + kSaves + 0, r[S0]);
        k.store32(r[SP] + kSaves + 4, r[S1]);
        k.store32(r[SP] + kSaves + 8, r[S2]);
        k.store32(r[SP] + kSaves + 12, r[S3]);
        k.store32(r[SP] + kSaves + 16, r[S4]);
        k.store32(r[SP] + kSaves + 20, r[S5]);
        k.store32(r[SP] + kSaves + 24, r[S6]);
        k.store32(r[SP] + kSaves + 28, r[S7]);
        k.store32(r[SP] + kSaves + 32, r[RA]);
        k.run(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[T0] = k.load32(r[S0] + kFdUnit);
        k.run(3);
        r[S3] = port_of(r[T0]);
        if (r[S3] >= ops::kPorts)
            GOTO(0xBFC028E4);
        r[T1] = k.load32(kPortState + 4 * r[S3]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC028E4);
    RESUME(0xBFC02694)
        k.run(2);
        CALL(kCardReset, 0xBFC0269C);
    RESUME(0xBFC0269C)
        r[T0] = k.load32(r[S0] + kFdPosition);
        r[T1] = k.load32(r[S0] + kFdSize);
        k.run(5);
        if ((r[T0] & 0x7F) != 0 || r[T0] >= r[T1])
            GOTO(0xBFC028DC);
        k.run(6);
        r[S4] = r[T0] >> 7;
        r[S5] = static_cast<u32>(static_cast<i32>(r[S2]) / 128);
        if (static_cast<i32>(r[S5]) < 0)
            r[S5] = 0;
        r[T2] = (r[T1] >> 7) - r[S4];
        k.store32(r[SP] + kWhole, r[S2]);
        k.run(2);
        if (r[S5] <= r[T2])
            GOTO(0xBFC026E4);
        k.run(1);
        r[S5] = r[T2];
        k.store32(r[SP] + kWhole, r[T2] << 7);
    RESUME(0xBFC026E4)
        r[T0] = k.load32(r[S0] + ops::kFdMode);
        k.run(3);
        if ((r[T0] & ops::kModeAsync) != 0)
            GOTO(0xBFC02804);
        k.run(1);
        r[S6] = 0;
    RESUME(0xBFC026F8)
        k.run(2);
        if (static_cast<i32>(r[S5]) <= 0)
            GOTO(0xBFC027D0);
        k.run(5);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        if (r[T0] > r[S5])
            r[T0] = r[S5];
        k.store32(r[SP] + kRunLength, r[T0]);
        r[A1] = k.load32(r[S0] + kFdStart);
        k.run(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02728);
    RESUME(0xBFC02728)
        k.run(3);
        if (r[V0] == kNone)
            GOTO(0xBFC027C8);
        k.store32(r[SP] + kRunSector, r[V0]);
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC0273C)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC0274C);
    RESUME(0xBFC0274C)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7);
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(4);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC02770);
    RESUME(0xBFC02770)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC027D0);
        k.run(2);
        CALL(kCardWaitOutcome, 0xBFC02784);
    RESUME(0xBFC02784)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC0279C);
        k.run(1);
        k.store32(ops::kSyncError + 4 * r[S3], r[V0]);
        k.run(1);
        GOTO(0xBFC027D0);
    RESUME(0xBFC0279C)
        r[T0] = k.load32(r[SP] + kRunLength);
        k.run(4);
        r[S7] += kFrameBytes;
        if (r[S7] < kFrameBytes * r[T0])
            GOTO(0xBFC0273C);
        k.run(6);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC026F8);
    RESUME(0xBFC027C8)
        // The chain ends before the size does: the file ends here.
        k.run(1);
        k.store32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC027D0)
        k.store32(r[S0] + kFdError, 0);
        r[T0] = k.load32(r[S0] + kFdPosition);
        k.run(2);
        k.store32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        k.store32(kPortState + 4 * r[S3], 0);
        r[T1] = k.load32(r[SP] + kWhole);
        k.run(3);
        r[V0] = r[S6] << 7;
        if (r[V0] == r[T1])
            GOTO(0xBFC028E8);
        r[T2] = k.load32(ops::kSyncError + 4 * r[S3]);
        k.run(2);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC028E8);
    RESUME(0xBFC02804)
        r[T1] = k.load32(kPortState + 4 * r[S3]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC028E4);
        k.run(1);
        k.store32(kPortState + 4 * r[S3], 2);
        k.store32(ops::kOpIndex + 4 * r[S3], r[S4]);
        k.store32(ops::kOpRemaining + 4 * r[S3], r[S5]);
        k.store32(ops::kOpBuffer + 4 * r[S3], r[S1]);
        k.store32(ops::kOpDescriptor + 4 * r[S3], r[S0]);
        k.run(2);
        CALL(kCardReset, 0xBFC02834);
    RESUME(0xBFC02834)
        k.run(2);
        if (r[S5] != 0)
            GOTO(0xBFC02860);
    RESUME(0xBFC0283C)
        k.run(1);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        k.store32(kIoDone, 1);
        k.run(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC02858);
    RESUME(0xBFC02858)
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC028E8);
    RESUME(0xBFC02860)
        r[A1] = k.load32(r[S0] + kFdStart);
        k.run(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02870);
    RESUME(0xBFC02870)
        k.run(3);
        if (r[V0] == kNone)
            GOTO(0xBFC0283C);
        k.run(2);
        r[A0] = r[S3];
        r[A1] = r[V0];
        k.store32(r[SP] + kRunSector, r[V0]);
        CALL(ops::kReplacementFrame, 0xBFC02888);
    RESUME(0xBFC02888)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0];
        k.store32(ops::kOpSector + 4 * r[S3], r[A1]);
        k.run(1);
        k.store32(r[S0] + kFdError, kErrBusy);
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(4);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC028B8);
    RESUME(0xBFC028B8)
        k.run(3);
        if (r[V0] != 0)
            GOTO(0xBFC028D0);
        k.store32(kPortState + 4 * r[S3], 0);
        k.run(2);
        r[V0] = kNone;
        GOTO(0xBFC028E8);
    RESUME(0xBFC028D0)
        k.run(1);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        r[V0] = 0;
        GOTO(0xBFC028E8);
    RESUME(0xBFC028DC)
        k.run(1);
        k.store32(r[S0] + kFdError, ops::kErrInvalid);
    RESUME(0xBFC028E4)
        k.run(1);
        r[V0] = kNone;
    RESUME(0xBFC028E8)
        r[S0] = k.load32(r[SP] + kSaves + 0);
        r[S1] = k.load32(r[SP] + kSaves + 4);
        r[S2] = k.load32(r[SP] + kSaves + 8);
        r[S3] = k.load32(r[SP] + kSaves + 12);
        r[S4] = k.load32(r[SP] + kSaves + 16);
        r[S5] = k.load32(r[SP] + kSaves + 20);
        r[S6] = k.load32(r[SP] + kSaves + 24);
        r[S7] = k.load32(r[SP] + kSaves + 28);
        r[RA] = k.load32(r[SP] + kSaves + 32);
        k.run(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}

// a0 = descriptor, a1 = buffer, a2 = length: as the read, the other way. A wait that reports
// the write before the one just made as failed relocates that sector with its bytes, and so
// does the status request's report after a run's last sector; a failed relocation is code 1.
BIOS_ROUTINE(VireZAZI, 1FC029A4, 269, 0xBFC029F8, 0xBFC02A00, 0xBFC02A48, 0xBFC02A5C, 0xBFC02A8C, 0xBFC02AA0, 0xBFC02AB0, 0xBFC02AD4, 0xBFC02AE8, 0xBFC02B1C, 0xBFC02B38, 0xBFC02B44, 0xBFC02B64, 0xBFC02B78, 0xBFC02BA8, 0xBFC02BC8, 0xBFC02BD4, 0xBFC02BF0, 0xBFC02BF4, 0xBFC02C00, 0xBFC02C08, 0xBFC02C3C, 0xBFC02C6C, 0xBFC02C74, 0xBFC02C90, 0xBFC02C98, 0xBFC02CA8, 0xBFC02CC0, 0xBFC02CF0, 0xBFC02D08, 0xBFC02D14, 0xBFC02D1C, 0xBFC02D20)
{
    ROUTINE_BEGIN
        k.run(1);
        r[SP] -= kFrame;
        k.store32(r[SP] + kSaves + 0, r[S0]);
        k.store32(r[SP] + kSaves + 4, r[S1]);
        k.store32(r[SP] + kSaves + 8, r[S2]);
        k.store32(r[SP] + kSaves + 12, r[S3]);
        k.store32(r[SP] + kSaves + 16, r[S4]);
        k.store32(r[SP] + kSaves + 20, r[S5]);
        k.store32(r[SP] + kSaves + 24, r[S6]);
        k.store32(r[SP] + kSaves + 28, r[S7]);
        k.store32(r[SP] + kSaves + 32, r[RA]);
        k.run(3);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[T0] = k.load32(r[S0] + kFdUnit);
        k.run(3);
        r[S3] = port_of(r[T0]);
        if (r[S3] >= ops::kPorts)
            GOTO(0xBFC02D1C);
        r[T1] = k.load32(kPortState + 4 * r[S3]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC02D1C);
    RESUME(0xBFC029F8)
        k.run(2);
        CALL(kCardReset, 0xBFC02A00);
    RESUME(0xBFC02A00)
        r[T0] = k.load32(r[S0] + kFdPosition);
        r[T1] = k.load32(r[S0] + kFdSize);
        k.run(5);
        if ((r[T0] & 0x7F) != 0 || r[T0] >= r[T1])
            GOTO(0xBFC02D14);
        k.run(6);
        r[S4] = r[T0] >> 7;
        r[S5] = static_cast<u32>(static_cast<i32>(r[S2]) / 128);
        if (static_cast<i32>(r[S5]) < 0)
            r[S5] = 0;
        r[T2] = (r[T1] >> 7) - r[S4];
        k.store32(r[SP] + kWhole, r[S2]);
        k.run(2);
        if (r[S5] <= r[T2])
            GOTO(0xBFC02A48);
        k.run(1);
        r[S5] = r[T2];
        k.store32(r[SP] + kWhole, r[T2] << 7);
    RESUME(0xBFC02A48)
        r[T0] = k.load32(r[S0] + ops::kFdMode);
        k.run(3);
        if ((r[T0] & ops::kModeAsync) != 0)
            GOTO(0xBFC02C3C);
        k.run(1);
        r[S6] = 0;
    RESUME(0xBFC02A5C)
        k.run(2);
        if (static_cast<i32>(r[S5]) <= 0)
            GOTO(0xBFC02C08);
        k.run(5);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        if (r[T0] > r[S5])
            r[T0] = r[S5];
        k.store32(r[SP] + kRunLength, r[T0]);
        r[A1] = k.load32(r[S0] + kFdStart);
        k.run(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02A8C);
    RESUME(0xBFC02A8C)
        k.run(3);
        if (r[V0] == kNone)
            GOTO(0xBFC02C00);
        k.store32(r[SP] + kRunSector, r[V0]);
        k.run(1);
        r[S7] = 0;
    RESUME(0xBFC02AA0)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC02AB0);
    RESUME(0xBFC02AB0)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7);
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(4);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02AD4);
    RESUME(0xBFC02AD4)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02C08);
        k.run(2);
        CALL(kCardWaitOutcome, 0xBFC02AE8);
    RESUME(0xBFC02AE8)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02B44);
        k.run(3);
        if (r[V0] != kWriteReportedFailed)
            GOTO(0xBFC02BF4);
        // The sector before this one failed; on a run's first sector no such sector is ours.
        k.run(3);
        if (r[S7] == 0)
            GOTO(0xBFC02BF4);
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7) - 1;
        CALL(ops::kReplacementFrame, 0xBFC02B1C);
    RESUME(0xBFC02B1C)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + (r[S7] >> 7) - 1;
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(2);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02B38);
    RESUME(0xBFC02B38)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02BF0);
    RESUME(0xBFC02B44)
        r[T0] = k.load32(r[SP] + kRunLength);
        k.run(4);
        r[S7] += kFrameBytes;
        if (r[S7] < kFrameBytes * r[T0])
            GOTO(0xBFC02AA0);
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(2);
        CALL(ops::kStartStatus, 0xBFC02B64);
    RESUME(0xBFC02B64)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02C08);
        k.run(2);
        CALL(kCardWaitOutcome, 0xBFC02B78);
    RESUME(0xBFC02B78)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02BD4);
        k.run(3);
        if (r[V0] != kWriteReportedFailed)
            GOTO(0xBFC02BF4);
        r[T0] = k.load32(r[SP] + kRunSector);
        r[T1] = k.load32(r[SP] + kRunLength);
        k.run(4);
        r[A0] = r[S3];
        r[A1] = r[T0] + r[T1] - 1;
        CALL(ops::kReplacementFrame, 0xBFC02BA8);
    RESUME(0xBFC02BA8)
        r[T0] = k.load32(r[SP] + kRunSector);
        r[T1] = k.load32(r[SP] + kRunLength);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0] + r[T1] - 1;
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(2);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02BC8);
    RESUME(0xBFC02BC8)
        k.run(3);
        if (r[V0] == 0)
            GOTO(0xBFC02BF0);
    RESUME(0xBFC02BD4)
        r[T0] = k.load32(r[SP] + kRunLength);
        k.run(6);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC02A5C);
    RESUME(0xBFC02BF0)
        k.run(1);
        r[V0] = 1;
    RESUME(0xBFC02BF4)
        k.run(1);
        k.store32(ops::kSyncError + 4 * r[S3], r[V0]);
        k.run(1);
        GOTO(0xBFC02C08);
    RESUME(0xBFC02C00)
        // The chain ends before the size does: the file ends here.
        k.run(1);
        k.store32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC02C08)
        k.store32(r[S0] + kFdError, 0);
        r[T0] = k.load32(r[S0] + kFdPosition);
        k.run(2);
        k.store32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        k.store32(kPortState + 4 * r[S3], 0);
        r[T1] = k.load32(r[SP] + kWhole);
        k.run(3);
        r[V0] = r[S6] << 7;
        if (r[V0] == r[T1])
            GOTO(0xBFC02D20);
        r[T2] = k.load32(ops::kSyncError + 4 * r[S3]);
        k.run(2);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC02D20);
    RESUME(0xBFC02C3C)
        r[T1] = k.load32(kPortState + 4 * r[S3]);
        k.run(3);
        if (r[T1] != 0)
            GOTO(0xBFC02D1C);
        k.run(1);
        k.store32(kPortState + 4 * r[S3], 3);
        k.store32(ops::kOpIndex + 4 * r[S3], r[S4]);
        k.store32(ops::kOpRemaining + 4 * r[S3], r[S5]);
        k.store32(ops::kOpBuffer + 4 * r[S3], r[S1]);
        k.store32(ops::kOpDescriptor + 4 * r[S3], r[S0]);
        k.run(2);
        CALL(kCardReset, 0xBFC02C6C);
    RESUME(0xBFC02C6C)
        k.run(2);
        if (r[S5] != 0)
            GOTO(0xBFC02C98);
    RESUME(0xBFC02C74)
        k.run(1);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        k.store32(kIoDone, 1);
        k.run(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC02C90);
    RESUME(0xBFC02C90)
        k.run(2);
        r[V0] = 0;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02C98)
        r[A1] = k.load32(r[S0] + kFdStart);
        k.run(3);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02CA8);
    RESUME(0xBFC02CA8)
        k.run(3);
        if (r[V0] == kNone)
            GOTO(0xBFC02C74);
        k.run(2);
        r[A0] = r[S3];
        r[A1] = r[V0];
        k.store32(r[SP] + kRunSector, r[V0]);
        CALL(ops::kReplacementFrame, 0xBFC02CC0);
    RESUME(0xBFC02CC0)
        r[T0] = k.load32(r[SP] + kRunSector);
        k.run(3);
        r[A1] = r[V0] != kNone ? r[V0] : r[T0];
        k.store32(ops::kOpSector + 4 * r[S3], r[A1]);
        k.run(1);
        k.store32(r[S0] + kFdError, kErrBusy);
        r[A0] = k.load32(r[S0] + kFdUnit);
        k.run(4);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02CF0);
    RESUME(0xBFC02CF0)
        k.run(3);
        if (r[V0] != 0)
            GOTO(0xBFC02D08);
        k.store32(kPortState + 4 * r[S3], 0);
        k.run(2);
        r[V0] = kNone;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02D08)
        k.run(1);
        k.store32(r[S0] + kFdError, 0);
        k.run(1);
        r[V0] = 0;
        GOTO(0xBFC02D20);
    RESUME(0xBFC02D14)
        k.run(1);
        k.store32(r[S0] + kFdError, ops::kErrInvalid);
    RESUME(0xBFC02D1C)
        k.run(1);
        r[V0] = kNone;
    RESUME(0xBFC02D20)
        r[S0] = k.load32(r[SP] + kSaves + 0);
        r[S1] = k.load32(r[SP] + kSaves + 4);
        r[S2] = k.load32(r[SP] + kSaves + 8);
        r[S3] = k.load32(r[SP] + kSaves + 12);
        r[S4] = k.load32(r[SP] + kSaves + 16);
        r[S5] = k.load32(r[SP] + kSaves + 20);
        r[S6] = k.load32(r[SP] + kSaves + 24);
        r[S7] = k.load32(r[SP] + kSaves + 28);
        r[RA] = k.load32(r[SP] + kSaves + 32);
        k.run(2);
        r[SP] += kFrame;
        RETURN();
    ROUTINE_END
}
