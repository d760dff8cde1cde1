/*
 * Computes expected tile coordinates, builds the game image and installs scripted doubles for the
 * CD request tests; between calls, state lives only in a double's counter and its Answers.
 */
#include "tests/translated_game/cd_request_rig.h"

#include <algorithm>

namespace gametest {

using namespace game;

std::vector<std::pair<u32, u32>> tile_positions(u32 x, u32 y, u32 tiles)
{
    std::vector<std::pair<u32, u32>> out;
    const u32 base = y & 0x100;
    for (u32 i = 0; i < tiles; ++i) {
        out.push_back({x, y});
        // From y 480 the tiles land at 480 and 496, then at 256 with x 64 further on.
        if (y == base + 240) {
            y = base;
            x += 64;
        } else {
            y += 16;
        }
    }
    return out;
}

GameImage cd_request_image()
{
    GameImage image = GameImage::standard();
    image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
    image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
    return image;
}

void answer_from(GameMachine& g, u32 callee, Answers& answers, std::function<u32()> seen)
{
    // `answers` is held by reference and must outlive the double; the counter starts at 0 with
    // each installation.
    g.record_calls(callee, 0, 0, [&answers, seen, calls = size_t{0}](CPUState* c) mutable {
        c->gpr[2] = answers.values.empty() ? 0 : answers.values[std::min(calls, answers.values.size() - 1)];
        ++calls;
        if (seen)
            answers.seen.push_back(seen());
    });
}

} // namespace gametest
