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
BIOS_ROUTINE(VireZAZI, 1FC02640, 217, 0xBFC02684, 0xBFC02688, 0xBFC02698, 0xBFC026AC, 0xBFC026B4, 0xBFC026C8,
             0xBFC026D4, 0xBFC026E4, 0xBFC026E8, 0xBFC0270C, 0xBFC02718, 0xBFC0272C, 0xBFC02730, 0xBFC02738,
             0xBFC02750, 0xBFC02754, 0xBFC0276C, 0xBFC02778, 0xBFC02780, 0xBFC02798, 0xBFC027A4, 0xBFC027B0,
             0xBFC027C8, 0xBFC027D0, 0xBFC027D8, 0xBFC027E0, 0xBFC027F0, 0xBFC0280C, 0xBFC02828, 0xBFC02830,
             0xBFC0285C, 0xBFC02870, 0xBFC02884, 0xBFC028A8, 0xBFC028B0, 0xBFC028C8, 0xBFC028D4, 0xBFC028E8,
             0xBFC028F4, 0xBFC02908, 0xBFC02914, 0xBFC02918, 0xBFC02940, 0xBFC02948, 0xBFC0295C, 0xBFC0296C,
             0xBFC02974, 0xBFC02978)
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
        r[T1] = r[T0];  // the branch's delay slot
        GOTO_IF(static_cast<i32>(r[T0]) >= 0, 0xBFC02688);
    RESUME(0xBFC02684)  // a negative unit rounded toward zero
        RUN(1);
        r[T1] = r[T0] + 15;
    RESUME(0xBFC02688)  // a unit that names neither port is refused as a busy one
        RUN(4);
        r[S3] = static_cast<u32>(static_cast<i32>(r[T1]) >> 4);
        GOTO_IF(r[S3] >= ops::kPorts, 0xBFC02974);
    RESUME(0xBFC02698)
        RUN(1);
        r[T0] = 4 * r[S3];
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02974);
    RESUME(0xBFC026AC)
        RUN(2);
        CALL(kCardReset, 0xBFC026B4);
    RESUME(0xBFC026B4)
        r[T0] = LOAD32(r[S0] + kFdPosition);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(3);
        GOTO_IF((r[T0] & 0x7F) != 0, 0xBFC0296C);
    RESUME(0xBFC026C8)
        RUN(3);
        GOTO_IF(r[T0] >= r[T1], 0xBFC0296C);
    RESUME(0xBFC026D4)  // n = position / 128; the length in sectors, rounded toward zero
        RUN(1);
        r[S4] = r[T0] >> 7;
        STORE32(r[SP] + kWhole, r[S2]);
        RUN(2);
        r[T2] = r[S2];  // the branch's delay slot
        GOTO_IF(static_cast<i32>(r[S2]) >= 0, 0xBFC026E8);
    RESUME(0xBFC026E4)
        RUN(1);
        r[T2] = r[S2] + 127;
    RESUME(0xBFC026E8)  // a negative length moves nothing; at most the sectors up to the file's size
        RUN(9);
        r[S5] = static_cast<u32>(static_cast<i32>(r[T2]) >> 7);
        if (static_cast<i32>(r[S5]) < 0)  // no branch: the sign masks the count
            r[S5] = 0;
        r[T3] = (r[T1] >> 7) - r[S4];
        GOTO_IF(r[S5] <= r[T3], 0xBFC02718);
    RESUME(0xBFC0270C)
        RUN(2);
        r[S5] = r[T3];
        STORE32(r[SP] + kWhole, r[T3] << 7);
    RESUME(0xBFC02718)
        r[T0] = LOAD32(r[S0] + ops::kFdMode);
        RUN(4);
        GOTO_IF((r[T0] & ops::kModeAsync) != 0, 0xBFC02870);
    RESUME(0xBFC0272C)
        RUN(1);
        r[S6] = 0;
    RESUME(0xBFC02730)  // a run: the sectors left in the current block
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC02830);
    RESUME(0xBFC02738)
        RUN(6);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        GOTO_IF(!(r[S5] < r[T0]), 0xBFC02754);
    RESUME(0xBFC02750)
        RUN(1);
        r[T0] = r[S5];
    RESUME(0xBFC02754)
        STORE32(r[SP] + kRunLength, r[T0]);
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(4);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC0276C);
    RESUME(0xBFC0276C)  // the chain ends before the size does: the file ends here
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC02828);
    RESUME(0xBFC02778)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC02780)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(5);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC02798);
    RESUME(0xBFC02798)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC027B0);
    RESUME(0xBFC027A4)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(2);
        r[A1] = r[T0] + (r[S7] >> 7);
    RESUME(0xBFC027B0)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(5);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC027C8);
    RESUME(0xBFC027C8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02830);
    RESUME(0xBFC027D0)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC027D8);
    RESUME(0xBFC027D8)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC027F0);
    RESUME(0xBFC027E0)
        RUN(1);
        r[T0] = 4 * r[S3];
        STORE32(ops::kSyncError + r[T0], r[V0]);
        RUN(2);
        GOTO(0xBFC02830);
    RESUME(0xBFC027F0)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(6);
        r[S7] += kFrameBytes;
        GOTO_IF(r[S7] < kFrameBytes * r[T0], 0xBFC02780);
    RESUME(0xBFC0280C)
        RUN(7);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC02730);
    RESUME(0xBFC02828)
        RUN(1);
        STORE32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC02830)
        STORE32(r[S0] + kFdError, 0);
        r[T0] = LOAD32(r[S0] + kFdPosition);
        RUN(2);
        STORE32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        RUN(1);
        r[T2] = 4 * r[S3];
        STORE32(kPortState + r[T2], 0);
        r[T1] = LOAD32(r[SP] + kWhole);
        RUN(3);
        r[V0] = r[S6] << 7;
        GOTO_IF(r[V0] == r[T1], 0xBFC02978);
    RESUME(0xBFC0285C)
        r[T2] = LOAD32(ops::kSyncError + r[T2]);
        RUN(4);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC02978);
    RESUME(0xBFC02870)
        RUN(1);
        r[T0] = 4 * r[S3];
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02974);
    RESUME(0xBFC02884)
        RUN(2);
        r[T2] = 2;
        STORE32(kPortState + r[T0], r[T2]);
        STORE32(ops::kOpIndex + r[T0], r[S4]);
        STORE32(ops::kOpRemaining + r[T0], r[S5]);
        STORE32(ops::kOpBuffer + r[T0], r[S1]);
        STORE32(ops::kOpDescriptor + r[T0], r[S0]);
        RUN(2);
        CALL(kCardReset, 0xBFC028A8);
    RESUME(0xBFC028A8)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0xBFC028D4);
    RESUME(0xBFC028B0)  // no sectors, or none left in the file's chain
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[T0] = 1;
        STORE32(kIoDone, r[T0]);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC028C8);
    RESUME(0xBFC028C8)
        RUN(3);
        r[V0] = 0;
        GOTO(0xBFC02978);
    RESUME(0xBFC028D4)
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(4);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC028E8);
    RESUME(0xBFC028E8)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC028B0);
    RESUME(0xBFC028F4)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(4);
        r[A0] = r[S3];
        r[A1] = r[V0];
        CALL(ops::kReplacementFrame, 0xBFC02908);
    RESUME(0xBFC02908)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC02918);
    RESUME(0xBFC02914)
        r[A1] = LOAD32(r[SP] + kRunSector);
    RESUME(0xBFC02918)
        RUN(1);
        r[T0] = 4 * r[S3];
        STORE32(ops::kOpSector + r[T0], r[A1]);
        RUN(1);
        r[T1] = kErrBusy;
        STORE32(r[S0] + kFdError, r[T1]);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(5);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0ReadSector;
        CALL(kB0Vector, 0xBFC02940);
    RESUME(0xBFC02940)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC0295C);
    RESUME(0xBFC02948)  // the port released again
        RUN(1);
        r[T0] = 4 * r[S3];
        STORE32(kPortState + r[T0], 0);
        RUN(3);
        r[V0] = kNone;
        GOTO(0xBFC02978);
    RESUME(0xBFC0295C)
        STORE32(r[S0] + kFdError, 0);
        RUN(3);
        r[V0] = 0;
        GOTO(0xBFC02978);
    RESUME(0xBFC0296C)
        RUN(1);
        r[T0] = ops::kErrInvalid;
        STORE32(r[S0] + kFdError, r[T0]);
    RESUME(0xBFC02974)
        RUN(1);
        r[V0] = kNone;
    RESUME(0xBFC02978)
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
    ROUTINE_END
}

