/*
 * Emulates the PlayStation CD-ROM controller: port writes become commands, commands become
 * response bytes and interrupts, and elapsed cycles bring in sectors that the guest takes through
 * the data port or DMA channel 3. The drive's state lives in g_cdrom, with measurements kept apart
 * in g_cdrom_diag. exec_command gives a first response at once and may leave a second in
 * cd.pending, which cdrom_advance or the guest's acknowledge delivers later. An interrupt is set
 * only while irq_flag is 0, so commands queue and sector interrupts are held until then.
 * cdrom_cycles_to_irq and cdrom_idle foretell what cdrom_advance will do, so a new kind of event
 * has to be added to all three.
 */
#include "runtime/cdrom/cdrom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/memory.h"  // kCdromBase: the four ports
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/cdrom/cdrom_core_services.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/cdrom/cdrom_services.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/machine/event_ring_codes.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/cdrom/cdrom_device_row.h"
#include "runtime/cdrom/cdrom_hooks.h"

namespace cdrom_detail {

// Zeroes the record, then sets the fields for which 0 would be wrong: sector positions and the
// route index use -1 for none, because 0 is a real sector and a real index. cdrom_init rebuilds
// the record too, so a new non-zero default belongs in both places.
CdromState g_cdrom = [] {
    CdromState s{};
    // The CD volumes start at unity and survive every reset.
    const u8 unity[4] = {0x80, 0, 0, 0x80};
    // The entries run left to left, left to right, right to left, right to right, and 0x80 is
    // unity, so the two channels start at full level and unmixed.
    std::memcpy(s.cd_pending_vol, unity, 4);
    std::memcpy(s.cd_decode_vol, unity, 4);
    s.irq_enable = 0x1F;
    s.stat_reg = CD_STAT_SHELL_OPEN;
    s.setloc_lba = -1;
    s.last_sector_lba = -1;
    s.disc_speed_divisor = 1;
    s.game_divisor = 1;
    s.instant_max_per_frame = 32;
    s.warm_route_armed_lba = -1;
    s.warm_route_active_index = -1;
    s.warm_route_last_lba = -1;
    s.xa_stream_file = s.xa_stream_channel = s.xa_stream_coding = kNoXaStream;
    return s;
}();
// Null while no disc image is loaded. The handle is kept outside CdromState so that a reset or a
// snapshot load, which replace that record whole, leave the open image alone.
iso_handle* g_cdrom_iso = nullptr;

u64 cd_now()
{
    return psx_get_cycle_count();
}

i32 cycles_until(u64 due)
{
    const u64 now = cd_now();
    // A stamp of 0 means nothing is scheduled and gives 0, as does one already passed. At cycle
    // 1000, a due of 1500 gives 500 and a due of 900 gives 0.
    if (due == 0 || due <= now)
        return 0;
    // Capped so that a far deadline still fits the signed result instead of turning negative.
    return i32(std::min<u64>(due - now, 0x7FFFFFFF));
}

} // namespace cdrom_detail

using namespace cdrom_detail;

// Selects which shortcut cdrom_advance tries first: counted_down_alone, or the narrower
// drive_quiet when this is 0. Either way the drive must end in the same state; only the amount of
// work differs.
i32 g_cdrom_advance_countdown_enabled = 1;
// Counts the advances that ended in the shortcut, those of a drive with nothing to do included.
u64 g_cdrom_advances_counted_down = 0;

