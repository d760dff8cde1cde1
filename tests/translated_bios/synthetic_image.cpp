#include "tests/translated_bios/synthetic_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/disc/crc32.h"
#include "tests/translated_bios/synthetic_image_patches.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"

namespace biostest {

namespace {

constexpr u32 kRomPhys = 0x1FC00000;
constexpr u32 kKernelImagePhys = 0x1FC1E4D4;

// The instruction words of a vector template: lui reg, hi(target); addiu reg, reg,
// lo(target); jr reg; nop. The dispatch loop recognises the t0 form in low RAM.
std::vector<u32> vector_template(u32 reg, u32 target)
{
    const u32 hi = ((target + 0x8000) >> 16) & 0xFFFF;
    return {0x3C000000 | (reg << 16) | hi, 0x24000000 | (reg << 21) | (reg << 16) | (target & 0xFFFF),
            (reg << 21) | 0x08, 0};
}

} // namespace

SyntheticImage::SyntheticImage() : bytes_(kBytes, 0) {}

SyntheticImage SyntheticImage::standard()
{
    using namespace virezazi;
    constexpr u32 kK0 = 26;
    constexpr u32 kT0 = 8;
    SyntheticImage image;
    // The first reset instruction: the expansion hooks compare the word at 0xBFC00000 with
    // 0xBFC00000 and, on the user's image, return.
    image.word(kResetVector, kResetFirstWord);
    // The start-up routine lists: list 2's one word, 0 (no routine); tests set their own.
    image.word(kStartupList2, 0);
    // The four vector templates the boot copies to 0x80, 0xA0, 0xB0 and 0xC0.
    image.words(kExceptionTemplate, vector_template(kK0, kExceptionEntry));
    image.words(kA0Template, vector_template(kT0, kA0Dispatcher));
    image.words(kB0Template, vector_template(kT0, kB0Dispatcher));
    image.words(kC0Template, vector_template(kT0, kC0Dispatcher));
    // The texts of the main program and the start routine.
    image.text(kBootDevice, kBootDeviceValue);
    image.text(kConfigFileName, kConfigFileValue);
    image.text(kDefaultExeName, kDefaultExeValue);
    image.text(kExpansionId, kExpansionIdValue);
    image.text(kStartText, kStartTextValue);

    // The image data the device layer and the resident kernel rely on where their
    // descriptions give it: the card state table (a step routine per card port state;
    // states 5, 6 and 8 are never set), the root-counter interrupt mask table, and the
    // strings whose meaning the file systems depend on. The device templates, the CD
    // driver's tables, the font and the kernel's own tables join with their routines.
    image.words(0xBFC09FAC, {0xBFC01124, 0xBFC00FB0, 0xBFC00FB8, 0xBFC010C4, 0xBFC011E0, 0, 0, 0xBFC00F8C, 0});
    image.words(0xBFC0A2CC, {0x10, 0x20, 0x40});
    image.text(0xBFC096F4, "\\");      // path separator
    image.text(0xBFC096F8, "CD001");   // ISO 9660 standard identifier
    image.text(0xBFC09700, ";1");      // file-version suffix
    image.text(0xBFC097A0, "tty00:");  // console path
    image.text(0xBFC097A8, "tty");     // console device name
    image.text(0xBFC097AC, "<NULL>");  // printed for a null string

    // The system information query's table: the answer routine for each of its 15 indexes
    // (0 date, 1 ROM text, 2 processor id, 3 and 9-14 zero, 4 kilobytes of RAM, 5 1024,
    // 6 512, 7 1, 8 3).
    image.words(0xBFC0A2DC, {0xBFC06248, 0xBFC06254, 0xBFC06260, 0xBFC06270, 0xBFC06278, 0xBFC06288, 0xBFC06290,
                             0xBFC06298, 0xBFC062A0, 0xBFC06270, 0xBFC06270, 0xBFC06270, 0xBFC06270, 0xBFC06270,
                             0xBFC06270});
    // The kernel image's length (all of it) and the kernel data area's, which the image
    // set-up copies and clears.
    image.word(0xBFC09604, 0x46A0);
    image.word(0xBFC09608, 0xB15C - 0x4BA0);
    // The A0 table's template in the kernel image (RAM 0x464C): word i = 0xA0A00000 | i.
    for (u32 i = 0; i < 192; ++i)
        image.kernel_word(0x464C + 4 * i, 0xA0A00000 | i);
    // The C0 and B0 tables as the kernel image carries them (RAM 0x494C and 0x49CC): word i
    // = 0xC0C00000 | i and 0xB0B00000 | i. Tests that make kernel calls set the entries they
    // use over these.
    for (u32 i = 0; i < 32; ++i)
        image.kernel_word(0x494C + 4 * i, 0xC0C00000 | i);
    for (u32 i = 0; i < 96; ++i)
        image.kernel_word(0x49CC + 4 * i, 0xB0B00000 | i);
    // The caller inspection's patch tables and mask bytes (synthetic_image_patches.cpp).
    add_patch_tables(image);
    add_service_data(image);
    // The SIO driver's card step jump tables: the read handlers of states 1-13 and the
    // write handlers of states 1-10, in state order (kernel RAM addresses).
    image.words(0xBFC0A324, {0x2BAC, 0x2C18, 0x2C4C, 0x2CF8, 0x2D2C, 0x2D60, 0x2D74, 0x2D88, 0x2DB8, 0x2DCC,
                             0x2E28, 0x2E74, 0x2ED0});
    image.words(0xBFC0A358, {0x2F9C, 0x3014, 0x3048, 0x30EC, 0x3120, 0x3168, 0x31BC, 0x31E4, 0x31F8, 0x3228});
    // The memory-card traps' messages (texts of this image's own): the halt's name and
    // format, the unsupported operations' format and names. The line they print last
    // (0xBFC09670) stays empty here: the kernel's unresolved-call report ends with it too,
    // and tests that want it set it.
    image.text(0xBFC09620, kCardHaltNameValue);
    image.text(0xBFC09638, "%s: stopped (%d)\n");
    image.text(0xBFC09684, kCardOpANameValue);
    image.text(0xBFC09690, "%s: no such operation, from %x\n");
    image.text(0xBFC096C8, kCardOpBNameValue);
    add_shell_data(image);
    add_boot_data(image);
    add_cd_device_data(image);
    add_device_layer_data(image);
    return image;
}

namespace {
// A place the image cannot hold is a fault of the code that builds it (the image is built
// by tests and by psxexe-run, so no test framework reports it).
[[noreturn]] void image_fault(const char* format, u32 a, u32 b)
{
    std::fprintf(stderr, "synthetic image: ");
    std::fprintf(stderr, format, a, b);
    std::fprintf(stderr, "\n");
    std::abort();
}
} // namespace

u32 SyntheticImage::offset(u32 rom, u32 length) const
{
    const u32 at = (rom & 0x1FFFFFFF) - kRomPhys;
    if (at >= kBytes || kBytes - at < length)
        image_fault("0x%08X + %u lies outside the ROM image", rom, length);
    return at;
}

SyntheticImage& SyntheticImage::word(u32 rom, u32 value)
{
    std::memcpy(bytes_.data() + offset(rom, 4), &value, 4);
    return *this;
}

SyntheticImage& SyntheticImage::words(u32 rom, const std::vector<u32>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        word(rom + 4 * static_cast<u32>(i), values[i]);
    return *this;
}

SyntheticImage& SyntheticImage::bytes(u32 rom, std::string_view data)
{
    std::memcpy(bytes_.data() + offset(rom, static_cast<u32>(data.size())), data.data(), data.size());
    return *this;
}

SyntheticImage& SyntheticImage::text(u32 rom, std::string_view data)
{
    bytes(rom, data);
    bytes_[offset(rom + static_cast<u32>(data.size()), 1)] = 0;
    return *this;
}

SyntheticImage& SyntheticImage::kernel_word(u32 ram, u32 value)
{
    if ((ram & 0x1FFFFF) - virezazi::kKernelRam >= virezazi::kKernelRamEnd - virezazi::kKernelRam)
        image_fault("0x%08X is not a RAM address of the kernel image", ram, 0);
    return word(kKernelImagePhys + ((ram & 0x1FFFFF) - virezazi::kKernelRam), value);
}

u32 SyntheticImage::word_at(u32 rom) const
{
    u32 v;
    std::memcpy(&v, bytes_.data() + offset(rom, 4), 4);
    return v;
}

std::string SyntheticImage::text_at(u32 rom) const
{
    std::string out;
    for (u32 at = offset(rom, 1); at < kBytes && bytes_[at] != 0; ++at)
        out.push_back(static_cast<char>(bytes_[at]));
    return out;
}

u32 SyntheticImage::crc32() const
{
    return crc32_compute(bytes_.data(), bytes_.size());
}

} // namespace biostest
