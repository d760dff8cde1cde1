#include "runtime/machine/cpu_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/machine/write_handlers.h"

u32 g_psx_last_fn_entry = 0;
u32 g_debug_last_store_pc = 0;
// The context the frontend registers with the debug server (null before); the bus and the
// GPU's records read its registers.
CPUState* debug_cpu_ptr = nullptr;


namespace {

// The contexts whose write handlers were last set to others than the machine's.
std::vector<const CPUState*> s_other_write_handlers;

void forget_other_write_handlers(const CPUState* ctx)
{
    const auto at = std::find(s_other_write_handlers.begin(), s_other_write_handlers.end(), ctx);
    if (at == s_other_write_handlers.end())
        return;
    s_other_write_handlers.erase(at);
    psx_plain_access_watch_keep(kPlainWatchWriteHandlers, !s_other_write_handlers.empty());
}

} // namespace

void psx_set_write_handlers(CPUState* ctx, PsxWriteFn word, PsxWriteFn half, PsxWriteFn byte)
{
    ctx->write_word = word;
    ctx->write_half = half;
    ctx->write_byte = byte;
    forget_other_write_handlers(ctx);
    if (word != psx_write_word || half != psx_write_half || byte != psx_write_byte) {
        s_other_write_handlers.push_back(ctx);
        psx_plain_access_watch_keep(kPlainWatchWriteHandlers, true);
    }
}

u32 psx_contexts_with_other_write_handlers()
{
    return static_cast<u32>(s_other_write_handlers.size());
}

void cpu_state_setup(CPUState* ctx)
{
    forget_other_write_handlers(ctx);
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

bool cpu_snapshot_section(SnapshotCodec& io)
{
    CPUState* ctx = io.cpu();
    if (!io.check(ctx != nullptr))
        return false;
    CPUState r = *ctx;  // loading: the copy the section goes into
    // r0 reads as zero on the console and translated code relies on it never being written;
    // a section with anything else in it came from no machine. Every other register holds
    // any word (the GTE's are brought to the forms its registers keep after the load).
    io.field(r.gpr[0], "r0", 0, 0);
    io.array(r.gpr + 1, 31);
    io.field(r.pc);
    io.field(r.hi);
    io.field(r.lo);
    io.field(r.cop0);
    io.field(r.cop2_data);
    io.field(r.cop2_ctrl);
    if (!io.accept(true))
        return false;
    if (io.is_loading())
        *ctx = r;
    return true;
}
