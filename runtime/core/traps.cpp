/*
 * Handles control transfers with no known target, CPU traps that end the run, and the bookkeeping
 * that helps explain both. An unresolved target goes through psx_unknown_dispatch, which sorts out
 * the special addresses, then tries to read the guest code there as a small jump stub, and only
 * then counts it and either crashes with a report or stops with pc at 0. Traps format guest
 * registers and memory into a bounded buffer and hand it to the crash routine. Separately, a
 * ledger counts bails by site and wild pc, and a tripwire keeps the first time the return address
 * turns into 1. All of this state is global and unlocked.
 */
#include "runtime/core/traps.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/platform/host_env.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/core_hooks.h"

// Snapshot of the first bail since the last psx_bail_ledger_reset; later bails reach only the
// ledger.
u32 g_bail_first_site_ra = 0;
u32 g_bail_first_site_sp = 0;
u32 g_bail_first_wild_pc = 0;
u32 g_bail_first_guest_sp = 0;
u32 g_bail_first_frame = 0;
u32 g_bail_first_in_exc = 0;

// Snapshot taken once by psx_ra_tripwire. The other fields mean something only while
// g_ra_tw_latched is nonzero.
u32 g_ra_tw_site = 0;
u32 g_ra_tw_prev_ra = 0;
u32 g_ra_tw_pc = 0;
u32 g_ra_tw_frame = 0;
u32 g_ra_tw_in_exc = 0;
u32 g_ra_tw_sp = 0;
u32 g_ra_tw_latched = 0;
// Set to 4 when a dispatch to address 0 arrives or an unknown target is given up on. The
// silent-end paths also clear pc but leave this value as it was.
u32 g_psx_pc0_reason = 0;

namespace {

// Open-addressed hash table keyed by the pair site_ra and wild_pc. The slot count must be a power
// of two, because indices are wrapped by masking with kBailLedgerSlots - 1.
PsxBailSlot s_bail_ledger[kBailLedgerSlots];
u32 s_bail_unique = 0;  // distinct keys

constexpr u32 kRegS0 = 16;
constexpr u32 kRegS1 = 17;
constexpr u32 kRegS2 = 18;

// What the address-error report shows of the game: its interrupt callback table and mask.
constexpr u32 kCallbackTable = 0x800DFEE0;
// Eleven words take 0x2C bytes, so the table ends exactly where the mask word at 0x800DFF0C
// begins.
constexpr u32 kCallbackTableWords = 11;
constexpr u32 kCallbackMask = 0x800DFF0C;
constexpr size_t kAddressErrorTextBytes = 1024;

constexpr size_t kMisalignedTextBytes = 16 * 1024;
constexpr u32 kDispatchTailEntries = 32;
constexpr u32 kRamScanHits = 16;
// Room kept free for the closing lines when the RAM scan fills the report.
constexpr size_t kMisalignedTextReserve = 256;

// Negative means the environment has not been read yet; afterwards it holds 0 or 1.
i32 s_fail_fast = -1;
u64 s_unknown_count = 0;
u32 s_last_unknown = 0;
u64 s_sentinel_outside_handler = 0;
bool s_bail_first_latched = false;

// Reads the environment on the first call only, so changing the variable later in the run has no
// effect.
bool fail_fast_on()
{
    if (s_fail_fast < 0)
        s_fail_fast = host_env_flag_default_on("PSX_FAIL_FAST_UNKNOWN_DISPATCH") ? 1 : 0;
    return s_fail_fast != 0;
}

// Sign-extends the low half as the CPU does for addiu and load offsets: 0x8000 becomes 0xFFFF8000,
// while 0x00A0 stays 0xA0.
u32 sign16(u32 word)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(word & 0xFFFF)));
}

// Instruction fields.
u32 op_of(u32 w) { return w >> 26; }
u32 rs_of(u32 w) { return (w >> 21) & 31; }
u32 rt_of(u32 w) { return (w >> 16) & 31; }
u32 rd_of(u32 w) { return (w >> 11) & 31; }
u32 sa_of(u32 w) { return (w >> 6) & 31; }
u32 funct_of(u32 w) { return w & 0x3F; }

constexpr u32 kOpSpecial = 0x00;
constexpr u32 kOpJ = 0x02;
constexpr u32 kOpAddiu = 0x09;
constexpr u32 kOpOri = 0x0D;
constexpr u32 kOpLui = 0x0F;
constexpr u32 kOpLw = 0x23;
constexpr u32 kFunctSll = 0x00;
constexpr u32 kFunctJr = 0x08;
constexpr u32 kFunctAdd = 0x20;
constexpr u32 kFunctAddu = 0x21;