namespace {

CdromState& cd = g_cdrom;
CdromDiag& dg = g_cdrom_diag;

// The largest u32, so it loses every std::min against a real distance in cdrom_cycles_to_irq.
constexpr u32 kNoEvent = 0xFFFFFFFF;
// Floor for delays shortened by the divisor, the instant mode or a warm route, so that
// acceleration cannot bring an event down to zero cycles.
constexpr u32 kMinDelay = 500;
constexpr u32 kMotorDelay = 30000;
constexpr u32 kSeekFarDelay = 1806336;
constexpr u32 kSeekNearDelay = 2048;
constexpr u32 kInitDelay = 0x20000;
constexpr u32 kGetIdDelay = 33868;
constexpr u32 kReadTocDelay = 30000000;
constexpr u32 kIdlePauseDelay = 5000;
constexpr u32 kFirstSectorSingle = 903168;
constexpr u32 kWarmRouteFallbackDelay = 17640;
constexpr i32 kBoostVblanks = 180;
constexpr u32 kBoostDelayCap = 4096;
constexpr int kCddaCatchUp = 16;
constexpr int kLoadWindowFrames = 30;
constexpr int kFarSeekSectors = 16;
constexpr u8 kXaSubmodeRealTimeAudio = 0x44;  // real-time and audio
// The licence area of GetID's answer: a North American disc.
constexpr u8 kGetIdRegion[4] = {'S', 'C', 'E', 'A'};

// ---- small helpers ----------------------------------------------------------------------

u8 bcd_decode(u8 b)
{
    // 0x25 gives 5 + 2 * 10 = 25. Digits above 9 are not refused: 0xAA gives 110, which is why
    // GetTD compares the raw byte for that value.
    return u8((b & 0x0F) + (b >> 4) * 10);
}

u8 bcd_encode(int v)
{
    // Meant for 0 to 99: 42 gives 0x42. A value of 100 would give 0xA0, so put_position reduces
    // the minutes modulo 100 first.
    return u8(((v / 10) << 4) | (v % 10));
}

// A minute is 60 * 75 = 4500 sectors, and LBA 0 lies at 00:02:00, hence the 150 taken off.
// 01:00:00 gives 4350, and 00:00:00 gives -150, the lower bound the snapshot accepts for a
// position.
i32 lba_of(i32 minute, i32 second, i32 sector)
{
    return sector + minute * 4500 + second * 75 - 150;
}

i32 read_position_lba()
{
    return lba_of(cd.read_min, cd.read_sec, cd.read_sect);
}

i32 seek_target_lba()
{
    return lba_of(cd.seek_min, cd.seek_sec, cd.seek_sect);
}

i32 clamp_i32(i64 v)
{
    // Countdowns are worked out in 64 bits and saturate here, so a very long advance cannot wrap a
    // negative delay round into a positive one.
    return i32(std::clamp<i64>(v, INT32_MIN, INT32_MAX));
}

bool disc_ready()
{
    return g_cdrom_iso && !cd.lid.open;
}

bool pure_data_read()
{
    // Decides whether a read may be sped up. With a running XA stream, or with the ADPCM or filter
    // mode bit set, sectors may feed audio, and bringing them in early would break its pacing.
    return !cd.xa_stream_active && !(cd.mode_reg & (CD_MODE_XA_ADPCM | CD_MODE_XA_FILTER));
}

bool double_speed()
{
    return cd.mode_reg & CD_MODE_DOUBLE_SPEED;
}

u32 console_sector_period()
{
    return double_speed() ? kCdSectorCyclesDouble : kCdSectorCyclesSingle;
}

u32 instant_delay()
{
    // Spreads the allowed sectors over one frame: at the default rate of 32 a sector takes a
    // thirty-second of kCdFrameCycles. The inner max keeps a rate of 0 from dividing by zero.
    return std::max(kMinDelay, kCdFrameCycles / u32(std::max(1, cd.instant_max_per_frame)));
}

// A console delay under the disc speed divisor (instant mode for 0).
u32 divided_delay(u32 console)
{
    // For the motor's 30000 cycles a divisor of 1 keeps 30000, 4 gives 7500, and 100 gives 300,
    // which is raised to 500. A divisor of 0 or below falls through to the instant delay.
    if (cd.disc_speed_divisor >= 1)
        return std::max(kMinDelay, console / u32(cd.disc_speed_divisor));
    return instant_delay();
}

bool warm_route_index_valid()
{
    return cd.warm_route_active_index >= 0 && cd.warm_route_active_index < cd.warm_routes_count;
}

u32 warm_route_delay()
{
    if (!warm_route_index_valid())
        return kWarmRouteFallbackDelay;
    const i32 rate = std::max(1, cd.warm_routes[cd.warm_route_active_index].sectors_per_frame);
    return std::max(kMinDelay, kCdFrameCycles / u32(rate));
}

// Read start and sector period: warm route first, then the divisor; audio and filtered
// reads keep console timing.
u32 data_read_delay(u32 console)
{
    if (!pure_data_read())
        return console;
    // A matched route sets the pace even when the disc speed divisor is 1, so known loads can run
    // fast on a drive otherwise at console speed.
    if (cd.warm_route_active)
        return warm_route_delay();
    return divided_delay(console);
}

u32 motor_delay()
{
    return cd.xa_stream_active ? kMotorDelay : divided_delay(kMotorDelay);
}

u32 seek_delay()
{
    // SetLoc decided between far and near. With a divisor of 4 a far seek takes 451584 cycles and
    // a near one 512; a running XA stream keeps the full 1806336 or 2048.
    const u32 console = cd.setloc_seek_far ? kSeekFarDelay : kSeekNearDelay;
    return cd.xa_stream_active ? console : divided_delay(console);
}

// ---- responses and interrupts -------------------------------------------------------------

void response_clear()
{
    // Only the two counters move. The old bytes stay in the FIFO but cannot be read, since reads
    // stop at response_count.
    cd.response_read = 0;
    cd.response_count = 0;
}

void response_push(u8 b)
{
    // Bytes past the FIFO's end are dropped. Pushing appends to what is there, so a path outside
    // exec_command has to clear the old response first.
    if (cd.response_count < kFifoBytes)
        cd.response_fifo[cd.response_count++] = b;
}

// Passes the drive's interrupt on to the interrupt controller once: the flag must be set, enabled
// in its low three bits, past its presentation delay and not yet requested. It can be called as
// often as wanted, because the latch stops a second request. The firing argument only adds a trace
// entry for a masked interrupt.
void raise_attempt(bool firing)
{
    if (cd.irq_flag == 0)
        return;
    if ((cd.irq_flag & cd.irq_enable & 7) == 0) {
        if (firing)
            diag_trace('f', 0, cd.irq_flag, 0);
        return;
    }
    // Not presented yet: the flag is already visible to a polling guest, and a later advance comes
    // back here once the delay has passed.
    if (cd.cdrom_irq_present_due != 0 && cd.cdrom_irq_present_due > cd_now())
        return;
    if (cd.cdrom_intc_request_latched)
        return;
    psx_irq_raise(kCdIrqLine, cd.irq_flag);
    cd.cdrom_intc_request_latched = 1;
    cd.cdrom_intc_latched_generation = cd.cdrom_irq_generation;
    g_cdrom_hooks.event_ring_record(3, 2);
    diag_trace('F', 0, cd.irq_flag, 0);
    // Sequence numbers exist for data sectors alone. A CD-DA position report uses the same
    // interrupt number but carries -1, so it stamps nothing.
    if (cd.irq_flag == CD_INT_DATA_READY && dg.timing_irq_seq >= 0)
        diag_timing_stamp_raised(dg.timing_irq_seq);
}

// The one way an interrupt is set; the response bytes are written first. data_seq is the
// timing record of a data sector's INT1, -1 for every other interrupt.
void set_interrupt(u8 number, i64 data_seq = -1)
{
    ++cd.cdrom_irq_generation;
    cd.irq_flag = number;
    // A new interrupt starts out unrequested; raise_attempt sets the latch again once the request
    // has gone out.
    cd.cdrom_intc_request_latched = 0;
    cd.cdrom_irq_present_due = cd_now() + kCdIrqPresentDelay;
    dg.timing_irq_seq = data_seq;
    if (data_seq >= 0)
        diag_timing_stamp_set(data_seq);
    diag_trace('I', 0, number, 0);
    g_machine_hooks.event_ring_record_aux(kEventFired, kEventSourceCdIrq, number);
    raise_attempt(true);
}

void answer_stat(u8 number = CD_INT_ACKNOWLEDGE)
{
    response_push(cd.stat_reg);
    set_interrupt(number);
}

void answer_error(u8 first)
{
    response_push(first);
    set_interrupt(CD_INT_ERROR);
}

void answer_error(u8 first, u8 second)
{
    response_push(first);
    response_push(second);
    set_interrupt(CD_INT_ERROR);
}

// Overwrites the FIFO directly, so an unread response is lost to the two error bytes. The first
// byte is also the new status: shell open (0x10) with the error bit (0x01). Callers make sure that
// irq_flag is 0.
void set_lid_interrupt()
{
    cd.response_fifo[0] = 0x11;
    cd.response_fifo[1] = 0x08;
    cd.response_read = 0;
    cd.response_count = 2;
    cd.stat_reg = 0x11;
    set_interrupt(CD_INT_ERROR);
}

// ---- stream resets --------------------------------------------------------------------------

void drop_held_dataready()
{
    // Flag, deadline and timing record go together; a leftover deadline would keep drive_quiet
    // from ever seeing the drive at rest until an advance had spent it.
    cd.pending_dataready = 0;
    cd.pending_present_due = 0;
    dg.timing_pending_seq = -1;
}

void stop_reading()
{
    // Ends the sector countdown but leaves stat_reg and the buffered sectors alone: the calling
    // command sets the status bits, and the guest can still read the sector already exposed.
    cd.reading = 0;
    cd.read_cmd = 0;
    cd.read_delay = 0;
    drop_held_dataready();
    cd.timing_next_due = 0;
}

void stop_cdda()
{
    // The playing bit of stat_reg is left to the callers, as each of them puts together a status
    // of its own.
    cd.cdda_playing = 0;
    cd.cdda_track = 0;
    cd.cdda_delay = 0;
    cd.cdda_data_end_pending = 0;
}

void xa_reset()
{
    // XA ADPCM predicts each sample from earlier ones, so history of an old stream would distort
    // the start of the next. Clearing xa_stream_active also lets data reads use the accelerated
    // timing again.
    cd.xa_hist = {};
    cd.xa_stream_file = cd.xa_stream_channel = cd.xa_stream_coding = kNoXaStream;
    cd.xa_stream_active = 0;
}

void schedule_pending(u8 cmd, u32 delay)
{
    // There is one slot for a second response. exec_command cancels an older one before it gets
    // here, and the deadline is an absolute cycle, so it needs no counting down.
    cd.pending.cmd = cmd;
    cd.pending.active = 1;
    cd.pending.phase = 1;
    cd.pending.due = cd_now() + delay;
}

// ---- logs -------------------------------------------------------------------------------------

bool dma_trace_on()
{
    static const bool on = host_env_flag("PSX_CD_DMA_TRACE");
    return on;
}

bool bisect_on()
{
    static const bool on = host_env_flag("PSX_RB_CD_BISECT");
    return on;
}

void join_bytes(char* out, size_t size, const u8* bytes, int count)
{
    if (count <= 0) {
        std::snprintf(out, size, "-");
        return;
    }
    // An item takes up to three characters, a comma and two hex digits, plus the terminator, hence
    // the four bytes that must stay free. Longer lists are cut at a whole byte.
    size_t used = 0;
    out[0] = 0;
    for (int i = 0; i < count && i < kFifoBytes && used + 4 < size; ++i)
        used += size_t(std::snprintf(out + used, size - used, i ? ",%02x" : "%02x", bytes[i]));
}

void command_log(const char* tag, u8 cmd, const u8* params, int count, int tracks, int td_lba)
{
    // Asked before any formatting, so a run without the log pays for one hook call per command and
    // nothing more.
    if (!g_cdrom_hooks.command_log_enabled())
        return;
    char param_text[64];
    char resp_text[64];
    join_bytes(param_text, sizeof param_text, params, count);
    join_bytes(resp_text, sizeof resp_text, cd.response_fifo, cd.response_count);
    psx_log_line(true, "",
                 "durezavor: rb cd-cmd %s sim=%u cyc=%llu csv=%u cmd=%02x n=%d params=%s stat=%02x rn=%d resp=%s "
                 "irq_f=%02x mode=%02x reading=%d pend=%d/%d pend_cmd=%02x seek=%02d:%02d:%02d lba=%d "
                 "rMSF=%02d:%02d:%02d tracks=%d td_lba=%d resim=%d\n",
                 tag, g_cdrom_hooks.command_log_tick(), (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), cmd,
                 count, param_text, cd.stat_reg, cd.response_count, resp_text, cd.irq_flag, cd.mode_reg, cd.reading,
                 cd.pending.active, cycles_until(cd.pending.active ? cd.pending.due : 0), cd.pending.cmd, cd.seek_min,
                 cd.seek_sec, cd.seek_sect, seek_target_lba(), cd.read_min, cd.read_sec, cd.read_sect, tracks, td_lba,
                 g_machine_hooks.resimulating());
}

// ---- warm routes -----------------------------------------------------------------------------

void warm_route_clear_matching()
{
    // Back to neither armed nor active. The registered routes, the enabled switch and the counters
    // stay.
    cd.warm_route_armed = 0;
    cd.warm_route_armed_lba = -1;
    cd.warm_route_active = 0;
    cd.warm_route_active_index = -1;
    cd.warm_route_next = 0;
    cd.warm_route_last_lba = -1;
}

// Follows the guest's SetLoc positions through a registered route. With arm position 1000 and list
// 2000, 3000: SetLoc 1000 arms, 2000 activates with the next entry at 1, 3000 moves it to 2, and a
// further new position counts a mismatch and ends the route. While the route is active, data reads
// run at its own rate.
void warm_route_on_setloc(i32 r)
{
    if (!cd.warm_route_configured || !cd.warm_route_enabled)
        return;
    // Arm positions are looked at before the active route, so meeting one in the middle of a route
    // starts the matching afresh without counting a mismatch.
    for (int i = 0; i < cd.warm_routes_count; ++i) {
        if (cd.warm_routes[i].arm_lba == r) {
            warm_route_clear_matching();
            cd.warm_route_armed = 1;
            cd.warm_route_armed_lba = r;
            cd.warm_route_last_lba = r;
            return;
        }
    }
    if (cd.warm_route_active) {
        // Repeating the current position, as a retry does, neither moves the route on nor ends it.
        if (r == cd.warm_route_last_lba)
            return;
        if (warm_route_index_valid()) {
            const WarmRoute& route = cd.warm_routes[cd.warm_route_active_index];
            if (cd.warm_route_next >= 0 && cd.warm_route_next < route.count && route.lbas[cd.warm_route_next] == r) {
                cd.warm_route_last_lba = r;
                ++cd.warm_route_next;
                return;
            }
        }
        ++cd.warm_route_mismatches;
        warm_route_clear_matching();
        return;
    }
    if (cd.warm_route_armed) {
        // Routes may share an arm position. The first entry then tells them apart, and the
        // earliest registered match wins.
        for (int i = 0; i < cd.warm_routes_count; ++i) {
            const WarmRoute& route = cd.warm_routes[i];
            if (route.arm_lba == cd.warm_route_armed_lba && route.lbas[0] == r) {
                ++cd.warm_route_matches;
                cd.warm_route_armed = 0;
                cd.warm_route_armed_lba = -1;
                cd.warm_route_active = 1;
                cd.warm_route_active_index = i;
                cd.warm_route_next = 1;
                cd.warm_route_last_lba = r;
                return;
            }
        }
        ++cd.warm_route_mismatches;
        cd.warm_route_armed = 0;
        cd.warm_route_armed_lba = -1;
    }
}

// ---- sectors -----------------------------------------------------------------------------------

void advance_read_position()
{
    // 00:59:74 steps to 01:00:00. Seconds and sectors restart at 0; minutes simply count on.
    if (++cd.read_sect > 74) {
        cd.read_sect = 0;
        if (++cd.read_sec > 59) {
            cd.read_sec = 0;
            ++cd.read_min;
        }
    }
}

// Finds stretches of more than 63 frames in which both channels are exactly zero and reports each
// to the audio trace, to help tell gaps in the source from gaps made later.
void report_silent_runs(const i16* frames, int count, i32 lba, u32 scan_flag)
{
    int run_start = -1;
    // The loop runs one step past the last frame so that a stretch reaching the end is closed too;
    // the f < count test comes first and keeps that step from reading beyond the buffer.
    for (int f = 0; f <= count; ++f) {
        const bool silent = f < count && frames[2 * f] == 0 && frames[2 * f + 1] == 0;
        if (silent) {
            if (run_start < 0)
                run_start = f;
            continue;
        }
        if (run_start >= 0) {
            const int length = f - run_start;
            // The length fills the low 14 bits, capped at 0x3FFF, the start lies above it from bit
            // 14, and bit 28 marks the resampled signal. A run of 100 frames starting at frame 100
            // gives 100 + 100 * 16384 = 1638500.
            if (length > 63)
                g_machine_hooks.audio_trace_event(9, lba, u32(std::min(length, 0x3FFF)) | (u32(run_start) << 14) | scan_flag);
            run_start = -1;
        }
    }
}

// Decodes an XA audio sector and sends it to the SPU: 1 when it was played, 0 when it is no audio
// sector, the drive is muted, the filter rejects it or its format is not handled. On 0
// read_sector_at decides whether the sector counts as data.
int maybe_deliver_xa_audio(const u8* raw, i32 lba, u8 mode, u8 file, u8 channel, u8 submode, u8 coding)
{
    if (!(cd.mode_reg & CD_MODE_XA_ADPCM) || cd.cd_muted || mode != 2 ||
        (submode & kXaSubmodeRealTimeAudio) != kXaSubmodeRealTimeAudio)
        return 0;
    const u32 packed = u32(file) << 16 | u32(channel) << 8 | coding;
    if ((cd.mode_reg & CD_MODE_XA_FILTER) && (file != cd.filter_file || channel != cd.filter_channel)) {
        diag_trace('a', 0, packed, 0);
        return 0;
    }
    // Bits 2 and 3 of the coding byte give the rate and bits 4 and 5 the sample width. 0x01 is
    // 37800 Hz stereo and 0x05 is 18900 Hz stereo; 0x11 asks for 8-bit samples and is turned down.
    const int rate_code = (coding >> 2) & 3;
    if (rate_code > 1 || (coding & 0x30)) {
        diag_trace('X', 0, packed, 0);
        return 0;
    }
    const int rate = rate_code == 0 ? 37800 : 18900;
    const bool stereo = coding & 1;
    if (!(cd.xa_stream_active && file == cd.xa_stream_file && channel == cd.xa_stream_channel &&
          coding == cd.xa_stream_coding)) {
        // Another file, channel or coding begins a new stream. Its first samples must not be
        // predicted from the previous one's history.
        cd.xa_hist = {};
        cd.xa_stream_active = 1;
        cd.xa_stream_file = file;
        cd.xa_stream_channel = channel;
        cd.xa_stream_coding = coding;
    }
    i16 decoded[cdrom_xa::kMonoFrames * 2];
    i16 output[cdrom_xa::kMaxOutputFrames * 2];
    const int decoded_frames = cdrom_xa::xa_decode_sector(raw, stereo, cd.xa_hist, decoded);
    const int frames = cdrom_xa::xa_resample(decoded, decoded_frames, rate, output, cdrom_xa::kMaxOutputFrames);
    // Measured before the volume is applied, so a guest that turns the CD volume to zero does not
    // show up as silence in the source.
    report_silent_runs(decoded, decoded_frames, lba, 0);
    report_silent_runs(output, frames, lba, 0x10000000);
    cdrom_xa::cd_apply_volume(output, frames, cd.cd_decode_vol);
    spu_cd_audio_push(output, frames);
    diag_trace('A', 0, u32(file) << 24 | u32(channel) << 16 | u32(coding) << 8 | (u32(frames >> 5) & 0xFF), 0);
    return 1;
}

// Reads the sector at a position into the next slot (1) or to the audio path / filter (0).
int read_sector_at(int minute, int second, int sector)
{
    // Tries the raw sector first, then the user data alone. The result tells the read cadence
    // whether there is something to interrupt for: audio and filtered sectors pass without a
    // data-ready.
    const i32 lba = lba_of(minute, second, sector);
    u8 raw[kRawSectorBytes];
    u8 user[kUserBytes];
    bool have_raw = false;
    u8 raw_mode = 0, file = 0, channel = 0, submode = 0, coding = 0;
    if (g_cdrom_iso && iso_read_raw_sector(g_cdrom_iso, lba, raw, kRawSectorBytes)) {
        // A raw sector opens with 12 sync bytes and a three-byte address, so byte 15 is the mode.
        raw_mode = raw[15];
        // Mode 1 keeps its user data right after the header; Mode 2 after the subheader.
        std::memcpy(user, raw + (raw_mode == 1 ? 16 : 24), kUserBytes);
        if (raw_mode == 2) {
            file = raw[16];
            channel = raw[17];
            submode = raw[18];
            coding = raw[19];
        }
        have_raw = true;
    } else if (!g_cdrom_iso || !iso_read_sector(g_cdrom_iso, lba, user)) {
        // A sector that cannot be read becomes zeros and still goes through, so the guest keeps
        // receiving sectors and its read does not stall.
        std::memset(user, 0, kUserBytes);
    }

    const bool xa_audio = have_raw && maybe_deliver_xa_audio(raw, lba, raw_mode, file, channel, submode, coding);
    // With the filter on, a real-time audio sector stays out of the data path even when it was not
    // played, for instance because it belongs to another channel.
    const bool filtered = (cd.mode_reg & CD_MODE_XA_FILTER) && raw_mode == 2 &&
                          (submode & kXaSubmodeRealTimeAudio) == kXaSubmodeRealTimeAudio;
    int delivered = 0;
    u32 bytes = kUserBytes;
    if (xa_audio || filtered) {
        // The ring is left alone, but the record of the last sector still gets the user data,
        // padded with zeros to the slot's full length.
        std::memcpy(cd.last_sector_buffer, user, kUserBytes);
        std::memset(cd.last_sector_buffer + kUserBytes, 0, kSlotBytes - kUserBytes);
    } else {
        // Fills the slot after the newest one. ring_read does not move here; reading_cadence moves
        // it when the sector is exposed to the guest.
        const int s = (cd.ring_write + 1) % kSlotCount;
        SectorSlot& slot = cd.sector_ring[s];
        // The ring has come round to a slot the guest did not finish. The old bytes are
        // overwritten, and the counter is the trace they leave.
        if (slot_unread(slot))
            ++dg.ring_dropped;
        std::memset(slot.data, 0, kSlotBytes);
        if (!(cd.mode_reg & CD_MODE_WHOLE_SECTOR)) {
            std::memcpy(slot.data, user, kUserBytes);
            bytes = kUserBytes;
        } else if (have_raw) {
            // Whole-sector mode skips the 12 sync bytes, so the guest's first bytes are the
            // address and mode of the header.
            std::memcpy(slot.data, raw + 12, kSlotBytes);
            bytes = kSlotBytes;
        } else {
            // Without raw data the header is rebuilt: the BCD address, mode 2, and eight zero
            // subheader bytes left by the memset. The user data follows at byte 12.
            slot.data[0] = bcd_encode(minute);
            slot.data[1] = bcd_encode(second);
            slot.data[2] = bcd_encode(sector);
            slot.data[3] = 2;
            std::memcpy(slot.data + 12, user, kUserBytes);
            bytes = 12 + kUserBytes;
        }
        slot.size = i32(bytes);
        slot.pos = 0;
        cd.ring_write = s;
        std::memcpy(cd.last_sector_buffer, slot.data, kSlotBytes);
        const bool warm = cd.warm_route_active != 0;
        if (warm) {
            ++cd.warm_route_sectors;
            diag_burst_note_sector(warm_route_index_valid()
                                       ? cd.warm_routes[cd.warm_route_active_index].sectors_per_frame
                                       : 0,
                                   0);
        } else {
            diag_burst_note_sector(cd.instant_max_per_frame, cd.disc_speed_divisor);
        }
        delivered = 1;
    }
    cd.last_sector_lba = lba;
    cd.last_sector_size = bytes;
    cd.last_sector_raw_mode = raw_mode;
    cd.last_sector_xa_file = file;
    cd.last_sector_xa_channel = channel;
    cd.last_sector_xa_submode = submode;
    cd.last_sector_xa_coding = coding;
    cd.last_sector_frame = i32(u32(s_frame_count));
    cd.last_sector_mode = cd.mode_reg;
    cd.last_sector_have_raw = have_raw ? 1 : 0;
    diag_sector_history(lba, bytes, raw_mode, delivered, xa_audio, delivered ? cd.last_sector_buffer : user);
    diag_trace('S', 0, u32(lba), 0);
    if (!delivered)
        diag_trace('s', 0, u32(file) << 24 | u32(channel) << 16 | u32(submode) << 8 | coding, 0);
    return delivered;
}

// ---- read stream ---------------------------------------------------------------------------------

void start_read_stream(u8 cmd)
{
    // Begins a new stream at the seek target and arms its first sector. The guest has to ask for
    // data again afterwards, because the request bit of an earlier transfer is dropped here.
    cd.request_reg &= u8(~CD_REQUEST_WANT_DATA);
    stop_cdda();
    // Sectors of the earlier stream are discarded, so neither the data port nor DMA can hand out
    // bytes from the old position.
    for (SectorSlot& slot : cd.sector_ring) {
        slot.size = 0;
        slot.pos = 0;
    }
    cd.ring_read = cd.ring_write = 0;
    cd.stat_reg &= u8(~CD_STAT_PLAYING);
    drop_held_dataready();
    if (cd.mode_reg & CD_MODE_XA_ADPCM) {
        xa_reset();
        spu_cd_audio_reset();
    }
    cd.read_cmd = cmd;
    // The target is now in use. Leaving the flag set would make a repeated read command start over
    // once the position had moved on.
    cd.setloc_pending = 0;
    cd.read_min = cd.seek_min;
    cd.read_sec = cd.seek_sec;
    cd.read_sect = cd.seek_sect;
    // The first sector takes longer than later ones: at double speed it waits a single-speed
    // period, at single speed 903168 cycles. Warm routes and the divisor may shorten it for plain
    // data.
    const u32 d = data_read_delay(double_speed() ? kCdSectorCyclesSingle : kFirstSectorSingle);
    cd.read_delay = i32(d);
    cd.stat_reg |= CD_STAT_READING;
    cd.timing_next_due = cd_now() + d;
    cd.reading = 1;
    cd.accel_block_accum = 0;
    ++dg.stream_starts;
    ++dg.read_start_count;
    dg.read_start_cycles += d;
    g_machine_hooks.event_ring_record_aux(kEventScheduled, kEventSourceCdRead, d);
    if (bisect_on()) {
        psx_log_line(true, "",
                     "durezavor: rb cd-bisect ReadN-arm cyc=%llu csv=%u rd0=%d mode=%02x div=%d cmd=%02x lba=%d "
                     "seek=%02d:%02d:%02d irq_f=%02x present_d=%d\n",
                     (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), cd.read_delay, cd.mode_reg,
                     cd.disc_speed_divisor, cmd, read_position_lba(), cd.read_min, cd.read_sec, cd.read_sect,
                     cd.irq_flag, cycles_until(cd.cdrom_irq_present_due));
    }
}

// Handles a read command that arrives during a read. Without a new SetLoc, or with one to the very
// position coming next, the stream runs on and the command is merely acknowledged, since a restart
// would throw away buffered sectors and wait for the first sector again.
int read_continues_current_stream()
{
    if (!cd.reading)
        return 0;
    // Here the position counts from 00:00:00 while setloc_lba counts from 00:02:00, hence the 150.
    // A read position of 00:02:16 is 166 and matches a SetLoc to LBA 16.
    const i32 absolute = cd.read_min * 4500 + cd.read_sec * 75 + cd.read_sect;
    if (cd.setloc_pending && absolute != cd.setloc_lba + 150)
        return 0;
    cd.setloc_pending = 0;
    answer_stat();
    return 1;
}

// Whether the guest still holds the previous interrupt (data-ready held, or an interrupt
// set with no DMA transfer taking the data meanwhile).
bool consumer_busy()
{
    return cd.pending_dataready || (cd.irq_flag != 0 && !dma_cdrom_transfer_active());
}

bool warm_route_wait_holds()
{
    return cd.warm_route_active && consumer_busy();
}

bool accelerated_wait_applies()
{
    // Describes a plain data read at a changed speed. A divisor of 1 keeps console timing, so
    // there the sectors do not wait for the guest.
    return !cd.xa_stream_active && !(cd.mode_reg & (CD_MODE_XA_ADPCM | CD_MODE_WHOLE_SECTOR | CD_MODE_XA_FILTER)) &&
           cd.disc_speed_divisor != 1;
}

// Moves the read countdown and, when it runs out, brings in at most one sector. An interrupt still
// open decides what follows: the sector is announced at once, held for the acknowledge, or put in
// the buffer without an interrupt.
void reading_cadence(u32 elapsed)
{
    if (!cd.reading)
        return;
    // On a warm route the countdown stands still for as long as the guest has not dealt with the
    // last sector, so the fast pace cannot overrun it.
    if (warm_route_wait_holds()) {
        ++cd.warm_route_consumer_waits;
        cd.warm_route_consumer_wait_cycles += elapsed;
        return;
    }
    // Accelerated reads wait as well, but for about one console sector period at most. After that
    // the next sector comes whether the guest is ready or not.
    if (accelerated_wait_applies() && consumer_busy() && u32(std::max(0, cd.accel_block_accum)) < console_sector_period()) {
        cd.accel_block_accum = clamp_i32(i64(cd.accel_block_accum) + elapsed);
        ++dg.accel_consumer_waits;
        dg.accel_consumer_wait_cycles += elapsed;
        return;
    }
    if (elapsed != 0)
        cd.read_delay = clamp_i32(i64(cd.read_delay) - elapsed);
    if (cd.read_delay > 0)
        return;

    const i64 seq = diag_timing_open(read_position_lba());
    if (cd.irq_flag != 0) {
        // During a CD-ROM DMA transfer the new sector is exposed without an interrupt and without
        // a held one.
        const bool during_dma = dma_cdrom_transfer_active() != 0;
        const int delivered = read_sector_at(cd.read_min, cd.read_sec, cd.read_sect);
        advance_read_position();
        if (delivered) {
            cd.ring_read = cd.ring_write;
            if (during_dma) {
                diag_timing_flag(seq, kCdTimingDataDelivered | kCdTimingDuringDma);
            } else {
                // A single data-ready can be held. A second sector takes the place of the first,
                // whose interrupt never reaches the guest; that is counted and marked in the
                // timing record.
                if (cd.pending_dataready) {
                    ++dg.int1_lost;
                    diag_trace('P', 0, u32(cd.last_sector_lba), 0);
                    if (dg.timing_pending_seq >= 0)
                        diag_timing_flag(dg.timing_pending_seq, kCdTimingHeldLost);
                }
                ++dg.int1_pended;
                cd.pending_dataready = 1;
                // Status and slot are kept as they were when the sector arrived, because both may
                // have changed by the time the interrupt goes out.
                cd.pending_dataready_stat = cd.stat_reg;
                cd.pending_dataready_slot = cd.ring_write;
                dg.timing_pending_seq = seq;
                diag_timing_flag(seq, kCdTimingDataDelivered | kCdTimingInt1Held);
            }
        }
    } else {
        if (slot_unread(exposed_slot()))
            diag_trace('O', 0, u32(read_position_lba()), 0);
        const int delivered = read_sector_at(cd.read_min, cd.read_sec, cd.read_sect);
        advance_read_position();
        if (delivered) {
            diag_timing_flag(seq, kCdTimingDataDelivered);
            response_clear();
            response_push(cd.stat_reg);
            cd.ring_read = cd.ring_write;
            set_interrupt(CD_INT_DATA_READY, seq);
            ++dg.dataready_fires;
        }
    }
    // The next sector gets a full waiting allowance of its own.
    cd.accel_block_accum = 0;
    const u32 period = data_read_delay(console_sector_period());
    // The period is added to what is left, so lateness is made good: a countdown that ended at
    // -100 starts the next at the period less 100.
    cd.read_delay = clamp_i32(i64(cd.read_delay) + period);
    // Late by a whole period or more: the backlog is dropped and a full period starts, so the
    // reads do not bunch up after a long advance.
    if (cd.read_delay <= 0)
        cd.read_delay = i32(period);
    cd.timing_next_due = cd_now() + u64(cd.read_delay);
}

// Needs irq_flag at 0, which advance_at_work has checked. The response is written directly and
// ring_read goes to the held slot before the interrupt is set, so the guest's handler finds status
// and data in place.
void deliver_held_dataready()
{
    cd.response_fifo[0] = cd.pending_dataready_stat;
    cd.ring_read = cd.pending_dataready_slot;
    cd.response_read = 0;
    cd.response_count = 1;
    cd.pending_dataready = 0;
    const i64 seq = dg.timing_pending_seq;
    // Taken out before set_interrupt, which records the sequence number as that of the interrupt
    // now open.
    dg.timing_pending_seq = -1;
    set_interrupt(CD_INT_DATA_READY, seq);
    ++dg.dataready_fires;
}

// ---- CD-DA --------------------------------------------------------------------------------------

void cdda_data_end()
{
    // With an interrupt still open the end of play is remembered, and process_cdda_stream
    // announces it once the guest has acknowledged.
    if (cd.irq_flag == 0) {
        response_clear();
        answer_stat(CD_INT_DATA_END);
    } else {
        cd.cdda_data_end_pending = 1;
    }
}

// The sectors of an audio track the play has reached (out of line: its sector buffers would
// make every advance's frame large).
[[gnu::noinline]] void play_cdda_sectors(u32 elapsed)
{
    {
        cd.cdda_delay = clamp_i32(i64(cd.cdda_delay) - elapsed);
        // Plays the sectors that have fallen due, 16 at most in one advance, so that a long jump
        // in time cannot hold the host in this loop. Reaching the end of the audio stops it as
        // well.
        for (int n = 0; n < kCddaCatchUp && cd.cdda_playing && cd.cdda_delay <= 0; ++n) {
            u8 raw[kRawSectorBytes];
            // An unreadable sector plays as silence, so the position and the SPU's supply of
            // samples keep going.
            if (!g_cdrom_iso || !iso_read_raw_sector(g_cdrom_iso, i32(cd.cdda_lba), raw, kRawSectorBytes))
                std::memset(raw, 0, sizeof raw);
            // 588 stereo frames of 4 bytes make exactly the 2352 bytes of a raw audio sector.
            i16 frames[588 * 2];
            std::memcpy(frames, raw, sizeof frames);
            const u32 in_second = (cd.cdda_lba + 150) % 4500 % 75;
            // Reports fall on sectors 0, 10, 20 and so on up to 70 of a second. One that meets an
            // open interrupt is skipped and not sent later, as it would be out of date.
            if ((cd.mode_reg & CD_MODE_CDDA_REPORT) && cd.irq_flag == 0 && in_second % 10 == 0) {
                const i32 track_start = iso_track_start_lba(g_cdrom_iso, cd.cdda_track);
                int peak = 0;
                // Takes the left channel before muting and volume. The magnitude of -32768 does
                // not fit 15 bits, so the cap below brings it to 0x7FFF.
                for (int f = 0; f < 588; ++f)
                    peak = std::max(peak, std::abs(int(frames[2 * f])));
                peak = std::min(peak, 0x7FFF);
                response_clear();
                response_push(cd.stat_reg);
                response_push(bcd_encode(cd.cdda_track));
                response_push(i64(cd.cdda_lba) >= track_start ? 1 : 0);
                // Odd tens report the time within the track, marked by bit 7 of the seconds; even
                // tens report disc time. At LBA 910 with a track start of 835, the sector is
                // number 10 of its second and the distance is 75, so the bytes are 00 81 00.
                if ((in_second / 10) & 1) {
                    const i64 distance = std::abs(i64(cd.cdda_lba) - track_start);
                    response_push(bcd_encode(int(distance / 4500 % 100)));
                    response_push(u8(bcd_encode(int(distance % 4500 / 75)) | 0x80));
                    response_push(bcd_encode(int(distance % 75)));
                } else {
                    const u32 p = cd.cdda_lba + 150;
                    response_push(bcd_encode(int(p / 4500 % 100)));
                    response_push(bcd_encode(int(p % 4500 / 75)));
                    response_push(bcd_encode(int(p % 75)));
                }
                response_push(u8(peak & 0xFF));
                response_push(u8(peak >> 8));
                set_interrupt(CD_INT_DATA_READY);
            }
            // Muting replaces the samples but not the play: silence still goes to the SPU and the
            // position moves on.
            if (cd.cd_muted)
                std::memset(frames, 0, sizeof frames);
            cdrom_xa::cd_apply_volume(frames, 588, cd.cd_decode_vol);
            spu_cd_audio_push(frames, 588);
            ++cd.cdda_sectors_played;
            diag_trace('a', 0, cd.cdda_lba, u8(cd.cdda_track));
            // Added to the overdue amount, so the loop goes on until the play has caught up with
            // the clock.
            cd.cdda_delay = clamp_i32(i64(cd.cdda_delay) + kCdSectorCyclesSingle);
            ++cd.cdda_lba;

            const int tracks = iso_track_count(g_cdrom_iso);
            // A track ends where the pregap of the next one begins, and the last track ends with
            // the disc. Play that runs on therefore counts the pregap as part of the next track.
            const i64 end = cd.cdda_track < tracks ? i64(iso_track_pregap_lba(g_cdrom_iso, cd.cdda_track + 1))
                                                   : i64(iso_sector_count(g_cdrom_iso));
            if (!g_cdrom_iso || i64(cd.cdda_lba) >= end) {
                const int next = cd.cdda_track + 1;
                // Autopause, the end of the disc or a following data track stops the play and
                // sends the end interrupt. Otherwise only the track number changes and the sound
                // continues without a gap.
                if ((cd.mode_reg & CD_MODE_CDDA_AUTOPAUSE) || !g_cdrom_iso || next > tracks ||
                    !iso_track_is_audio(g_cdrom_iso, next)) {
                    cd.cdda_playing = 0;
                    cd.cdda_track = 0;
                    cd.cdda_delay = 0;
                    cd.stat_reg &= u8(~CD_STAT_PLAYING);
                    cdda_data_end();
                } else {
                    cd.cdda_track = next;
                }
            }
        }
        // Still overdue after 16 sectors: the rest of the backlog is given up and normal pacing
        // resumes.
        if (cd.cdda_playing && cd.cdda_delay <= 0)
            cd.cdda_delay = i32(kCdSectorCyclesSingle);
    }
}

void process_cdda_stream(u32 elapsed)
{
    if (cd.cdda_playing)
        play_cdda_sectors(elapsed);
    // Placed outside the playing test because the play has already stopped when this interrupt is
    // owed.
    if (cd.cdda_data_end_pending && cd.irq_flag == 0) {
        cd.cdda_data_end_pending = 0;
        response_clear();
        answer_stat(CD_INT_DATA_END);
    }
}

// ---- lid -------------------------------------------------------------------------------------------

void process_lid_state()
{
    if (cd.lid_irq_pending) {
        // The error interrupt for the opened lid waits for the guest's acknowledge. Closing waits
        // with it, so the guest cannot miss the opening.
        if (cd.irq_flag != 0)
            return;
        set_lid_interrupt();
        cd.lid_irq_pending = 0;
    }
    // Once the time is up the motor bit is set if a disc is loaded, but the shell-open bit stays:
    // 0x11 becomes 0x12 with a disc and 0x10 without. GetStat clears that bit later through
    // shell_latch.
    if (cd.lid.open && cd.lid.close_due <= cd_now()) {
        cd.lid.open = 0;
        cd.lid.close_due = 0;
        if (g_cdrom_iso)
            cd.stat_reg = u8((cd.stat_reg & 0x0C) | 0x12);
        else
            cd.stat_reg = u8((cd.stat_reg & 0x0E) | 0x10);
        diag_trace('w', 0, g_cdrom_iso ? 1 : 0, 0);
    }
}

void open_lid_for_two_seconds()
{
    cd.lid.open = 1;
    cd.lid.shell_latch = 1;
    cd.lid.close_due = cd_now() + kCdLidOpenCycles;
}

// ---- commands ----------------------------------------------------------------------------------------

u32 pause_delay()
{
    i64 l;
    // Pausing takes longer the further out the head is. At double speed LBA 0 costs 1124584 cycles
    // and LBA 4500 costs 42596 more, 1167180; single speed doubles both. A drive that is neither
    // reading nor playing needs 5000.
    if (cd.reading)
        l = read_position_lba();
    else if (cd.stat_reg & (CD_STAT_READING | CD_STAT_PLAYING))
        l = cd.last_sector_lba;
    else
        return kIdlePauseDelay;
    // 64-bit on purpose: the product passes 2^32 from LBA 100831 on (22 minutes into a disc).
    i64 d = std::max<i64>(l, 0) * 42596 / 4500 + 1124584;
    if (!double_speed())
        d *= 2;
    return u32(std::clamp<i64>(d, 0, INT32_MAX));
}

// Takes a sector count and pushes minutes, seconds and sectors in BCD. 4650 becomes 01 02 00; a
// negative count becomes 00 00 00.
void put_position(i64 p)
{
    p = std::max<i64>(p, 0);
    response_push(bcd_encode(int(p / 4500 % 100)));
    response_push(bcd_encode(int(p % 4500 / 75)));
    response_push(bcd_encode(int(p % 75)));
}

void command_play(const u8* params, int count)
{
    const int t = count >= 1 ? bcd_decode(params[0]) : 0;
    // A track number starts that track. A missing parameter or 0 plays from the SetLoc position,
    // handled further down.
    if (t != 0) {
        if (!disc_ready()) {
            answer_error(cd.stat_reg | CD_STAT_ERROR);
            return;
        }
        if (t > iso_track_count(g_cdrom_iso) || !iso_track_is_audio(g_cdrom_iso, t)) {
            answer_error(cd.stat_reg | CD_STAT_ERROR, 0x10);
            return;
        }
        stop_reading();
        spu_cd_audio_reset();
        cd.cdda_data_end_pending = 0;
        cd.cdda_playing = 1;
        cd.cdda_track = t;
        cd.cdda_lba = u32(iso_track_start_lba(g_cdrom_iso, t));
        cd.cdda_delay = i32(kCdSectorCyclesSingle);
        // Clears the reading and seeking bits and sets playing and motor on, keeping the error and
        // shell bits that were there.
        cd.stat_reg = u8((cd.stat_reg & 0x1D) | 0x82);
        answer_stat();
        return;
    }
    if (!disc_ready()) {
        answer_error(cd.stat_reg | CD_STAT_ERROR);
        return;
    }
    const i32 p = std::max(0, cd.setloc_lba == -1 ? seek_target_lba() : cd.setloc_lba);
    int track = 0;
    const int tracks = iso_track_count(g_cdrom_iso);
    // Runs through the whole list and keeps the last track whose pregap begins at or before the
    // position, so a position inside a pregap belongs to the track that follows it.
    for (int i = 1; i <= tracks; ++i)
        if (iso_track_pregap_lba(g_cdrom_iso, i) <= p)
            track = i;
    // On a data track the command is answered as if playing, but no audio stream starts and
    // cdda_playing stays as it was.
    if (track == 0 || !iso_track_is_audio(g_cdrom_iso, track)) {
        stop_reading();
        cd.cdda_data_end_pending = 0;
        cd.stat_reg = u8((cd.stat_reg & 0x1D) | 0x82);
        answer_stat();
        return;
    }
    stop_reading();
    spu_cd_audio_reset();
    cd.cdda_data_end_pending = 0;
    cd.cdda_playing = 1;
    cd.cdda_track = track;
    cd.cdda_lba = u32(p);
    cd.cdda_delay = i32(kCdSectorCyclesSingle);
    cd.stat_reg = u8((cd.stat_reg & 0x1D) | 0x82);
    answer_stat();
}

void command_getlocp()
{
    int track;
    i64 p, r;
    // The position comes from the best source at hand: the audio play, the running read, the last
    // sector read, and finally the seek target. Outside audio play the track is given as 1.
    if (cd.cdda_playing) {
        track = cd.cdda_track;
        p = cd.cdda_lba;
        // Negative inside the pregap; put_position then sends 00:00:00.
        r = p - iso_track_start_lba(g_cdrom_iso, track);
    } else {
        track = 1;
        if (cd.reading)
            p = read_position_lba();
        else if (cd.last_sector_lba != -1)
            p = cd.last_sector_lba;
        else
            p = seek_target_lba();
        r = p;
    }
    response_push(bcd_encode(track % 100));
    response_push(0x01);
    // Track time first, disc time second, the latter with the two seconds before LBA 0. For a data
    // position at LBA 75 these are 00:01:00 and 00:03:00.
    put_position(r);
    put_position(p + 150);
    set_interrupt(CD_INT_ACKNOWLEDGE);
}

// Runs one command; the callers make sure that irq_flag is 0. The parameters are copied and the
// old response cleared first, then the chosen case sends a first response with its interrupt.
// Commands that take time also schedule a second response, which process_pending delivers.
void exec_command(u8 cmd)
{
    diag_trace('C', 0, cmd, 0);
    g_machine_hooks.event_ring_record_aux(kEventScheduled, kEventSourceCdCommand, cmd);
    // A new command cancels a second response still to come, so the guest will not see it. This is
    // why a response that is due goes ahead of a queued command.
    if (cd.pending.active) {
        cd.pending.active = 0;
        diag_trace('X', 0, cd.pending.cmd, 0);
    }
    const int count = std::clamp(cd.param_count, 0, kFifoBytes);
    u8 params[kFifoBytes] = {};
    std::memcpy(params, cd.param_fifo, size_t(count));
    response_clear();
    int log_tracks = 0;
    int log_td_lba = -1;

    switch (cmd) {
    case CD_CMD_GETSTAT:
        cd.stat_reg |= disc_ready() ? CD_STAT_MOTOR_ON : CD_STAT_SHELL_OPEN;
        answer_stat();
        // The bit is cleared after the answer went out, so once the lid is shut the guest sees
        // shell open in one GetStat answer and finds it gone in the next.
        if (!cd.lid.open && cd.lid.shell_latch) {
            cd.lid.shell_latch = 0;
            cd.stat_reg &= u8(~CD_STAT_SHELL_OPEN);
        }
        break;
    case CD_CMD_SETLOC:
        if (count >= 3) {
            // Read before the seek fields are overwritten below; afterwards the distance would be
            // measured from the new target to itself.
            const i32 reference = cd.last_sector_lba != -1 ? cd.last_sector_lba : seek_target_lba();
            cd.seek_min = bcd_decode(params[0]);
            cd.seek_sec = bcd_decode(params[1]);
            cd.seek_sect = bcd_decode(params[2]);
            cd.setloc_lba = seek_target_lba();
            cd.setloc_pending = 1;
            // From LBA 1000 a target of 1016 still counts as near and 1017 as far. seek_delay
            // turns this into cycles.
            cd.setloc_seek_far = std::abs(cd.setloc_lba - reference) > kFarSeekSectors ? 1 : 0;
            warm_route_on_setloc(cd.setloc_lba);
        }
        answer_stat();
        break;
    case CD_CMD_PLAY:
        command_play(params, count);
        break;
    case CD_CMD_READN:
    case CD_CMD_READS:
        if (!disc_ready()) {
            answer_error(cd.stat_reg | CD_STAT_ERROR);
            break;
        }
        if (read_continues_current_stream())
            break;
        start_read_stream(cmd);
        answer_stat();
        break;
    case CD_CMD_MOTORON:
        if (cd.stat_reg & CD_STAT_MOTOR_ON) {
            answer_error(cd.stat_reg | CD_STAT_ERROR, 0x20);
            break;
        }
        // Only the acknowledgement goes out now. The motor bit is set when the second response is
        // delivered.
        answer_stat();
        {
            const u32 d = motor_delay();
            schedule_pending(cmd, d);
            ++dg.motor_count;
            dg.motor_cycles += d;
        }
        break;
    case CD_CMD_STOP: {
        // The delay is the one in force when the command arrives, before the stream ends.
        const u32 d = motor_delay();
        stop_reading();
        stop_cdda();
        xa_reset();
        spu_cd_audio_reset();
        // Drops the reading, seeking and playing bits. The motor bit remains until process_pending
        // finishes the stop.
        cd.stat_reg &= 0x1F;
        answer_stat();
        schedule_pending(cmd, d);
        ++dg.stop_count;
        dg.stop_cycles += d;
        break;
    }
    case CD_CMD_PAUSE: {
        // Taken before stop_reading: once cd.reading is 0 the delay would be worked out from the
        // last sector instead of the current read position.
        const u32 d = pause_delay();
        stop_reading();
        stop_cdda();
        cd.stat_reg &= u8(~CD_STAT_PLAYING);
        xa_reset();
        spu_cd_audio_reset();
        // Clears reading and playing together, so the first response already shows a drive that
        // has stopped delivering.
        cd.stat_reg &= 0x5F;
        answer_stat();
        schedule_pending(cmd, d);
        ++dg.pause_count;
        dg.pause_cycles += d;
        break;
    }
    case CD_CMD_INIT:
        cd.stat_reg &= u8(~CD_STAT_PLAYING);
        stop_reading();
        stop_cdda();
        spu_cd_audio_reset();
        xa_reset();
        cd.stat_reg = disc_ready() ? CD_STAT_MOTOR_ON : CD_STAT_SHELL_OPEN;
        answer_stat();
        schedule_pending(cmd, kInitDelay);
        break;
    case CD_CMD_MUTE:
        cd.cd_muted = 1;
        answer_stat();
        break;
    case CD_CMD_DEMUTE:
        cd.cd_muted = 0;
        answer_stat();
        break;
    case CD_CMD_SETFILTER:
        if (count >= 2) {
            cd.filter_file = params[0];
            cd.filter_channel = params[1];
            // The decoder's history belongs to the channel chosen before.
            xa_reset();
        }
        answer_stat();
        break;
    case CD_CMD_SETMODE:
        if (count >= 1) {
            cd.mode_reg = params[0];
            // Leaving ADPCM mode ends the XA stream and drops its audio from the SPU. Without
            // this, xa_stream_active would go on forcing console timing on the data reads that
            // follow.
            if (!(cd.mode_reg & CD_MODE_XA_ADPCM)) {
                xa_reset();
                spu_cd_audio_reset();
            }
        }
        answer_stat();
        break;
    case CD_CMD_GETPARAM:
        response_push(cd.stat_reg);
        response_push(cd.mode_reg);
        response_push(0);
        response_push(cd.filter_file);
        response_push(cd.filter_channel);
        set_interrupt(CD_INT_ACKNOWLEDGE);
        break;
    case CD_CMD_GETLOCL:
        // The last sector is an LBA and needs the 150 added; the read position already counts from
        // 00:00:00.
        put_position(cd.last_sector_lba != -1 ? i64(cd.last_sector_lba) + 150
                                              : i64(cd.read_min) * 4500 + cd.read_sec * 75 + cd.read_sect);
        response_push(cd.last_sector_raw_mode ? cd.last_sector_raw_mode : 2);
        response_push(cd.last_sector_xa_file);
        response_push(cd.last_sector_xa_channel);
        response_push(cd.last_sector_xa_submode);
        response_push(cd.last_sector_xa_coding);
        set_interrupt(CD_INT_ACKNOWLEDGE);
        break;
    case CD_CMD_GETLOCP:
        command_getlocp();
        break;
    case CD_CMD_GETTN: {
        const int tracks = std::max(1, iso_track_count(g_cdrom_iso));
        log_tracks = tracks;
        response_push(cd.stat_reg);
        response_push(0x01);
        response_push(bcd_encode(tracks % 100));
        set_interrupt(CD_INT_ACKNOWLEDGE);
        break;
    }
    case CD_CMD_GETTD: {
        if (!disc_ready()) {
            answer_error(cd.stat_reg | CD_STAT_ERROR, 0x80);
            break;
        }
        const int t = count >= 1 ? bcd_decode(params[0]) : 0;
        // Track 0, a missing parameter and 0xAA ask for the end of the disc. The raw byte is
        // compared because bcd_decode would turn 0xAA into 110.
        const i32 lba = (count < 1 || t == 0 || params[0] == 0xAA) ? iso_sector_count(g_cdrom_iso)
                                                                   : iso_track_start_lba(g_cdrom_iso, t);
        log_td_lba = lba;
        const i64 p = std::max<i64>(i64(lba) + 150, 0);
        response_push(cd.stat_reg);
        // Minutes and seconds alone are sent, so the sectors are rounded down: LBA 0 becomes 150,
        // which is 00 02.
        response_push(bcd_encode(int(p / 4500 % 100)));
        response_push(bcd_encode(int(p % 4500 / 75)));
        set_interrupt(CD_INT_ACKNOWLEDGE);
        break;
    }
    case CD_CMD_SEEKL:
    case CD_CMD_SEEKP: {
        if (!disc_ready()) {
            answer_error(cd.stat_reg | CD_STAT_ERROR | CD_STAT_SEEK_ERROR);
            break;
        }
        // Worked out before xa_reset, since a running XA stream keeps the seek at console speed
        // and that flag is about to be cleared.
        const u32 d = seek_delay();
        xa_reset();
        spu_cd_audio_reset();
        stop_cdda();
        cd.stat_reg = u8((cd.stat_reg & 0x7F) | CD_STAT_SEEKING);
        answer_stat();
        schedule_pending(cmd, d);
        ++dg.seek_count;
        dg.seek_cycles += d;
        break;
    }
    case CD_CMD_TEST:
        // Sub-function 0x20 asks for the controller's version and gets four bytes; other
        // sub-functions get a plain status.
        if (count >= 1 && params[0] == 0x20) {
            for (u8 b : {u8(0x94), u8(0x09), u8(0x19), u8(0xC0)})
                response_push(b);
            set_interrupt(CD_INT_ACKNOWLEDGE);
        } else {
            answer_stat();
        }
        break;
    case CD_CMD_GETID:
        // Acknowledged even without a disc. Whether there is one to identify is tested when the
        // second response is due.
        answer_stat();
        schedule_pending(cmd, kGetIdDelay);
        break;
    case CD_CMD_READTOC:
        answer_stat();
        schedule_pending(cmd, kReadTocDelay);
        break;
    default:
        answer_error(cd.stat_reg | CD_STAT_ERROR);
        break;
    }

    // The parameters belong to the command just run; left in place they would be prefixed to those
    // of the next one.
    cd.param_count = 0;
    raise_attempt(false);
    diag_command_history('C', cmd, params, count);
    command_log("ISSUE", cmd, params, count, log_tracks, log_td_lba);
}

// Delivers the second response of a command. Callers check that it is due and that irq_flag is 0.
// pending.cmd is left standing, as the switch and the log line read it after the slot is marked
// free.
void process_pending()
{
    cd.pending.active = 0;
    cd.pending.due = 0;
    response_clear();
    switch (cd.pending.cmd) {
    case CD_CMD_MOTORON:
        cd.stat_reg |= CD_STAT_MOTOR_ON;
        answer_stat(CD_INT_COMPLETE);
        break;
    case CD_CMD_STOP:
        // 0x1D also removes the motor bit, which the first response still showed.
        cd.stat_reg &= 0x1D;
        answer_stat(CD_INT_COMPLETE);
        break;
    case CD_CMD_PAUSE:
        cd.stat_reg &= 0xDF;
        answer_stat(CD_INT_COMPLETE);
        break;
    case CD_CMD_INIT:
    case CD_CMD_READTOC:
        answer_stat(CD_INT_COMPLETE);
        break;
    case CD_CMD_SEEKL:
    case CD_CMD_SEEKP:
        cd.setloc_seek_far = 0;
        // A finished seek has used up the SetLoc, so a read command arriving during a read will
        // not take it for a new target.
        cd.setloc_pending = 0;
        cd.stat_reg = u8((cd.stat_reg & 0x9F) | CD_STAT_READING);
        answer_stat(CD_INT_COMPLETE);
        break;
    case CD_CMD_GETID:
        if (!disc_ready()) {
            answer_error(cd.stat_reg | CD_STAT_ID_ERROR, 0x80);
        } else {
            response_push(cd.stat_reg);
            response_push(0x00);
            response_push(0x20);
            response_push(0x00);
            for (u8 b : kGetIdRegion)
                response_push(b);
            set_interrupt(CD_INT_COMPLETE);
        }
        break;
    default:
        return;
    }
    command_log("DONE", cd.pending.cmd, nullptr, 0, 0, -1);
}

void run_queued_command()
{
    const int count = std::clamp(cd.queued_cmd.count, 0, kFifoBytes);
    std::memcpy(cd.param_fifo, cd.queued_cmd.params, size_t(count));
    cd.param_count = count;
    const u8 cmd = cd.queued_cmd.cmd;
    // Emptied before the command runs, so the busy bit is gone from the status port by the time
    // the first response is readable.
    cd.queued_cmd = {};
    exec_command(cmd);
}

// Keeps a command written while an interrupt is open. There is one slot, so a second write before
// the acknowledge replaces the first. The parameters move along with it and the FIFO is emptied,
// ready for the guest's next ones.
void queue_command(u8 cmd)
{
    const int count = std::clamp(cd.param_count, 0, kFifoBytes);
    cd.queued_cmd.cmd = cmd;
    cd.queued_cmd.count = count;
    std::memset(cd.queued_cmd.params, 0, kFifoBytes);
    std::memcpy(cd.queued_cmd.params, cd.param_fifo, size_t(count));
    cd.queued_cmd.valid = 1;
    cd.param_count = 0;
    diag_trace('Q', 0, cmd, 0);
    diag_command_history('Q', cmd, cd.queued_cmd.params, count);
    command_log("QUEUE", cmd, cd.queued_cmd.params, count, 0, -1);
}

// Handles the guest's write to the flag register, where each 1 bit clears the same flag bit: flag
// 3 goes to 0 with 0x07 and to 2 with 0x01. When the flag reaches 0, whatever waited for it may go
// out, one interrupt per acknowledge.
void acknowledge(u8 value)
{
    const u8 before = cd.irq_flag & CD_ACK_FLAGS;
    cd.irq_flag &= u8(~(value & CD_ACK_FLAGS));
    // Tested on the change from set to clear, so a write that clears nothing leaves the request
    // latch as it is.
    if (before != 0 && (cd.irq_flag & CD_ACK_FLAGS) == 0) {
        cd.cdrom_intc_request_latched = 0;
        if (cd.lid_irq_pending && cd.irq_flag == 0) {
            set_lid_interrupt();
            cd.lid_irq_pending = 0;
        }
    }
    if (value & CD_ACK_CLEAR_PARAMS)
        cd.param_count = 0;
    // The held sector's interrupt gets its deadline now and is delivered by a later advance, which
    // gives the guest's handler time to finish.
    if (cd.pending_dataready && cd.pending_present_due == 0)
        cd.pending_present_due = cd_now() + kCdHeldInt1Delay;
    // Before the queued command on purpose: exec_command would cancel this response. Delivering it
    // sets the flag again, so the queued command stays for the next acknowledge.
    if (cd.pending.active && cd.pending.due <= cd_now()) {
        if (cd.irq_flag != 0)
            return;
        process_pending();
    }
    if (cd.queued_cmd.valid && cd.irq_flag == 0)
        run_queued_command();
}

void note_starvation()
{
    // The guest wants data and the exposed slot is used up, although a newer sector is already in
    // the ring.
    if ((cd.request_reg & CD_REQUEST_WANT_DATA) && !slot_unread(exposed_slot()) && cd.ring_read != cd.ring_write)
        ++dg.ring_starved;
}

void boost_cap(u64 now)
{
    // Brings waits longer than 4096 cycles down to that. Shorter ones are untouched, and the read
    // countdown of an XA stream is left alone because its audio has to keep its pace.
    if (cd.pending.active && cd.pending.due > now + kBoostDelayCap)
        cd.pending.due = now + kBoostDelayCap;
    if (cd.reading && !cd.xa_stream_active && cd.read_delay > i32(kBoostDelayCap)) {
        cd.read_delay = i32(kBoostDelayCap);
        cd.timing_next_due = now + kBoostDelayCap;
    }
    if (cd.cdrom_irq_present_due > now + kBoostDelayCap)
        cd.cdrom_irq_present_due = now + kBoostDelayCap;
}

} // namespace

