// A synthetic image the boot runs through with the real routines behind every kernel call:
// the standard image with the kernel's handler records, the CD driver's tables, the
// memory-card device's record template and the three kernel-call tables filled with the
// routines this build carries, by the numbers the console's libraries call them with. The
// seven calls no translated routine serves (the boot-failure report A0:A1h, the TTY ring
// calls C0:15h-17h, the input/output abort C0:19h and the card's find mode C0:1Ah/1Dh) are
// mipsel instructions the test build assembles into the image's ROM (guest/kernel_bodies.s),
// which the machine runs interpreted from the image. A number whose routine this build does
// not carry keeps the standard image's marker word (0xA0A00000 | n and so on), where no
// code lives, so a call of it ends the run at once with the number in plain sight.
#pragma once

#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

// Where the image's ROM holds those seven bodies.
struct KernelBodies {
    u32 boot_failure;       // A0:A1h
    u32 boot_failure_halt;  // the loop the report stays in
    u32 ring_put;           // C0:15h
    u32 input_scan;         // C0:16h
    u32 ring_take;          // C0:17h
    u32 io_abort;           // C0:19h
    u32 set_find_mode;      // C0:1Ah
    u32 get_find_mode;      // C0:1Dh
    u32 start, bytes;       // the assembled words
};
const KernelBodies& kernel_bodies();
// The kernel word in which the find-mode bodies keep the mode.
inline constexpr u32 kFindModeWord = 0xB158;

// The device names of the CD-ROM's and the memory card's templates.
inline constexpr u32 kCdDeviceName = 0xBFC09DF0;    // "cdrom"
inline constexpr u32 kCardDeviceName = 0xBFC09E00;  // "bu"

// The kernel-call tables of the image (A0 template, B0, C0) filled with the translated
// routines and the seven bodies (which it adds), and the memory-card device's template.
void add_kernel_call_tables(SyntheticImage& image);
void add_card_device_template(SyntheticImage& image);
// The kernel image's exception data: the stack the interrupt chains run on and the default
// exit context.
void add_exception_data(SyntheticImage& image);
// The call of the card data-phase hook that the card driver patches into the exception
// entry (ROM code words between two routines, which the image otherwise leaves zero).
void add_card_hook_words(SyntheticImage& image);
// The kernel's exception entry after its first fourteen words, as instruction words, so
// that it still runs (interpreted) once a library has laid its own words over that head.
void add_exception_entry_words(SyntheticImage& image);
// The kernel's exception save and queue walk as instruction words, so that it still runs
// (interpreted) once the card driver has patched its call slot.
void add_exception_save_words(SyntheticImage& image);

// standard() with the kernel records, the CD driver tables, the card template, the call
// tables with the seven bodies, the exception data, the card hook words, the exception
// entry's and the exception save's words, and the intro shell's music module.
SyntheticImage bootable_image();

} // namespace biostest
