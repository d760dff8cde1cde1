/*
 * Checks two diagnostic recorders: the audio trace, which keeps PCM frames per tap and a list of
 * events, and the latency ring, which keeps time stamps per frame. The audio tests push samples or
 * events and read them back as statistics or as a WAV file, whose header and samples are compared
 * byte by byte. The latency tests move a fake clock by hand, mark the stages of a frame and query
 * the JSON that comes out. Both recorders keep their state outside the fixtures, so each SetUp
 * starts them afresh.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/latency_ring.h"
#include "tests/runtime/diag/json_probe.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::le32;

class AudioTrace : public ::testing::Test {
protected:
    void SetUp() override { audio_trace_init(); }
    test_support::TempDir dir;
};

TEST_F(AudioTrace, LoudnessCountsTheLargerChannel)
{
    // The samples are left and right pairs whose larger magnitudes are 32768, 0, 256 and 257.
    // Three are nonzero and two exceed 256. The peak of 32768 does not fit in an int16_t, so the
    // magnitude has to be taken in a wider type.
    const int16_t frames[] = {-32768, 5, 0, 0, 200, -256, 0, 257};
    audio_trace_pcm(0, frames, 4);
    // Neither a null buffer nor a call for tap 4 may change the 4 frames counted on tap 0.
    audio_trace_pcm(0, nullptr, 4);
    audio_trace_pcm(4, frames, 4);
    AudioTraceStats s{};
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.taps[0].frames, 4u);
    EXPECT_EQ(s.taps[0].nonzero, 3u);
    EXPECT_EQ(s.taps[0].loud, 2u) << "above 256 is loud: -32768 and 257";
    EXPECT_EQ(s.taps[0].peak, 32768);
}

TEST_F(AudioTrace, EventsCountTheirKindsAndTheQueueMarks)
{
    AudioTraceStats s{};
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.queue_lowater, 0u) << "unset before any render";
    audio_trace_note_frame(42);
    // The last argument of kind 2 is the queue's depth, which gives the marks 3000 and 1200. The
    // kind 3 event also passes 0 there and must not pull the low mark down to it.
    audio_trace_event(2, 735, 3000);
    audio_trace_event(2, 735, 1200);
    audio_trace_event(3, 735, 0);
    audio_trace_event(4, 0, 0);
    audio_trace_event(5, 1, 0);
    audio_trace_event(6, 1, 0);
    audio_trace_event(1, 0x1F801D80, 0x3FFF);
    audio_trace_get_stats(&s);
    EXPECT_EQ(s.pump_calls, 2u);
    EXPECT_EQ(s.pump_skips, 1u);
    EXPECT_EQ(s.underruns, 1u);
    EXPECT_EQ(s.mutes, 1u);
    EXPECT_EQ(s.unmutes, 1u);
    EXPECT_EQ(s.queue_hiwater, 3000u);
    EXPECT_EQ(s.queue_lowater, 1200u);
    EXPECT_EQ(s.events, 7u);
    AudioEvent e[2]{};
    // A request for fewer events than are held returns the newest ones, oldest first. The last of
    // the seven is therefore e[1], with sequence number 6 counted from 0.
    ASSERT_EQ(audio_trace_events_get(e, 2), 2u);
    EXPECT_EQ(e[1].kind, 1u);
    EXPECT_EQ(e[1].frame, 42u);
    EXPECT_EQ(e[1].seq, 6u);
}

TEST_F(AudioTrace, AWavDumpOfAllFramesHasTheTapsRate)
{
    audio_trace_set_tap_rate(2, 48000);
    // A rate of 0 is ignored, so the header below must still say 48000.
    audio_trace_set_tap_rate(2, 0);
    std::vector<int16_t> frames(200);
    for (int i = 0; i < 200; ++i)
        frames[i] = int16_t(i);
    audio_trace_pcm(2, frames.data(), 100);
    const fs::path wav = dir / "host.wav";
    EXPECT_EQ(audio_trace_dump_wav(2, wav.c_str(), -1, 0), 100);
    std::vector<uint8_t> bytes = test_support::read_file(wav);
    // 100 frames of 4 bytes make 400 bytes of data behind a 44-byte header. The RIFF size leaves
    // out its own first 8 bytes, 444 - 8 = 436, and the byte rate is 48000 * 4 = 192000.
    ASSERT_EQ(bytes.size(), 444u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 436u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 24), 48000u);
    EXPECT_EQ(le32(bytes, 28), 192000u);
    EXPECT_EQ(le32(bytes, 40), 400u);
    EXPECT_EQ(le32(bytes, 44), 0x00010000u) << "the first frame (0, 1)";
    // A real tool reads it back: Python's wave module.
    const std::string script = "import wave,sys; w=wave.open(sys.argv[1]); print(w.getnchannels(), w.getsampwidth(), "
                               "w.getframerate(), w.getnframes())";
    int status = -1;
    const std::string out =
        test_support::run_command("python3 -I -S -c '" + script + "' '" + wav.string() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "2 2 48000 100\n");
}

TEST_F(AudioTrace, DumpsThatHaveNothingToWriteFail)
{
    const fs::path wav = dir / "x.wav";
    EXPECT_EQ(audio_trace_dump_wav(0, wav.c_str(), -1, 0), -1) << "an empty tap";
    const int16_t frames[] = {1, 1, 2, 2};
    audio_trace_pcm(0, frames, 2);
    EXPECT_EQ(audio_trace_dump_wav(0, wav.c_str(), 2, 0), -1) << "start at the total";
    EXPECT_EQ(audio_trace_dump_wav(0, wav.c_str(), 9, 0), -1);
    // This must stay ahead of the last call, which succeeds and creates the file. Until then no
    // refused dump may have left one behind.
    EXPECT_FALSE(fs::exists(wav));
    EXPECT_EQ(audio_trace_dump_wav(7, wav.c_str(), -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(0, "", -1, 0), -1);
    EXPECT_EQ(audio_trace_dump_wav(0, wav.c_str(), 1, 1), 1);
}

// 5,000,000 frames on a tap of 4,194,304: a dump from frame 0 starts at the oldest one
// still held, 805,696, and wraps around the ring's end.
TEST_F(AudioTrace, AWrappedTapDumpsFromTheOldestRetained)
{
    std::vector<int16_t> chunk(2 * 10000);
    for (int block = 0; block < 500; ++block) {
        for (int i = 0; i < 10000; ++i) {
            // The frame's number is spread over both channels, 15 bits on the left and the rest on
            // the right, so neither sample goes negative. Frame 4,999,999 is stored as 19263 and
            // 152.
            const uint32_t n = uint32_t(block * 10000 + i);
            chunk[2 * i] = int16_t(n & 0x7FFF);
            chunk[2 * i + 1] = int16_t(n >> 15);
        }
        audio_trace_pcm(1, chunk.data(), 10000);
    }
    // The total counts the frames ever pushed, including those already overwritten.
    EXPECT_EQ(audio_trace_tap_total(1), 5000000u);
    const fs::path wav = dir / "cd.wav";
    EXPECT_EQ(audio_trace_dump_wav(1, wav.c_str(), 0, 0), 4194304);
    std::vector<uint8_t> bytes = test_support::read_file(wav);
    ASSERT_EQ(bytes.size(), 44u + 4194304u * 4);
    auto frame_number = [&](size_t k) {
        const uint32_t word = le32(bytes, 44 + 4 * k);
        return (word & 0x7FFF) | ((word >> 16) << 15);
    };
    EXPECT_EQ(frame_number(0), 805696u);
    EXPECT_EQ(frame_number(4194303), 4999999u);
    // Slot 0 was refilled by frame 4,194,304. The dump starts at 805,696, so that frame stands at
    // index 3,388,608 of the file.
    EXPECT_EQ(frame_number(4194304 - 805696), 4194304u) << "the frame stored in slot 0 after the wrap";
}

uint64_t s_now = 0;
uint64_t fake_clock()
{
    return s_now;
}

class LatencyRing : public ::testing::Test {
protected:
    void SetUp() override
    {
        latency_ring_reset();
        latency_ring_set_clock(fake_clock, 1000000);  // ticks are microseconds
        // The name is longer than the ring keeps: the summary must show its first 15 characters,
        // "opengl-backend-".
        latency_ring_set_backend("opengl-backend-with-a-long-name");
        latency_ring_set_present_mode(1);
    }
    // The fake clock is taken out again so that it does not stay installed after the test.
    void TearDown() override { latency_ring_set_clock(nullptr, 0); }
    // One frame: input at t, paced 4 ms later, swapped 1 ms after that (or not swapped).
    void frame(uint64_t t, bool swapped = true)
    {
        // The clock is set before each call because the ring reads it at that moment. Marks 1, 2
        // and 3 come out as paced, swap_begin and swap_end.
        s_now = t;
        latency_ring_frame_begin();
        s_now = t + 4000;
        latency_ring_mark(1);
        if (swapped) {
            s_now = t + 5000;
            latency_ring_mark(2);
            s_now = t + 6000;
            latency_ring_mark(3);
        }
    }
    std::string summary(int window)
    {
        std::vector<char> buffer(8192);
        // The string is built from the length the call returns, not from a terminator. A window of
        // 0 covers all frames recorded.
        return std::string(buffer.data(), size_t(latency_ring_summary_json(buffer.data(), buffer.size(), window)));
    }
    std::string dump(int count)
    {
        std::vector<char> buffer(65536);
        return std::string(buffer.data(), size_t(latency_ring_dump_json(buffer.data(), buffer.size(), count)));
    }
};

TEST_F(LatencyRing, AFrameWithoutASwapShowsMinusOneAndAddsNoSample)
{
    latency_ring_mark(1);  // no record yet: ignored
    frame(100000);
    frame(116667, false);
    // Times are relative to the first frame's input, so the second frame's input is 116667 -
    // 100000 = 16667 and its pacing comes 4000 later.
    EXPECT_EQ(diag_test::json_text_value(dump(0), "d"),
              "[{\"f\":0,\"input\":0.0,\"paced\":4000.0,\"swap_begin\":5000.0,\"swap_end\":6000.0},"
              "{\"f\":1,\"input\":16667.0,\"paced\":20667.0,\"swap_begin\":-1.0,\"swap_end\":-1.0}]");
    const std::string s = summary(0);
    EXPECT_EQ(diag_test::json_text_value(s, "[d['backend'], d['frames'], d['input_to_swap']['n'], "
                                            "d['swap_block']['n'], d['frame_period'], d['input_to_paced']['p95_us']]"),
              "[\"opengl-backend-\",2,1,1,{\"mean_us\":16667.0,\"min_us\":16667.0,\"max_us\":16667.0,\"p50_us\":"
              "16667.0,\"p95_us\":16667.0,\"n\":1},4000.0]");
}

TEST_F(LatencyRing, WindowsAndTheFirstFrame)
{
    frame(1000);
    // The very first frame has no predecessor, so it gives no period sample, though its swap is
    // counted.
    EXPECT_EQ(diag_test::json_text_value(summary(1), "[d['frame_period']['n'], d['input_to_swap']['n']]"), "[0,1]");
    frame(11000);
    frame(31000);
    // The window's first frame measures its period against the frame before the window.
    EXPECT_EQ(diag_test::json_text_value(summary(1), "[d['frame_period']['mean_us'], d['frame_period']['n']]"),
              "[20000.0,1]");
    // The three inputs give two periods, 10000 and 20000, and the median of such a pair is
    // reported as the upper one.
    EXPECT_EQ(diag_test::json_text_value(summary(0), "[d['frame_period']['min_us'], d['frame_period']['p50_us'], "
                                                     "d['frame_period']['max_us']]"),
              "[10000.0,20000.0,20000.0]");
    // Input sampled again later moves the frame's input stamp.
    s_now = 36000;
    // The last frame's input moves from 31000 to 36000, so its period against the frame at 11000
    // grows from 20000 to 25000.
    latency_ring_restamp_input();
    EXPECT_EQ(diag_test::json_text_value(summary(1), "d['frame_period']['mean_us']"), "25000.0");
}

} // namespace
