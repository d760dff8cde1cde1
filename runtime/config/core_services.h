// What the configuration code uses of the machine core. The core provides these; the
// game options read guest RAM through them and nothing else.
#pragma once

#include <cstdint>

// The guest byte at the address, read through the memory map without charging guest
// cycles. A RAM address reads the 2 MiB main RAM at (address AND 0x1FFFFF), whatever
// its segment.
uint8_t psx_read_byte(uint32_t address);
