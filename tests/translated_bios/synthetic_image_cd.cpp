#include "tests/translated_bios/synthetic_image_cd.h"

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

SyntheticImage cd_driver_image()
{
    SyntheticImage image = SyntheticImage::standard();
    add_cd_driver_tables(image);
    return image;
}

} // namespace biostest
