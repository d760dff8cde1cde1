// The resident kernel's data in the synthetic image (synthetic_image_kernel.cpp): the CD-ROM
// driver's two ROM tables and the kernel image's static handler records and lead-in table.
#pragma once

#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

// The response-type table (0xBFC0A070) and the per-command acknowledge table (0xBFC0A084).
void add_cd_driver_tables(SyntheticImage& image);
// The kernel image's handler records (root counters 0x45EC-0x462B, hardware events 0x462C,
// system calls 0x463C) and the memory fill's lead-in table (0x5A8).
void add_kernel_records(SyntheticImage& image);
// standard() with both added.
SyntheticImage kernel_image();

} // namespace biostest
