// The first stage's play by its script (stage_play_script.h) in the whole game booted from the
// synthetic disc (whole_game_run.h): the title and a new game by the pad, then the script's
// pad from the stage's first play frame, every frame the game runs, with nothing of the game
// stood in. The same steps as on the stage's own frame loop (stage_play_test.cpp), and the
// stage's sound as the game makes it: the music the stage start asks for, loaded by its task
// and playing through the play, and the effects keyed on as they play.
#include <gtest/gtest.h>

#include "tests/translated_game/stage_play_script.h"
#include "tests/translated_game/whole_game_run.h"

namespace gametest {
namespace {

TEST(StageInTheWholeGame, TheScriptsPlayWithTheStagesMusicAndEffects)
{
    WholeGameRun w(true);
    drive_to_new_game(w);
    StagePlayScript script;
    bool done = false;
    w.each_frame([&](u32) {
        if (done)
            return;
        if (!script.seen(w.g, w.spu.audio().size())) {
            done = true;
            w.hold(0);
            w.stop();
            return;
        }
        w.hold(script.pad(w.g));
    });
    ASSERT_EQ(w.run_until({-100, -100, -100}, 6000), End::Stopped) << "frame " << w.frame() << ", " << text_of(w.modes());
    ASSERT_TRUE(done) << "the script never saw the second part in play";
    script.check_steps();
    script.check_sound(w.spu.audio(), true);
}

} // namespace
} // namespace gametest
