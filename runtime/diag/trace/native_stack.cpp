/*
 * Finds the program's executable code in memory and scans a thread's stack for values that look
 * like return addresses into it. diag_native_image_init fills the shared image bounds once, and
 * diag_note_thread_stack stores stack bounds per thread. Both have to run before a report, the
 * second on the very thread that will write it. diag_append_native_stack then reads that stack
 * word by word, tests each with diag_is_return_address and writes the hits as JSON.
 */
#include "runtime/diag/trace/native_stack.h"

#include <dlfcn.h>
#include <elf.h>
#include <pthread.h>

namespace {

DiagNativeImage s_image{};
bool s_image_done = false;
thread_local uintptr_t t_stack_lo = 0;
thread_local uintptr_t t_stack_hi = 0;

constexpr int kMaxRuns = 256;
constexpr int kHistogram = 24;
constexpr uint64_t kMaxReturnAddresses = 300000;

} // namespace

void diag_native_image_init()
{
    if (s_image_done)
        return;
    // Set before the work, so a failed attempt is not repeated. The image then stays all zero and
    // diag_is_return_address rejects every value.
    s_image_done = true;
    Dl_info info{};
    // Looking up this function's own address yields the load address of the module that contains
    // it.
    if (!dladdr(reinterpret_cast<void*>(&diag_native_image_init), &info) || info.dli_fbase == nullptr)
        return;
    const uintptr_t base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    if (eh->e_ident[EI_MAG0] != ELFMAG0 || eh->e_ident[EI_MAG1] != ELFMAG1 || eh->e_ident[EI_CLASS] != ELFCLASS64)
        return;
    const auto* ph = reinterpret_cast<const Elf64_Phdr*>(base + eh->e_phoff);
    // A position-independent image (ET_DYN) has addresses relative to its load base, so p_vaddr
    // 0x1000 at base 0x555555554000 starts at 0x555555555000. A fixed image already holds absolute
    // addresses.
    const uintptr_t bias = eh->e_type == ET_DYN ? base : 0;
    for (int i = 0; i < eh->e_phnum; ++i) {
        if (ph[i].p_type != PT_LOAD || !(ph[i].p_flags & PF_X))
            continue;
        const uintptr_t lo = bias + ph[i].p_vaddr;
        const uintptr_t hi = lo + ph[i].p_memsz;
        // The widest executable segment is the program's text.
        if (hi - lo > s_image.text_hi - s_image.text_lo) {
            s_image.text_lo = lo;
            s_image.text_hi = hi;
        }
    }
    s_image.base = base;
}

const DiagNativeImage& diag_native_image()
{
    return s_image;
}

void diag_note_thread_stack()
{
    pthread_attr_t attr;
    // Asking the thread library may allocate memory or read files, so it is done ahead of time and
    // a report uses only the stored bounds.
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        t_stack_lo = reinterpret_cast<uintptr_t>(addr);
        t_stack_hi = t_stack_lo + size;
    }
    pthread_attr_destroy(&attr);
}

bool diag_thread_stack(uintptr_t* lo, uintptr_t* hi)
{
    // An upper bound of 0 means this thread recorded nothing; lo and hi are then left untouched.
    if (t_stack_hi == 0)
        return false;
    *lo = t_stack_lo;
    *hi = t_stack_hi;
    return true;
}

bool diag_is_return_address(uintptr_t v)
{
    // The tests below read back as far as b[-6], so the margin of 7 keeps each read inside the
    // executable segment.
    if (s_image.text_hi == 0 || v < s_image.text_lo + 7 || v >= s_image.text_hi)
        return false;
    const auto* b = reinterpret_cast<const uint8_t*>(v);
    // The call is five bytes long: at 0x401000 it returns to 0x401005, where b[-5] is the E8.
    // These are byte tests only, so a stale or unrelated word that points behind matching bytes is
    // counted too.
    if (b[-5] == 0xE8)  // call rel32
        return true;
    if (b[-3] == 0xFF && ((b[-2] >= 0xD0 && b[-2] <= 0xD7) || (b[-2] >= 0x10 && b[-2] <= 0x17)))
        return true;    // call through a register (with a REX prefix), or [reg]
    if (b[-6] == 0xFF && b[-5] == 0x15)  // call [rip + disp32]
        return true;
    if (b[-4] == 0xFF && b[-3] >= 0x50 && b[-3] <= 0x57)  // call [reg + disp8]
        return true;
    // Without a REX prefix: call reg (FF D0-D7), call [reg] (FF 10-17).
    if (b[-2] == 0xFF && ((b[-1] >= 0xD0 && b[-1] <= 0xD7) || (b[-1] >= 0x10 && b[-1] <= 0x17)))
        return true;
    return false;
}

