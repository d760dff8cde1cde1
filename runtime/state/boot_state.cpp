#include "runtime/state/boot_state.h"

#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/psx_cycles.h"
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
// Threads that deflate at most, this one included.
constexpr unsigned kMaxDeflateThreads = 8;

// One thing a compressed save deflates: a piece of a large body (deflated raw, with its
// Adler-32) or a whole smaller body (zlib's one-call stream, behind its u32 length).
// Room for a job's output, kept from one save to the next (see SaveBuffers): it grows when
// it must and is never cleared.
struct OutBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    size_t size = 0;

    // Room for n bytes, or null when there is none to be had.
    uint8_t* room(size_t n)
    {
        if (n > capacity) {
            bytes.reset(new (std::nothrow) uint8_t[n]);
            capacity = bytes ? n : 0;
        }
        return bytes.get();
    }
};

struct DeflateJob {
    const uint8_t* in = nullptr;
    size_t size = 0;
    bool piece = false;
    bool last = false; // the last piece of its body
    OutBuffer* out = nullptr;
    uLong adler = 0;
    bool ok = false;
};

// A thread's deflate stream, made on its first piece and reset for each further one (a
// reset stream deflates exactly as a new one).
struct PieceStream {
    z_stream z{};
    bool made = false;
    ~PieceStream()
    {
        if (made)
            deflateEnd(&z);
    }
};

void deflate_piece(PieceStream& s, DeflateJob& job)
{
    if (!s.made) {
        if (deflateInit2(&s.z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;
        s.made = true;
    } else if (deflateReset(&s.z) != Z_OK) {
        return;
    }
    const size_t bound = deflateBound(&s.z, uLong(job.size)) + 16;
    uint8_t* out = job.out->room(bound);
    if (!out)
        return;
    s.z.next_in = const_cast<Bytef*>(job.in);
    s.z.avail_in = uInt(job.size);
    s.z.next_out = out;
    s.z.avail_out = uInt(bound);
    const int r = deflate(&s.z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
    job.ok = job.last ? r == Z_STREAM_END : (r == Z_OK && s.z.avail_in == 0);
    job.out->size = s.z.total_out;
    job.adler = adler32(adler32(0, nullptr, 0), job.in, uInt(job.size));
}

void deflate_whole(DeflateJob& job)
{
    uLongf packed_size = compressBound(uLong(job.size));
    uint8_t* out = job.out->room(size_t(packed_size) + 4);
    if (!out)
        return;
    LeWriter(out).u32(uint32_t(job.size));
    job.ok = compress2(out + 4, &packed_size, job.in, uLong(job.size), 1) == Z_OK;
    job.out->size = size_t(packed_size) + 4;
}

// The jobs of one compressed save, run while they are still being added: helper threads
// (up to kMaxDeflateThreads - 1) take the next job not yet taken as soon as there is one,
// and once every job is in, this thread takes them too. Jobs live in a deque, which keeps
// them where they are as more are added. Should no thread be had, this one does them all.
class DeflateQueue {
public:
    DeflateQueue()
    {
        const unsigned helpers = std::min(std::max(1u, std::thread::hardware_concurrency()), kMaxDeflateThreads) - 1;
        try {
            for (unsigned t = 0; t < helpers; ++t)
                threads_.emplace_back([this] { work(); });
        } catch (...) {
            // No more threads to be had: those there are do the rest.
        }
    }
    ~DeflateQueue() { finish(); }

    // A new job; its inputs stay put until finish().
    DeflateJob& add()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return jobs_.emplace_back();
    }
    // The jobs added so far may be taken.
    void publish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ready_ = jobs_.size();
        }
        more_.notify_all();
    }
    // Every job is in: this thread helps, then waits for the rest.
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (closed_)
                return;
            ready_ = jobs_.size();
            closed_ = true;
        }
        more_.notify_all();
        work();
        for (std::thread& t : threads_)
            t.join();
        threads_.clear();
    }
    const DeflateJob& operator[](size_t i) const { return jobs_[i]; }
    size_t size() const { return jobs_.size(); }

private:
    void work()
    {
        PieceStream stream;
        for (;;) {
            DeflateJob* job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                more_.wait(lock, [this] { return next_ < ready_ || closed_; });
                if (next_ >= ready_)
                    return;
                job = &jobs_[next_++];
            }
            if (job->piece)
                deflate_piece(stream, *job);
            else
                deflate_whole(*job);
        }
    }

    std::mutex mutex_;
    std::condition_variable more_;
    std::deque<DeflateJob> jobs_;
    size_t ready_ = 0, next_ = 0;
    bool closed_ = false;
    std::vector<std::thread> threads_;
};

// The bodies of a compressed save, each with the jobs that compress it.
struct PackedBody {
    uint32_t id = 0;
    std::vector<uint8_t>* bytes = nullptr;
    size_t first_job = 0, jobs = 0; // jobs[first_job, first_job + jobs)
};

// The bodies and deflated pieces of compressed saves, kept from one save to the next (one
// save at a time): they are megabytes, and taking them afresh each time costs every save
// the page faults of fresh memory.
struct SaveBuffers {
    std::mutex busy;
    std::deque<std::vector<uint8_t>> bodies; // by section
    std::deque<OutBuffer> outputs;           // by job; a deque keeps them in place as it grows
};

SaveBuffers& save_buffers()
{
    static SaveBuffers buffers;
    return buffers;
}

} // namespace

