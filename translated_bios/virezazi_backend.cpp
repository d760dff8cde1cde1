// The VireZAZI backend: the image descriptor (size and CRC-32 of the ROM image the routines
// were translated from, the CRC set at configure time with DUREZAVOR_VIREZAZI_CRC32), the
// routine set every body of this folder registers into, and the two dispatch-loop entries.
// Start-up finds the user's image by this descriptor and refuses one of another size or
// checksum.
#include "translated_bios/virezazi_backend.h"

#include "runtime/kit/translated_kit.h"

#ifndef DUREZAVOR_VIREZAZI_CRC32
#error "DUREZAVOR_VIREZAZI_CRC32 must be defined by the build"
#endif

namespace {
extern const PsxBiosImage kVireZaziImage;
}

PSX_DEFINE_BIOS_BACKEND(VireZAZI, "VireZAZI (translated)", kVireZaziImage);

namespace {
using Layout = kit::BiosLayout;
const PsxBiosImage kVireZaziImage = {
    Layout::kKernelRam,                        // the kernel copy in RAM
    Layout::kKernelRam + Layout::kKernelBytes,
    Layout::kKernelRomPhys - Layout::kRomPhys,  // ROM offset of the copy
    Layout::kShellRam,                          // intro shell entry
    0,                                          // no kernel-call interception anchor
    virezazi::kImageBytes,
    DUREZAVOR_VIREZAZI_CRC32,
    0,  // word sum: not known for the configured image
    "",
    virezazi::kImageId,
    1,
    Layout::kShellRomPhys,  // the intro shell's ROM copy
    Layout::kShellBytes,
};
} // namespace
