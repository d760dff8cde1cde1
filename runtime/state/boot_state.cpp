#include "runtime/state/boot_state.h"

#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/code_pages.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/gpu/gte.h"
#include "runtime/platform/byte_io.h"
#include "runtime/platform/host_files.h"
#include "runtime/state/machine_sections.h"
#include "runtime/state/state_services.h"
#include "runtime/state/vram_mirror.h"

namespace {

constexpr size_t kInitialBuffer = 2u << 20;
constexpr size_t kInitialRawBuffer = 5u << 20;
constexpr size_t kFirstGrowth = 256u << 10;
constexpr size_t kCompressMin = 256;

char s_capture_path[512] = {};
uint32_t s_capture_checksum = 0;
uint32_t s_capture_entry_pc = 0;
uint64_t s_rollbacks = 0;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Room for `need` bytes in a buffer sink: twice the capacity (256 KiB from nothing) until
// they fit.
bool writer_reserve(BootStateWriter* w, size_t need)
{
    if (need > w->capacity) {
        size_t cap = w->capacity == 0 ? kFirstGrowth : w->capacity;
        while (cap < need) {
            if (cap > SIZE_MAX / 2)
                return false;
            cap *= 2;
        }
        if (w->capacity != 0 && cap == w->capacity)
            return false;
        auto* grown = static_cast<uint8_t*>(std::realloc(w->data, cap));
        if (!grown)
            return false;
        w->data = grown;
        w->capacity = cap;
    }
    return true;
}

bool writer_put(BootStateWriter* w, const void* bytes, size_t n)
{
    if (n == 0)
        return true;
    if (w->file)
        return std::fwrite(bytes, 1, n, w->file) == n;
    if (n > SIZE_MAX - w->used)
        return false;
    const size_t need = w->used + n;
    if (!writer_reserve(w, need))
        return false;
    std::memcpy(w->data + w->used, bytes, n);
    w->used = need;
    return true;
}

bool put_section_header(BootStateWriter* w, uint32_t id, uint32_t flags, uint64_t length)
{
    uint8_t h[kBootStateSectionHeaderBytes];
    LeWriter out(h);
    out.u32(id);
    out.u32(flags);
    out.u64(length);
    return writer_put(w, h, sizeof h);
}

// One zlib stream (level 1) of a large body, made of pieces deflated side by side: each
// piece starts with an empty dictionary and ends on a byte boundary (a sync flush, the
// last one finishes the stream), so their concatenation behind the zlib header is one
// valid stream, and the Adler-32 of the whole follows. The pieces are fixed, so the same
// body always gives the same bytes.
constexpr size_t kPieceBytes = 256u << 10;
constexpr size_t kParallelMin = 2 * kPieceBytes;

bool deflate_piece(const uint8_t* in, size_t size, bool last, std::vector<uint8_t>& out)
{
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&z, uLong(size)) + 16);
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(size);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? r == Z_STREAM_END : (r == Z_OK && z.avail_in == 0);
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