// ---- bus -------------------------------------------------------------------------------------------------

u32 cdrom_read(u32 address)
{
    if (address < kCdromBase || address > kCdromBase + 3)
        return 0;
    u8 v = 0;
    switch (address - kCdromBase) {
    case 0: {
        v = cd.index_reg & CD_PORT_INDEX_MASK;
        if (cd.param_count == 0)
            v |= CD_PORT_PARAM_EMPTY;
        if (cd.param_count <= 15)
            v |= CD_PORT_PARAM_NOT_FULL;
        // The status is put together from the counters at each read, so there is no stored copy
        // that could go stale.
        if (cd.response_read < cd.response_count)
            v |= CD_PORT_RESPONSE_READY;
        if ((cd.request_reg & CD_REQUEST_WANT_DATA) && slot_unread(exposed_slot()))
            v |= CD_PORT_DATA_READY;
        if (cd.queued_cmd.valid)
            v |= CD_PORT_BUSY;
        note_starvation();
        break;
    }
    case 1:
        // Each read takes one byte. Past the last one the port gives 0 and nothing moves.
        if (cd.response_read >= 0 && cd.response_read < cd.response_count && cd.response_read < kFifoBytes)
            v = cd.response_fifo[cd.response_read++];
        break;
    case 2: {
        SectorSlot& slot = cd.sector_ring[cd.ring_read];
        if ((cd.request_reg & CD_REQUEST_WANT_DATA) && slot_unread(slot) && slot.pos >= 0)
            v = slot.data[slot.pos++];
        else
            note_starvation();
        break;
    }
    case 3:
        // Odd indexes read the flags, with the three upper bits set, so flag 3 reads 0xE3; even
        // ones read the enable mask.
        v = (cd.index_reg & 1) ? u8(cd.irq_flag | 0xE0) : cd.irq_enable;
        break;
    }
    diag_trace('R', address, v, 1);
    return v;
}

