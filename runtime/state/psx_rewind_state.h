// The rewind state the browser overlay draws (psx_rewind.cpp owns it).
#pragma once

#include <cstdint>

struct RewindThumb {
    uint32_t tick;
    uint32_t pixels[128 * 96];
};

struct RewindView {
    float slide;
    int* panel_dirty;
    int count, sel;
    const uint32_t* ticks;
    const RewindThumb* thumbs;
};

RewindView psx_rewind_view();