bool compress_parallel(const uint8_t* bytes, size_t length, std::vector<uint8_t>& stream)
{
    const size_t pieces = (length + kPieceBytes - 1) / kPieceBytes;
    std::vector<std::vector<uint8_t>> out(pieces);
    std::vector<uLong> adler(pieces);
    std::vector<char> ok(pieces, 0);
    auto work = [&](size_t first, size_t step) {
        for (size_t i = first; i < pieces; i += step) {
            const size_t at = i * kPieceBytes, size = std::min(kPieceBytes, length - at);
            ok[i] = deflate_piece(bytes + at, size, i + 1 == pieces, out[i]) ? 1 : 0;
            adler[i] = adler32(adler32(0, nullptr, 0), bytes + at, uInt(size));
        }
    };
    const size_t workers = std::min<size_t>(pieces, 4);
    std::vector<std::thread> threads;
    try {
        for (size_t t = 1; t < workers; ++t)
            threads.emplace_back(work, t, workers);
    } catch (...) {
        // No thread to be had: this one does the rest.
    }
    const size_t step = threads.size() + 1;
    work(0, step);
    for (std::thread& t : threads)
        t.join();
    if (step != workers)
        for (size_t t = step; t < workers; ++t)
            work(t, workers);
    uLong whole = adler[0];
    size_t total = 6;
    for (size_t i = 0; i < pieces; ++i) {
        if (!ok[i])
            return false;
        if (i > 0)
            whole = adler32_combine(whole, adler[i], z_off_t(std::min(kPieceBytes, length - i * kPieceBytes)));
        total += out[i].size();
    }
    stream.clear();
    stream.reserve(total);
    stream.push_back(0x78);  // deflate, 32 KiB window
    stream.push_back(0x01);  // fastest, no dictionary; (0x78 << 8 | 0x01) % 31 == 0
    for (const std::vector<uint8_t>& piece : out)
        stream.insert(stream.end(), piece.begin(), piece.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.push_back(uint8_t(whole >> shift));
    return true;
}

// A section's body as its owner writes it now.
bool section_body(const MachineSection& s, CPUState* cpu, std::vector<uint8_t>& body)
{
    const size_t size = snapshot_section_bytes(s.section, cpu);
    body.resize(size);
    if (size == 0)
        return s.section != nullptr;
    return snapshot_section_write(s.section, body.data(), size, cpu);
}

// A raw buffer save: the owner writes its body straight behind the section header, so
// the megabytes of RAM and VRAM are copied once.
bool write_stored_in_place(BootStateWriter* w, const MachineSection& s, CPUState* cpu)
{
    const size_t size = snapshot_section_bytes(s.section, cpu);
    if (size == 0 && !s.section)
        return false;
    const size_t at = w->used;
    uint8_t zero_header[kBootStateSectionHeaderBytes] = {};
    if (!writer_put(w, zero_header, sizeof zero_header))
        return false;
    if (size > SIZE_MAX - w->used || !writer_reserve(w, w->used + size))
        return false;
    if (size != 0 && !snapshot_section_write(s.section, w->data + w->used, size, cpu))
        return false;
    w->used += size;
    LeWriter out(w->data + at);
    out.u32(s.id);
    out.u32(0);
    out.u64(size);
    return true;
}

void append_reason(char* reason, size_t reason_size, const char* text)
{
    if (!reason || reason_size == 0)
        return;
    size_t used = std::strlen(reason);
    const size_t extra = (used != 0 ? 1 : 0) + std::strlen(text);
    if (used + extra + 1 > reason_size)
        return;
    if (used != 0)
        reason[used++] = ',';
    std::strcpy(reason + used, text);
}

void reject(const char* fmt, const char* detail)
{
    std::fprintf(stderr, "boot_state: reject \xE2\x80\x94 ");
    std::fprintf(stderr, fmt, detail);
    std::fputc('\n', stderr);
}

// One section of a container, framed and (when compressed) inflated, not yet applied.
struct ParsedSection {
    uint32_t id = 0;
    const uint8_t* body = nullptr;
    size_t size = 0;
    std::vector<uint8_t> inflated;
};

// Everything a load may replace, taken just before it starts.
struct MachineCopy {
    CPUState cpu{};
    std::vector<std::pair<const MachineSection*, std::vector<uint8_t>>> bodies;
    u64 cycle_count = 0, next_service = 0;
    u32 batch = 0, batch_limit = 0;
};

bool take_copy(CPUState* cpu, MachineCopy& copy)
{
    copy.cpu = *cpu;
    copy.cycle_count = psx_cycle_count;
    copy.next_service = psx_next_service_cycle;
    copy.batch = g_psx_cyc_batch;
    copy.batch_limit = g_psx_cyc_batch_limit;
    machine_sections_set_vram_source(VramSource::readback);
    for (const MachineSection& s : machine_state_sections()) {
        if (s.id == kSectionCycles)
            continue;
        copy.bodies.emplace_back(&s, std::vector<uint8_t>());
        if (!section_body(s, cpu, copy.bodies.back().second))
            return false;
    }
    return true;
}

void restore_clock(const MachineCopy& copy)
{
    psx_cycle_count = copy.cycle_count;
    psx_next_service_cycle = copy.next_service;
    g_psx_cyc_batch = copy.batch;
    g_psx_cyc_batch_limit = copy.batch_limit;
}

void put_back(CPUState* cpu, const MachineCopy& copy)
{
    // First the clock: device bodies may hold times relative to it.
    restore_clock(copy);
    for (const auto& [s, body] : copy.bodies)
        if (!snapshot_section_read(s->section, body.data(), body.size(), cpu))
            std::fprintf(stderr, "boot_state: could not put back the %s section\n", s->name);
    *cpu = copy.cpu;
    restore_clock(copy);
    // The put-back VRAM went around the mirror's bookkeeping.
    vram_mirror_invalidate();
}

int save_to_buffer(CPUState* cpu, uint32_t bios, uint32_t entry, uint8_t** out_data, size_t* out_size, int raw)
{
    if (!out_data || !out_size)
        return 0;
    *out_data = nullptr;
    *out_size = 0;
    BootStateWriter w;
    w.raw = raw;
    w.capacity = raw ? kInitialRawBuffer : kInitialBuffer;
    w.data = static_cast<uint8_t*>(std::malloc(w.capacity));
    if (!w.data)
        return 0;
    if (!boot_state_save_to(&w, cpu, bios, entry)) {
        std::free(w.data);
        return 0;
    }
    *out_data = w.data;
    *out_size = w.used;
    return 1;
}

} // namespace

