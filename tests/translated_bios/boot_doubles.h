// What the boot sequence and the executable loader need around them in the tests, as
// recording doubles on a BiosMachine: the file calls (B0:32h open, B0:34h read, B0:36h
// close) serving files from host buffers, the formatted print, a bump allocator for B0:00h,
// the kernel's own set-up calls, the CD-ROM start and set-up, the boot-failure report
// (A0:A1h, which stops the run) and the intro shell's entry. The kernel-call tables come
// from the image's kernel words (the boot copies the kernel image itself), so the doubles'
// addresses are put there by boot_image().
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/translated_bios/bios_machine.h"

namespace biostest {

// No code lives at these addresses.
inline constexpr u32 kOpenDouble = 0xBFC7E100;
inline constexpr u32 kReadDouble = 0xBFC7E110;
inline constexpr u32 kCloseDouble = 0xBFC7E120;
inline constexpr u32 kAllocDouble = 0xBFC7E130;
inline constexpr u32 kFailureDouble = 0xBFC7E140;  // A0:A1h
inline constexpr u32 kSetupDoubles = 0xBFC7E200;   // + 16 x n for the kernel set-up call n below
inline constexpr u32 kAllocBase = 0x80160000;

// The kernel set-up calls of the boot, in the order of kSetupDoubles.
struct SetupCall {
    u32 vector, number;
};
inline constexpr SetupCall kSetupCalls[] = {{0xC0, 0x1C}, {0xC0, 0x07}, {0xB0, 0x18}, {0xC0, 0x12},
                                            {0xC0, 0x08}, {0xC0, 0x01}, {0xC0, 0x0C}, {0xC0, 0x00}};
inline constexpr u32 setup_double(u32 index)
{
    return kSetupDoubles + 16 * index;
}

// The standard image with the kernel-call tables leading to the doubles.
SyntheticImage boot_image();

struct Print {
    u32 format;
    u32 a1, a2, a3;
    std::string text;  // the guest text a1 points at, when the test asks for it
};

struct ReadCall {
    u32 fd, buffer, count, result;
};

class BootDoubles {
public:
    explicit BootDoubles(BiosMachine& m);

    // A file the open double serves under exactly this name.
    void add_file(const std::string& name, std::string bytes);

    // ---- What the doubles saw ----
    std::vector<std::string> opened;  // every name asked for, in order
    std::vector<ReadCall> reads;
    std::vector<u32> closed;
    std::vector<Print> prints;
    std::vector<u32> failures;  // boot-failure codes (the run stops at the first)

    // The formats printed, in order.
    std::vector<u32> formats() const;
    // Prints with this format.
    std::vector<Print> prints_of(u32 format) const;

private:
    struct File {
        std::string bytes;
    };
    struct Open {
        const File* file;
        size_t position;
    };
    BiosMachine& m_;
    std::map<std::string, File> files_;
    std::map<u32, Open> fds_;
    u32 next_fd_ = 3;
    u32 next_alloc_ = kAllocBase;
};

} // namespace biostest
