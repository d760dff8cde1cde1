#include "tests/translated_bios/synthetic_image_kernel.h"

#include "translated_bios/cd_driver_addresses.h"

namespace biostest {

void add_cd_driver_tables(SyntheticImage& image)
{
    using namespace virezazi;
    // Types 1-5: data ready, second response, acknowledge, data end, error.
    image.words(kCdResponseTypeTable,
                {kCdDataReadyHandler, kCdCompleteHandler, kCdAcknowledgeHandler, kCdDataEndHandler, kCdErrorHandler});
    // The acknowledge of command C (entry C - 1): Getstat, GetTN and GetTD have routines of
    // their own; a command answered by one response ends idle with event 0x20 (0xD08:
    // Setloc, Mute, Demute, Setfilter, Setmode, Getparam); one with a second response, and
    // Play, Forward, Backward, MotorOn, Init, leave the command current (0xC00: the exit);
    // ReadN records that the read started (0xF30); GetlocL and GetlocP never get here (the
    // acknowledge handles them first), and 0x17-0x19 (no kernel use) trap.
    const u32 exit = kCdHandlerExit, done = kCdIdleAndDone, trap = kCdAckTrap;
    image.words(kCdCommandTable, {kCdAckGetstat, done, exit, exit, exit, kCdAckReadStarted, exit, exit, exit, exit,
                                  done, done, done, done, done, kCdAckResponseTrap, kCdAckResponseTrap, exit,
                                  kCdAckGetTN, kCdAckGetTD, exit, exit, trap, trap, trap});
}

void add_kernel_records(SyntheticImage& image)
{
    using namespace virezazi;
    // Record i of the root counters (next, handler, verifier, spare): counter i's acknowledge
    // handler and event verifier, i = 3 the vertical blank.
    const u32 handlers[] = {kRcnt0AckHandler, kRcnt1AckHandler, kRcnt2AckHandler, kVblankAckHandler};
    const u32 verifiers[] = {kRcnt0EventVerifier, kRcnt1EventVerifier, kRcnt2EventVerifier, kVblankEventVerifier};
    for (u32 i = 0; i < 4; ++i) {
        image.kernel_word(kRcntRecords + 16 * i + 4, handlers[i]);
        image.kernel_word(kRcntRecords + 16 * i + 8, verifiers[i]);
    }
    // The hardware-event record: its verifier (the handler word is never used).
    image.kernel_word(kHwEventRecord + 8, kHwEventVerifier);
    // The system-call record: the exception-cause dispatcher as its verifier.
    image.kernel_word(0x463C + 8, kExceptionCauseDispatch);
    // The memory fill's lead-ins by address & 3: none for an aligned address, else the
    // bytes up to the next word (3, 2, 1 stores from 0x5B8, 0x5C0, 0x5C8).
    image.kernel_word(kMemoryFillLeadIns + 0, 0x5D0);
    image.kernel_word(kMemoryFillLeadIns + 4, 0x5B8);
    image.kernel_word(kMemoryFillLeadIns + 8, 0x5C0);
    image.kernel_word(kMemoryFillLeadIns + 12, 0x5C8);
}

SyntheticImage kernel_image()
{
    SyntheticImage image = SyntheticImage::standard();
    add_cd_driver_tables(image);
    add_kernel_records(image);
    return image;
}

} // namespace biostest