namespace boot_state_detail {

bool write_section(BootStateWriter* w, uint32_t id, const uint8_t* bytes, size_t length)
{
    if (!w->raw && length >= kParallelMin && length <= 0xFFFFFFFFu) {
        std::vector<uint8_t> stream;
        if (compress_parallel(bytes, length, stream)) {
            uint8_t prefix[4];
            LeWriter(prefix).u32(uint32_t(length));
            return put_section_header(w, id, 1, uint64_t(stream.size()) + 4) && writer_put(w, prefix, 4) &&
                   writer_put(w, stream.data(), stream.size());
        }
    }
    if (!w->raw && length >= kCompressMin && length <= 0xFFFFFFFFu) {
        const uLong bound = compressBound(uLong(length));
        auto* packed = static_cast<uint8_t*>(std::malloc(size_t(bound) + 4));
        if (packed) {
            LeWriter(packed).u32(uint32_t(length));
            uLongf packed_size = bound;
            const int z = compress2(packed + 4, &packed_size, bytes, uLong(length), 1);
            if (z == Z_OK) {
                const bool ok = put_section_header(w, id, 1, uint64_t(packed_size) + 4) &&
                                writer_put(w, packed, size_t(packed_size) + 4);
                std::free(packed);
                return ok;
            }
            std::free(packed);
        }
    }
    return put_section_header(w, id, 0, length) && writer_put(w, bytes, length);
}

} // namespace boot_state_detail

int boot_state_save_to(BootStateWriter* w, CPUState* cpu, uint32_t bios, uint32_t entry)
{
    if (!w || !cpu)
        return 0;
    const MachineSection* all = machine_state_sections().data();
    const size_t count = machine_state_sections().size();
    uint8_t h[kBootStateHeaderBytes];
    LeWriter out(h);
    for (uint32_t v : {kBootStateMagic, kBootStateVersion, bios, entry, kBootStateCodegenHash, kBootStateAbiTag,
                       kBootStateCodegenVer, uint32_t(count), 0u})
        out.u32(v);
    if (!writer_put(w, h, sizeof h))
        return 0;
    machine_sections_set_vram_source(w->raw ? VramSource::mirror : VramSource::readback);
    std::vector<uint8_t> body;
    for (size_t i = 0; i < count; ++i) {
        const MachineSection& s = all[i];
        // The clock goes in with every cycle already charged.
        if (s.id == kSectionCycles)
            psx_cyc_batch_flush();
        const bool ok = !w->file && w->raw ? write_stored_in_place(w, s, cpu)
                                           : section_body(s, cpu, body) &&
                                                 boot_state_detail::write_section(w, s.id, body.data(), body.size());
        if (!ok) {
            machine_sections_set_vram_source(VramSource::readback);
            return 0;
        }
    }
    machine_sections_set_vram_source(VramSource::readback);
    return 1;
}

