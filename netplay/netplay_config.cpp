/*
 * Holds the netplay switches, fills a PsxNetplayConfig from defaults and environment variables,
 * and writes the Start-button trace to stderr. The environment is laid over a config the caller
 * has already filled, so unset variables leave its values in place. The trace functions share
 * s_trace, which caches their switches and remembers the last sample of each slot; a reset starts
 * both afresh.
 */
#include "netplay/netplay_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "runtime/platform/host_env.h"
#include "runtime/platform/host_time.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"

int g_netplay_from_lobby = 0;
int g_netplay_vsync_forced_off = 0;
int s_netplay_sw_gpu_locked = 0;
int s_netplay_gl_present = 0;
int s_netplay_sim_native_scale = 0;
int s_netplay_present_sim_watermark = 0;

namespace {
int s_np_timing_enabled = -1;  // PSX_NETPLAY_TIMING: -1 not yet read
}

bool netplay_sw_present_native_scale()
{
    // Any one of the three flags is enough.
    return s_netplay_sw_gpu_locked != 0 || s_netplay_gl_present != 0 || s_netplay_sim_native_scale != 0;
}

// Reads the variable on the first call and answers from the cached value afterwards; a changed
// environment is noticed only after netplay_timing_forget.
bool netplay_timing_enabled()
{
    if (s_np_timing_enabled < 0)
        s_np_timing_enabled = host_env_flag("PSX_NETPLAY_TIMING") ? 1 : 0;
    return s_np_timing_enabled != 0;
}

void netplay_timing_forget()
{
    s_np_timing_enabled = -1;
}

void psx_netplay_config_defaults(PsxNetplayConfig* config)
{
    if (config == nullptr)
        return;
    *config = PsxNetplayConfig{};  // every byte, the address texts' tails included
}

void netplay_copy_address(char (&field)[64], const char* text)
{
    // Keeps at most 63 characters plus the terminator, and turns null into an empty text.
    std::snprintf(field, sizeof field, "%.63s", text != nullptr ? text : "");
}

namespace {

// Present and non-empty.
const char* env_given(const char* name)
{
    const char* v = host_env_text(name);
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}

// Leaves the field alone when the variable is unset or empty. Text that does not begin with a
// number parses as 0, and that 0 is stored.
void env_signed(const char* name, int32_t& field)
{
    if (const char* v = env_given(name))
        field = int32_t(std::strtol(v, nullptr, 10));
}

} // namespace

// Call it on a config that already has its defaults, as it writes just the fields whose variables
// are given.
void psx_netplay_apply_env(PsxNetplayConfig* config)
{
    if (config == nullptr)
        return;
    // This flag, like the force-turn one below, can only switch its field on; a value of 1 set
    // earlier stays when the variable is absent.
    if (host_env_flag("PSX_NETPLAY"))
        config->enabled = 1;
    env_signed("PSX_NET_SLOT", config->local_slot);
    env_signed("PSX_NET_SLOTS", config->slot_count);
    env_signed("PSX_NET_INPUT_PLAYER", config->input_player);
    env_signed("PSX_NET_DELAY", config->input_delay);
    env_signed("PSX_NET_PREDICTION", config->prediction);
    if (const char* v = env_given("PSX_NET_SESSION_ID"))
        config->session_id = uint32_t(std::strtoul(v, nullptr, 10));
    if (const char* v = env_given("PSX_NET_BIND"))
        netplay_copy_address(config->bind, v);
    if (const char* v = env_given("PSX_NET_PEER"))
        netplay_copy_address(config->peer, v);
    // Only the listed spellings count. Another text, such as "Lan", leaves the transport as it
    // was, and the mode below works the same way.
    if (const char* v = env_given("PSX_NET_TRANSPORT")) {
        if (std::strcmp(v, "ice") == 0 || std::strcmp(v, "ICE") == 0)
            config->transport = 1;
        else if (std::strcmp(v, "lan") == 0 || std::strcmp(v, "LAN") == 0)
            config->transport = 2;
    }
    if (host_env_flag("PSX_NET_FORCE_TURN"))
        config->force_turn = 1;
    if (const char* v = env_given("PSX_NET_MODE")) {
        if (std::strcmp(v, "rollback") == 0 || std::strcmp(v, "rb") == 0)
            config->rollback_mode = 1;
        else if (std::strcmp(v, "delay") == 0 || std::strcmp(v, "delay-sync") == 0)
            config->rollback_mode = 0;
    }
}