// The mask covers bits 6 to 20, which must be zero in a plain jr, so data that merely shares the
// opcode and function bits is rejected.
bool is_jr(u32 w, u32 rs)
{
    return op_of(w) == kOpSpecial && funct_of(w) == kFunctJr && rs_of(w) == rs && (w & 0x001FFFC0) == 0;
}

bool is_jr_any(u32 w)
{
    return op_of(w) == kOpSpecial && funct_of(w) == kFunctJr && (w & 0x001FFFC0) == 0;
}

// The usual encoding of loading a small constant: register zero plus a signed immediate.
bool is_addiu_from_zero(u32 w)
{
    return op_of(w) == kOpAddiu && rs_of(w) == 0;
}

// Bounded appends to a report buffer.
struct Text {
    char* buffer;
    size_t capacity;
    size_t used = 0;

    // The format attribute counts the implicit this as argument 1, hence 2 and 3. Once the buffer
    // is full, further calls do nothing.
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (used + 1 >= capacity)
            return;
        va_list args;
        va_start(args, fmt);
        int n = std::vsnprintf(buffer + used, capacity - used, fmt, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what fitted, so the sum is clamped. With
        // capacity 1024 and 1000 used, a 50-character line stores 23 characters and leaves used at
        // 1023.
        if (n > 0)
            used = std::min(capacity - 1, used + static_cast<size_t>(n));
    }
    size_t room() const { return capacity - used; }
};

// Finds where a bad target may have been loaded from. Only word-aligned positions are compared,
// and the list ends after kRamScanHits matches.
void scan_ram_for(Text& text, u32 value)
{
    text.add("\n  RAM scan for 0x%08X:\n", value);
    const u8* ram = memory_get_ram_ptr();
    u32 hits = 0;
    for (u32 offset = 0; offset < kRamSize && hits < kRamScanHits; offset += 4) {
        // Leaving here also skips the "not found" line, since RAM was not searched to the end.
        if (text.room() < kMisalignedTextReserve)
            return;
        u32 word;
        std::memcpy(&word, ram + offset, 4);
        if (word != value)
            continue;
        text.add("    RAM[0x%08X] = 0x%08X\n", 0x80000000u + offset, word);
        ++hits;
    }
    if (hits == 0)
        text.add("    (not found in 2MB PSX RAM)\n");
}

// A kernel call whose table entry leads to address: "kernel call B0:02h has no routine:
// its table entry holds 0xB0B00002", else an empty text.
struct KernelCallText {
    char text[96] = "";
};
// The call number packs the table in the upper bits and the function in the low byte, so 0xB002
// prints as B0:02h. Zero means no call leads to the address.
KernelCallText unrouted_call(const CPUState* ctx, u32 address)
{
    KernelCallText out;
    if (const u32 call = psx_kernel_call_reaching(ctx, address))
        std::snprintf(out.text, sizeof out.text, "kernel call %02X:%02Xh has no routine: its table entry holds 0x%08X",
                      call >> 8, call & 0xFF, address);
    return out;
}