int boot_state_save(CPUState* cpu, uint32_t bios, uint32_t entry, const char* path)
{
    if (!path || !*path)
        return 0;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!save_to_buffer(cpu, bios, entry, &data, &size, 0))
        return 0;
    std::string error;
    const bool ok = host_write_file_atomic(path, data, size, &error);
    std::free(data);
    if (!ok)
        std::fprintf(stderr, "boot_state: save failed: %s\n", error.c_str());
    return ok ? 1 : 0;
}

int boot_state_save_buffer(CPUState* cpu, uint32_t bios, uint32_t entry, uint8_t** out_data, size_t* out_size)
{
    return save_to_buffer(cpu, bios, entry, out_data, out_size, 0);
}

int boot_state_save_buffer_raw(CPUState* cpu, uint32_t bios, uint32_t entry, uint8_t** out_data, size_t* out_size)
{
    return save_to_buffer(cpu, bios, entry, out_data, out_size, 1);
}

int boot_state_check_buffer(const void* data, size_t size, uint32_t bios, uint32_t entry, char* reason,
                            size_t reason_size)
{
    if (reason && reason_size)
        reason[0] = '\0';
    if (!data || size < kBootStateHeaderBytes) {
        append_reason(reason, reason_size, "missing_or_truncated");
        return 0;
    }
    if (size > kBootStateMaxBytes) {
        append_reason(reason, reason_size, "too_large");
        return 0;
    }
    LeReader in(static_cast<const uint8_t*>(data));
    BootStateHeader hd{};
    hd.magic = in.u32();
    hd.version = in.u32();
    hd.bios = in.u32();
    hd.entry = in.u32();
    hd.codegen_hash = in.u32();
    hd.abi_tag = in.u32();
    hd.codegen_ver = in.u32();
    bool ok = true;
    char text[96];
    auto fail = [&](int) {
        ok = false;
        append_reason(reason, reason_size, text);
    };
    if (hd.magic != kBootStateMagic)
        fail(std::snprintf(text, sizeof text, "magic=%08X(want %08X)", hd.magic, kBootStateMagic));
    if (hd.version != kBootStateVersion)
        fail(std::snprintf(text, sizeof text, "version=%u(want %u..%u)", hd.version, kBootStateVersion,
                           kBootStateVersion));
    if (hd.bios != bios)
        fail(std::snprintf(text, sizeof text, "bios=%08X(want %08X)", hd.bios, bios));
    if (hd.entry != entry)
        fail(std::snprintf(text, sizeof text, "entry=%08X(want %08X)", hd.entry, entry));
    if (hd.codegen_hash != kBootStateCodegenHash)
        fail(std::snprintf(text, sizeof text, "codegen_hash=%08X(want %08X)", hd.codegen_hash,
                           kBootStateCodegenHash));
    if (hd.abi_tag != kBootStateAbiTag)
        fail(std::snprintf(text, sizeof text, "abi_tag=%d(want %d)", int(hd.abi_tag), int(kBootStateAbiTag)));
    if (hd.codegen_ver != kBootStateCodegenVer)
        fail(std::snprintf(text, sizeof text, "codegen_ver=%u(want %u)", hd.codegen_ver, kBootStateCodegenVer));
    return ok ? 1 : 0;
}

