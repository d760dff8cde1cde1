// The sound, movie and load-acceleration commands over a real loopback socket: a voice keyed
// on and played through the SPU's registers, an MDEC command written to its port, the
// frontend's movie-skip settings and turbo switches through the hooks it fills, and the
// accelerators' switches.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "runtime/core/data_shards.h"
#include "runtime/core/load_accel.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/sound/spu.h"
#include "tests/runtime/diag/served_machine.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"

namespace {

// Drives the sound, movie and loading commands and compares single members of their replies with
// what was written. The SPU and MDEC get their state through their registers and sound RAM, while
// the frontend is replaced by static functions placed in the debug server's hooks. The switch
// commands share a convention: 0 or 1 changes the setting, another or a missing value leaves it,
// and the reply shows the state afterwards. These settings outlive a request, so the order of the
// calls within a test matters.
constexpr u32 kSpu = 0x1F801C00;
constexpr u32 kSpuControl = 0x1F801DAA;
constexpr u32 kKeyOnLow = 0x1F801D88;
constexpr u32 kMdecCommand = 0x1F801820;

// Stands in for the frontend. The hooks are plain function pointers without an object, so the
// state is static and SetUp has to reset it for each test.
struct FrontendDouble {
    static inline int loads = 0, sink = 1, calls = 0;
    // The path contains quotation marks on purpose, so the reply is valid JSON only if they are
    // escaped.
    static void fmv(int* enabled, u32* table, u32* movie, u32* no_xa, const char** path)
    {
        *enabled = 1;
        *table = 0x80012340;
        *movie = 0x0000002A;
        *no_xa = 1;
        *path = "/games/a \"quoted\" game.toml";
    }
    // Applies a switch for 0 or 1 and ignores other values, then reports the state after the
    // change. A caller can therefore change one switch, or just read both, by passing something
    // else. The figures 120 and 4410 are fixed so that replies can be checked for them.
    static void turbo(i32 l, i32 s, FrontendTurboReport* out)
    {
        ++calls;
        if (l == 0 || l == 1)
            loads = l;
        if (s == 0 || s == 1)
            sink = s;
        *out = FrontendTurboReport{loads, 120, sink, 0, 4410};
    }
};

class DebugMedia : public ServedMachine {
protected:
    // The hooks are filled after the base fixture is up, and the double's state goes back to loads
    // off and sink on.
    void SetUp() override
    {
        ServedMachine::SetUp();
        g_debug_server_hooks.debug_get_fmv_config = FrontendDouble::fmv;
        g_debug_server_hooks.frontend_turbo_switches = FrontendDouble::turbo;
        FrontendDouble::loads = 0;
        FrontendDouble::sink = 1;
        FrontendDouble::calls = 0;
    }
    // The base fixture is torn down first, so the double stays hooked up until that is done; then
    // both hook tables return to their defaults.
    void TearDown() override
    {
        ServedMachine::TearDown();
        machine_hooks_reset();
        debug_server_hooks_reset();
    }
    // Voice 3 plays a looping block of silence from SPU RAM 0x1000, keyed on through the
    // registers, and the SPU renders a frame's worth.
    void play_voice_3()
    {
        u8* ram = spu_get_ram();
        ram[0x1000 + 1] = 0x03;  // block flags: loop end + repeat
        psx_write_half(kSpuControl, 0xC000);
        // Each voice has 16 bytes of registers, so voice 3 starts at 0x1F801C30.
        const u32 v = kSpu + 3 * 16;
        psx_write_half(v + 0, 0x3FFF);   // volume left
        psx_write_half(v + 2, 0x2000);   // volume right
        psx_write_half(v + 4, 0x1000);   // pitch 44.1 kHz
        // The start register counts in units of 8 bytes: 0x1000 / 8 = 0x200.
        psx_write_half(v + 6, 0x1000 / 8);
        psx_write_half(v + 8, 0x80FF);
        psx_write_half(v + 10, 0x1FC0);
        // Empties the event log just before the key-on, so the key-on is recorded after the reset.
        spu_event_reset();
        psx_write_half(kKeyOnLow, 1u << 3);
        // At 44.1 kHz a sixtieth of a second is 735 samples, times two for left and right.
        std::vector<i16> frames(2 * 735);
        spu_render(frames.data(), 735);
    }
};

TEST_F(DebugMedia, TheSpuCommandsShowAKeyedOnVoice)
{
    play_voice_3();
    const std::string status = ask("spu_status");
    EXPECT_EQ(member(status, "ctrl"), "\"0xC000\"") << status;
    EXPECT_EQ(member(status, "active_mask").substr(0, 3), "\"0x") << status;
    EXPECT_NE(member(status, "key_on_count"), "0") << status;
    // Nine characters are two quotation marks, "0x" and five digits, enough for the highest sound
    // RAM address, 0x7FFFF.
    EXPECT_EQ(member(status, "irq_addr").size(), 9u) << "five digits, quoted: " << status;

    const std::string voices = ask("spu_voices");
    EXPECT_EQ(count_of(voices, "{\"v\":"), 24) << voices;
    const size_t at = voices.find("{\"v\":3,");
    ASSERT_NE(at, std::string::npos) << voices;
    // Cuts out voice 3 up to the first closing brace, so members of other voices cannot satisfy
    // the checks. This works as long as a voice holds no nested object.
    const std::string v3 = voices.substr(at, voices.find('}', at) - at);
    EXPECT_EQ(member(v3, "vol_l"), "\"0x3FFF\"") << v3;
    EXPECT_EQ(member(v3, "pitch"), "\"0x1000\"") << v3;
    // The register was written as 0x200, and the reply gives the byte address 0x1000.
    EXPECT_EQ(member(v3, "start"), "\"0x01000\"") << "start register times 8: " << v3;
    EXPECT_EQ(member(v3, "adsr_lo"), "\"0x80FF\"") << v3;
    EXPECT_EQ(member(v3, "active"), "1") << v3;

    const std::string events = ask("spu_events", "\"count\":0");
    EXPECT_NE(member(events, "total"), "0") << events;
    EXPECT_EQ(member(events, "count"), "1") << "a count of 0 asks for the newest event: " << events;
    // Asks for far more events than one, so the key-on is listed even if later events follow it.
    const std::string all = ask("spu_events", "\"count\":4096");
    EXPECT_NE(all.find("\"kind\":\"KEYON\",\"v\":3,\"pitch\":\"0x1000\",\"addr\":\"0x01000\""), std::string::npos)
        << all;
    const std::string reset = ask("spu_events_reset");
    EXPECT_EQ(reset, "{\"id\":1,\"ok\":true}\n\n");
    const std::string none = ask("spu_events");
    EXPECT_EQ(member(none, "total"), "0");
    EXPECT_EQ(member(none, "count"), "0");
    EXPECT_NE(none.find("\"events\":[]}"), std::string::npos) << "nothing listed is an empty list: " << none;
}

TEST_F(DebugMedia, SpuRamWindowsAreCutAtTheEndOfSoundRam)
{
    u8* ram = spu_get_ram();
    // The last byte of the 512 KiB of sound RAM.
    ram[0x7FFFF] = 0xA5;
    ram[0x100] = 0x12;
    ram[0x101] = 0xEF;
    // At 524287 one byte is left, so a length of 16 becomes 1. At 524288, just past the end, the
    // address is kept and the data is empty. A length of 0 inside the RAM is raised to 1.
    const struct {
        const char* fields;
        const char* addr;
        const char* len;
        const char* hex;
    } cases[] = {
        {"\"addr\":256,\"len\":2", "\"0x00100\"", "2", "\"12EF\""},
        {"\"addr\":524287,\"len\":16", "\"0x7FFFF\"", "1", "\"A5\""},
        {"\"addr\":524288", "\"0x80000\"", "0", "\"\""},
        {"\"addr\":256,\"len\":0", "\"0x00100\"", "1", "\"12\""},
    };
    for (const auto& c : cases) {
        const std::string reply = ask("spu_ram", c.fields);
        EXPECT_EQ(member(reply, "addr"), c.addr) << reply;
        EXPECT_EQ(member(reply, "len"), c.len) << reply;
        EXPECT_EQ(member(reply, "hex"), c.hex) << reply;
    }
    // A single reply carries at most 4096 bytes.
    EXPECT_EQ(member(ask("spu_ram", "\"len\":100000"), "len"), "4096");
}

TEST_F(DebugMedia, TheMdecCommandsShowItsCommandAndAnEmptyTrace)
{
    // A decode command for 0x40 words of 15-bit output: the decoder waits for its input.
    psx_write_word(kMdecCommand, 0x38000040);
    const std::string state = ask("mdec_state");
    EXPECT_EQ(member(state, "command"), "\"0x38000040\"") << state;
    // 0x40 is 64 words, and a word holds two halfwords, so 128 are expected.
    EXPECT_EQ(member(state, "expected_halfwords"), "128") << state;
    EXPECT_EQ(member(state, "trace_total"), "0") << state;
    EXPECT_EQ(ask("mdec_trace"), "{\"id\":1,\"ok\":true,\"total\":0,\"oldest\":0,\"seq_lo\":0,\"seq_hi\":0,"
                                 "\"entries\":[],\"emitted\":0}\n");
    // Bounds may come as text or as a number. Both lie beyond the empty trace, and the upper one
    // is cut to the total, 0.
    EXPECT_EQ(member(ask("mdec_trace", "\"seq_lo\":\"0x10\",\"seq_hi\":5"), "seq_hi"), "0");
    EXPECT_EQ(ask("mdec_trace_clear"), "{\"id\":1,\"ok\":true}\n");

    const std::string fmv = ask("fmv_state");
    EXPECT_NE(fmv.find("\"config_path\":\"/games/a \\\"quoted\\\" game.toml\",\"auto_skip_fmv\":1,"
                       "\"fmv_skip_no_xa_hold\":1,\"fmv_skip_total_table\":\"0x80012340\","
                       "\"fmv_skip_movie_id\":\"0x0000002A\""),
              std::string::npos)
        << fmv;
    // Eight characters are two quotation marks, "0x" and four digits.
    EXPECT_EQ(member(fmv, "pad1").size(), 8u) << fmv;
    // Swaps in the default hook to show that the command still answers without a frontend.
    g_debug_server_hooks.debug_get_fmv_config = debug_server_hooks_none().debug_get_fmv_config;
    EXPECT_EQ(member(ask("fmv_state"), "config_path"), "\"(null)\"") << "the inert frontend has no configuration";
}

TEST_F(DebugMedia, SwitchesChangeOnlyForZeroOrOneAndReportAfterwards)
{
    // The rows build on one another: nothing set reads 0, then 1 switches on, 2 and -1 leave it
    // on, and 0 switches off.
    const struct {
        const char* fields;
        const char* enabled;
    } turbo[] = {{"", "0"}, {"\"n\":1", "1"}, {"\"n\":2", "1"}, {"\"n\":-1", "1"}, {"\"n\":0", "0"}};
    for (const auto& c : turbo) {
        const std::string reply = ask("turbo_loads", c.fields);
        EXPECT_EQ(member(reply, "enabled"), c.enabled) << c.fields << " " << reply;
        EXPECT_EQ(member(reply, "turbo_frames"), "120") << reply;
        EXPECT_EQ(reply.substr(reply.size() - 2), "\n\n") << "ends with a line feed";
    }
    EXPECT_EQ(FrontendDouble::sink, 1) << "turbo_loads leaves the audio sink alone";
    const std::string sink = ask("turbo_audio_sink", "\"n\":0");
    EXPECT_EQ(sink, "{\"id\":1,\"ok\":true,\"enabled\":0,\"active\":0,\"discarded_spu_frames\":4410}\n\n");
    // Still 0 from the last row above, so the sink command did not touch the loading switch.
    EXPECT_EQ(FrontendDouble::loads, 0);

    EXPECT_EQ(member(ask("data_shards", "\"enable\":1"), "enabled"), "1");
    // 7 is neither 0 nor 1, so the switch keeps the 1 set just before.
    EXPECT_EQ(member(ask("data_shards", "\"enable\":7"), "enabled"), "1");
    EXPECT_EQ(member(ask("data_shards", "\"enable\":0"), "enabled"), "0");

    // All three switches start from 0, so the reply shows that "horizon" changes its own switch
    // and neither of the others.
    psx_vsync_query_hle_set_enabled(0);
    psx_vsync_query_hle_set_horizon_enabled(0);
    psx_vsync_query_hle_set_extra_horizon_enabled(0);
    const std::string hle = ask("vsync_query_hle", "\"horizon\":1");
    EXPECT_EQ(member(hle, "enabled"), "0") << hle;
    EXPECT_EQ(member(hle, "horizon_enabled"), "1") << hle;
    EXPECT_EQ(member(hle, "extra_horizon_enabled"), "0") << hle;
    // Searching backwards from position 0 can match there alone, which makes this a test of how
    // the reply starts.
    EXPECT_EQ(hle.rfind("{\"id\":1,\"ok\":true,\"enabled\":", 0), 0u) << hle;
    // Switches off again what the command switched on, since the setting does not belong to the
    // fixture.
    psx_vsync_query_hle_set_horizon_enabled(0);

    const std::string warm = ask("warm_cd_route", "\"enable\":0");
    EXPECT_EQ(member(warm, "enabled"), "0") << warm;
    EXPECT_EQ(member(warm, "armed"), "0") << warm;
    EXPECT_EQ(warm.substr(warm.size() - 3), "}\n\n") << warm;
}

} // namespace