namespace boot_state_detail {

bool compressed_body(size_t length, bool raw)
{
    return !raw && length >= kCompressMin && length <= 0xFFFFFFFFu;
}

bool write_section(BootStateWriter* w, uint32_t id, const uint8_t* bytes, size_t length)
{
    if (compressed_body(length, w->raw != 0)) {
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

namespace {

using boot_state_detail::compressed_body;
using boot_state_detail::write_section;

// A body's section from its finished jobs: the pieces behind the zlib header and before the
// whole body's Adler-32, or the one-call stream; where a job failed, the body is compressed
// again in one call here, or else stored.
bool put_packed_section(BootStateWriter* w, const PackedBody& b, const DeflateQueue& jobs)
{
    auto job = [&](size_t i) -> const DeflateJob& { return jobs[b.first_job + i]; };
    bool ok = b.jobs != 0;
    for (size_t i = 0; i < b.jobs; ++i)
        ok = ok && job(i).ok;
    if (!ok)
        return write_section(w, b.id, b.bytes->data(), b.bytes->size());
    if (!job(0).piece)
        return put_section_header(w, b.id, 1, job(0).out->size) && writer_put(w, job(0).out->bytes.get(), job(0).out->size);
    uLong whole = job(0).adler;
    size_t total = 4 + 2 + 4;
    for (size_t i = 0; i < b.jobs; ++i) {
        if (i > 0)
            whole = adler32_combine(whole, job(i).adler, z_off_t(job(i).size));
        total += job(i).out->size;
    }
    uint8_t head[6];
    LeWriter(head).u32(uint32_t(b.bytes->size()));
    head[4] = 0x78; // deflate, 32 KiB window
    head[5] = 0x01; // fastest, no dictionary; (0x78 << 8 | 0x01) % 31 == 0
    if (!put_section_header(w, b.id, 1, total) || !writer_put(w, head, sizeof head))
        return false;
    for (size_t i = 0; i < b.jobs; ++i)
        if (!writer_put(w, job(i).out->bytes.get(), job(i).out->size))
            return false;
    uint8_t tail[4];
    for (int k = 0; k < 4; ++k)
        tail[k] = uint8_t(whole >> (24 - 8 * k));
    return writer_put(w, tail, sizeof tail);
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
    if (w->raw) {
        std::vector<uint8_t> body;
        for (size_t i = 0; i < count; ++i) {
            const MachineSection& s = all[i];
            // The clock goes in with every cycle already charged.
            if (s.id == kSectionCycles)
                psx_cyc_batch_flush();
            const bool ok = !w->file ? write_stored_in_place(w, s, cpu)
                                     : section_body(s, cpu, body) && write_section(w, s.id, body.data(), body.size());
            if (!ok) {
                machine_sections_set_vram_source(VramSource::readback);
                return 0;
            }
        }
        machine_sections_set_vram_source(VramSource::readback);
        return 1;
    }
    // Compressed: the bodies taken in the order of the sections, each deflated (in pieces,
    // side by side) while the next ones are taken, then the sections written in order.
    SaveBuffers& buffers = save_buffers();
    const std::lock_guard<std::mutex> lock(buffers.busy);
    while (buffers.bodies.size() < count)
        buffers.bodies.emplace_back();
    std::vector<PackedBody> bodies(count);
    DeflateQueue jobs;
    auto add_job = [&]() -> DeflateJob& {
        if (buffers.outputs.size() <= jobs.size())
            buffers.outputs.emplace_back();
        DeflateJob& job = jobs.add();
        job.out = &buffers.outputs[jobs.size() - 1];
        return job;
    };
    for (size_t i = 0; i < count; ++i) {
        const MachineSection& s = all[i];
        if (s.id == kSectionCycles)
            psx_cyc_batch_flush();
        PackedBody& b = bodies[i];
        b.id = s.id;
        b.bytes = &buffers.bodies[i];
        if (!section_body(s, cpu, *b.bytes)) {
            machine_sections_set_vram_source(VramSource::readback);
            return 0;
        }
        const size_t length = b.bytes->size();
        b.first_job = jobs.size();
        if (length >= kParallelMin && length <= 0xFFFFFFFFu) {
            for (size_t at = 0; at < length; at += kPieceBytes) {
                DeflateJob& job = add_job();
                job.in = b.bytes->data() + at;
                job.size = std::min(kPieceBytes, length - at);
                job.piece = true;
                job.last = at + job.size == length;
            }
        } else if (compressed_body(length, false)) {
            DeflateJob& job = add_job();
            job.in = b.bytes->data();
            job.size = length;
        }
        b.jobs = jobs.size() - b.first_job;
        jobs.publish();
    }
    machine_sections_set_vram_source(VramSource::readback);
    jobs.finish();
    for (const PackedBody& b : bodies) {
        const bool ok = b.jobs ? put_packed_section(w, b, jobs)
                               : put_section_header(w, b.id, 0, b.bytes->size()) &&
                                     writer_put(w, b.bytes->data(), b.bytes->size());
        if (!ok)
            return 0;
    }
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
    char detail[256];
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
        char why[128];
        const bool ok = snapshot_section_read(s->section, p.body, p.size, cpu, why, sizeof why);
        if (ok && p.id == kSectionCpu)
            gte_canonicalize_cpu_state(cpu);
        const double t = ms_since(ta);
        (p.id == kSectionRam ? apply_ram : p.id == kSectionVram ? apply_vram
                                       : p.id == kSectionSpuRam ? apply_spuram
                                                                : apply_other) += t;
        if (!ok) {
            put_back(cpu, copy);
            ++s_rollbacks;
            std::snprintf(detail, sizeof detail, "%s section refused: %s; machine put back as it was", s->name, why);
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
