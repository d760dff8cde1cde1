// The CD-ROM driver's two ROM tables in the synthetic image (synthetic_image_cd.cpp).
#pragma once

#include "tests/translated_bios/synthetic_image.h"

namespace biostest {

// The response-type table (0xBFC0A070) and the per-command acknowledge table (0xBFC0A084).
void add_cd_driver_tables(SyntheticImage& image);
// standard() with the tables added.
SyntheticImage cd_driver_image();

} // namespace biostest