u64 cdrom_read_repeats(u32 address)
{
    // Tells how often a read could be repeated with the same result: all ones for without limit, 0
    // when the next read may differ.
    if (address < kCdromBase || address > kCdromBase + 3)
        return ~u64{0};
    switch (address - kCdromBase) {
    case 0:
    case 3:
        // The status and the flags or enable: nothing but the trace of reads (and the count of
        // starved polls, the same at every read) moves until a command, write or event.
        return ~u64{0};
    case 1:
        // The response FIFO read empty pops nothing.
        return cd.response_read >= 0 && cd.response_read < cd.response_count && cd.response_read < kFifoBytes
                   ? 0
                   : ~u64{0};
    default:
        return 0;  // the data port moves through the sector
    }
}

int cdrom_write_repeats(u32 address, u32 value)
{
    // True for writing the index that is already selected, which changes nothing.
    return address == kCdromBase && (value & CD_PORT_INDEX_MASK) == cd.index_reg ? 1 : 0;
}

int cdrom_read_keeps_events(u32 address)
{
    // The response FIFO and the data port move through what they hold; the status and the
    // flags or enable only answer (and count a starved poll).
    return address == kCdromBase || address == kCdromBase + 3 ? 1 : 0;
}

int cdrom_write_keeps_events(u32 address, u32)
{
    // The index only selects which registers the next accesses reach.
    return address == kCdromBase ? 1 : 0;
}

