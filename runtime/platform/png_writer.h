// The program's PNG writer: 8-bit RGB pictures, no filtering, the image data in a zlib
// stream of stored (uncompressed) deflate blocks. Every PNG the program writes (window
// screenshots, debug dumps) has this layout; it trades file size for a writer that runs
// inside one frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform/host_files.h"

// The whole file for `height` rows of 3 x `width` bytes R, G, B (top row first) into
// `out`. False, with `out` empty, for a zero width or height, a picture too large for one
// PNG image-data chunk (2^31 - 1 bytes), or when memory runs out.
bool png_encode_rgb(const uint8_t* rgb, uint32_t width, uint32_t height, std::vector<uint8_t>& out);

// Encodes the picture in memory and only then writes it over `path` with the atomic file
// writer, so a failure at any point leaves no partial file and keeps an older one. False
// on failure, with `error` (when given) naming the reason. `links` says what a symbolic
// link under the name means (host_files.h).
bool png_write_rgb(const std::filesystem::path& path, const uint8_t* rgb, uint32_t width,
                   uint32_t height, std::string* error = nullptr, HostLinks links = HostLinks::follow);
