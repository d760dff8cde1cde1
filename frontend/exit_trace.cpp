#include "frontend/exit_trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "runtime/machine/cpu_state.h"

namespace {

void appendf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string& out, const char* fmt, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    if (n > 0)
        out.append(buffer, size_t(std::min(n, int(sizeof buffer) - 1)));
}

} // namespace

std::string exit_trace_json(const CPUState& ctx, const FnTraceSource& source)
{
    std::string out;
    const uint64_t seq = source.seq();
    appendf(out, "{\n");
    appendf(out, "  \"final_pc\": \"0x%08X\",\n", ctx.pc);
    appendf(out, "  \"final_ra\": \"0x%08X\",\n", ctx.gpr[kRegRa]);
    appendf(out, "  \"final_sp\": \"0x%08X\",\n", ctx.gpr[kRegSp]);
    appendf(out, "  \"fntrace_seq\": %llu,\n", static_cast<unsigned long long>(seq));
    appendf(out, "  \"tail\": [\n");
    const uint64_t count = std::min(seq, kExitTraceTail);
    for (uint64_t n = seq - count; n < seq; ++n) {
        FnTraceEntry e = source.entry(n % kFnTraceRingEntries);
        appendf(out,
                "    {\"seq\":%llu,\"frame\":%u,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%"
                "08X\",\"a1\":\"0x%08X\"}%s\n",
                static_cast<unsigned long long>(n), e.frame, e.target, e.ra, e.sp, e.a0, e.a1,
                n + 1 < seq ? "," : "");
    }
    appendf(out, "  ],\n");
    appendf(out, "  \"stack\": [\n");
    const uint32_t base = (ctx.gpr[kRegSp] - 64) & ~3u;
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t address = base + 4 * i;
        uint32_t value = ctx.read_word != nullptr ? ctx.read_word(address) : 0;
        appendf(out, "    {\"addr\":\"0x%08X\",\"val\":\"0x%08X\"}%s\n", address, value, i + 1 < 40 ? "," : "");
    }
    appendf(out, "  ]\n");
    appendf(out, "}\n");
    return out;
}

void write_exit_trace(const char* path, const CPUState& ctx, const FnTraceSource& source)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr)
        return;
    std::string text = exit_trace_json(ctx, source);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
