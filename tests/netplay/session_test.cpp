// The session's configuration record (its defaults and the environment's values), pad
// normalisation, the Start-button trace, and this build's session layer, rollback layer,
// scheduler and lobby client answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "netplay/netplay_config.h"
#include "netplay/psx_netplay.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/machine/cpu_state.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

using frontend_test::ScopedEnv;

} // namespace

// ---- The configuration record ----

TEST(NetplayConfig, DefaultsThenTheEnvironment)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
        // A plain function pointer, so the lambdas in the table can't capture anything and have to
        // judge by the record alone.
        void (*check)(const PsxNetplayConfig&);
    };
    // Each variable that the cases use is listed, so that a value from the developer's own shell
    // can't leak into a case.
    const char* const all[] = {"PSX_NETPLAY",     "PSX_NET_SLOT",       "PSX_NET_SLOTS",      "PSX_NET_INPUT_PLAYER",
                               "PSX_NET_DELAY",   "PSX_NET_PREDICTION", "PSX_NET_SESSION_ID", "PSX_NET_BIND",
                               "PSX_NET_PEER",    "PSX_NET_TRANSPORT",  "PSX_NET_FORCE_TURN", "PSX_NET_MODE"};
    // Letter case matters: "ice" and "ICE" select transport 1 but "Ice" leaves the default 0, and
    // "rb" selects rollback while "RB" does not.
    const Case cases[] = {
        {{},
         [](const PsxNetplayConfig& c) {
             EXPECT_EQ(c.enabled, 0);
             EXPECT_EQ(c.local_slot, 0);
             EXPECT_EQ(c.slot_count, 2);
             EXPECT_EQ(c.launcher_count, 0);
             EXPECT_EQ(c.input_player, -1);
             EXPECT_EQ(c.input_delay, 2);
             EXPECT_EQ(c.prediction, 4);
             EXPECT_EQ(c.transport, 0);
             EXPECT_EQ(c.rollback_mode, 0);
             EXPECT_EQ(c.session_id, 1u);
             EXPECT_STREQ(c.bind, "0.0.0.0:7777");
             EXPECT_STREQ(c.peer, "");
         }},
        {{{"PSX_NETPLAY", "0"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.enabled, 0); }},
        {{{"PSX_NETPLAY", ""}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.enabled, 0); }},
        {{{"PSX_NETPLAY", "yes"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.enabled, 1); }},
        {{{"PSX_NET_SLOT", "1"}, {"PSX_NET_SLOTS", "4"}, {"PSX_NET_INPUT_PLAYER", "-3"}, {"PSX_NET_DELAY", "7x"},
          {"PSX_NET_PREDICTION", "abc"}},
         [](const PsxNetplayConfig& c) {
             EXPECT_EQ(c.local_slot, 1);
             EXPECT_EQ(c.slot_count, 4);
             // A negative number passes through as given; it is not pulled back to the default of
             // -1.
             EXPECT_EQ(c.input_player, -3);
             EXPECT_EQ(c.input_delay, 7);  // leading digits
             EXPECT_EQ(c.prediction, 0);   // no digits
             EXPECT_EQ(c.enabled, 0);      // numbers alone do not enable netplay
         }},
        {{{"PSX_NET_SLOT", ""}, {"PSX_NET_SESSION_ID", "4294967295"}},
         [](const PsxNetplayConfig& c) {
             EXPECT_EQ(c.local_slot, 0);  // empty: not given
             EXPECT_EQ(c.session_id, 4294967295u);
         }},
        {{{"PSX_NET_BIND", "0123456789012345678901234567890123456789012345678901234567890123456789"},
          {"PSX_NET_PEER", "10.0.0.2:9000"}},
         [](const PsxNetplayConfig& c) {
             // A text that is too long is cut, not refused: the first 63 characters stay, which
             // with the terminator make 64 bytes.
             EXPECT_EQ(std::string(c.bind), std::string("0123456789012345678901234567890123456789012345678901234567890"
                                                        "12"));
             EXPECT_STREQ(c.peer, "10.0.0.2:9000");
         }},
        {{{"PSX_NET_BIND", ""}}, [](const PsxNetplayConfig& c) { EXPECT_STREQ(c.bind, "0.0.0.0:7777"); }},
        {{{"PSX_NET_TRANSPORT", "ice"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.transport, 1); }},
        {{{"PSX_NET_TRANSPORT", "ICE"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.transport, 1); }},
        {{{"PSX_NET_TRANSPORT", "Ice"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.transport, 0); }},
        {{{"PSX_NET_TRANSPORT", "LAN"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.transport, 2); }},
        {{{"PSX_NET_FORCE_TURN", "1"}, {"PSX_NET_MODE", "rb"}},
         [](const PsxNetplayConfig& c) {
             EXPECT_EQ(c.force_turn, 1);
             EXPECT_EQ(c.rollback_mode, 1);
         }},
        {{{"PSX_NET_FORCE_TURN", "0"}, {"PSX_NET_MODE", "RB"}},
         [](const PsxNetplayConfig& c) {
             EXPECT_EQ(c.force_turn, 0);
             EXPECT_EQ(c.rollback_mode, 0);
         }},
        {{{"PSX_NET_MODE", "rollback"}}, [](const PsxNetplayConfig& c) { EXPECT_EQ(c.rollback_mode, 1); }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::pair<const char*, const char*>> values;
        // Null stands for a variable that is not set, which differs from the empty text some cases
        // give.
        for (const char* name : all)
            values.emplace_back(name, nullptr);
        // The case's own values come after the nulls, so for a name listed twice the later entry
        // holds.
        values.insert(values.end(), cases[i].env.begin(), cases[i].env.end());
        ScopedEnv env(values);
        PsxNetplayConfig c;
        // Leftovers put in on purpose: the defaults have to overwrite them, or the first case
        // would find enabled at 9 and a stale peer.
        c.enabled = 9;
        std::strcpy(c.peer, "stale");
        // Defaults go first because the environment step changes only the fields whose variables
        // are given.
        psx_netplay_config_defaults(&c);
        psx_netplay_apply_env(&c);
        cases[i].check(c);
    }
    // "delay" after "rb" goes back to delay-based play; other words change nothing.
    PsxNetplayConfig c;
    // Starts at 1 because the default of 0 would look the same as a switch back to delay-based
    // play.
    c.rollback_mode = 1;
    {
        ScopedEnv env{{"PSX_NET_MODE", "delay-sync"}};
        psx_netplay_apply_env(&c);
    }
    EXPECT_EQ(c.rollback_mode, 0);
    // Both functions must accept null; returning at all is the check.
    psx_netplay_config_defaults(nullptr);
    psx_netplay_apply_env(nullptr);
}

