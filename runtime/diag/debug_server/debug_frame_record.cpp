// The per-frame recorder of the debug server, FMV quiet, two JSON writers of the device
// command families and the server's PNG output.
#include "runtime/diag/debug_server/debug_frame_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/gpu/gpu.h"
#include "runtime/platform/png_writer.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio_inspect.h"

namespace {

// VRAM measured in 16-bit pixels. Both sizes are powers of two, so record_display can wrap a
// coordinate with a mask such as x & 1023.
constexpr u32 kVramW = 1024;
constexpr u32 kVramH = 512;
constexpr size_t kDisplayPixels = kDisplayMaxW * kDisplayMaxH;
constexpr size_t kVramPixels = kVramW * kVramH;

FingerprintRecord* s_fp_ring = nullptr;
// Next slot to write. It advances together with s_fp_total and both restart at 0, so once the ring
// has wrapped it also points at the oldest record.
u32 s_fp_head = 0;
u64 s_fp_total = 0;

DisplayRingSlot s_disp_ring[kDisplayRingSlots];
u16* s_disp_pixels = nullptr;  // one block for every slot's display and VRAM copies
int s_display_ring_on = -1;    // PSX_DISPLAY_RING, read once

bool s_snapshot_active[4] = {};
// An address of 0 counts as no snapshot, even when the slot is active.
u32 s_snapshot_addrs[4] = {};

int s_fmv_quiet = 0;
int s_fmv_quiet_permitted = -1;  // PSX_DEBUG_FMV_QUIET, read once

bool display_ring_enabled()
{
    // Only the first character matters: "0" or "01" turns the ring off, while an unset or empty
    // variable leaves it on. Later changes to the environment have no effect.
    if (s_display_ring_on < 0) {
        const char* v = std::getenv("PSX_DISPLAY_RING");
        s_display_ring_on = (v != nullptr && v[0] == '0') ? 0 : 1;
    }
    return s_display_ring_on == 1;
}

// Allocates on first use, so a disabled ring costs no memory. The block takes 64 x (163,840 +
// 524,288) 16-bit pixels, which is 84 MiB. After a failed allocation the next recorded frame tries
// again.
bool display_pixels_ready()
{
    if (s_disp_pixels != nullptr)
        return true;
    s_disp_pixels = new (std::nothrow) u16[kDisplayRingSlots * (kDisplayPixels + kVramPixels)];
    if (s_disp_pixels == nullptr)
        return false;
    for (u32 i = 0; i < kDisplayRingSlots; ++i) {
        // Each slot owns 688,128 consecutive pixels, display first and VRAM after it. Slot 1
        // therefore has its display at pixel 688,128 and its VRAM at 851,968.
        s_disp_ring[i].display = s_disp_pixels + i * (kDisplayPixels + kVramPixels);
        s_disp_ring[i].vram = s_disp_ring[i].display + kDisplayPixels;
    }
    return true;
}

void record_display(u32 frame)
{
    if (!display_ring_enabled() || !display_pixels_ready())
        return;
    // The mask works as a modulo because the slot count is a power of two: frame 70 lands in slot
    // 6 and replaces frame 6.
    DisplayRingSlot& slot = s_disp_ring[frame & (kDisplayRingSlots - 1)];
    slot.frame = frame;
    // Cleared before anything can return early, so a frame with a disabled or empty display does
    // not present the previous occupant's pixels as its own.
    slot.valid = 0;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    if (info.disabled || info.width <= 0 || info.height <= 0)
        return;
    // The clamp keeps the copy within the 640 x 256 pixels reserved per slot; a larger display
    // loses its right and bottom parts.
    const u32 w = std::min<u32>(static_cast<u32>(info.width), kDisplayMaxW);
    const u32 h = std::min<u32>(static_cast<u32>(info.height), kDisplayMaxH);
    slot.width = static_cast<u16>(w);
    slot.height = static_cast<u16>(h);
    slot.depth24 = info.depth24 ? 1 : 0;
    const u32 x = static_cast<u32>(info.display_x);
    const u32 y = static_cast<u32>(info.display_y);
    // The hook is asked only for a rectangle lying wholly inside VRAM. The sign tests are needed
    // because x and y were already cast to unsigned.
    const bool inside = info.display_x >= 0 && info.display_y >= 0 && x + w <= kVramW && y + h <= kVramH;
    if (!inside || g_diag_hooks.vram_readback == nullptr ||
        !g_diag_hooks.vram_readback(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                    static_cast<int>(h), slot.display)) {
        // Fallback when the rectangle crosses an edge, or the hook is absent or returns false.
        // Coordinates wrap: with x = 900 and w = 320, column 124 reads VRAM x = 0. Rows are packed
        // at the clamped width, so with w = 320 the second row starts at index 320.
        for (u32 row = 0; row < h; ++row)
            for (u32 col = 0; col < w; ++col)
                slot.display[row * w + col] = gpu_vram_peek((x + col) & (kVramW - 1), (y + row) & (kVramH - 1));
    }
    // The same fallback order for the whole VRAM: the hook first, then the GPU's own array, then
    // zeros, so the slot never keeps another frame's VRAM.
    if (g_diag_hooks.vram_readback == nullptr || !g_diag_hooks.vram_readback(0, 0, kVramW, kVramH, slot.vram)) {
        const u16* vram = gpu_get_vram_ptr();
        if (vram != nullptr)
            std::memcpy(slot.vram, vram, kVramPixels * sizeof(u16));
        else
            std::memset(slot.vram, 0, kVramPixels * sizeof(u16));
    }
    // Set last, once both copies are complete.
    slot.valid = 1;
}

} // namespace

