// The intro shell's initialised data its CD-ROM driver reads, at the ROM addresses the boot
// copies to 0x80030000 + n (ROM 0xBFC0A500 + n): the interrupt-type, command-complete and
// acknowledge dispatch tables, which lead each (type, state) pair of the identification
// sequence to its handler and every other entry to the one-byte handler, and the two boot
// file names compared over 9 and 12 characters.
#include "tests/translated_bios/synthetic_image.h"
#include "translated_bios/shell_cd_addresses.h"

namespace biostest {

namespace {

constexpr u32 rom_of(u32 shell_ram)
{
    return shell_ram - 0x80030000 + 0xBFC0A500;
}

} // namespace

void add_shell_data(SyntheticImage& image)
{
    using namespace virezazi::shell;
    // Types 1-5: data ready, complete, acknowledged, the one-byte handler for type 4, error.
    image.words(rom_of(kCdTypeTable), {kCdDataReady, kCdCompleteDispatch, kCdAckDispatch, kCdOneByte, kCdError});
    // Complete, states 1-13: the Inits, GetID's answer, the two Pauses; the rest one byte.
    std::vector<u32> complete(13, kCdOneByte);
    complete[0] = kCdCompleteState1;
    complete[1] = kCdCompleteState2;
    complete[3] = kCdCompleteState4;
    complete[8] = kCdCompleteState9;
    complete[12] = kCdCompleteState13;
    image.words(rom_of(kCdCompleteTable), complete);
    // Acknowledged, states 1-10: GetTN, Setmode, the two Setlocs; the rest one byte.
    std::vector<u32> ack(10, kCdOneByte);
    ack[2] = kCdAckState3;
    ack[4] = kCdAckState5;
    ack[5] = kCdAckState6;
    ack[9] = kCdAckState10;
    image.words(rom_of(kCdAckTable), ack);
    image.text(rom_of(kBootName9), kDefaultExeValue);
    image.text(rom_of(kBootName12), kConfigFileValue);
}

} // namespace biostest