namespace {

int load_buffer(const void* data, size_t size, uint32_t bios, uint32_t entry, CPUState* cpu, bool resumable)
{
    const Clock::time_point t0 = Clock::now();
    char reason[256];
    if (!boot_state_check_buffer(data, size, bios, entry, reason, sizeof reason)) {
        reject("%s", reason[0] ? reason : "unknown");
        return 0;
    }
    if (!cpu) {
        reject("%s", "no cpu context");
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t count = LeReader(bytes + 28).u32();

    // Framing first, over every section, so a truncated or overlong container is refused
    // before anything is inflated.
    std::vector<ParsedSection> parsed;
    std::vector<uint32_t> flags;
    size_t at = kBootStateHeaderBytes;
    char detail[96];
    for (uint32_t i = 0; i < count; ++i) {
        if (size - at < kBootStateSectionHeaderBytes) {
            std::snprintf(detail, sizeof detail, "section %u header past the end", i);
            reject("%s", detail);
            return 0;
        }
        LeReader in(bytes + at);
        ParsedSection p;
        p.id = in.u32();
        const uint32_t f = in.u32();
        const uint64_t length = in.u64();
        at += kBootStateSectionHeaderBytes;
        if (length > kBootStateMaxBytes || length > size - at || f > 1) {
            std::snprintf(detail, sizeof detail, "section %u (id %u) length %llu flags %u", i, p.id,
                          static_cast<unsigned long long>(length), f);
            reject("%s", detail);
            return 0;
        }
        p.body = bytes + at;
        p.size = size_t(length);
        at += p.size;
        parsed.push_back(std::move(p));
        flags.push_back(f);
    }

    // Only sections of known ids are inflated, each only when its inflated size could be
    // the section's, and all of them together no more than the container limit: a small
    // crafted file cannot make the loader allocate without bound.
    double inflate_ms = 0;
    size_t inflated_total = 0;
    bool seen[16] = {};
    for (size_t i = 0; i < parsed.size(); ++i) {
        ParsedSection& p = parsed[i];
        const MachineSection* s = machine_state_section(p.id);
        if (!s)
            continue;
        if (flags[i] == 1) {
            const Clock::time_point ti = Clock::now();
            const uint32_t raw = p.size >= 4 ? LeReader(p.body).u32() : 0;
            if (p.size < 4 || raw == 0 || raw > kBootStateMaxBytes || !s->size_ok(raw) ||
                raw > kBootStateMaxBytes - inflated_total) {
                std::snprintf(detail, sizeof detail, "section id %u inflated length %u", p.id, raw);
                reject("%s", detail);
                return 0;
            }
            inflated_total += raw;
            p.inflated.resize(raw);
            uLongf out_size = raw;
            uLong in_size = uLong(p.size - 4);
            const int z = uncompress2(p.inflated.data(), &out_size, p.body + 4, &in_size);
            if (z != Z_OK || out_size != raw || in_size != p.size - 4) {
                std::snprintf(detail, sizeof detail, "section id %u does not inflate", p.id);
                reject("%s", detail);
                return 0;
            }
            p.body = p.inflated.data();
            p.size = raw;
            inflate_ms += ms_since(ti);
        }
        if (!s->size_ok(p.size)) {
            std::snprintf(detail, sizeof detail, "%s section of %zu bytes", s->name, p.size);
            reject("%s", detail);
            return 0;
        }
        seen[p.id - 1] = true;
    }
    for (uint32_t id = 1; id <= 15; ++id) {
        const MachineSection* s = machine_state_section(id);
        if (s && s->required && !seen[id - 1]) {
            std::snprintf(detail, sizeof detail, "no %s section", s->name);
            reject("%s", detail);
            return 0;
        }
    }

    if (resumable) {
        for (const ParsedSection& p : parsed) {
            if (p.id != kSectionCpu)
                continue;
            const uint32_t pc = LeReader(p.body + offsetof(CPUState, pc)).u32();
            if (!state_resume_pc_valid(pc)) {
                std::snprintf(detail, sizeof detail, "resume pc=0x%08X (null/undispatchable)", pc);
                reject("%s", detail);
                return 0;
            }
        }
    }

    // Devices still check what their bodies mean; should one refuse, what was applied
    // before it goes back.
    MachineCopy copy;
    if (!take_copy(cpu, copy)) {
        reject("%s", "the machine could not be copied before the load");
        return 0;
    }
    double apply_ram = 0, apply_vram = 0, apply_spuram = 0, apply_other = 0;
    for (const ParsedSection& p : parsed) {
        const MachineSection* s = machine_state_section(p.id);
        if (!s)
            continue;
        const Clock::time_point ta = Clock::now();
        const bool ok = snapshot_section_read(s->section, p.body, p.size, cpu);
        if (ok && p.id == kSectionCpu)
            gte_canonicalize_cpu_state(cpu);
        const double t = ms_since(ta);
        (p.id == kSectionRam ? apply_ram : p.id == kSectionVram ? apply_vram
                                       : p.id == kSectionSpuRam ? apply_spuram
                                                                : apply_other) += t;
        if (!ok) {
            put_back(cpu, copy);
            ++s_rollbacks;
            std::snprintf(detail, sizeof detail, "%s section refused; machine put back as it was", s->name);
            reject("%s", detail);
            return 0;
        }
    }
    overlay_watch_invalidate_after_ram_restore();
    std::fprintf(stderr,
                 "savestate: load_timing read=0.0 inflate=%.1f apply_ram=%.1f apply_vram=%.1f apply_spuram=%.1f "
                 "apply_other=%.1f total=%.1f ms (file=%zu)\n",
                 inflate_ms, apply_ram, apply_vram, apply_spuram, apply_other, ms_since(t0), size);
    return 1;
}

int load_file(const char* path, uint32_t bios, uint32_t entry, CPUState* cpu, bool resumable)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        reject("missing %s", path ? path : "(null)");
        return 0;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < long(kBootStateHeaderBytes) || size > long(kBootStateMaxBytes)) {
        std::fprintf(stderr, "boot_state: reject \xE2\x80\x94 bad size %ld for %s\n", size, path);
        std::fclose(f);
        return 0;
    }
    std::vector<uint8_t> data(static_cast<size_t>(size));
    const bool read = std::fseek(f, 0, SEEK_SET) == 0 && std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    if (!read)
        return 0;
    return load_buffer(data.data(), data.size(), bios, entry, cpu, resumable);
}

} // namespace