void debug_frame_record_start()
{
    // The ring survives a restart and its old contents are not wiped; resetting head and total is
    // what makes them stale. If the allocation fails the pointer stays null and frames are
    // recorded without fingerprints.
    if (s_fp_ring == nullptr)
        s_fp_ring = static_cast<FingerprintRecord*>(std::calloc(kFingerprintRecords, sizeof(FingerprintRecord)));
    s_fp_head = 0;
    s_fp_total = 0;
    for (DisplayRingSlot& slot : s_disp_ring)
        slot.valid = 0;
    // A new server starts without the last one's snapshot addresses.
    for (int i = 0; i < 4; ++i) {
        s_snapshot_active[i] = false;
        s_snapshot_addrs[i] = 0;
    }
}

// The history record and the display copy both use the frame number from before the increment, so
// the counter must not move until both are written.
void debug_server_record_frame()
{
    if (s_fmv_quiet) {
        // Quiet frames still take a number, but their history slot keeps whatever an earlier lap
        // left there. debug_frame_history_get detects this by comparing frame numbers.
        ++s_frame_count;
        debug_history_set_count(s_frame_count);
        return;
    }
    const CPUState* cpu = g_debug_cpu;
    FrameHistoryRecord* ring = debug_frame_history_ring();
    if (ring == nullptr || cpu == nullptr)
        return;
    const u64 frame = s_frame_count;
    FrameHistoryRecord& r = ring[frame % kFrameHistoryEntries];
    // Clears the previous lap's data, since the fields and inactive snapshots that are skipped
    // below would otherwise show it.
    std::memset(&r, 0, sizeof r);
    r.frame = frame;
    // Marks the record as not compared. It also tells a written record from a zero-filled slot.
    r.compare = 0xFFFFFFFF;
    std::memcpy(r.gpr, cpu->gpr, sizeof r.gpr);
    r.hi = cpu->hi;
    r.lo = cpu->lo;
    r.sr = cpu->cop0[kCop0Sr];
    r.cause = cpu->cop0[kCop0Cause];
    r.epc = cpu->cop0[kCop0Epc];
    r.i_stat = i_stat;
    r.i_mask = i_mask;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    r.display_x = static_cast<u16>(info.display_x);
    r.display_y = static_cast<u16>(info.display_y);
    r.display_w = static_cast<u16>(info.width);
    r.display_h = static_cast<u16>(info.height);
    r.display_disabled = static_cast<u16>(info.disabled ? 1 : 0);
    r.pad0_buttons = sio_get_pad_buttons();
    r.sio_stat = static_cast<u16>(sio_peek_stat());
    r.sio_ctrl = static_cast<u16>(sio_peek_ctrl());
    r.frame_again = frame;
    std::snprintf(r.tracking, sizeof r.tracking, "(no tracking)");
    for (int i = 0; i < 4; ++i) {
        // The address is stored even for an inactive slot, so a nonzero address beside 128 zero
        // bytes does not prove that memory was read.
        r.snapshot_addr[i] = s_snapshot_addrs[i];
        if (!s_snapshot_active[i] || s_snapshot_addrs[i] == 0)
            continue;
        for (u32 b = 0; b < 128; ++b)
            r.snapshot[i][b] = static_cast<u8>(psx_read_byte(s_snapshot_addrs[i] + b));
    }

    record_display(static_cast<u32>(frame));

    ++s_frame_count;
    debug_history_set_count(s_frame_count);
    if (s_fp_ring != nullptr) {
        FingerprintRecord& f = s_fp_ring[s_fp_head];
        // The frame here is the count after the increment, so history frame 0 pairs with
        // fingerprint frame 1. The hashes hold just the seed and their counts are 0; frame and
        // cycles are what differ between records.
        f = FingerprintRecord{static_cast<u32>(s_frame_count), kFingerprintHashSeed, kFingerprintHashSeed, 0,
                              kFingerprintHashSeed, 0, kFingerprintHashSeed, 0, psx_get_cycle_count()};
        ++s_fp_total;
        s_fp_head = (s_fp_head + 1) & (kFingerprintRecords - 1);
    }
}