// Brings a pad to one common form, so that small stick noise does not show up as different input.
// Other fields are untouched.
void psx_netplay_normalize_pad(PsxNetPad* pad)
{
    if (pad == nullptr)
        return;
    pad->present = 1;
    for (uint8_t* stick : {&pad->lx, &pad->ly, &pad->rx, &pad->ry})
        if (pad->analog == 0 || (*stick >= 105 && *stick <= 151))
            *stick = 0x80;
}

void psx_netplay_release_pads()
{
    sio_canonicalize_pads();
}

// Reports a fixed "off" state with zero counts; each output pointer may be null if the caller does
// not want it.
int psx_netplay_diag_snapshot(char* text, size_t size, int* a, int* b)
{
    if (text != nullptr && size > 0)
        std::snprintf(text, size, "%s", "off");
    if (a != nullptr)
        *a = 0;
    if (b != nullptr)
        *b = 0;
    return 0;
}

// ---- The Start-button trace ----

namespace {

// The values index both kSwitches and the cached switches, so the order here must match the table
// below, and kSwitchCount must stay last.
enum TraceSwitch { kBisect, kNoGcUpdate, kNoTipHold, kNoCatchup, kNoReplay, kSpin, kConsumer, kSwitchCount };

struct SwitchInfo {
    const char* variable;
    const char* message;  // written once when found on; null for none
};

constexpr SwitchInfo kSwitches[kSwitchCount] = {
    {"PSX_START_BISECT", "durezavor: start-bisect ON (PSX_START_BISECT=1 \u2014 every SDL/cap/stage/sio Start sample; "
                         "hold Start 1s offline + online; compare streams)\n"},
    {"PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "durezavor: start-bisect NO GameControllerUpdate in admit spin\n"},
    {"PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "durezavor: start-bisect NO TipHold capture refresh\n"},
    {"PSX_START_BISECT_NO_CATCHUP", "durezavor: start-bisect NO catch-up budget\n"},
    {"PSX_START_BISECT_NO_REPLAY_PRODUCE", "durezavor: start-bisect NO Replay tip produce\n"},
    {"PSX_START_BISECT_SPIN", nullptr},
    {"PSX_START_CONSUMER", "durezavor: start-consumer ON (PSX_START_CONSUMER=1 \u2014 per-sim Start bit at SIO apply; "
                           "hold Start offline + online; compare game-visible timelines)\n"},
};

// Everything the trace remembers. The pairs are indexed by slot 0 or 1, and have tells whether
// that slot has a previous sample to compare with.
struct TraceState {
    int switches[kSwitchCount];
    uint32_t bisect_lines = 0;
    uint32_t consumer_lines = 0;
    uint32_t offline_frame = 0;
    bool have[2] = {false, false};
    uint32_t last_tick[2] = {0, 0};
    int last_start[2] = {0, 0};
    TraceState()
    {
        // -1 means not yet read; a plain zero would be taken as a switch already found off.
        for (int& s : switches)
            s = -1;
    }
};

TraceState s_trace;

// Only the exact text "1" turns a switch on. The result is cached, so the environment is read and
// the message printed once until the next reset.
int trace_switch(TraceSwitch which)
{
    int& cached = s_trace.switches[which];
    if (cached < 0) {
        const char* v = host_env_text(kSwitches[which].variable);
        cached = v != nullptr && std::strcmp(v, "1") == 0 ? 1 : 0;
        if (cached != 0) {
            if (kSwitches[which].message != nullptr) {
                std::fputs(kSwitches[which].message, stderr);
                std::fflush(stderr);
            }
        }
    }
    return cached;
}

uint32_t wall_ms()
{
    // Kept to 32 bits, so the count wraps after about 49.7 days; use it for differences between
    // nearby lines.
    return uint32_t(host_mono_ns() / 1000000);
}

// A negative sample means there is none and prints as "na"; other values become 0 or 1.
const char* sample_text(int sample, char (&buffer)[8])
{
    if (sample < 0)
        return "na";
    std::snprintf(buffer, sizeof buffer, "%d", sample != 0 ? 1 : 0);
    return buffer;
}

} // namespace

int psx_start_bisect_enabled()
{
    return trace_switch(kBisect);
}
int psx_start_bisect_no_gc_update_in_admit()
{
    return trace_switch(kNoGcUpdate);
}
int psx_start_bisect_no_tiphold_capture()
{
    return trace_switch(kNoTipHold);
}
int psx_start_bisect_no_catchup()
{
    return trace_switch(kNoCatchup);
}
int psx_start_bisect_no_replay_produce()
{
    return trace_switch(kNoReplay);
}
int psx_start_bisect_spin_log()
{
    return trace_switch(kSpin);
}

void psx_start_bisect_log(const char* stage, uint32_t sim_tick, int sdl, int cap, int deb, int sio, int latch,
                          int tip_hold, int resim)
{
    if (!psx_start_bisect_enabled())
        return;
    // One buffer per sample, because the four texts must all be alive during the same fprintf
    // call.
    char b[4][8];
    ++s_trace.bisect_lines;
    std::fprintf(stderr,
                 "durezavor: start-bisect n=%u mode=%s path=%s wall_ms=%u sim=%u sdl=%s cap=%s deb=%s sio=%s latch=%d "
                 "tip_hold=%d resim=%d\n",
                 s_trace.bisect_lines, "offline", stage != nullptr ? stage : "?", wall_ms(), sim_tick,
                 sample_text(sdl, b[0]), sample_text(cap, b[1]), sample_text(deb, b[2]), sample_text(sio, b[3]),
                 latch != 0 ? 1 : 0, tip_hold != 0 ? 1 : 0, resim != 0 ? 1 : 0);
    std::fflush(stderr);
}

int psx_start_consumer_enabled()
{
    return trace_switch(kConsumer);
}

// Counts up from 1 while the consumer trace is on. When it is off it returns 0 and does not
// advance.
uint32_t psx_start_consumer_offline_frame()
{
    if (!psx_start_consumer_enabled())
        return 0;
    return ++s_trace.offline_frame;
}

// Logs a slot's first sample, then one line for each new tick or change of Start. A repeat within
// the same tick with the same state is dropped.
void psx_start_consumer_note(int slot, uint32_t sim_tick, uint16_t buttons)
{
    if (!psx_start_consumer_enabled() || slot < 0 || slot > 1)
        return;
    // The button bits are active low, so a clear bit means pressed: 0xFFF7 gives start 1 and
    // 0xFFFF gives 0.
    const int start = (buttons & 0x0008) == 0 ? 1 : 0;
    const char* edge = "-";
    if (s_trace.have[slot]) {
        const bool changed = start != s_trace.last_start[slot];
        if (sim_tick == s_trace.last_tick[slot] && !changed)
            return;
        // The down arrow marks a press and the up arrow a release; a first or unchanged sample
        // keeps "-".
        if (changed)
            edge = start != 0 ? "\u2193" : "\u2191";
    }
    ++s_trace.consumer_lines;
    std::fprintf(stderr,
                 "durezavor: start-consumer n=%u mode=%s sim=%u slot=%d start=%d edge=%s buttons=%04x wall_ms=%u "
                 "resim=%d\n",
                 s_trace.consumer_lines, "offline", sim_tick, slot, start, edge, unsigned(buttons), wall_ms(), 0);
    std::fflush(stderr);
    s_trace.have[slot] = true;
    s_trace.last_tick[slot] = sim_tick;
    s_trace.last_start[slot] = start;
}

void psx_start_trace_reset()
{
    // Also returns the switches to unread, so the next query looks at the environment again and
    // repeats the message of a switch that is on.
    s_trace = TraceState{};
}