// The scan reads every word of the stack, the sanitizer's red zones around locals included,
// so it is left uninstrumented.
__attribute__((no_sanitize_address)) void diag_append_native_stack(DiagText& out, uintptr_t start_sp)
{
    const DiagNativeImage& img = s_image;
    out.str("  \"native_stack\": {\"module_base\":");
    out.hex(img.base);
    out.str(",\"text_lo_rva\":");
    // Without a known segment the offsets are written as 0 rather than as a wrapped difference.
    out.hex(img.text_hi ? img.text_lo - img.base : 0);
    out.str(",\"text_hi_rva\":");
    out.hex(img.text_hi ? img.text_hi - img.base : 0);
    out.str(",\n    \"frames\":[");
    uintptr_t lo = 0;
    uintptr_t hi = 0;
    uint64_t total = 0;
    int runs = 0;
    uint64_t hist_rva[kHistogram];
    uint64_t hist_n[kHistogram];
    int hist = 0;
    // If the bounds are unknown or start_sp lies outside them, nothing is read and the JSON is
    // completed with empty lists.
    if (diag_thread_stack(&lo, &hi) && start_sp >= lo && start_sp < hi) {
        uint64_t run_rva = 0;
        uint64_t run_n = 0;
        // Writes the current run. Past 256 runs it writes nothing more, while the scan goes on, so
        // total_frames and the histogram still count later hits.
        auto flush_run = [&]() {
            if (run_n == 0 || runs >= kMaxRuns)
                return;
            if (runs)
                out.ch(',');
            out.str("{\"rva\":");
            out.hex(run_rva);
            out.str(",\"n\":");
            out.u64(run_n);
            out.ch('}');
            ++runs;
        };
        // Starts at an 8-byte boundary and climbs towards hi, from the newest calls to the oldest,
        // since the stack grows downward.
        for (uintptr_t p = start_sp & ~uintptr_t(7); p + 8 <= hi && total < kMaxReturnAddresses; p += 8) {
            const uintptr_t v = *reinterpret_cast<const uintptr_t*>(p);
            if (!diag_is_return_address(v))
                continue;
            ++total;
            const uint64_t rva = v - img.base;
            // Neighbouring equal hits collapse, as in deep recursion: A A A B becomes A with n 3
            // and B with n 1.
            if (run_n != 0 && rva == run_rva) {
                ++run_n;
            } else {
                flush_run();
                run_rva = rva;
                run_n = 1;
            }
            int h = 0;
            // Once 24 distinct offsets are held, new ones are left out, but those already listed
            // keep counting.
            while (h < hist && hist_rva[h] != rva)
                ++h;
            if (h < hist)
                ++hist_n[h];
            else if (hist < kHistogram)
                hist_rva[hist] = rva, hist_n[hist++] = 1;
        }
        // The last run has no following value to end it, so it is written here.
        flush_run();
    }
    out.str("],\n    \"total_frames\":");
    out.u64(total);
    out.str(",\"runs_emitted\":");
    out.u64(uint64_t(runs));
    out.str(",\"histogram\":[");
    for (int h = 0; h < hist; ++h) {
        if (h)
            out.ch(',');
        out.str("{\"rva\":");
        out.hex(hist_rva[h]);
        out.str(",\"n\":");
        out.u64(hist_n[h]);
        out.ch('}');
    }
    out.str("]}");
}