int boot_state_load_buffer(const void* data, size_t size, uint32_t bios, uint32_t entry, CPUState* cpu)
{
    return load_buffer(data, size, bios, entry, cpu, false);
}

int boot_state_load_buffer_resumable(const void* data, size_t size, uint32_t bios, uint32_t entry, CPUState* cpu)
{
    return load_buffer(data, size, bios, entry, cpu, true);
}

int boot_state_load(const char* path, uint32_t bios, uint32_t entry, CPUState* cpu)
{
    return load_file(path, bios, entry, cpu, false);
}

int boot_state_load_resumable(const char* path, uint32_t bios, uint32_t entry, CPUState* cpu)
{
    return load_file(path, bios, entry, cpu, true);
}

uint32_t boot_state_last_vram_dirty_rows()
{
    return vram_mirror_last_dirty_rows();
}

int boot_state_last_vram_incremental()
{
    return vram_mirror_last_incremental();
}

void boot_state_vram_mirror_reset()
{
    vram_mirror_reset();
}

void boot_state_set_capture(const char* path, uint32_t bios, uint32_t entry)
{
    s_capture_path[0] = '\0';
    if (path)
        std::snprintf(s_capture_path, sizeof s_capture_path, "%s", path);
    s_capture_checksum = bios;
    s_capture_entry_pc = entry;
}

void boot_state_trigger_capture(CPUState* cpu)
{
    if (s_capture_path[0] == '\0')
        return;
    boot_state_save(cpu, s_capture_checksum, s_capture_entry_pc, s_capture_path);
    s_capture_path[0] = '\0';
}

uint64_t boot_state_rollback_count()
{
    return s_rollbacks;
}