u8 g_cdrom_registers_leaving_row[2] = {kCdromRegistersLeavingRowRead, kCdromRegistersLeavingRowWrite};

// The index chosen by an earlier write to port 0 decides what ports 1 to 3 mean, so one address
// serves commands, parameters, the enable mask, acknowledges and volumes.
void cdrom_write(u32 address, u32 value)
{
    if (address < kCdromBase || address > kCdromBase + 3)
        return;
    const u8 v = u8(value);
    diag_trace('W', address, v, 1);
    const int index = cd.index_reg & CD_PORT_INDEX_MASK;
    switch (address - kCdromBase) {
    case 0:
        cd.index_reg = v & CD_PORT_INDEX_MASK;
        break;
    case 1:
        if (index == 0) {
            // With an interrupt open the command has to wait; running it now would replace a
            // response the guest has not yet acknowledged.
            if (cd.irq_flag != 0)
                queue_command(v);
            else
                exec_command(v);
        } else if (index == 3) {
            cd.cd_pending_vol[3] = v;
        }
        break;
    case 2:
        if (index == 0) {
            // A seventeenth parameter is ignored, which also keeps the write inside the FIFO.
            if (cd.param_count <= 15)
                cd.param_fifo[cd.param_count++] = v;
        } else if (index == 1) {
            cd.irq_enable = v & 0x1F;
        } else if (index == 2) {
            cd.cd_pending_vol[0] = v;
        } else {
            cd.cd_pending_vol[2] = v;
        }
        break;
    case 3:
        if (index == 0) {
            cd.request_reg = v;
            // Dropping the request rewinds the exposed slot, so setting it again reads the same
            // sector from its first byte.
            if (!(v & CD_REQUEST_WANT_DATA))
                cd.sector_ring[cd.ring_read].pos = 0;
        } else if (index == 1) {
            acknowledge(v);
        } else if (index == 2) {
            cd.cd_pending_vol[1] = v;
        } else if (v & CD_VOLUME_APPLY) {
            // Volume writes gather in cd_pending_vol and take effect together here, so no sound is
            // mixed with half of a new setting.
            std::memcpy(cd.cd_decode_vol, cd.cd_pending_vol, 4);
        }
        break;
    }
}

