/*
 * Reads guest memory and CPU registers for the reports, directly from the host's copies and
 * without going through the bus. Every peek passes through resolve(), which turns a guest address
 * into a host pointer and a clipped length. The append functions write JSON fragments into a
 * caller's buffer, and a peek that does not fit is removed whole.
 */
#include "runtime/diag/trace/diag_machine.h"

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/diag/trace/diag_hooks.h"
#include "runtime/diag/trace/diag_services.h"

DiagHooks g_diag_hooks{};

namespace {

constexpr uint32_t kScratchBase = 0x1F800000;
constexpr uint32_t kScratchSize = 1024;
constexpr uint32_t kRamSize = 2u << 20;
constexpr uint32_t kRamWindow = 8u << 20;

CPUState* s_cpu = nullptr;

// The host bytes behind a guest range, clipped; null and 0 when nothing can be read.
const uint8_t* resolve(uint32_t address, uint32_t length, uint32_t* readable)
{
    *readable = 0;
    // Drops the segment bits, so 0x80010000 and 0xA0010000 both name physical 0x00010000.
    const uint32_t p = address & 0x1FFFFFFF;
    if (p >= kScratchBase && p < kScratchBase + kScratchSize) {
        const uint8_t* pad = memory_get_scratchpad_ptr();
        if (pad == nullptr)
            return nullptr;
        // Clipped at the end of the pad: offset 0x3F0 with length 64 leaves 16 readable bytes.
        const uint32_t offset = p - kScratchBase;
        *readable = length < kScratchSize - offset ? length : kScratchSize - offset;
        return pad + offset;
    }
    if (p < kRamWindow) {
        const uint8_t* ram = memory_get_ram_ptr();
        if (ram == nullptr)
            return nullptr;
        // RAM repeats every 2 MiB within the 8 MiB window: physical 0x00210000 reads offset
        // 0x10000. A peek crossing the end of RAM is clipped, not wrapped.
        const uint32_t offset = p % kRamSize;
        *readable = length < kRamSize - offset ? length : kRamSize - offset;
        return ram + offset;
    }
    return nullptr;
}

// Rounds down to a word, then steps back, unless that would wrap below 0: 0x80012346 with 32 gives
// 0x80012324, while 9 gives 8.
uint32_t peek_start(uint32_t value, uint32_t before)
{
    const uint32_t aligned = value & ~3u;
    return value < before ? aligned : aligned - before;
}

} // namespace

void diag_register_cpu(CPUState* ctx)
{
    s_cpu = ctx;
}

CPUState* diag_cpu()
{
    return debug_cpu_ptr != nullptr ? debug_cpu_ptr : s_cpu;
}

bool diag_append_peek(DiagText& out, uint32_t address, uint32_t length)
{
    uint32_t readable = 0;
    const uint8_t* bytes = resolve(address, length, &readable);
    const size_t mark = out.size();
    // An unreadable address still succeeds, with len 0 and empty hex; false means only that the
    // buffer was too small.
    bool ok = out.str("{\"addr\":") && out.hex32(address) && out.str(",\"len\":") && out.u64(readable) &&
              out.str(",\"hex\":\"") && (bytes == nullptr || out.bytes_hex(bytes, readable)) && out.str("\"}");
    if (!ok)
        out.truncate(mark);
    return ok;
}

int hb_append_ram_peek(char* buffer, int position, int size, uint32_t address, uint32_t length)
{
    if (buffer == nullptr || position < 0 || size <= position)
        return position;
    DiagText out(buffer + position, size_t(size - position));
    diag_append_peek(out, address, length);
    // A peek that did not fit was truncated to nothing, so the position comes back unchanged.
    return position + int(out.size());
}

bool diag_peek_word(uint32_t address, uint32_t* out)
{
    uint32_t readable = 0;
    const uint8_t* bytes = resolve(address, 4, &readable);
    if (bytes == nullptr || readable < 4)
        return false;
    // Copied bytewise because the guest address need not be aligned.
    std::memcpy(out, bytes, 4);
    return true;
}

void diag_append_ram_peeks(DiagText& out, uint32_t ra, uint32_t s0, const char* indent)
{
    out.str(indent);
    out.str("\"ra\":");
    diag_append_peek(out, peek_start(ra, 32), 64);
    out.str(",\n");
    out.str(indent);
    out.str("\"s0\":");
    diag_append_peek(out, peek_start(s0, 16), 48);
    out.str(",\n");
    out.str(indent);
    out.str("\"jal_target\":");
    uint32_t word = 0;
    // A MIPS call returns past its delay slot, so the jump sits 8 bytes before ra; the ra >= 8
    // test keeps a wrapped address from being read.
    const uint32_t call = ra - 8;
    // Opcodes 2 and 3 are J and JAL. The target keeps the top four bits of the call's address:
    // 0x0C004000 at 0x80020000 leads to 0x80010000.
    if (ra >= 8 && diag_peek_word(call, &word) && ((word >> 26) == 2 || (word >> 26) == 3))
        diag_append_peek(out, ((word << 2) & 0x0FFFFFFC) | (call & 0xF0000000), 64);
    else
        out.str("{\"addr\":\"0x00000000\",\"len\":0,\"hex\":\"\"}");
    out.str(",\n");
    out.str(indent);
    out.str("\"overlay_80165000\":");
    diag_append_peek(out, 0x80165000, 64);
}

void diag_append_cpu(DiagText& out, const CPUState* ctx)
{
    static const CPUState zero{};
    const CPUState& c = ctx ? *ctx : zero;
    const uint32_t sr = c.cop0[kCop0Sr];
    out.str("\"cpu\":{\"pc\":");
    out.hex32(c.pc);
    out.str(",\"hi\":");
    out.hex32(c.hi);
    out.str(",\"lo\":");
    out.hex32(c.lo);
    out.str(",\"sr\":");
    out.hex32(sr);
    out.str(",\"cause\":");
    out.hex32(c.cop0[kCop0Cause]);
    out.str(",\"epc\":");
    out.hex32(c.cop0[kCop0Epc]);
    out.str(",\"iec\":");
    out.u64(sr & 1);
    out.str(",\"im2\":");
    // Bit 10 of the status register masks the CPU line that carries the PSX's hardware interrupts;
    // bit 0 above is the current interrupt enable.
    out.u64((sr >> 10) & 1);
    out.str(",\"gpr\":[");
    for (int i = 0; i < 32; ++i) {
        if (i)
            out.ch(',');
        out.hex32(c.gpr[i]);
    }
    out.str("]}");
}
