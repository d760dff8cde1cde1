// A synthetic image the boot runs through with the real routines behind every kernel call:
// the standard image with the kernel's handler records, the CD driver's tables, the
// memory-card device's record template and the three kernel-call tables filled with the
// routines this build carries, by the numbers the console's libraries call them with. A
// number whose routine this build does not carry keeps the standard image's marker word
// (0xA0A00000 | n and so on), where no code lives, so a call of it ends the run at once
// with the number in plain sight.
#pragma once

#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

// What no translated routine serves, and the boot or the program reaches: tests stand in
// for these addresses (no code lives there).
inline constexpr u32 kSystemErrorStandIn = 0xBFC7E300;  // A0:A1h, the boot or disc failure report
// The kernel's TTY ring and abort calls: C0:15h put a received value into a ring, C0:16h
// scan console input, C0:17h take the next byte of a ring, C0:19h the I/O abort.
inline constexpr u32 kRingPutStandIn = 0xBFC7E320;
inline constexpr u32 kInputScanStandIn = 0xBFC7E330;
inline constexpr u32 kRingTakeStandIn = 0xBFC7E340;
inline constexpr u32 kIoAbortStandIn = 0xBFC7E350;
// The memory card's find mode: C0:1Ah sets it, C0:1Dh answers it (1 lists deleted files).
inline constexpr u32 kSetFindModeStandIn = 0xBFC7E360;
inline constexpr u32 kGetFindModeStandIn = 0xBFC7E370;

// The device names of the CD-ROM's and the memory card's templates.
inline constexpr u32 kCdDeviceName = 0xBFC09DF0;    // "cdrom"
inline constexpr u32 kCardDeviceName = 0xBFC09E00;  // "bu"

// The kernel-call tables of the image (A0 template, B0, C0) filled with the translated
// routines, and the memory-card device's template.
void add_kernel_call_tables(SyntheticImage& image);
void add_card_device_template(SyntheticImage& image);
// The kernel image's exception data: the stack the interrupt chains run on and the default
// exit context.
void add_exception_data(SyntheticImage& image);
// The call of the card data-phase hook that the card driver patches into the exception
// entry (ROM code words between two routines, which the image otherwise leaves zero).
void add_card_hook_words(SyntheticImage& image);
// The kernel's exception save and queue walk as instruction words, so that it still runs
// (interpreted) once the card driver has patched its call slot.
void add_exception_save_words(SyntheticImage& image);

// standard() with the kernel records, the CD driver tables, the card template, the call
// tables, the exception data, the card hook words, the exception save's words, and the
// intro shell's music module.
SyntheticImage bootable_image();

} // namespace biostest
