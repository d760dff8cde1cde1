#include "tests/translated_game/sequence_piece.h"

namespace gametest {

std::vector<std::string> sequence_piece()
{
    // A melody: a program, a loop of three notes (one bent while it sounds) played three times, a
    // faster tempo, two more notes, the end.
    SequenceWriter melody(96, 500000);
    melody.delta(0).program(0, 1).delta(0).control(0, kLoopMarker, 20).delta(0).control(0, kLoopCount, 3).delta(0);
    melody.note(0, 60, 100).delta(40).running({60, 0}).delta(8);
    melody.running({64, 90}).delta(20).bend(0, 0, 96).delta(20).running({0, 64}).delta(1).note(0, 64, 0).delta(8);
    melody.note(0, 67, 110).delta(40).running({67, 0}).delta(8).control(0, kLoopMarker, 30).delta(0);
    melody.tempo(400000).delta(0).note(0, 72, 120).delta(30).running({72, 0}).delta(0).running({76, 100}).delta(60);
    melody.running({76, 0});
    melody.delta(10).end();
    // A bass line on channel 1 under running status, a program change on the way, its own
    // tempo change.
    SequenceWriter bass(96, 500000);
    bass.delta(10).note(1, 36, 80).delta(90).running({36, 0}).delta(0).running({43, 80}).delta(90).running({43, 0});
    bass.delta(0).program(1, 3).delta(0).tempo(450000).delta(0).note(1, 41, 90).delta(120).running({41, 0});
    bass.delta(5).end();
    // A held note bent under running status, then released.
    SequenceWriter pad(96, 500000);
    pad.delta(30).program(2, 2).delta(0).note(2, 55, 60).delta(10);
    pad.bend(2, 0, 70).delta(10).running({0, 80}).delta(10).running({0, 90}).delta(10).running({0, 100}).delta(10);
    pad.running({0, 64}).delta(60);
    pad.note(2, 55, 0).delta(5).end();
    return {melody.data(), bass.data(), pad.data()};
}

} // namespace gametest