// Must not return: the caller would otherwise go on to decode instructions at an address that is
// not word-aligned.
[[noreturn]] void misaligned_target(CPUState* ctx, u32 address, u32 physical)
{
    static char buffer[kMisalignedTextBytes];
    Text text{buffer, sizeof buffer};
    const u32* r = ctx->gpr;
    // A table entry of the kernel's call tables that names no routine is said as such: the
    // misaligned word there is the entry's content, not a target someone computed.
    const KernelCallText call = unrouted_call(ctx, address);
    if (call.text[0] != '\0')
        text.add("DISPATCH FATAL: %s, where no code can be\n", call.text);
    else
        text.add("DISPATCH FATAL: misaligned target 0x%08X\n", address);
    text.add("  aligned form: 0x%08X\n  physical:     0x%08X\n"
             "  cpu->pc:      0x%08X\n  $ra:          0x%08X\n  $t9:          0x%08X\n  $v0:          0x%08X\n"
             "  $a0:          0x%08X\n  $a1:          0x%08X\n  $a2:          0x%08X\n  $a3:          0x%08X\n"
             "  COP0_EPC:     0x%08X\n  COP0_SR:      0x%08X\n  COP0_Cause:   0x%08X\n",
             address & ~3u, physical, ctx->pc, r[kRegRa], r[kRegT9], r[kRegV0], r[kRegA0], r[kRegA1],
             r[kRegA2], r[kRegA3], ctx->cop0[kCop0Epc], ctx->cop0[kCop0Sr], ctx->cop0[kCop0Cause]);
    u64 seq = g_core_hooks.crash_trace_dispatch_seq_get();
    // Early in a run fewer than 32 dispatches exist, so the tail shrinks to match. With seq at 40
    // the loop reads entries 8 to 39, oldest first.
    u32 tail = seq < kDispatchTailEntries ? static_cast<u32>(seq) : kDispatchTailEntries;
    text.add("\n  dispatch_tail (last %d of %llu):\n", static_cast<int>(tail), static_cast<unsigned long long>(seq));
    for (u32 i = 0; i < tail; ++i)
        text.add("    [%3d] 0x%08X\n", static_cast<int>(i),
                 g_core_hooks.crash_trace_dispatch_ring_get(static_cast<u32>(seq - tail + i)));
    // Both forms are searched, because memory may hold the target with or without its low bits.
    scan_ram_for(text, address);
    scan_ram_for(text, address & ~3u);
    // The report is written and flushed before the crash routine runs, so it reaches stderr
    // whatever that routine does.
    std::fputs(buffer, stderr);
    std::fflush(stderr);
    trap_crash(buffer);
}

// Step 5 of an unresolved transfer: the stub patterns. True when the pc slot was set.
bool decode_stub(CPUState* ctx, u32 address)
{
    u32* r = ctx->gpr;
    auto word = [&](u32 i) { return ctx->read_word(address + 4 * i); };
    u32 w0 = word(0);
    if (op_of(w0) == kOpJ) {
        // The jump field replaces the low 28 bits and the top four come from the stub's address:
        // word 0x08004000 at 0x80012340 leads to 0x80010000.
        ctx->pc = ((w0 << 2) & 0x0FFFFFFC) | (address & 0xF0000000);
        return true;
    }
    if (is_jr_any(w0)) {
        ctx->pc = r[rs_of(w0)];
        return true;
    }
    u32 w1 = word(1);
    if (is_addiu_from_zero(w0) && is_jr(w1, rt_of(w0))) {
        u32 w2 = word(2);
        // The word after jr sits in its delay slot and takes effect before the target runs, so its
        // constant is stored here. Register zero must stay 0 and is skipped. For 0x240A00A0,
        // 0x01400008, 0x24090017 this sets register 9 to 0x17 and pc to 0xA0.
        if (is_addiu_from_zero(w2) && rt_of(w2) != 0)
            r[rt_of(w2)] = sign16(w2);
        ctx->pc = sign16(w0);
        return true;
    }
    if (op_of(w0) != kOpLui)
        return false;
    u32 rt = rt_of(w0);
    bool pair_addiu = op_of(w1) == kOpAddiu && rs_of(w1) == rt && rt_of(w1) == rt;
    bool pair_ori = op_of(w1) == kOpOri && rs_of(w1) == rt && rt_of(w1) == rt;
    if (!pair_addiu && !pair_ori)
        return false;
    // addiu sign-extends its immediate and ori does not: an upper half of 0x8002 with a lower half
    // of 0x8000 gives 0x80018000 for addiu but 0x80028000 for ori.
    u32 value = pair_addiu ? (w0 << 16) + sign16(w1) : (w0 << 16) | (w1 & 0xFFFF);
    u32 w2 = word(2);
    if (is_jr(w2, rt)) {
        ctx->pc = value;
        return true;
    }
    // A jump table: index register ry scaled by 4, added to the table base, the word there
    // loaded and jumped to.
    if (!(op_of(w2) == kOpSpecial && funct_of(w2) == kFunctSll && rs_of(w2) == 0 && sa_of(w2) == 2))
        return false;
    u32 rx = rd_of(w2);
    u32 ry = rt_of(w2);
    u32 w3 = word(3);
    // Addition is commutative, so the base and scaled index are accepted in either order, provided
    // the sum goes back to the base register.
    bool add = op_of(w3) == kOpSpecial && (funct_of(w3) == kFunctAddu || funct_of(w3) == kFunctAdd) &&
               rd_of(w3) == rt && sa_of(w3) == 0 &&
               ((rs_of(w3) == rt && rt_of(w3) == rx) || (rs_of(w3) == rx && rt_of(w3) == rt));
    u32 w4 = word(4);
    bool load = op_of(w4) == kOpLw && rs_of(w4) == rt && rt_of(w4) == rt;
    if (!add || !load)
        return false;
    u32 w5 = word(5);
    // A loaded value is not available to the very next instruction on this CPU, so a nop may stand
    // between the lw and the jr.
    if (w5 == 0)
        w5 = word(6);
    if (!is_jr(w5, rt))
        return false;
    // The load's own offset belongs to the address it reads, as the instruction has it.
    ctx->pc = ctx->read_word(value + 4 * r[ry] + sign16(w4));
    return true;
}

} // namespace

