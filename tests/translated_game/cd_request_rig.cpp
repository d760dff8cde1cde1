#include "tests/translated_game/cd_request_rig.h"

#include <algorithm>

namespace gametest {

using namespace game;

GameImage cd_request_image()
{
    GameImage image = GameImage::standard();
    image.words(kCdPartHandlers, {kCdPartCopy, kCdPartImage, kCdPartBank});
    image.words(kCdSlotHandlers, {kCdSlotCopy, kCdSlotImage, kCdSlotBank, kCdSlotCopy});
    return image;
}

void answer_from(GameMachine& g, u32 callee, Answers& answers, std::function<u32()> seen)
{
    g.record_calls(callee, 0, 0, [&answers, seen, calls = size_t{0}](CPUState* c) mutable {
        c->gpr[2] = answers.values.empty() ? 0 : answers.values[std::min(calls, answers.values.size() - 1)];
        ++calls;
        if (seen)
            answers.seen.push_back(seen());
    });
}

} // namespace gametest
