// A synthetic VireZAZI image for the tests: 512 KiB holding only the data the translated
// routines read from the ROM (tables, templates, texts and kernel-image words, at their
// ROM addresses), zero elsewhere. The user's image is not available to the tests; its
// contents the routines rely on are described beside each entry of standard(). Later
// routines that read more of the image add it there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace biostest {

// The texts this image carries where the user's image has texts of its own.
inline constexpr const char* kStartTextValue = "durezavor synthetic BIOS\n";
inline constexpr const char* kBootDeviceValue = "cdrom:";
inline constexpr const char* kConfigFileValue = "SYSTEM.CNF;1";
inline constexpr const char* kDefaultExeValue = "PSX.EXE;1";
inline constexpr const char* kExpansionIdValue = "durezavor expansion";
inline constexpr const char* kCardHaltNameValue = "card halt";
inline constexpr const char* kCardOpANameValue = "card op A";
inline constexpr const char* kCardOpBNameValue = "card op B";

class SyntheticImage {
public:
    static constexpr u32 kBytes = 0x80000;

    // All zero.
    SyntheticImage();
    // The data the BIOS routines built so far read.
    static SyntheticImage standard();

    // Addresses are ROM addresses in any form (0xBFC....., 0x9FC....., 0x1FC.....).
    SyntheticImage& word(u32 rom, u32 value);
    SyntheticImage& words(u32 rom, const std::vector<u32>& values);
    SyntheticImage& bytes(u32 rom, std::string_view data);
    SyntheticImage& text(u32 rom, std::string_view data);  // with its terminator
    // A word of the resident kernel's image, by the RAM address it is copied to.
    SyntheticImage& kernel_word(u32 ram, u32 value);

    u32 word_at(u32 rom) const;
    std::string text_at(u32 rom) const;
    const std::vector<u8>& data() const { return bytes_; }
    u32 crc32() const;

private:
    u32 offset(u32 rom, u32 length) const;
    std::vector<u8> bytes_;
};

// The ROM data of the service routines (formatted output, GPU services, TTY device), added
// by standard() (synthetic_image_services.cpp).
void add_service_data(SyntheticImage& image);

// The intro shell's initialised data its routines read (synthetic_image_shell.cpp).
void add_shell_data(SyntheticImage& image);

// The part of it the intro's main routine reads: texts, track table, cube, region byte.
inline constexpr const char* kIntroStartTextValue = "durezavor synthetic intro\n";
inline constexpr const char* kIntroFoundTextValue = "durezavor synthetic intro: disc found\n";
inline constexpr const char* kIntroExpansionValue = "durezavor intro";
inline constexpr u32 kIntroDarkColourEnd = 0x00401810;  // R 0x10, G 0x18, B 0x40
inline constexpr u32 kIntroCubeScale = 0x00C00000;      // 0.75
void add_shell_intro_data(SyntheticImage& image);

// The intro shell's music player data: handler tables, periods, wave, volume scale
// (synthetic_image_music.cpp, added by add_shell_data), and the periods and wave it holds.
void add_shell_music_data(SyntheticImage& image);
std::vector<u16> music_periods();
std::vector<u8> music_wave();
// The boot sequence's, the configuration file's and the loader's data
// (synthetic_image_boot.cpp): the default record, the keys, the messages.
inline constexpr u32 kDefaultThreadsValue = 4;
inline constexpr u32 kDefaultEventsValue = 0x10;
inline constexpr u32 kDefaultStackValue = 0x801FFF00;
void add_boot_data(SyntheticImage& image);
// The CD-ROM device's record template and its texts (synthetic_image_cd.cpp).
void add_cd_device_data(SyntheticImage& image);
// The device layer's ROM data: its messages, the console and memory-card device templates and the ROM
// font's run table (synthetic_image_devices.cpp).
struct FontRun {
    u32 first;  // the run's first code
    u32 index;  // that code's glyph index
};
const std::vector<FontRun>& synthetic_font_runs();
void add_device_layer_data(SyntheticImage& image);

// The music module the intro shell's music start loads (synthetic_image_intro_module.cpp):
// four channels, two looping samples, one pattern. bootable_image() adds it.
inline constexpr u32 kIntroModuleAddress = 0x80033B6C;
std::string intro_module();
void add_intro_module(SyntheticImage& image);

} // namespace biostest
