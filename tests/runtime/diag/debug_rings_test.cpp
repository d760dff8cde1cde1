// The debug commands over the trace rings, over a real loopback socket: each ring is fed
// through its real recorder, then read, reset or armed by its command; files go only into
// the run's output folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/audio_trace.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/diag/trace/trace_rings.h"
#include "tests/runtime/core/test_bios.h"
#include "tests/runtime/diag/served_machine.h"
#include "tests/support/test_support.h"

namespace {

// The recorders called in these tests are free functions with no ring argument, so a ring may
// still hold what an earlier test put there. A test therefore clears its ring by command first, or
// compares against a count taken before it records.
class DebugRings : public ServedMachine {
protected:
    DebugRings() : ServedMachine(false) {}
};

TEST_F(DebugRings, FunctionTraceArmDumpAndClear)
{
    // A refused request arms nothing: the next accepted target is still reported as the first.
    EXPECT_EQ(ask("fntrace_arm"), "{\"id\":1,\"ok\":false,\"error\":\"missing target\"}\n");
    // The address is hex text with or without 0x, and the reply writes it back as 0x and eight
    // capital digits. The armed field counts targets after the request.
    EXPECT_EQ(ask("fntrace_arm", ",\"target\":\"0x80011000\""), "{\"id\":1,\"ok\":true,\"target\":\"0x80011000\",\"armed\":1}\n");
    EXPECT_EQ(ask("fntrace_arm", ",\"target\":\"80012000\""), "{\"id\":1,\"ok\":true,\"target\":\"0x80012000\",\"armed\":2}\n");
    // This value switches on recording of every dispatch and is not stored as a target, so the
    // list below still has two.
    EXPECT_EQ(ask("fntrace_arm", ",\"target\":\"ffffffff\""), "{\"id\":1,\"ok\":true,\"target\":\"0xFFFFFFFF\",\"armed\":2}\n")
        << "record-all leaves the target count";
    EXPECT_EQ(ask("fntrace_armed"), "{\"id\":1,\"ok\":true,\"count\":2,\"targets\":[\"0x80011000\",\"0x80012000\"]}\n");
    // Clearing empties the ring but keeps the arming: the dump further down still reports two
    // targets and finds all ten dispatches.
    EXPECT_EQ(ask("fntrace_clear"), "{\"id\":1,\"ok\":true}\n");
    // Ten dispatches recorded by the real hook (record-all is on).
    for (u32 i = 0; i < 10; ++i) {
        // Register 31 holds the return address, which the dump prints as ra. A different value
        // each time ties an entry to its dispatch: i = 9 gives target 0x80011900 and ra
        // 0x80020009.
        ctx->gpr[31] = 0x80020000 + i;
        // Targets run from 0x80011000 to 0x80011900, and just the first of them is in the armed
        // list. A total of 10 therefore shows that record-all let the other nine in.
        fntrace_record(ctx, 0x80011000 + 0x100 * i);
    }
    // With a count and no window the newest entries come first, here 9 and then 8, and the unused
    // bounds are echoed as zero and the full address range.
    const std::string newest = ask("fntrace_dump", ",\"count\":2");
    EXPECT_TRUE(contains(newest, "\"total\":10,\"available\":10,\"seq_lo\":0,\"seq_hi\":0,\"target_lo\":\"0x00000000\","
                                 "\"target_hi\":\"0xFFFFFFFF\",\"armed\":2,\"entries\":[{\"seq\":9,\"target\":\"0x80011900\","
                                 "\"ra\":\"0x80020009\""))
        << newest;
    EXPECT_TRUE(contains(newest, "},{\"seq\":8,\"target\":\"0x80011800\"")) << "newest first";
    EXPECT_TRUE(contains(newest, "\"emitted\":2}\n")) << newest;
    // Dispatches 3, 4 and 5 went to 0x80011300, 0x80011400 and 0x80011500, yet two are emitted:
    // the upper target bound is exclusive. Given a window, the entries come oldest first, unlike
    // the count form above.
    const std::string window = ask("fntrace_dump", ",\"seq_lo\":\"2\",\"seq_hi\":\"0\",\"target_lo\":\"0x80011300\",\"target_hi\":\"0x80011500\"");
    EXPECT_TRUE(contains(window, "\"seq_lo\":2,\"seq_hi\":10,")) << "seq_hi 0 means the total: " << window;
    EXPECT_TRUE(std::regex_search(window, std::regex(R"("entries":\[\{"seq":3,.*\{"seq":4,[^\]]*\],"emitted":2\})"))) << window;
    EXPECT_TRUE(contains(ask("fntrace_dump", ",\"seq_lo\":\"20\""), "\"entries\":[],\"emitted\":0}")) << "above the total";
    // Target zero gets a bare ok, without the target and armed fields other targets get.
    EXPECT_EQ(ask("fntrace_arm", ",\"target\":\"0x0\""), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("fntrace_arm_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_EQ(ask("fntrace_armed"), "{\"id\":1,\"ok\":true,\"count\":0,\"targets\":[]}\n");
    EXPECT_EQ(ask("fntrace_clear"), "{\"id\":1,\"ok\":true}\n");
    EXPECT_TRUE(contains(ask("fntrace_dump"), "\"total\":0,")) << "the count was reset";
}

TEST_F(DebugRings, UnknownDispatchesAndBiosCalls)
{
    // Sequence numbers go on from whatever was recorded earlier in the process, so the expected
    // ones are built from this start: the four events below are before to before + 3.
    const u64 before = crash_trace_unknown_seq_get();
    for (int i = 0; i < 3; ++i)
        psx_unknown_dispatch_record(0x80123450, 0x00123450, 0x80001000, 1, 2);
    psx_unknown_dispatch_record(0x80123460, 0x00123460, 0x80001004, 3, 4);
    // Without a tail the command groups events by physical address: three at 0x00123450 and one at
    // 0x00123460.
    const std::string summary = ask("unknown_dispatch_log");
    EXPECT_TRUE(contains(summary, "{\"phys\":\"0x00123450\",\"count\":3},{\"phys\":\"0x00123460\",\"count\":1}")) << summary;
    EXPECT_EQ(ask("unknown_dispatch_log"), summary) << "rebuilt from the ring, which still holds every event";
    // The last two of four events are before + 2 and before + 3, oldest first, so the third repeat
    // leads and the single 0x80123460 event follows.
    const std::string tail = ask("unknown_dispatch_log", ",\"tail\":2");
    EXPECT_TRUE(contains(tail, "\"tail\":2,\"entries\":[{\"seq\":" + std::to_string(before + 2) +
                                   ",\"addr\":\"0x80123450\",\"phys\":\"0x00123450\",\"ra\":\"0x80001000\",\"a0\":\"0x00000001\","
                                   "\"a1\":\"0x00000002\",\"frame\":"))
        << tail;
    EXPECT_TRUE(contains(tail, "\"addr\":\"0x80123460\"")) << tail;

    // The arguments are table, index, function address, a0 to a3 and return address, as the dump
    // below names them. Two of the three calls share table 0xA0 and index 0x3F, so they fold into
    // one line with count 2.
    psx_bioscall_record(0xA0, 0x3F, 0x1000, 1, 2, 3, 4, 0x80002000);
    psx_bioscall_record(0xB0, 0x12, 0x2000, 5, 6, 7, 8, 0x80002004);
    psx_bioscall_record(0xA0, 0x3F, 0x1000, 9, 9, 9, 9, 0x80002008);
    // Naming a table and no tail returns counts per function, and the 0xB0 call is left out of
    // them.
    const std::string counts = ask("bioscall_dump", ",\"table\":\"0xA0\"");
    EXPECT_TRUE(contains(counts, "\"counts\":[{\"table\":\"0xA0\",\"index\":\"0x3F\",\"count\":2}]}")) << counts;
    // The index filter is sent in decimal, 18 being 0x12, while the reply prints it in hex. It
    // picks the 0xB0 call out of the last ten.
    const std::string calls = ask("bioscall_dump", ",\"tail\":10,\"index\":18");
    EXPECT_TRUE(std::regex_search(calls, std::regex(R"("entries":\[\{"seq":\d+,"table":"0xB0","index":"0x12","func":"0x00002000","a0":"0x00000005".*"ra":"0x80002004"[^\]]*\]\})")))
        << calls;
}

TEST_F(DebugRings, DeviceParityAndEventRings)
{
    // Reset and arm work in one request, and the reply shows the state after both.
    EXPECT_TRUE(std::regex_match(ask("devtrace_ctl", ",\"reset\":1,\"arm\":1"), std::regex(R"(\{"id":1,"ok":true,"armed":1,"total":0\}\n)")));
    device_trace_note(3, 0x11);
    device_trace_note(0, 0);
    device_trace_note(3, 0x22);
    // Total and count cover all three notes, while emitted counts those that pass the source
    // filter: the two from source 3.
    const std::string dma = ask("devtrace_dump", ",\"src\":3");
    EXPECT_TRUE(contains(dma, "\"total\":3,\"armed\":1,\"count\":3,\"events\":[")) << dma;
    EXPECT_TRUE(contains(dma, "\"detail\":\"0x00000011\"}") && contains(dma, "\"detail\":\"0x00000022\"}")) << dma;
    EXPECT_TRUE(contains(dma, "\"emitted\":2}")) << "only DMA interrupts: " << dma;
    EXPECT_TRUE(contains(ask("devtrace_ctl", ",\"arm\":2"), "\"armed\":1,")) << "other values only report";
    EXPECT_TRUE(contains(ask("devtrace_ctl", ",\"arm\":0"), "\"armed\":0,"));

    // The armed digit is left open because this test does not set it; reset must bring frozen and
    // total to zero.
    EXPECT_TRUE(std::regex_match(ask("parity_ctl", ",\"reset\":1"), std::regex(R"(\{"id":1,"ok":true,"armed":\d,"frozen":0,"total":0\}\n)")));
    // Calling rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(ask("parity_dump").rfind("{\"id\":1,\"ok\":true,\"total\":0,", 0), 0u);
    EXPECT_TRUE(contains(ask("parity_dump"), "\"count\":0,\"entries\":[],\"emitted\":0}"));

    EXPECT_EQ(ask("event_ring_clear"), "{\"id\":1,\"ok\":true,\"cleared\":true}\n");
    for (int i = 0; i < 5; ++i)
        event_ring_record(16, 0);
    const std::string one = ask("event_ring_tail", ",\"n\":0");
    EXPECT_EQ(one.rfind("{\"id\":1,\"ok\":true,\"ring\":{\"total\":5,\"events\":[", 0), 0u) << one;
    // Two opening braces belong to the reply and its ring object and each event adds one, so three
    // braces mean one event. The sum holds as long as events contain no nested objects.
    EXPECT_EQ(std::count(one.begin(), one.end(), '{') - 2, 1) << "n 0 returns one event: " << one;

    // The file goes into the output folder, under the name given; anything else is refused.
    const std::string dumped = ask("event_ring_dump", ",\"path\":\"ring.json\"");
    // The file takes the whole ring, five entries, not the single one the tail request returned.
    EXPECT_TRUE(contains(dumped, "\"ok\":true,\"file\":\"") && contains(dumped, "\"entries\":5}")) << dumped;
    EXPECT_TRUE(std::filesystem::exists(dir_ / kDebugOutputDir / "ring.json"));
    // One example of each way out of a folder: a step up with a name, an absolute path, a bare
    // step up, and a subfolder.
    for (const char* bad : {"../ring.json", "/tmp/ring.json", "..", "sub/ring.json"})
        EXPECT_EQ(ask("event_ring_dump", std::string(",\"path\":\"") + bad + "\""),
                  "{\"id\":1,\"ok\":false,\"error\":\"path must be a file name in the output folder\"}\n")
            << bad;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ring.json"));
}

TEST_F(DebugRings, AudioLatencyCardsAndStarvation)
{
    // Starting the trace afresh is what lets the test expect exact totals further down: two
    // events, and four frames on tap 0.
    audio_trace_init();
    audio_trace_event(5, 0, 0);
    audio_trace_event(8, 16, 0x1000);
    // A count of 0 is raised to one, which is the newest event, seq 1. Kind 8 is listed as DMA,
    // and its 16 appears as 0x10.
    const std::string events = ask("audio_events", ",\"count\":0");
    EXPECT_TRUE(std::regex_search(events, std::regex(R"("total":2,"count":1,"events":\[\{"seq":1,"smp":\d+,"frame":\d+,"kind":"DMA","a":"0x10","b":"0x1000"\}\]\})")))
        << events;
    // This command names its error field err, where the event ring commands use error.
    EXPECT_EQ(ask("audio_wav", ",\"tap\":0"), "{\"id\":1,\"ok\":false,\"err\":\"missing path\"}\n");
    EXPECT_EQ(ask("audio_wav", ",\"path\":\"../x.wav\""),
              "{\"id\":1,\"ok\":false,\"err\":\"path must be a file name in the output folder\"}\n");
    const i16 frames[8] = {100, -100, 200, -200, 300, -300, 400, -400};
    // The length is in stereo frames, so eight samples are four frames, and the statistics below
    // report 4 with all of them nonzero.
    audio_trace_pcm(0, frames, 4);
    const std::string wav = ask("audio_wav", ",\"path\":\"spu.wav\",\"tap\":0");
    EXPECT_TRUE(std::regex_match(wav, std::regex(R"(\{"id":1,"ok":true,"tap":0,"frames":\d+,"rate":\d+,"tap_total":\d+\}\n)"))) << wav;
    EXPECT_TRUE(std::filesystem::exists(dir_ / kDebugOutputDir / "spu.wav"));
    // The name is acceptable here and the tap is not, so the refusal comes from the dump itself,
    // which has one message for several causes.
    EXPECT_EQ(ask("audio_wav", ",\"path\":\"x.wav\",\"tap\":9"),
              "{\"id\":1,\"ok\":false,\"err\":\"dump failed (bad tap/path or empty ring)\"}\n");
    const std::string stats = ask("audio_stats");
    EXPECT_TRUE(contains(stats, "\"taps\":[{\"name\":\"spu_out\",\"frames\":4,\"nonzero\":4,")) << stats;
    EXPECT_TRUE(contains(stats, "\"mutes\":1,") && contains(stats, "\"events_total\":2,")) << stats;
    EXPECT_TRUE(contains(stats, "\"out\":{\"active\":0,\"mode\":\"bridge-pull\",")) << "no audio output here: " << stats;

    // The plain reply opens with the summary, and raw 1 must bring a frames field.
    EXPECT_EQ(ask("latency").rfind("{\"id\":1,\"ok\":true,\"summary\":{", 0), 0u);
    EXPECT_TRUE(contains(ask("latency", ",\"raw\":1"), ",\"frames\":"));

    EXPECT_EQ(ask("card_read_summary_reset"), "{\"id\":1,\"ok\":true}\n");
    // Distinct first and last bytes would expose a peek that was shortened or reversed.
    const u8 data[16] = {0xAB, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xCD};
    // The sector comes back in decimal, 0x3F as 63, while command and checksum stay in hex.
    card_read_summary_record(1, 0x52, 0x3F, 0x7E, 128, data);
    const std::string cards = ask("card_read_summary");
    EXPECT_TRUE(contains(cards, "\"count\":1,\"cap\":32,\"entries\":[{\"seq\":0,")) << cards;
    EXPECT_TRUE(contains(cards, "\"slot\":1,\"cmd\":\"0x52\",\"sector\":63,\"checksum\":\"0x7E\",\"data_idx\":128,")) << cards;
    EXPECT_TRUE(contains(cards, "\"data_peek\":\"AB0102030405060708090A0B0C0D0ECD\"}]}")) << cards;

    EXPECT_EQ(ask("card_data_writes_reset"), "{\"id\":1,\"ok\":true}\n");
    // Arming supplies the value, state, index and slot, and the check that follows supplies
    // address, value and width. The logged entry combines both, so the order of the two calls
    // matters.
    card_data_writes_arm(0x5A, 7, 3, 0);
    card_data_writes_check(0x80100010, 0x5A, 1);
    const std::string writes = ask("card_data_writes", ",\"count\":0");
    EXPECT_TRUE(contains(writes, "\"total_seq\":1,\"avail\":1,\"count\":1,\"entries\":[{\"seq\":0,")) << writes;
    EXPECT_TRUE(contains(writes, "\"addr\":\"0x80100010\",\"value\":\"0x0000005A\",\"width\":1,\"mc_state\":7,\"mc_idx\":3,\"slot\":0,"))
        << writes;

    // Nothing has been recorded, so asking for five returns none.
    EXPECT_EQ(ask("starv_ring", ",\"count\":5"), "{\"id\":1,\"ok\":true,\"total\":0,\"returned\":0,\"entries\":[]}\n");

    const std::string freeze = ask("freeze_check", ",\"window\":0");
    EXPECT_TRUE(contains(freeze, "{\"id\":1,\"ok\":true,\"current_func\":\"0x")) << freeze;
    EXPECT_TRUE(contains(freeze, "\"window\":1,")) << "window clamped to 1";
    EXPECT_TRUE(contains(freeze, "\"i_mask\":\"0x") && contains(freeze, "\"psx_cycle_count\":") &&
                contains(freeze, "\"hist\":[]}\n"))
        << freeze;
}

} // namespace