// ---- device tick and horizon ---------------------------------------------------------------------

namespace {

// Nothing scheduled, nothing to raise, no stream: the tick the core runs before every I/O
// access then costs a few loads.
inline bool drive_quiet()
{
    return !cd.reading && !cd.pending.active && !cd.queued_cmd.valid && cd.pending_present_due == 0 &&
           !cd.cdda_playing && !cd.cdda_data_end_pending && !cd.lid_irq_pending && !cd.lid.open &&
           (cd.irq_flag == 0 || cd.cdrom_intc_request_latched);
}

// The lid's work and a raise, asked where the advance makes them: most advances of a busy
// drive find the lid shut and the interrupt already requested, or none to request, and
// then neither does anything.
[[gnu::always_inline]] inline void lid_step()
{
    if (cd.lid_irq_pending || cd.lid.open) [[unlikely]]
        process_lid_state();
}

[[gnu::always_inline]] inline void raise_step()
{
    if ((cd.irq_flag & cd.irq_enable & 7) != 0 && !cd.cdrom_intc_request_latched)
        raise_attempt(false);
}

// The commonest advances, told before the whole one: nothing under way but a read counting
// down to its next sector (not held for its consumer) and a command's response that is not yet
// due, or nothing at all (the quiet drive, or a flag raised and waiting for the guest). The
// countdown then moves as the whole advance would move it, and nothing else does: false (with
// nothing moved) when anything more may act.
[[gnu::always_inline]] inline bool counted_down_alone(u32 cycles)
{
    // The audio play, lid work, a queued command and an unrequested interrupt each need the full
    // advance, whatever the clock says.
    if (cd.lid_irq_pending || cd.lid.open || cd.queued_cmd.valid || cd.cdda_playing || cd.cdda_data_end_pending ||
        ((cd.irq_flag & cd.irq_enable & 7) != 0 && !cd.cdrom_intc_request_latched))
        return false;
    if (!cd.reading && !cd.pending.active && cd.pending_present_due == 0)
        return true;
    const u64 now = cd_now();
    if ((cd.pending.active && cd.pending.due <= now) || (cd.pending_present_due != 0 && cd.pending_present_due <= now))
        return false;
    if (!cd.reading)
        return true;
    // A read held for its consumer does not count down, and its waiting time has to be recorded,
    // which reading_cadence does.
    if (warm_route_wait_holds() || (accelerated_wait_applies() && consumer_busy()))
        return false;
    const i64 left = i64(cd.read_delay) - cycles;
    // A sector falling due in this very step belongs to the full advance: with 300 cycles left,
    // 299 are counted here and 300 are not.
    if (left <= 0)
        return false;
    cd.read_delay = i32(left);
    return true;
}

// The whole advance of a drive at work.
[[gnu::noinline]] void advance_at_work(u32 cycles)
{
    lid_step();
    raise_step();
    const u64 now = cd_now();
    bool skip_queue = false;
    // A due second response goes ahead of a queued command, which would cancel it. Its interrupt
    // then makes the command wait for the guest.
    if (cd.pending.active && cd.pending.due <= now) {
        if (cd.irq_flag != 0)
            skip_queue = true;
        else
            process_pending();
    }
    if (!skip_queue && cd.queued_cmd.valid && cd.irq_flag == 0)
        run_queued_command();
    // Ahead of the read cadence, so the held sector is announced before another can arrive and
    // take its place. The deadline is spent even if an interrupt is open; the next acknowledge
    // sets a new one.
    if (cd.pending_present_due != 0 && cd.pending_present_due <= now) {
        cd.pending_present_due = 0;
        if (cd.pending_dataready && cd.irq_flag == 0)
            deliver_held_dataready();
    }
    reading_cadence(cycles);
    process_cdda_stream(cycles);
    lid_step();
    raise_step();
}

} // namespace

void cdrom_advance(u32 cycles)
{
    if (g_cdrom_advance_countdown_enabled) [[likely]] {
        if (counted_down_alone(cycles)) [[likely]] {
            ++g_cdrom_advances_counted_down;
            return;
        }
    } else if (drive_quiet()) {
        return;
    }
    advance_at_work(cycles);
}

// Under way only what the horizon sees as events: a command whose response is due later and
// a read whose next sector is (counting down read_delay, not held for its consumer). Until
// the first of them the advance does nothing but count down, however it is cut.
int cdrom_idle()
{
    if (drive_quiet())
        return 1;
    // An interrupt not yet requested rules out idleness even when it is masked, as the enable bits
    // are not consulted here.
    if (cd.queued_cmd.valid || cd.pending_present_due != 0 || cd.cdda_playing || cd.cdda_data_end_pending ||
        cd.lid_irq_pending || cd.lid.open || (cd.irq_flag != 0 && !cd.cdrom_intc_request_latched))
        return 0;
    const bool response_ahead = !cd.pending.active || cd.pending.due > cd_now();
    const bool sector_ahead = !cd.reading || (!warm_route_wait_holds() &&
                                              !(accelerated_wait_applies() && consumer_busy()) && cd.read_delay > 0);
    return response_ahead && sector_ahead ? 1 : 0;
}

void cdrom_tick()
{
    cdrom_advance(33868);
}