// A slot is shared by frames 36,000 apart, so the stored number has to match: after frame 36,000
// is recorded, asking for frame 0 gives null. The compare test rejects a never-written slot, whose
// zeroed frame field would otherwise pass for frame 0.
const FrameHistoryRecord* debug_frame_history_get(u64 frame)
{
    const FrameHistoryRecord* ring = debug_frame_history_ring();
    if (ring == nullptr || frame >= debug_history_count())
        return nullptr;
    const FrameHistoryRecord& r = ring[frame % kFrameHistoryEntries];
    return r.frame == frame && r.compare == 0xFFFFFFFF ? &r : nullptr;
}

// Takes a ring index, not a frame number. Index 6 may hold frame 6, 70 or 134, so callers need to
// check valid and frame.
const DisplayRingSlot* debug_display_ring_slot(u32 slot)
{
    return slot < kDisplayRingSlots ? &s_disp_ring[slot] : nullptr;
}

u64 debug_fingerprint_total()
{
    return s_fp_total;
}

// The index is a ring position, not an age. With a total of 32,770 the oldest record is at index 2
// and the newest at index 1.
const FingerprintRecord* debug_fingerprint_at(u32 index)
{
    return s_fp_ring != nullptr && index < kFingerprintRecords ? &s_fp_ring[index] : nullptr;
}

void debug_frame_snapshot_set(int slot, bool active, u32 addr)
{
    if (slot < 0 || slot >= 4)
        return;
    s_snapshot_active[slot] = active;
    s_snapshot_addrs[slot] = addr;
}

bool debug_frame_snapshot_get(int slot, bool* active, u32* addr)
{
    if (slot < 0 || slot >= 4)
        return false;
    if (active)
        *active = s_snapshot_active[slot];
    if (addr)
        *addr = s_snapshot_addrs[slot];
    return true;
}

void debug_server_log_call_entry_fn(u32 pc)
{
    g_psx_last_fn_entry = pc;
}

// Returns the state actually in force, which stays 0 for a request of 1 when the environment
// forbids quiet.
int debug_server_set_fmv_quiet(int on)
{
    if (s_fmv_quiet_permitted < 0) {
        const char* v = std::getenv("PSX_DEBUG_FMV_QUIET");
        s_fmv_quiet_permitted = (v != nullptr && v[0] == '0') ? 0 : 1;
    }
    s_fmv_quiet = (on != 0 && s_fmv_quiet_permitted == 1) ? 1 : 0;
    return s_fmv_quiet;
}

