// The ROM data of the device layer in the synthetic image: the messages and the list format
// the file calls and the registry print, the two console device templates, the memory-card
// device template, and the ROM font's run table. The user's image holds its own texts, templates and font; the choices
// here are this image's:
//   - the console templates name the console device "tty" (the name string the console
//     set-up removes) and put the expansion-port serial line behind it: its start-up as
//     init, the console open, the TTY transfer and control, and the kernel's return-0
//     routine as close and shutdown;
//   - the run table holds a few runs with gaps between them, so that codes fall on the
//     first code of a run, inside one, between two and before the first of row 1; the
//     glyphs themselves are not held (nothing reads them).
#include "tests/translated_bios/synthetic_image.h"

#include <vector>

#include "translated_bios/device_layer_addresses.h"
#include "translated_bios/service_addresses.h"

namespace biostest {

namespace {

constexpr u32 kConsoleDescription = 0xBFC0A280;
constexpr u32 kAltConsoleDescription = 0xBFC0A290;
constexpr u32 kKernelReturnZero = 0x2074;
constexpr u32 kConsoleFlags = 0x1;

std::vector<u32> console_template(u32 description)
{
    using namespace virezazi;
    std::vector<u32> words(devlayer::kDeviceBytes / 4, 0);
    words[devlayer::kDevName / 4] = devlayer::kConsoleName;
    words[devlayer::kDevFlags / 4] = kConsoleFlags;
    words[devlayer::kDevBlockSize / 4] = 1;
    words[devlayer::kDevDescription / 4] = description;
    words[devlayer::kOpInit / 4] = kUartStartup;
    words[devlayer::kOpOpen / 4] = kConsoleOpen;
    words[devlayer::kOpTransfer / 4] = kTtyTransfer;
    words[devlayer::kOpClose / 4] = kKernelReturnZero;
    words[devlayer::kOpControl / 4] = kTtyControl;
    words[devlayer::kOpShutdown / 4] = kKernelReturnZero;
    return words;
}

} // namespace

const std::vector<FontRun>& synthetic_font_runs()
{
    static const std::vector<FontRun> runs = {
        {0x8140, 0},   {0x8180, 63},   {0x81B8, 108},  {0x824F, 116},  {0x8340, 180},
        {0x8440, 280}, {0x889F, 400},  {0x8940, 494},  {0x9040, 1500}, {0x9872, 4000},
    };
    return runs;
}

// The memory-card device's record template (ROM 0xBFC09FD0, 80 bytes) that the card
// installer hands to the registry: name "bu" and its description, flags 0x14 (the stream
// path, with blocks of one 128-byte frame), and its operation words: the card file system's
// start-up as init, its open, close, stream read and write, erase, first and next file,
// format and rename. The slots whose operations the card does not have name the card's
// traps (transfer and control the two "no such operation" traps, +48 and the change of
// directory the halt); its shutdown answers 0.
static void add_card_device_template(SyntheticImage& image)
{
    constexpr u32 kTemplate = 0xBFC09FD0;
    constexpr u32 kName = 0xBFC09E00;
    constexpr u32 kDescription = 0xBFC09E04;
    constexpr u32 kAnswerZero = 0xBFC05B9C;
    image.text(kName, "bu");
    image.text(kDescription, "MEMORY CARD");
    image.words(kTemplate, {
                               kName, 0x14, 128, kDescription,
                               0xBFC00C48,  // init: the card file system's start-up
                               0xBFC01BC4,  // open
                               0xBFC01A44,  // transfer: no such operation
                               0xBFC017D0,  // close
                               0xBFC02554,  // control: no such operation
                               0xBFC02640,  // stream read
                               0xBFC029A4,  // stream write
                               0xBFC01EEC,  // erase
                               0xBFC0153C,  // +48: the halt
                               0xBFC02258,  // first file
                               0xBFC02144,  // next file
                               0xBFC019B4,  // format
                               0xBFC0153C,  // change directory: the halt
                               0xBFC023C8,  // rename
                               kAnswerZero, // shutdown
                               0,
                           });
}

void add_device_layer_data(SyntheticImage& image)
{
    using namespace virezazi::devlayer;
    image.text(kListFormat, "%s\t%s\n");
    image.text(kNoDeviceFormat, "no device %s\n");
    image.text(kKnownDevicesText, "known devices:\n");
    image.text(kFatalFormat, "out of %s\n");
    image.text(kFatalText, "descriptors");
    image.text(kFatalArgument, "fd");
    image.text(kBadWhenceFormat, "bad seek %x %x\n");
    image.text(kUnalignedFormat, "unaligned block access\n");

    image.words(virezazi::kTtyRecordA, console_template(kConsoleDescription));
    image.words(virezazi::kTtyRecordB, console_template(kAltConsoleDescription));
    image.text(kConsoleDescription, "console");
    image.text(kAltConsoleDescription, "console b");

    u32 at = kFontRuns;
    for (const FontRun& run : synthetic_font_runs()) {
        image.word(at, run.first | (run.index << 16));
        at += 4;
    }
    image.word(at, 0xFFFF);  // the end: a first code above every indexed code

    add_card_device_template(image);
}

} // namespace biostest