// Gives the distance to the nearest event that could interrupt, changing nothing. With no flag
// set, a response 5000 cycles ahead and a sector 3000 ahead give 3000. When the mask excludes the
// CD-ROM line the answer is kNoEvent.
u32 cdrom_cycles_to_irq(u32 interrupt_mask)
{
    if (!(interrupt_mask & (1u << kCdIrqLine)))
        return kNoEvent;
    const u64 now = cd_now();
    u32 r;
    if (cd.irq_flag & cd.irq_enable & 7) {
        // Once raised, the flag asks nothing more of the clock until the guest acknowledges
        // it (an I/O access, which brings the drive up to date anyway).
        r = cd.cdrom_intc_request_latched ? kNoEvent : u32(cycles_until(cd.cdrom_irq_present_due));
        // A response still ahead counts even under an open interrupt. One already due does not,
        // since it waits for the guest and would hold the distance at 0.
        if (cd.pending.active && cd.pending.due > now)
            r = std::min<u32>(r, u32(std::min<u64>(cd.pending.due - now, kNoEvent)));
    } else {
        r = kNoEvent;
        // With no interrupt open, a response already due asks for an advance at once.
        if (cd.pending.active) {
            if (cd.pending.due > now)
                r = u32(std::min<u64>(cd.pending.due - now, kNoEvent));
            else if (cd.irq_flag == 0)
                r = 0;
        }
    }
    if (cd.pending_present_due != 0) {
        if (cd.pending_present_due <= now) {
            r = 0;
        } else {
            const u64 d = cd.pending_present_due - now;
            if (d < 0x80000000ull)
                r = std::min<u32>(r, u32(d));
            else if (r >= 0x80000000u)
                r = 0x7FFFFFFF;
        }
    }
    // A read waiting on a warm route is left out because its countdown stands still, so its
    // remaining cycles foretell nothing.
    if (cd.reading && !warm_route_wait_holds() && cd.read_delay > 0 && u32(cd.read_delay) < r)
        r = u32(cd.read_delay);
    return r;
}

// ---- reset -------------------------------------------------------------------------------------------

void cdrom_init(const char* path)
{
    // Cycles that have passed belong to the old state, so the devices are brought up to date
    // before it is replaced.
    psx_devices_catch_up();
    const CdromState previous = cd;
    // Registered warm routes and their counters go with the old record, so routes have to be
    // registered after this call.
    cd = CdromState{};
    // The volumes and the speed settings made at start-up outlive a reset.
    std::memcpy(cd.cd_pending_vol, previous.cd_pending_vol, 4);
    std::memcpy(cd.cd_decode_vol, previous.cd_decode_vol, 4);
    cd.game_divisor = previous.game_divisor;
    cd.instant_max_per_frame = previous.instant_max_per_frame;
    cd.last_sector_lba = -1;
    // Back to console speed; the game's divisor is kept aside until cdrom_notify_game_started puts
    // it in force.
    cd.disc_speed_divisor = 1;
    cd.irq_enable = 0x1F;
    cd.setloc_lba = -1;
    xa_reset();
    warm_route_clear_matching();
    dg.timing_irq_seq = -1;
    dg.timing_pending_seq = -1;
    spu_cd_audio_reset();
    // A null path resets the drive and keeps the present disc. With a path the old image is closed
    // first, and if none can be opened the status shows an open shell.
    if (path) {
        if (g_cdrom_iso)
            iso_close(g_cdrom_iso);
        g_cdrom_iso = iso_open(path);
    }
    cd.stat_reg = disc_ready() ? CD_STAT_MOTOR_ON : CD_STAT_SHELL_OPEN;
    diag_reset_rings();
    diag_trace('N', 0, g_cdrom_iso ? 1 : 0, 0);
    // Deadlines have changed, so a distance computed earlier from cdrom_cycles_to_irq no longer
    // holds.
    psx_devices_timing_changed();
}

int cdrom_has_disc()
{
    return disc_ready() ? 1 : 0;
}

// ---- DMA channel 3 ---------------------------------------------------------------------------------

int cdrom_dma_ready()
{
    const SectorSlot& slot = exposed_slot();
    // DMA moves whole words, so three bytes left in the slot count as not ready although the data
    // port would still hand them out.
    if ((cd.request_reg & CD_REQUEST_WANT_DATA) && slot.size - slot.pos >= 4)
        return 1;
    if (!slot_unread(slot) && cd.ring_read != cd.ring_write)
        ++dg.ring_starved;
    return 0;
}

u32 cdrom_dma_words_ready()
{
    if (!cdrom_dma_ready())
        return 0;
    // Each read takes four bytes of the exposed slot.
    const SectorSlot& slot = exposed_slot();
    // An untouched 2048-byte sector gives 512 words. After two bytes through the data port 2046
    // are left, which gives 511.
    return static_cast<u32>(slot.size - slot.pos) / 4;
}

u32 cdrom_dma_read()
{
    SectorSlot& slot = cd.sector_ring[cd.ring_read];
    // The 0 for nothing ready looks like a word of zeros, so a caller that must tell them apart
    // asks cdrom_dma_ready first.
    if (!(cd.request_reg & CD_REQUEST_WANT_DATA) || slot.pos < 0 || slot.size - slot.pos < 4)
        return 0;
    u32 word;
    std::memcpy(&word, slot.data + slot.pos, 4);
    slot.pos += 4;
    if (dma_trace_on())
        diag_trace('D', 0, word, 4);
    return word;
}

// Same effect as that many single reads, trace included, but with one copy. It stops at the end of
// the exposed slot and returns the words taken, which may be fewer than asked for.
u32 cdrom_dma_read_words(u32* out, u32 most)
{
    SectorSlot& slot = cd.sector_ring[cd.ring_read];
    if (!(cd.request_reg & CD_REQUEST_WANT_DATA) || slot.pos < 0 || slot.size - slot.pos < 4)
        return 0;
    const u32 n = std::min(most, static_cast<u32>(slot.size - slot.pos) / 4);
    std::memcpy(out, slot.data + slot.pos, 4 * size_t{n});
    slot.pos += static_cast<i32>(4 * n);
    if (dma_trace_on())
        for (u32 i = 0; i < n; ++i)
            diag_trace('D', 0, out[i], 4);
    return n;
}

int cdrom_dma_sector_word_count()
{
    const SectorSlot& slot = exposed_slot();
    // Rounds up to whole words, so the rebuilt 2060-byte sector counts 515. Before a sector has
    // arrived the mode decides: 585 words for 2340 bytes or 512 for 2048.
    if (slot.size > 0)
        return (slot.size + 3) / 4;
    return (cd.mode_reg & CD_MODE_WHOLE_SECTOR) ? 585 : 512;
}

// ---- queries -------------------------------------------------------------------------------------------

int cdrom_get_setloc_lba()
{
    return cd.setloc_lba;
}

int cdrom_get_delivered_lba()
{
    return cd.last_sector_lba;
}

int cdrom_data_read_active()
{
    return cd.reading && !cd.xa_stream_active ? 1 : 0;
}

int cdrom_fmv_stream_pending()
{
    if (cd.xa_stream_active)
        return 1;
    // Any of these mode bits during a read marks it as a possible stream, even before the first XA
    // sector has been decoded.
    return cd.reading && (cd.mode_reg & (CD_MODE_XA_ADPCM | CD_MODE_WHOLE_SECTOR | CD_MODE_XA_FILTER)) ? 1 : 0;
}

int cdrom_xa_stream_active()
{
    return cd.xa_stream_active ? 1 : 0;
}

// Imitates opening and closing the lid on the same disc. Activity is stopped first, then the lid
// opens for a fixed time and the error interrupt goes out.
void debug_force_cd_reinsert()
{
    cd.stat_reg &= u8(~CD_STAT_PLAYING);
    stop_reading();
    stop_cdda();
    xa_reset();
    spu_cd_audio_reset();
    cd.stat_reg = 0x11;
    drop_held_dataready();
    open_lid_for_two_seconds();
    // Marked as owed first, then sent at once if no interrupt is open. Otherwise the acknowledge
    // or the lid step of a later advance sends it.
    cd.lid_irq_pending = 1;
    if (cd.irq_flag == 0) {
        set_lid_interrupt();
        cd.lid_irq_pending = 0;
    }
    diag_trace('O', 0, kCdLidOpenCycles, 0);
    psx_devices_timing_changed();
}

// ---- speed ------------------------------------------------------------------------------------------

void cdrom_set_game_speed(int divisor)
{
    // Remembered only; the drive changes speed when cdrom_notify_game_started is called, so the
    // start-up before that keeps its own pace.
    cd.game_divisor = divisor;
}

int cdrom_notify_game_started()
{
    cd.disc_speed_divisor = cd.game_divisor;
    return cd.disc_speed_divisor;
}

void cdrom_set_speed(int divisor)
{
    cd.disc_speed_divisor = divisor;
}

void cdrom_set_instant_rate(int sectors_per_frame)
{
    // The lower bound of 1 matches the range the snapshot accepts, so a saved state with this rate
    // can be loaded again.
    cd.instant_max_per_frame = std::clamp(sectors_per_frame, 1, 4096);
}

int cdrom_get_instant_rate()
{
    return cd.instant_max_per_frame;
}

void cdrom_register_warm_route(int arm_lba, const i32* lbas, u32 count, int sectors_per_frame)
{
    // Out-of-range arguments are ignored without a report. The limit on count also protects the
    // copy into the fixed list, and at least one entry is needed because matching reads lbas[0].
    if (count < 1 || count > u32(kMaxWarmRouteEntries) || !lbas || arm_lba < 0 ||
        cd.warm_routes_count >= kMaxWarmRoutes)
        return;
    WarmRoute& route = cd.warm_routes[cd.warm_routes_count++];
    route = {};
    route.arm_lba = arm_lba;
    std::memcpy(route.lbas, lbas, count * sizeof(i32));
    route.count = i32(count);
    route.sectors_per_frame = std::clamp(sectors_per_frame, 1, 4096);
    cd.warm_route_configured = 1;
    cd.warm_route_enabled = 1;
    // A route added during a match ends that match; following resumes at the next arm position.
    warm_route_clear_matching();
}

void cdrom_warm_route_set_enabled(int enabled)
{
    cd.warm_route_enabled = enabled ? 1 : 0;
    if (!enabled)
        warm_route_clear_matching();
}

int cdrom_warm_route_stats_json(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return size;
    int arm_lba = -1, entries = 0, rate = 0;
    // Shows the active route, else the first registered one, else none, in which case position,
    // entries and rate stay at -1, 0 and 0.
    const int shown = warm_route_index_valid() ? cd.warm_route_active_index : (cd.warm_routes_count > 0 ? 0 : -1);
    if (shown >= 0) {
        arm_lba = cd.warm_routes[shown].arm_lba;
        entries = cd.warm_routes[shown].count;
        rate = cd.warm_routes[shown].sectors_per_frame;
    }
    const int n = std::snprintf(
        buffer, size_t(size),
        "\"configured\":%d,\"enabled\":%d,\"armed\":%d,\"active\":%d,\"routes\":%d,\"active_route\":%d,"
        "\"arm_lba\":%d,\"route_entries\":%d,\"next_entry\":%d,\"rate\":%d,\"matches\":%llu,\"mismatches\":%llu,"
        "\"sectors\":%llu,\"consumer_waits\":%llu,\"consumer_wait_cycles\":%llu",
        cd.warm_route_configured, cd.warm_route_enabled, cd.warm_route_armed, cd.warm_route_active,
        cd.warm_routes_count, cd.warm_route_active ? cd.warm_route_active_index : -1, arm_lba, entries,
        cd.warm_route_next, rate, (unsigned long long)cd.warm_route_matches,
        (unsigned long long)cd.warm_route_mismatches, (unsigned long long)cd.warm_route_sectors,
        (unsigned long long)cd.warm_route_consumer_waits, (unsigned long long)cd.warm_route_consumer_wait_cycles);
    // The text has no surrounding braces, so the caller adds them. The length is the one snprintf
    // wanted and exceeds the buffer when the text was cut.
    return n < 0 ? 0 : n;
}

// After a state load, shortens the waits it brought along and opens a window of 180 vblanks in
// which cdrom_savestate_boost_vblank repeats the cap. A ReadTOC wait of 30000000 cycles thus falls
// to 4096.
void cdrom_accelerate_after_savestate()
{
    const bool probe = host_env_flag_starts_with_1("PSX_POST_LOAD_PROBE");
    const u64 now = cd_now();
    cd.savestate_cd_boost_vblanks = kBoostVblanks;
    if (cd.pending.active && cd.pending.due > now + kBoostDelayCap) {
        const i32 old = cycles_until(cd.pending.due);
        cd.pending.due = now + kBoostDelayCap;
        if (probe)
            psx_log_line(true, "", "cdrom: savestate clamped pending cmd=0x%02X delay %d -> %d\n", cd.pending.cmd, old,
                         int(kBoostDelayCap));
    }
    if (cd.reading && !cd.xa_stream_active && cd.read_delay > i32(kBoostDelayCap)) {
        const i32 old = cd.read_delay;
        cd.read_delay = i32(kBoostDelayCap);
        cd.timing_next_due = now + kBoostDelayCap;
        if (cd.cdrom_irq_present_due > now + kBoostDelayCap)
            cd.cdrom_irq_present_due = now + kBoostDelayCap;
        if (probe)
            psx_log_line(true, "", "cdrom: savestate clamped read_delay %d -> %d\n", old, int(kBoostDelayCap));
    } else if (cd.cdrom_irq_present_due > now + kBoostDelayCap) {
        cd.cdrom_irq_present_due = now + kBoostDelayCap;
    }
    if (probe)
        psx_log_line(true, "", "cdrom: savestate boost armed for %d vblanks (delay cap %d)\n", kBoostVblanks,
                     int(kBoostDelayCap));
    psx_devices_timing_changed();
}