int debug_server_fmv_quiet()
{
    return s_fmv_quiet ? 1 : 0;
}

// ---- JSON writers ----

void emit_evcb_snapshot_json(std::string& out, const EvcbSnapshot& s)
{
    debug_appendf(out,
                  "{\"seq\":%llu,\"fn_entry_seq\":%llu,\"tag\":\"%s\",\"evcb_base\":\"0x%08X\",\"evcb_total_bytes\":%u,"
                  "\"entry_count\":%u,\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"v0\":\"0x%08X\",\"counter_7514\":%u,"
                  "\"flag_755A\":\"0x%08X\",\"flag_75C0\":\"0x%08X\",\"frame\":%u,\"entries\":[\n",
                  static_cast<unsigned long long>(s.seq), static_cast<unsigned long long>(s.fn_entry_seq),
                  s.exit ? "exit" : "entry", s.evcb_base, s.evcb_total_bytes, s.entry_count, s.a0, s.a1, s.v0,
                  s.counter_7514, s.flag_755a, s.flag_75c0, s.frame);
    // A null entries pointer gives an empty array, while entry_count in the header still shows the
    // snapshot's own number.
    for (u32 i = 0; i < s.entry_count && s.entries != nullptr; ++i) {
        const EvcbSnapshotEntry& e = s.entries[i];
        if (i > 0)
            out += ",\n";
        debug_appendf(out,
                      "{\"i\":%u,\"class\":\"0x%08X\",\"status\":\"0x%08X\",\"spec\":\"0x%08X\",\"mode\":\"0x%08X\","
                      "\"fhandler\":\"0x%08X\"}",
                      i, e.cls, e.status, e.spec, e.mode, e.fhandler);
    }
    out += "\n]}";
}

const char* card_txn_end_reason_name(u32 reason)
{
    static const char* const kNames[] = {"open",        "success",     "abort_reselect", "abort_reset",
                                         "abort_slot",  "abort_bad_cmd", "abort_other"};
    // The table order must follow the end_reason numbers: 1 gives "success", and 7 or more gives
    // "unknown".
    return reason < sizeof kNames / sizeof kNames[0] ? kNames[reason] : "unknown";
}

void emit_card_txn_json(std::string& out, const CardTxn& t, bool live)
{
    debug_appendf(out,
                  "{\"txn_seq\":%u,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":\"0x%04X\",\"bytes\":%u,\"acks\":%u,"
                  "\"start_byte_seq\":%u,\"end_byte_seq\":%u,\"start_func\":\"0x%08X\",\"end_func\":\"0x%08X\","
                  "\"end_reason\":\"%s\",\"terminal_state\":%u,\"live\":%s,\"tx\":[\n",
                  t.txn_seq, t.slot, t.cmd, t.sector, t.bytes, t.acks, t.start_byte_seq, t.end_byte_seq, t.start_func,
                  t.end_func, card_txn_end_reason_name(t.end_reason), t.terminal_state, live ? "true" : "false");
    // The tx and rx arrays hold 256 bytes each but the counter may run past that. A transaction of
    // 300 bytes reports "bytes":300 and lists the first 256.
    const u32 n = std::min<u32>(t.bytes, 256);
    auto bytes = [&](const u8* b) {
        for (u32 i = 0; i < n; ++i)
            debug_appendf(out, "%s\"0x%02X\"", i ? "," : "", b[i]);
    };
    bytes(t.tx);
    out += "\n],\"rx\":[\n";
    bytes(t.rx);
    out += "\n]}";
}

// ---- PNG output ----

bool debug_server_write_png(const char* name, const u8* rgb, u32 width, u32 height, std::string* path)
{
    std::string where;
    if (!debug_server_output_path(name, &where))
        return false;
    // Filled in before the write, so the caller has the path even when writing fails; a refused
    // name leaves it untouched.
    if (path)
        *path = where;
    return png_write_rgb(where, rgb, width, height, nullptr, HostLinks::replace);
}
