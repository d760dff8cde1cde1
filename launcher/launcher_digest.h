// The digests the launcher checks a cartridge image with, the runtime's own routines under
// the launcher's names.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t tavrixui_crc32_compute(const void* data, size_t length);
void tavrixui_sha256_compute(const void* data, size_t length, uint8_t digest[32]);
void tavrixui_sha1_compute(const void* data, size_t length, uint8_t digest[20]);
// 40 lower-case hex digits and a NUL.
void tavrixui_sha1_hex(const uint8_t digest[20], char out[41]);