void cdrom_savestate_boost_vblank()
{
    if (cd.savestate_cd_boost_vblanks <= 0)
        return;
    // Repeated at every vblank of the window, because commands issued after the load bring new
    // long delays.
    boost_cap(cd_now());
    --cd.savestate_cd_boost_vblanks;
    psx_devices_timing_changed();
}

int cdrom_savestate_cd_wait_active()
{
    if (cd.savestate_cd_boost_vblanks <= 0)
        return 0;
    // A response still ahead or a running data read counts as waiting; an XA stream does not, as
    // the boost leaves its countdown alone.
    const bool pending_ahead = cd.pending.active && cd.pending.due > cd_now();
    return pending_ahead || (cd.reading && !cd.xa_stream_active) ? 1 : 0;
}

int cdrom_savestate_boost_vblanks_remaining()
{
    return cd.savestate_cd_boost_vblanks;
}

CdromEntries g_cdrom_entries = {cdrom_load_in_progress, cdrom_cycles_to_irq};

int cdrom_load_in_progress()
{
    if (cd.xa_stream_active)
        return 0;
    if (cd.reading)
        return 1;
    const CdromBurst* newest = dg.bursts.newest(0);
    if (!newest)
        return 0;
    // A load counts as under way for 30 frames after the last sector of a burst, bridging short
    // pauses: a burst ending at frame 100 holds until 130. The sum is made in 64 bits so that it
    // cannot wrap.
    return u64(newest->last_frame) + kLoadWindowFrames >= u64(u32(s_frame_count)) ? 1 : 0;
}

void cdrom_resync_deadlines_after_restore()
{
    // read_delay is the countdown that matters; the absolute deadline is rebuilt from it against
    // the restored clock.
    if (cd.reading)
        cd.timing_next_due = cd.read_delay > 0 ? cd_now() + u64(cd.read_delay) : cd.timing_next_due;
    else
        cd.timing_next_due = 0;
    cd.lid = {};
    cd.lid_irq_pending = 0;
    psx_devices_timing_changed();
}

// ---- snapshot section ---------------------------------------------------------------------------------

namespace {

// Positions far beyond any disc (99 minutes is 445500 sectors) are refused, so that no
// arithmetic on them can overflow.
constexpr i32 kMaxLba = 1 << 24;
// The range of a 16-bit sample, which is what the decoder's history holds.
constexpr i32 kHistoryMin = -32768, kHistoryMax = 32767;
// Cycle distances are stored as cycles_until gives them.
constexpr u32 kMaxDistance = 0x7FFFFFFF;

// The body's fields in their stored order. Cycle stamps are stored as distances from now and
// the exposed sector slot as a slot of its own; both come back through the locals. Every
// count, index, flag and position is read with what the drive can hold.
void section_fields(SnapshotCodec& io, CdromState& s, SectorSlot& slot, u32& present_delay, i32& pending_distance)
{
    // Saving and loading run through this same list, so moving, adding or resizing a line changes
    // the stored format in both directions.
    io.field(s.index_reg, "index_reg", 0, CD_PORT_INDEX_MASK);
    io.field(s.stat_reg);
    io.field(s.request_reg);
    io.field(s.irq_enable, "irq_enable", 0, 0x1F);
    io.field(s.irq_flag, "irq_flag", 0, 0x1F);
    io.field(s.cdrom_intc_request_latched, "cdrom_intc_request_latched", 0, 1);
    io.field(s.cdrom_irq_generation);
    io.field(s.cdrom_intc_latched_generation);
    io.field(present_delay, "irq present delay", 0, kMaxDistance);
    io.field(s.param_fifo);
    io.field(s.param_count, "param_count", 0, kFifoBytes);
    io.field(s.response_fifo);
    io.field(s.response_read, "response_read", 0, kFifoBytes);
    io.field(s.response_count, "response_count", 0, kFifoBytes);
    // The exposed slot's position and size are brought into range on load instead.
    io.field(slot.data);
    io.field(slot.pos);
    i32 unread = slot_unread(slot) ? 1 : 0;  // follows from pos and size; not used on load
    io.field(unread);
    io.field(slot.size);
    io.field(s.last_sector_buffer);
    io.field(s.last_sector_lba, "last_sector_lba", -150, kMaxLba);
    io.field(s.last_sector_size, "last_sector_size", 0, u32(kSlotBytes));
    io.reserved(12 + 4);
    if (!io.is_loading())
        s.last_sector_frame = 0;  // the frame stamp means nothing in another run
    io.field(s.last_sector_frame);
    io.field(s.last_sector_mode);
    io.field(s.last_sector_have_raw, "last_sector_have_raw", 0, 1);
    io.field(s.last_sector_raw_mode);
    io.field(s.last_sector_xa_file);
    io.field(s.last_sector_xa_channel);
    io.field(s.last_sector_xa_submode);
    io.field(s.last_sector_xa_coding);
    io.field(s.seek_min);
    io.field(s.seek_sec);
    io.field(s.seek_sect);
    io.field(s.setloc_lba, "setloc_lba", -150, kMaxLba);
    io.field(s.setloc_seek_far, "setloc_seek_far", 0, 1);
    io.field(s.reading, "reading", 0, 1);
    io.field(s.read_min, "read_min", 0, 0xFFFF);
    io.field(s.read_sec, "read_sec", 0, 0xFF);
    io.field(s.read_sect, "read_sect", 0, 0xFF);
    io.field(s.mode_reg);
    io.field(s.read_cmd);
    // No range is given because a countdown may be negative; reading_cadence then brings in the
    // sector at the next advance.
    io.field(s.read_delay);
    io.field(s.filter_file);
    io.field(s.filter_channel);
    io.field(s.cd_muted, "cd_muted", 0, 1);
    io.field(s.cdda_playing, "cdda_playing", 0, 1);
    io.field(s.cdda_track, "cdda_track", 0, 99);
    io.field(s.cdda_lba, "cdda_lba", 0, u32(kMaxLba));
    io.field(s.cdda_delay);
    io.field(s.cdda_data_end_pending, "cdda_data_end_pending", 0, 1);
    io.field(s.cdda_sectors_played);
    io.field(s.xa_hist.left, "xa_hist left", kHistoryMin, kHistoryMax);
    io.field(s.xa_hist.right, "xa_hist right", kHistoryMin, kHistoryMax);
    io.field(s.xa_stream_file);
    io.field(s.xa_stream_channel);
    io.field(s.xa_stream_coding);
    io.field(s.xa_stream_active, "xa_stream_active", 0, 1);
    // 0 is the instant mode; a larger divisor only shortens delays down to their floor.
    io.field(s.disc_speed_divisor, "disc_speed_divisor", 0, INT32_MAX);
    io.field(s.game_divisor, "game_divisor", 0, INT32_MAX);
    io.field(s.instant_max_per_frame, "instant_max_per_frame", 1, 4096);
    io.field(s.pending.cmd);
    io.field(s.pending.active, "pending active", 0, 1);
    io.field(pending_distance);  // below 0 taken as 0
    io.field(s.pending.phase, "pending phase", 0, 1);
    io.field(s.queued_cmd.cmd);
    io.field(s.queued_cmd.params);
    io.field(s.queued_cmd.count, "queued count", 0, kFifoBytes);
    io.field(s.queued_cmd.valid, "queued valid", 0, 1);
    io.field(s.pending_dataready, "pending_dataready", 0, 1);
    io.field(s.pending_dataready_stat);
}

} // namespace

bool cdrom_snapshot_section(SnapshotCodec& io)
{
    // Everything is read into a copy and checked there; the drive changes only when the
    // whole body is acceptable.
    CdromState s = cd;
    SectorSlot slot = exposed_slot();
    u32 present_delay = u32(cycles_until(cd.cdrom_irq_present_due));
    // An inactive response may keep an old deadline, so its distance is stored as 0.
    i32 pending_distance = cd.pending.active ? cycles_until(cd.pending.due) : 0;
    section_fields(io, s, slot, present_delay, pending_distance);
    if (!io.accept(true))
        return false;
    // Saving ends here. The frame stamp was zeroed in the copy alone, so the running drive is
    // unchanged.
    if (!io.is_loading())
        return true;

    // The saved slot becomes slot 0; the others start empty.
    if (slot.size < 0 || slot.size > kSlotBytes)
        slot.size = 0;
    if (slot.pos < 0 || slot.pos > slot.size)
        slot.pos = 0;
    for (SectorSlot& other : s.sector_ring) {
        other.size = 0;
        other.pos = 0;
    }
    s.sector_ring[0] = slot;
    // Equal indexes say that no newer sector waits behind the exposed one.
    s.ring_read = s.ring_write = 0;
    s.setloc_pending = 0;
    s.pending_dataready_slot = 0;
    // A held data-ready comes back without a deadline; the guest's next acknowledge gives it one,
    // and its slot is now slot 0.
    s.pending_present_due = 0;
    const u64 now = cd_now();
    // Stored distances become deadlines on this run's clock. A distance of 0 becomes the stamp 0,
    // meaning no wait.
    s.cdrom_irq_present_due = present_delay > 0 ? now + present_delay : 0;
    s.pending.due = s.pending.active ? now + u64(std::max(0, pending_distance)) : 0;
    s.timing_next_due = s.reading && s.read_delay > 0 ? now + u64(s.read_delay) : 0;
    s.lid = {};
    s.lid_irq_pending = 0;
    if (g_cdrom_iso) {
        // Error and shell open together are the status of an open lid. The time left is not
        // stored, so the lid stays open for the full period again.
        if ((s.stat_reg & 0x11) == 0x11) {
            s.lid.open = 1;
            s.lid.shell_latch = 1;
            s.lid.close_due = now + kCdLidOpenCycles;
        } else if (s.stat_reg & CD_STAT_SHELL_OPEN) {
            // The lid had closed but the guest had not yet been told. Setting the latch lets the
            // next GetStat clear the bit.
            s.lid.shell_latch = 1;
        }
    }
    // The copy began as the running drive, so what section_fields does not list, such as the warm
    // routes and their counters, keeps its present value.
    cd = s;
    // These sequence numbers point into the present run's timing log and mean nothing to the
    // loaded state.
    dg.timing_irq_seq = -1;
    dg.timing_pending_seq = -1;
    return true;
}

u32 cdrom_snapshot_bytes()
{
    // Measured by running the section itself, so the size follows its field list without a second
    // figure to maintain here.
    return u32(snapshot_section_bytes(cdrom_snapshot_section));
}

void cdrom_snapshot_write(u8* out)
{
    if (out)
        snapshot_section_write(cdrom_snapshot_section, out, kCdromSnapshotBytes);
}

int cdrom_snapshot_read(const u8* data, u32 size)
{
    // 0 means the data was refused, and then the drive is as it was before the call.
    return snapshot_section_read(cdrom_snapshot_section, data, size) ? 1 : 0;
}

namespace {
// The machine's bus and clock reach the CD-ROM controller through its row of the device
// table, DMA and the interrupt controller through its ports: both filled here whenever this
// module is part of the program.
[[maybe_unused]] const bool s_ports_filled = [] {
    // Runs during static initialisation, before main, so the row and the ports are in place
    // without an explicit call. The bool exists only to give the lambda something to initialise.
    psx_device_register(cdrom_device_row<cdrom_read, cdrom_write, cdrom_advance, cdrom_cycles_to_irq, cdrom_idle,
                                         cdrom_read_repeats, cdrom_write_repeats, cdrom_read_keeps_events,
                                         cdrom_write_keeps_events, g_cdrom_registers_leaving_row>());
    g_device_ports.cdrom_dma_ready = cdrom_dma_ready;
    g_device_ports.cdrom_dma_words_ready = cdrom_dma_words_ready;
    g_device_ports.cdrom_dma_read = cdrom_dma_read;
    g_device_ports.cdrom_dma_read_words = cdrom_dma_read_words;
    g_device_ports.cdrom_dma_sector_word_count = cdrom_dma_sector_word_count;
    g_device_ports.cdrom_get_setloc_lba = cdrom_get_setloc_lba;
    // Fits the drive's debug record into the smaller one DMA asks for, so the DMA side need not
    // know CdromState.
    g_device_ports.cdrom_dma_sector_state = [](CdromDmaSectorState* out) {
        CdromDebugState s{};
        cdrom_debug_snapshot(&s);
        out->lba = s.last_sector_lba;
        out->size = s.sector_size;
        out->pos = s.sector_pos;
        out->mode = s.mode_reg;
        out->available = static_cast<u8>(s.sector_available != 0);
    };
    return true;
}();
} // namespace