TEST(NetplayConfig, PadNormalisation)
{
    struct Case {
        // With an analog pad, 105 through 151 counts as centred and becomes 0x80, while 104 and
        // 152 pass unchanged. With a digital pad the axes become 0x80 whatever they held.
        uint8_t analog, in, out;
    } cases[] = {{1, 104, 104}, {1, 105, 0x80}, {1, 151, 0x80}, {1, 152, 152},
                 {1, 0, 0},     {1, 255, 255},  {0, 104, 0x80}, {0, 0, 0x80}};
    for (const Case& c : cases) {
        // Folds both inputs into one number for the failure message: 104 with analog 1 reads as
        // 1041.
        SCOPED_TRACE(int(c.in) * 10 + c.analog);
        // The last field, present, starts at 0, so the 1 expected below must come from the call.
        // Buttons and analog have to survive it.
        PsxNetPad pad{0x1234, c.in, c.in, c.in, c.in, c.analog, 0};
        psx_netplay_normalize_pad(&pad);
        EXPECT_EQ(pad.lx, c.out);
        EXPECT_EQ(pad.ry, c.out);
        EXPECT_EQ(pad.present, 1);
        EXPECT_EQ(pad.buttons, 0x1234);
        EXPECT_EQ(pad.analog, c.analog);
    }
    psx_netplay_normalize_pad(nullptr);
}

