// The two handler-shaped setters of tone bytes +8 and +11 on the fixtures' channel program.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/translated_game/game_machine.h"
#include "tests/translated_game/sound_fixtures.h"
#include "translated_game/sound_addresses.h"

namespace {

using namespace gametest;
using namespace game;

// The two setters of tone bytes +8 and +11: every tone, the value's low byte; nothing for a
// program without tones; the wait either way.
TEST(SoundToneSetters, SetTheirByteOfEveryTone)
{
    for (const auto& [routine, at] : {std::pair<u32, u32>{kToneByte8, 8}, {kToneByte11, 11}})
        for (u8 tones : {u8{kChannelTones}, u8{0}}) {
            SCOPED_TRACE(testing::Message() << at << " " << static_cast<int>(tones));
            ChannelProgramTrack f(tones);
            ASSERT_EQ(f.g.call(routine, {1, 1, 0x1FF}), End::Returned);
            for (u32 t = 0; t < tones; ++t) {
                std::string want = ChannelProgramTrack::tone_bytes(t);
                want[at] = '\xFF';
                EXPECT_EQ(f.doubles.tone(kChannelProgram, t), want);
            }
            EXPECT_EQ(f.doubles.calls(kToneWrite).size(), tones);
            EXPECT_EQ(f.g.word(f.rec + kTrWait), 50u);
        }
}

} // namespace