// a0 = descriptor, a1 = buffer, a2 = length: as the read, the other way. A wait that reports
// the write before the one just made as failed relocates that sector with its bytes, and so
// does the status request's report after a run's last sector; a failed relocation is code 1.
BIOS_ROUTINE(VireZAZI, 1FC029A4, 269, 0xBFC029E8, 0xBFC029EC, 0xBFC029FC, 0xBFC02A10, 0xBFC02A18, 0xBFC02A2C,
             0xBFC02A38, 0xBFC02A48, 0xBFC02A4C, 0xBFC02A70, 0xBFC02A7C, 0xBFC02A90, 0xBFC02A94, 0xBFC02A9C,
             0xBFC02AB4, 0xBFC02AB8, 0xBFC02AD0, 0xBFC02ADC, 0xBFC02AE4, 0xBFC02AFC, 0xBFC02B08, 0xBFC02B14,
             0xBFC02B2C, 0xBFC02B34, 0xBFC02B3C, 0xBFC02B44, 0xBFC02B4C, 0xBFC02B54, 0xBFC02B68, 0xBFC02B74,
             0xBFC02B84, 0xBFC02B94, 0xBFC02B9C, 0xBFC02BB8, 0xBFC02BC0, 0xBFC02BC8, 0xBFC02BD0, 0xBFC02BD8,
             0xBFC02BE0, 0xBFC02BF8, 0xBFC02C04, 0xBFC02C14, 0xBFC02C24, 0xBFC02C2C, 0xBFC02C4C, 0xBFC02C50,
             0xBFC02C5C, 0xBFC02C64, 0xBFC02C90, 0xBFC02CA4, 0xBFC02CB8, 0xBFC02CDC, 0xBFC02CE4, 0xBFC02CFC,
             0xBFC02D08, 0xBFC02D1C, 0xBFC02D28, 0xBFC02D3C, 0xBFC02D48, 0xBFC02D4C, 0xBFC02D74, 0xBFC02D7C,
             0xBFC02D90, 0xBFC02DA0, 0xBFC02DA8, 0xBFC02DAC)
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
        r[T1] = r[T0];  // the branch's delay slot
        GOTO_IF(static_cast<i32>(r[T0]) >= 0, 0xBFC029EC);
    RESUME(0xBFC029E8)  // a negative unit rounded toward zero
        RUN(1);
        r[T1] = r[T0] + 15;
    RESUME(0xBFC029EC)  // a unit that names neither port is refused as a busy one
        RUN(4);
        r[S3] = static_cast<u32>(static_cast<i32>(r[T1]) >> 4);
        GOTO_IF(r[S3] >= ops::kPorts, 0xBFC02DA8);
    RESUME(0xBFC029FC)
        RUN(1);
        r[T0] = 4 * r[S3];
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02DA8);
    RESUME(0xBFC02A10)
        RUN(2);
        CALL(kCardReset, 0xBFC02A18);
    RESUME(0xBFC02A18)
        r[T0] = LOAD32(r[S0] + kFdPosition);
        r[T1] = LOAD32(r[S0] + kFdSize);
        RUN(3);
        GOTO_IF((r[T0] & 0x7F) != 0, 0xBFC02DA0);
    RESUME(0xBFC02A2C)
        RUN(3);
        GOTO_IF(r[T0] >= r[T1], 0xBFC02DA0);
    RESUME(0xBFC02A38)  // n = position / 128; the length in sectors, rounded toward zero
        RUN(1);
        r[S4] = r[T0] >> 7;
        STORE32(r[SP] + kWhole, r[S2]);
        RUN(2);
        r[T2] = r[S2];  // the branch's delay slot
        GOTO_IF(static_cast<i32>(r[S2]) >= 0, 0xBFC02A4C);
    RESUME(0xBFC02A48)
        RUN(1);
        r[T2] = r[S2] + 127;
    RESUME(0xBFC02A4C)  // a negative length moves nothing; at most the sectors up to the file's size
        RUN(9);
        r[S5] = static_cast<u32>(static_cast<i32>(r[T2]) >> 7);
        if (static_cast<i32>(r[S5]) < 0)  // no branch: the sign masks the count
            r[S5] = 0;
        r[T3] = (r[T1] >> 7) - r[S4];
        GOTO_IF(r[S5] <= r[T3], 0xBFC02A7C);
    RESUME(0xBFC02A70)
        RUN(2);
        r[S5] = r[T3];
        STORE32(r[SP] + kWhole, r[T3] << 7);
    RESUME(0xBFC02A7C)
        r[T0] = LOAD32(r[S0] + ops::kFdMode);
        RUN(4);
        GOTO_IF((r[T0] & ops::kModeAsync) != 0, 0xBFC02CA4);
    RESUME(0xBFC02A90)
        RUN(1);
        r[S6] = 0;
    RESUME(0xBFC02A94)  // a run: the sectors left in the current block
        RUN(2);
        GOTO_IF(static_cast<i32>(r[S5]) <= 0, 0xBFC02C64);
    RESUME(0xBFC02A9C)
        RUN(6);
        r[T0] = ops::kSectorsPerBlock - (r[S4] & (ops::kSectorsPerBlock - 1));
        GOTO_IF(!(r[S5] < r[T0]), 0xBFC02AB8);
    RESUME(0xBFC02AB4)
        RUN(1);
        r[T0] = r[S5];
    RESUME(0xBFC02AB8)
        STORE32(r[SP] + kRunLength, r[T0]);
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(4);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02AD0);
    RESUME(0xBFC02AD0)  // the chain ends before the size does: the file ends here
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC02C5C);
    RESUME(0xBFC02ADC)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(1);
        r[S7] = 0;
    RESUME(0xBFC02AE4)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(5);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7);
        CALL(ops::kReplacementFrame, 0xBFC02AFC);
    RESUME(0xBFC02AFC)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC02B14);
    RESUME(0xBFC02B08)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(2);
        r[A1] = r[T0] + (r[S7] >> 7);
    RESUME(0xBFC02B14)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(5);
        r[A2] = r[S1] + r[S7];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02B2C);
    RESUME(0xBFC02B2C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02C64);
    RESUME(0xBFC02B34)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC02B3C);
    RESUME(0xBFC02B3C)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02B9C);
    RESUME(0xBFC02B44)
        RUN(2);
        GOTO_IF(r[V0] != kWriteReportedFailed, 0xBFC02C50);
    RESUME(0xBFC02B4C)  // the sector before this one failed; on a run's first sector no such sector is ours
        RUN(1);
        r[T0] = LOAD32(r[SP] + kRunSector);  // the branch's delay slot
        GOTO_IF(r[S7] == 0, 0xBFC02C50);
    RESUME(0xBFC02B54)
        RUN(5);
        r[A0] = r[S3];
        r[A1] = r[T0] + (r[S7] >> 7) - 1;
        CALL(ops::kReplacementFrame, 0xBFC02B68);
    RESUME(0xBFC02B68)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC02B84);
    RESUME(0xBFC02B74)
        r[T0] = LOAD32(r[SP] + kRunSector);
        RUN(3);
        r[A1] = r[T0] + (r[S7] >> 7) - 1;
    RESUME(0xBFC02B84)  // with the 128 bytes before this sector's
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02B94);
    RESUME(0xBFC02B94)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02C4C);
    RESUME(0xBFC02B9C)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(6);
        r[S7] += kFrameBytes;
        GOTO_IF(r[S7] < kFrameBytes * r[T0], 0xBFC02AE4);
    RESUME(0xBFC02BB8)  // the run's last write is reported by the card's status
        RUN(1);
        r[A0] = LOAD32(r[S0] + kFdUnit);  // the call's delay slot
        CALL(ops::kStartStatus, 0xBFC02BC0);
    RESUME(0xBFC02BC0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02C64);
    RESUME(0xBFC02BC8)
        RUN(2);
        CALL(kCardWaitOutcome, 0xBFC02BD0);
    RESUME(0xBFC02BD0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02C2C);
    RESUME(0xBFC02BD8)
        RUN(2);
        GOTO_IF(r[V0] != kWriteReportedFailed, 0xBFC02C50);
    RESUME(0xBFC02BE0)  // the run's last sector, with its own bytes
        r[T0] = LOAD32(r[SP] + kRunSector);
        r[T1] = LOAD32(r[SP] + kRunLength);
        RUN(4);
        r[A0] = r[S3];
        r[A1] = r[T0] + r[T1] - 1;
        CALL(ops::kReplacementFrame, 0xBFC02BF8);
    RESUME(0xBFC02BF8)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC02C14);
    RESUME(0xBFC02C04)
        r[T0] = LOAD32(r[SP] + kRunSector);
        r[T1] = LOAD32(r[SP] + kRunLength);
        RUN(2);
        r[A1] = r[T0] + r[T1] - 1;
    RESUME(0xBFC02C14)
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(3);
        r[A2] = r[S1] + r[S7] - kFrameBytes;
        CALL(ops::kRelocateSector, 0xBFC02C24);
    RESUME(0xBFC02C24)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0xBFC02C4C);
    RESUME(0xBFC02C2C)
        r[T0] = LOAD32(r[SP] + kRunLength);
        RUN(7);
        r[S6] += r[T0];
        r[S5] -= r[T0];
        r[S4] += r[T0];
        r[S1] += kFrameBytes * r[T0];
        GOTO(0xBFC02A94);
    RESUME(0xBFC02C4C)
        RUN(1);
        r[V0] = 1;
    RESUME(0xBFC02C50)
        RUN(2);
        r[T0] = 4 * r[S3];
        STORE32(ops::kSyncError + r[T0], r[V0]);  // the jump's delay slot
        GOTO(0xBFC02C64);
    RESUME(0xBFC02C5C)
        RUN(1);
        STORE32(r[SP] + kWhole, r[S6] << 7);
    RESUME(0xBFC02C64)
        STORE32(r[S0] + kFdError, 0);
        r[T0] = LOAD32(r[S0] + kFdPosition);
        RUN(2);
        STORE32(r[S0] + kFdPosition, r[T0] + (r[S6] << 7));
        RUN(1);
        r[T2] = 4 * r[S3];
        STORE32(kPortState + r[T2], 0);
        r[T1] = LOAD32(r[SP] + kWhole);
        RUN(3);
        r[V0] = r[S6] << 7;
        GOTO_IF(r[V0] == r[T1], 0xBFC02DAC);
    RESUME(0xBFC02C90)
        r[T2] = LOAD32(ops::kSyncError + r[T2]);
        RUN(4);
        r[V0] = 0u - r[T2];
        GOTO(0xBFC02DAC);
    RESUME(0xBFC02CA4)
        RUN(1);
        r[T0] = 4 * r[S3];
        r[T1] = LOAD32(kPortState + r[T0]);
        RUN(3);
        GOTO_IF(r[T1] != 0, 0xBFC02DA8);
    RESUME(0xBFC02CB8)
        RUN(2);
        r[T2] = 3;
        STORE32(kPortState + r[T0], r[T2]);
        STORE32(ops::kOpIndex + r[T0], r[S4]);
        STORE32(ops::kOpRemaining + r[T0], r[S5]);
        STORE32(ops::kOpBuffer + r[T0], r[S1]);
        STORE32(ops::kOpDescriptor + r[T0], r[S0]);
        RUN(2);
        CALL(kCardReset, 0xBFC02CDC);
    RESUME(0xBFC02CDC)
        RUN(2);
        GOTO_IF(r[S5] != 0, 0xBFC02D08);
    RESUME(0xBFC02CE4)  // no sectors, or none left in the file's chain
        STORE32(r[S0] + kFdError, 0);
        RUN(1);
        r[T0] = 1;
        STORE32(kIoDone, r[T0]);
        RUN(3);
        r[A0] = r[S3];
        r[A1] = ops::kSpecDone;
        CALL(ops::kFinishOp, 0xBFC02CFC);
    RESUME(0xBFC02CFC)
        RUN(3);
        r[V0] = 0;
        GOTO(0xBFC02DAC);
    RESUME(0xBFC02D08)
        r[A1] = LOAD32(r[S0] + kFdStart);
        RUN(4);
        r[A0] = r[S3];
        r[A2] = r[S4];
        CALL(ops::kFileSector, 0xBFC02D1C);
    RESUME(0xBFC02D1C)
        RUN(3);
        GOTO_IF(r[V0] == kNone, 0xBFC02CE4);
    RESUME(0xBFC02D28)
        STORE32(r[SP] + kRunSector, r[V0]);
        RUN(4);
        r[A0] = r[S3];
        r[A1] = r[V0];
        CALL(ops::kReplacementFrame, 0xBFC02D3C);
    RESUME(0xBFC02D3C)
        RUN(3);
        r[A1] = r[V0];  // the branch's delay slot
        GOTO_IF(r[V0] != kNone, 0xBFC02D4C);
    RESUME(0xBFC02D48)
        r[A1] = LOAD32(r[SP] + kRunSector);
    RESUME(0xBFC02D4C)
        RUN(1);
        r[T0] = 4 * r[S3];
        STORE32(ops::kOpSector + r[T0], r[A1]);
        RUN(1);
        r[T1] = kErrBusy;
        STORE32(r[S0] + kFdError, r[T1]);
        r[A0] = LOAD32(r[S0] + kFdUnit);
        RUN(5);
        r[A2] = r[S1];
        r[T2] = kB0Vector;
        r[T1] = kB0WriteSector;
        CALL(kB0Vector, 0xBFC02D74);
    RESUME(0xBFC02D74)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0xBFC02D90);
    RESUME(0xBFC02D7C)  // the port released again
        RUN(1);
        r[T0] = 4 * r[S3];
        STORE32(kPortState + r[T0], 0);
        RUN(3);
        r[V0] = kNone;
        GOTO(0xBFC02DAC);
    RESUME(0xBFC02D90)
        STORE32(r[S0] + kFdError, 0);
        RUN(3);
        r[V0] = 0;
        GOTO(0xBFC02DAC);
    RESUME(0xBFC02DA0)
        RUN(1);
        r[T0] = ops::kErrInvalid;
        STORE32(r[S0] + kFdError, r[T0]);
    RESUME(0xBFC02DA8)
        RUN(1);
        r[V0] = kNone;
    RESUME(0xBFC02DAC)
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
    ROUTINE_END
}
