/*
 * Builds three short sequences as bytes, places them in guest RAM with each one opened into the
 * slot of its own index, and gives the tests a way into SPU RAM and out to rendered audio. The
 * staging area for uploads begins after the three sequence areas, so an upload starts clear of
 * them. Uploading and rendering share the guest clock: an upload moves it on by 100000 cycles,
 * which an output object built earlier then renders as 130 more frames.
 */
#include "tests/translated_game/sequence_piece.h"

#include <cstring>

#include "runtime/machine/psx_cycles.h"
#include "runtime/sound/spu.h"
#include "translated_game/spu_addresses.h"

namespace gametest {

std::vector<std::string> sequence_piece()
{
    // A melody: a program, a loop of three notes (one bent while it sounds) played three times, a
    // faster tempo, two more notes, the end.
    SequenceWriter melody(96, 500000);
    // The opening marker goes before the count, since the player takes a count only once it has
    // seen the marker. A count of 3 gives three passes: the closing marker jumps back at 2 and 1
    // and falls through at 0.
    melody.delta(0).program(0, 1).delta(0).control(0, kLoopMarker, 20).delta(0).control(0, kLoopCount, 3).delta(0);
    melody.note(0, 60, 100).delta(40).running({60, 0}).delta(8);
    // The bend replaces the running status, so {0, 64} is a second bend, back to the centre, and
    // the note-off has to carry its own status byte.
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

std::vector<std::string> open_sequence_piece(GameMachine& g)
{
    using namespace game;
    // The areas lie 0x4000 bytes apart, which is the most a sequence may take before it runs into
    // the next.
    constexpr u32 kAt[3] = {0x80100000, 0x80104000, 0x80108000};
    lay_out_work_table(g, kWorkArea, 4, 1);
    const std::vector<std::string> sequences = sequence_piece();
    for (u32 s = 0; s < sequences.size(); ++s) {
        g.put_bytes(kAt[s], sequences[s]);
        EXPECT_EQ(g.call(kSeqOpen, {kAt[s], s}), End::Returned);
        EXPECT_EQ(g.r[2], s) << "sequence " << s << " opened into its slot";
        const u32 rec = track_record(g, s, 0);
        g.put_half(rec + kTrPasses, 1);
        g.put_half(rec + kTrLeft, 127);
        g.put_half(rec + kTrRight, 127);
        g.put_word(rec + kTrFlags, kTrPlaying);
    }
    return sequences;
}

bool upload_to_spu_ram(GameMachine& g, const std::string& bytes, u32 spu_address)
{
    using namespace game;
    constexpr u32 kStaging = 0x8010C000;
    g.put_bytes(kStaging, bytes);
    // The register counts in units of 8 bytes (0x1010 becomes 0x202), so the address must be a
    // multiple of 8 or the comparison below looks at the wrong place.
    g.put_half(kSpuTransferUnits, spu_address / 8);
    if (g.call(kSpuRamWrite, {kStaging, static_cast<u32>(bytes.size())}) != End::Returned)
        return false;
    psx_advance_cycles(100000);
    return std::memcmp(spu_get_ram() + spu_address, bytes.data(), bytes.size()) == 0;
}

SpuOutput::SpuOutput() : rendered_(psx_cycle_count) {}

void SpuOutput::render_to_now()
{
    const u64 frames = (psx_cycle_count - rendered_) / 768;
    // With no new frame the vector would not grow, and &audio_[at] would index past its end.
    if (frames == 0)
        return;
    const size_t at = audio_.size();
    audio_.resize(at + 2 * frames);
    spu_render(&audio_[at], static_cast<i32>(frames));
    // Only whole frames are counted as rendered, so the rest carries over: of 2000 cycles, 1536
    // make two frames and 464 wait for the next call.
    rendered_ += frames * 768;
}

} // namespace gametest