// ---- Traps ----

void psx_break(CPUState* /*ctx*/, u32 code, u32 pc)
{
    trap_crashf("BREAK @ PC=0x%08X, code=0x%05X", pc, code);
}

void psx_arith_overflow(CPUState* ctx)
{
    trap_crashf("OVERFLOW @ PC=0x%08X", ctx->pc);
}

// Reports the caller's pc argument rather than ctx->pc, and reads the callback table through guest
// memory at the moment of the trap.
void psx_unaligned_access(CPUState* ctx, u32 address, u32 pc)
{
    char buffer[kAddressErrorTextBytes];
    Text text{buffer, sizeof buffer};
    const u32* r = ctx->gpr;
    text.add("ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)\n"
             "  Callback table at 0x%08X:",
             address, pc, r[kRegRa], r[kRegV0], r[kRegA0], r[kRegT9], 1, kCallbackTable);
    for (u32 i = 0; i < kCallbackTableWords; ++i)
        text.add(" [%d]=0x%08X", static_cast<int>(i), ctx->read_word(kCallbackTable + 4 * i));
    text.add("\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X", ctx->read_word(kCallbackMask), r[kRegS0], r[kRegS1],
             r[kRegS2]);
    trap_crash(buffer);
}

// ---- Unresolved dispatch ----

void psx_unknown_dispatch(CPUState* ctx, u32 address, u32 physical)
{
    if (address == 0) {
        ctx->pc = 0;
        g_psx_pc0_reason = 4;
        return;
    }
    // The sentinel never reaches the alignment check below. Outside a handler, and unless its
    // physical address is the silent end, it goes on to stub decoding like any other target.
    if (address == kExceptionSentinel) {
        if (psx_get_in_exception()) {
            ctx->pc = 0;
            psx_exception_longjmp();
        }
        ++s_sentinel_outside_handler;
        if (physical == kSilentEndPhys) {
            ctx->pc = 0;
            return;
        }
    } else {
        // Tested before alignment so that this address ends quietly, without a report.
        if (physical == kSilentEndPhys) {
            ctx->pc = 0;
            return;
        }
        if (address & 3)
            misaligned_target(ctx, address, physical);
    }
    if (decode_stub(ctx, address))
        return;
    // Counted and recorded before the fail-fast decision, so the crash dump can already include
    // this dispatch.
    ++s_unknown_count;
    s_last_unknown = address;
    const u32* r = ctx->gpr;
    g_core_hooks.psx_unknown_dispatch_record(address, physical, r[kRegRa], r[kRegA0], r[kRegA1]);
    if (fail_fast_on()) {
        const KernelCallText call = unrouted_call(ctx, address);
        g_core_hooks.psx_crash_trace_dump("fail_fast_unknown_dispatch", nullptr);
        trap_crashf("FAIL-FAST unknown dispatch: %s%saddr=0x%08X phys=0x%08X ra=0x%08X a0=0x%08X a1=0x%08X — see "
                    "psx_last_run_report.json\n  (add a translated routine for this address to the BIOS or game "
                    "sources and rebuild, or set PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to log and continue)",
                    call.text, call.text[0] != '\0' ? "; " : "", address, physical, r[kRegRa], r[kRegA0], r[kRegA1]);
    }
    ctx->pc = 0;
    g_psx_pc0_reason = 4;
}

// Rejects only the two values that psx_unknown_dispatch treats specially; a 1 does not promise
// that a routine exists for pc.
int psx_is_dispatchable(u32 pc)
{
    return pc != 0 && pc != kExceptionSentinel ? 1 : 0;
}

u64 psx_unknown_dispatch_count()
{
    return s_unknown_count;
}

u32 psx_unknown_dispatch_last()
{
    return s_last_unknown;
}

// ---- Bail ledger ----

