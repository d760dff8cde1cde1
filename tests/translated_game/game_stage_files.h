// What the synthetic game disc carries for sound: the sound start-up's files and the music,
// with the image-side tables they need (the stage it carries is stage_content.h's).
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"
#include "tests/translated_game/game_image.h"

namespace gametest {

struct GameDiscFile;

// A part of a streamed request: its kind word (bits 8 and up the handler: 0 copy, 1 image,
// 2 sound bank; the low bits the entry of that kind's table) and its bytes.
struct RequestPart {
    u32 kind;
    std::string bytes;
};
inline constexpr u32 kCopyPart = 0x000, kImagePart = 0x100, kBankPart = 0x200;
// A streamed request's file: the header sector (part count, tag, then each part's kind and
// byte size), then every part in whole sectors.
std::string request_file(u32 tag, const std::vector<RequestPart>& parts);

// The sound start-up's two files and the music pieces' files; the sound-bank records and
// the effect tables they need.
std::vector<GameDiscFile> sound_files();
void add_sound_tables(GameImage& image);

} // namespace gametest
