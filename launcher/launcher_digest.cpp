/*
 * Hands CRC-32, SHA-256 and SHA-1 straight to the runtime's routines; only the hex text is made
 * here.
 */
#include "launcher/launcher_digest.h"

#include <cstring>

#include "runtime/disc/crc32.h"
#include "runtime/disc/psx_sha1.h"
#include "runtime/disc/psx_sha256.h"

uint32_t tavrixui_crc32_compute(const void* data, size_t length)
{
    return crc32_compute(data, length);
}

void tavrixui_sha256_compute(const void* data, size_t length, uint8_t digest[32])
{
    psx_sha256_compute(data, length, digest);
}

void tavrixui_sha1_compute(const void* data, size_t length, uint8_t digest[20])
{
    psx_sha1_compute(data, length, digest);
}

void tavrixui_sha1_hex(const uint8_t digest[20], char out[41])
{
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 20; ++i) {
        // The high nibble comes first: byte 0x3A at index 2 puts '3' in out[4] and 'a' in out[5].
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[40] = '\0';
}