void psx_bail_record(u32 site_ra, u32 site_sp, u32 wild_pc, u32 guest_sp)
{
    if (!s_bail_first_latched) {
        s_bail_first_latched = true;
        g_bail_first_site_ra = site_ra;
        g_bail_first_site_sp = site_sp;
        g_bail_first_wild_pc = wild_pc;
        g_bail_first_guest_sp = guest_sp;
        g_bail_first_frame = static_cast<u32>(s_frame_count);
        g_bail_first_in_exc = psx_get_in_exception();
    }
    // Multiplying by odd constants spreads nearby addresses over the table, and the mask keeps the
    // result in range.
    u32 home = ((site_ra * 0x9E3779B1u) ^ (wild_pc * 0x9E37u)) & (kBailLedgerSlots - 1);
    for (u32 i = 0; i < kBailProbe; ++i) {
        PsxBailSlot& slot = s_bail_ledger[(home + i) & (kBailLedgerSlots - 1)];
        if (slot.used && slot.site_ra == site_ra && slot.wild_pc == wild_pc) {
            ++slot.hits;
            return;
        }
        // Slots are freed only all together by the reset, so the first empty one proves the key is
        // not stored further along. The stack pointers and frame saved here stay those of the
        // key's first hit.
        if (!slot.used) {
            slot = PsxBailSlot{site_ra, wild_pc, site_sp, guest_sp, 1, static_cast<u32>(s_frame_count), 1};
            ++s_bail_unique;
            return;
        }
    }
    // With the whole probe window taken by other keys, nothing is evicted: the hit is added to the
    // home slot under that slot's key, and s_bail_unique does not grow.
    ++s_bail_ledger[home].hits;
}

// Each output pointer may be null. An empty ledger yields zeros, and out_unique describes the
// whole ledger rather than the top slot.
void psx_bail_ledger_top(u32* out_site_ra, u32* out_wild_pc, u32* out_site_sp, u32* out_guest_sp, u64* out_hits,
                         u32* out_unique)
{
    const PsxBailSlot* top = nullptr;
    for (const PsxBailSlot& slot : s_bail_ledger)
        if (slot.used && (top == nullptr || slot.hits > top->hits))
            top = &slot;
    PsxBailSlot none{};
    if (top == nullptr)
        top = &none;
    if (out_site_ra)
        *out_site_ra = top->site_ra;
    if (out_wild_pc)
        *out_wild_pc = top->wild_pc;
    if (out_site_sp)
        *out_site_sp = top->site_sp;
    if (out_guest_sp)
        *out_guest_sp = top->guest_sp;
    if (out_hits)
        *out_hits = top->hits;
    if (out_unique)
        *out_unique = s_bail_unique;
}

// An index past the end wraps around. The reference points at the live slot, so later records and
// a reset show through it.
const PsxBailSlot& psx_bail_ledger_slot(u32 index)
{
    return s_bail_ledger[index & (kBailLedgerSlots - 1)];
}

// Also reopens the first-bail latch, so the next bail is captured afresh. The return-address
// tripwire is left alone.
void psx_bail_ledger_reset()
{
    std::memset(s_bail_ledger, 0, sizeof s_bail_ledger);
    s_bail_unique = 0;
    s_bail_first_latched = false;
    g_bail_first_site_ra = g_bail_first_site_sp = g_bail_first_wild_pc = g_bail_first_guest_sp = 0;
    g_bail_first_frame = g_bail_first_in_exc = 0;
}

// ---- Return-address tripwire ----

void psx_ra_tripwire(CPUState* ctx, u32 previous_ra, u32 pc, u32 site)
{
    if (g_ra_tw_latched || ctx->gpr[kRegRa] != 1 || previous_ra == 1)
        return;
    g_ra_tw_latched = 1;
    g_ra_tw_site = site;
    g_ra_tw_prev_ra = previous_ra;
    g_ra_tw_pc = pc;
    g_ra_tw_frame = static_cast<u32>(s_frame_count);
    g_ra_tw_in_exc = psx_get_in_exception();
    g_ra_tw_sp = ctx->gpr[kRegSp];
}

// Memory-read callback whose user pointer must be a CPUState. A null one reads as 0, which the
// caller cannot tell from a stored zero.
u32 traps_parity_rw(void* user, u32 address)
{
    CPUState* ctx = static_cast<CPUState*>(user);
    return ctx != nullptr ? ctx->read_word(address) : 0;
}