TEST(NetplayConfig, StartTraceSwitchesAndLines)
{
    // On only for exactly "1"; each switch is read once.
    for (const char* value : {"1 ", "true", "", "10", "0"}) {
        // The switch keeps its first reading, so without a reset each later value would only
        // repeat the answer to the first one.
        psx_start_trace_reset();
        ScopedEnv env{{"PSX_START_BISECT", value}};
        EXPECT_EQ(psx_start_bisect_enabled(), 0) << value;
    }
    // The loop leaves a cached 0 behind, which would hide the "1" set next.
    psx_start_trace_reset();
    {
        ScopedEnv env{{"PSX_START_BISECT", "1"}, {"PSX_START_CONSUMER", "1"}, {"PSX_START_BISECT_NO_CATCHUP", "1"}};
        // Capture begins before the first question, because that is when the switch prints its
        // opening line. The repeated question must not print it again.
        testing::internal::CaptureStderr();
        EXPECT_EQ(psx_start_bisect_enabled(), 1);
        EXPECT_EQ(psx_start_bisect_enabled(), 1);
        EXPECT_EQ(psx_start_bisect_no_catchup(), 1);
        // A null path prints as "?" and -1 as "na". Other values are reduced to a flag, so the 5
        // given for sio and the 7 for resim both print as 1.
        psx_start_bisect_log(nullptr, 42, -1, 1, 0, 5, 1, 0, 7);
        psx_start_bisect_log("cap", 43, 0, -1, -1, -1, 0, 1, 0);
        // Each call moves the offline frame number on by one, starting from 1.
        EXPECT_EQ(psx_start_consumer_offline_frame(), 1u);
        EXPECT_EQ(psx_start_consumer_offline_frame(), 2u);
        // PS1 pad bits are active low and Start is bit 3, so 0xFFF7 means that only Start is held.
        // With no earlier sample there is no edge to show.
        psx_start_consumer_note(0, 10, 0xFFF7);  // pressed, no earlier sample
        // A line appears when the tick or the Start state changes. Six notes are made here, but
        // this repeat and the one for slot 2 print nothing, so n ends at 4.
        psx_start_consumer_note(0, 10, 0xFFF7);  // same tick, unchanged: nothing
        psx_start_consumer_note(0, 10, 0xFFFF);  // same tick, released
        psx_start_consumer_note(0, 11, 0xFFFF);  // new tick, unchanged
        psx_start_consumer_note(0, 12, 0x0000);  // new tick, pressed
        psx_start_consumer_note(2, 12, 0x0000);  // no such slot
        std::string err = testing::internal::GetCapturedStderr();
        // Timestamps vary: compare with them taken out.
        std::string stripped;
        // Copies up to and including "wall_ms=", puts a T there and skips the digits. The 8 is the
        // length of "wall_ms=".
        for (size_t i = 0; i < err.size();) {
            size_t at = err.find("wall_ms=", i);
            if (at == std::string::npos) {
                stripped += err.substr(i);
                break;
            }
            stripped += err.substr(i, at + 8 - i) + "T";
            // If the digits run to the end of the text this gives npos, which is not below the
            // size, so the loop ends.
            i = err.find_first_not_of("0123456789", at + 8);
        }
        // The order of the lines matters too: the consumer's opening line follows the two bisect
        // samples, because its switch is first read only when the consumer functions are called.
        EXPECT_EQ(stripped,
                  "durezavor: start-bisect ON (PSX_START_BISECT=1 \u2014 every SDL/cap/stage/sio Start sample; hold "
                  "Start 1s offline + online; compare streams)\n"
                  "durezavor: start-bisect NO catch-up budget\n"
                  "durezavor: start-bisect n=1 mode=offline path=? wall_ms=T sim=42 sdl=na cap=1 deb=0 sio=1 latch=1 "
                  "tip_hold=0 resim=1\n"
                  "durezavor: start-bisect n=2 mode=offline path=cap wall_ms=T sim=43 sdl=0 cap=na deb=na sio=na "
                  "latch=0 tip_hold=1 resim=0\n"
                  "durezavor: start-consumer ON (PSX_START_CONSUMER=1 \u2014 per-sim Start bit at SIO apply; hold "
                  "Start offline + online; compare game-visible timelines)\n"
                  "durezavor: start-consumer n=1 mode=offline sim=10 slot=0 start=1 edge=- buttons=fff7 wall_ms=T "
                  "resim=0\n"
                  "durezavor: start-consumer n=2 mode=offline sim=10 slot=0 start=0 edge=\u2191 buttons=ffff "
                  "wall_ms=T resim=0\n"
                  "durezavor: start-consumer n=3 mode=offline sim=11 slot=0 start=0 edge=- buttons=ffff wall_ms=T "
                  "resim=0\n"
                  "durezavor: start-consumer n=4 mode=offline sim=12 slot=0 start=1 edge=\u2193 buttons=0000 "
                  "wall_ms=T resim=0\n");
    }
    // Cached: unsetting the variable later changes nothing until a reset.
    EXPECT_EQ(psx_start_bisect_enabled(), 1);
    // The reset drops the cached answer and the frame counter together, so the frame number below
    // is back at 0.
    psx_start_trace_reset();
    EXPECT_EQ(psx_start_bisect_enabled(), 0);
    EXPECT_EQ(psx_start_consumer_offline_frame(), 0u);
}

