// The CD-ROM device's record template (ROM 0xBFC0A020, 80 bytes) that the device installer
// hands to the registry: its name and description texts, its flags (a block device of
// 2048-byte sectors read through the stream path), and its operation words: open, stream
// read, first and next file, and the change of directory at +64 name the CD device's
// routines; the others, whose routines are not the CD device's own, name a routine that
// answers 0.
#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

void add_cd_device_data(SyntheticImage& image)
{
    constexpr u32 kTemplate = 0xBFC0A020;
    constexpr u32 kName = 0xBFC09DF0;
    constexpr u32 kDescription = 0xBFC09DF8;
    constexpr u32 kAnswerZero = 0xBFC05B9C;
    image.text(kName, "cdrom");
    image.text(kDescription, "CD-ROM");
    std::vector<u32> words(20, kAnswerZero);
    words[0] = kName;
    words[1] = 0x14;
    words[2] = 2048;
    words[3] = kDescription;
    words[5] = 0xBFC035B4;   // open
    words[9] = 0xBFC036E0;   // stream read
    words[13] = 0xBFC038FC;  // first file
    words[14] = 0xBFC037F0;  // next file
    words[16] = 0xBFC03A30;  // change directory
    image.words(kTemplate, words);
}

} // namespace biostest
