/*
 * Prepares a CPU context for running and copies its registers to and from a flat block of bytes.
 * Writer and reader must walk the same fields in the same order, since the block carries no tags
 * or version. The memory function pointers and the pending load are not in the block, so reading
 * one into a context does not replace cpu_state_setup.
 */
#include "runtime/core/cpu_state.h"

#include <cstring>

#include "runtime/core/memory.h"
#include "runtime/core/psx_icache.h"

u32 g_psx_last_fn_entry = 0;
u32 g_debug_last_store_pc = 0;

namespace {

// The saved register part, in snapshot order.
constexpr size_t kGprWords = 32;
constexpr size_t kCop0Words = 32;
constexpr size_t kCop2Words = 32;
// 4 * (32 + 3 + 32 + 64) = 524 bytes; the 3 are pc, hi and lo.
static_assert(kCpuSnapshotBytes == 4 * (kGprWords + 3 + kCop0Words + 2 * kCop2Words));

u8* put_words(u8* out, const u32* words, size_t count)
{
    std::memcpy(out, words, 4 * count);
    return out + 4 * count;
}

const u8* get_words(const u8* in, u32* words, size_t count)
{
    std::memcpy(words, in, 4 * count);
    return in + 4 * count;
}

} // namespace

void cpu_state_setup(CPUState* ctx)
{
    // Has to come first, as it would wipe the load marker and function pointers set below.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->pending_load_dest = kNoLoadReg;
    psx_icache_reset();
    ctx->read_word = psx_read_word;
    ctx->write_word = psx_write_word;
    ctx->read_half = psx_read_half;
    ctx->write_half = psx_write_half;
    ctx->read_byte = psx_read_byte;
    ctx->write_byte = psx_write_byte;
}

size_t cpu_snapshot_bytes()
{
    return kCpuSnapshotBytes;
}

void cpu_snapshot_write(const CPUState* ctx, u8* out)
{
    out = put_words(out, ctx->gpr, kGprWords);
    u32 special[3] = {ctx->pc, ctx->hi, ctx->lo};
    out = put_words(out, special, 3);
    out = put_words(out, ctx->cop0, kCop0Words);
    out = put_words(out, ctx->cop2_data, kCop2Words);
    put_words(out, ctx->cop2_ctrl, kCop2Words);
}

bool cpu_snapshot_read(CPUState* ctx, const u8* data, size_t size)
{
    // Checked before any register is written, so a refused block leaves the context as it was.
    if (size != kCpuSnapshotBytes || ctx == nullptr || data == nullptr)
        return false;
    data = get_words(data, ctx->gpr, kGprWords);
    u32 special[3];
    data = get_words(data, special, 3);
    ctx->pc = special[0];
    ctx->hi = special[1];
    ctx->lo = special[2];
    data = get_words(data, ctx->cop0, kCop0Words);
    data = get_words(data, ctx->cop2_data, kCop2Words);
    get_words(data, ctx->cop2_ctrl, kCop2Words);
    return true;
}