TEST(NetplaySessionLayer, ThisBuildsAnswers)
{
    EXPECT_EQ(psx_netplay_active(), 0);
    EXPECT_EQ(psx_netplay_start(nullptr), -1);
    // Admission answers 1 with no session running, so a loop that waits for it is not held up.
    EXPECT_EQ(psx_netplay_poll_admit(), 1);
    EXPECT_EQ(psx_netplay_running_liveness_timeout_ms(), 1500);
    EXPECT_EQ(psx_netplay_local_slot(), -1);
    EXPECT_STREQ(psx_netplay_transport_name(), "none");
    char text[8] = "xxxxxxx";
    // The outputs start at 9 so that the zeros checked afterwards are known to have been written.
    uint32_t sim = 9;
    int lead = 9;
    // A size of 3 leaves room for two characters and the terminator, so "off" is cut to "of".
    psx_netplay_admit_wait_info(text, 3, &sim, &lead);
    EXPECT_STREQ(text, "of");
    EXPECT_EQ(sim, 0u);
    EXPECT_EQ(lead, 0);
    // A size of 1 holds just the terminator, and either number may be left out by passing null.
    psx_netplay_admit_wait_info(text, 1, nullptr, nullptr);
    EXPECT_STREQ(text, "");
    uint16_t buttons = 0;
    EXPECT_EQ(psx_netplay_live_pad_buttons(&buttons), 0);
    // All bits set means that no button is pressed, so a caller that ignores the 0 result still
    // sees an idle pad.
    EXPECT_EQ(buttons, 0xFFFF);
    EXPECT_EQ(psx_netplay_live_pad_buttons(nullptr), 0);

    CPUState a{}, b{};
    a.pc = 0x80010000;
    a.gpr[4] = 0x1234;
    psx_netplay_rb_cpu_for_present_digest(&b, &a);
    EXPECT_EQ(b.gpr[4], 0x1234u);
    // The copy made for the digest keeps the registers but zeroes pc, so two states that differ
    // only in pc give the same copy.
    EXPECT_EQ(b.pc, 0u);
    psx_netplay_rb_cpu_for_present_digest(nullptr, &a);

    const char* reason = nullptr;
    EXPECT_EQ(np_sched_on_remote_miss(1, 0, 0, 0, 0, &reason), 1);
    EXPECT_STREQ(reason, "stub");
    // Simulation tick and wire tick are the same number here, with no offset for delay.
    EXPECT_EQ(np_sched_wire_for_sim(41), 41u);

    char bios[16];
    // "virezazi" has 8 characters and needs 9 bytes. A buffer of 8 is refused outright, not filled
    // with a shortened name.
    EXPECT_EQ(psx_lobby_settle_session_bios(bios, 8), -1);
    EXPECT_EQ(psx_lobby_settle_session_bios(bios, 9), 0);
    EXPECT_STREQ(bios, "virezazi");
    EXPECT_EQ(psx_lobby_settle_session_bios(nullptr, 16), -1);
    {
        ScopedEnv env{{"PSX_NET_LOBBY_URL", "wss://lobby.test/x"}};
        EXPECT_STREQ(psx_lobby_default_url(), "wss://lobby.test/x");
    }
    {
        ScopedEnv env{{"PSX_NET_LOBBY_URL", ""}};
        // A variable set to nothing counts as not given, so the built-in address is used.
        EXPECT_STRNE(psx_lobby_default_url(), "");
    }
    // The record is read as raw bytes, since the function returns an untyped pointer; it must be
    // non-null with at least 64 readable bytes.
    const unsigned char* record = static_cast<const unsigned char*>(psx_lobby_join_info());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(record[i], 0);
    // Both start at 5, so the zero sum at the end shows that they were written even though no
    // snapshot is available.
    int d1 = 5, d2 = 5;
    EXPECT_EQ(psx_netplay_diag_snapshot(text, sizeof text, &d1, &d2), 0);
    EXPECT_STREQ(text, "off");
    EXPECT_EQ(d1 + d2, 0);
}
