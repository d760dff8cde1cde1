// Every field of every section of a machine snapshot at the ends of what it may hold. Each
// section lists its fields with their places and bounds (a writing pass hands them to a
// sink), so the table below is the sections' own: for each field, its smallest and largest
// values must load and leave a machine that runs a field of guest time in about the time
// the machine's own values take, and a value one past must be refused through the
// container with the section and the field named and the machine left exactly as it was.
// Fields any value of their width may hold are tried run by run, all of a run at once, at
// the extremes of their bits. Two machines are tried: a quiet one, and one where the
// devices are at work (divided clocks with remainders, an upload into VRAM and a read from
// it, a DMA channel waiting for the MDEC, a delayed completion, a collecting MDEC command,
// a sounding voice, a drive command, a pad transfer).
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/timers.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/machine_sections.h"
#include "tests/runtime/state/state_rig.h"

using namespace state_rig;
using Bytes = std::vector<uint8_t>;

namespace {

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A field of guest time: every register of every device read once, then the clock moved on
// by a video field, the devices serviced as guest code would have them, and the registers
// read again.
void read_registers()
{
    const PsxDeviceTable& table = psx_device_table();
    for (u32 i = 0; i < table.count; ++i)
        for (const PsxDeviceRange& r : table.entries[i].ranges)
            for (u32 a = r.first; r.first <= r.last && a <= r.last; a += 4)
                (void)psx_read_word(a);
}

void run_a_field()
{
    read_registers();
    for (u64 left = kVblankCyclesNtsc; left > 0;) {
        const u32 step = u32(std::min<u64>(left, kServiceHorizonCap));
        psx_advance_cycles(step);
        left -= step;
    }
    psx_devices_mmio_sync();
    read_registers();
}

// What a restore does after the container has applied its sections.
void resync(CPUState* ctx)
{
    psx_cycles_resync_after_restore(ctx);
    interrupts_resync_after_restore();
}

Bytes section_body(const MachineSection& s, CPUState* ctx)
{
    Bytes body(snapshot_section_bytes(s.section, ctx));
    EXPECT_TRUE(snapshot_section_write(s.section, body.data(), body.size(), ctx)) << s.name;
    return body;
}

std::vector<SnapshotField> fields_of(const MachineSection& s, CPUState* ctx, size_t size)
{
    std::vector<SnapshotField> fields;
    Bytes body(size);
    SnapshotCodec io = SnapshotCodec::writing(body.data(), body.size());
    io.set_cpu(ctx);
    io.set_field_sink(
        [](void* to, const SnapshotField& f) { static_cast<std::vector<SnapshotField>*>(to)->push_back(f); }, &fields);
    EXPECT_TRUE(s.section(io)) << s.name;
    return fields;
}

// A container's sections rebuilt, the one of `id` with another body (a raw container
// stores every body as it is).
Bytes with_body(const Bytes& container, uint32_t id, const Bytes& body)
{
    Bytes out(container.begin(), container.begin() + long(kBootStateHeaderBytes));
    size_t at = kBootStateHeaderBytes;
    while (at + kBootStateSectionHeaderBytes <= container.size()) {
        uint32_t sid = 0;
        uint64_t length = 0;
        std::memcpy(&sid, &container[at], 4);
        std::memcpy(&length, &container[at + 8], 8);
        const size_t start = at + kBootStateSectionHeaderBytes;
        if (sid == id) {
            Bytes head(container.begin() + long(at), container.begin() + long(start));
            const uint64_t n = body.size();
            std::memcpy(&head[8], &n, 8);
            out.insert(out.end(), head.begin(), head.end());
            out.insert(out.end(), body.begin(), body.end());
        } else {
            out.insert(out.end(), container.begin() + long(at), container.begin() + long(start + length));
        }
        at = start + size_t(length);
    }
    return out;
}

void put(Bytes& body, size_t offset, u8 width, u64 bits)
{
    for (u8 i = 0; i < width; ++i)
        body[offset + i] = u8(bits >> (8 * i));
}

std::string field_name(const SnapshotField& f)
{
    return std::string(f.name) + (f.index >= 0 ? "[" + std::to_string(f.index) + "]" : "");
}

struct Probe {
    std::string what;
    u64 bits;
    bool in_bound;
};

// The smallest and largest values of a field's bound and the ones just past them that its
// width can hold.
std::vector<Probe> probes_of(const SnapshotField& f)
{
    const unsigned bits = 8u * f.width;
    const u64 all = bits == 64 ? ~u64(0) : (u64(1) << bits) - 1;
    std::vector<Probe> out;
    if (f.is_signed) {
        const i64 type_min = -(i64(1) << (bits - 1)), type_max = (i64(1) << (bits - 1)) - 1;
        const i64 lo = i64(f.lo), hi = i64(f.hi);
        out.push_back({"smallest " + std::to_string(lo), u64(lo) & all, true});
        out.push_back({"largest " + std::to_string(hi), u64(hi) & all, true});
        if (lo > type_min)
            out.push_back({"one below " + std::to_string(lo - 1), u64(lo - 1) & all, false});
        if (hi < type_max)
            out.push_back({"one past " + std::to_string(hi + 1), u64(hi + 1) & all, false});
    } else if (f.mask != all) {
        out.push_back({"no bits", 0, true});
        out.push_back({"every bit it may have", f.mask, true});
        const u64 outside = all & ~f.mask;
        out.push_back({"a bit outside", f.mask | (outside & (0 - outside)), false});
    } else {
        out.push_back({"smallest " + std::to_string(f.lo), f.lo, true});
        out.push_back({"largest " + std::to_string(f.hi), f.hi, true});
        if (f.lo > 0)
            out.push_back({"one below " + std::to_string(f.lo - 1), f.lo - 1, false});
        if (f.hi < all)
            out.push_back({"one past " + std::to_string(f.hi + 1), f.hi + 1, false});
    }
    return out;
}

// The MDEC section's last two header fields give the lengths of the arrays behind the
// header (its input halfwords, its output bytes): a body with another length has them at
// that length.
bool resizes_body(const MachineSection& s, const SnapshotField& f)
{
    return s.id == kSectionMdec && f.name &&
           (std::strcmp(f.name, "input_count") == 0 || std::strcmp(f.name, "output_size") == 0);
}

Bytes mdec_body_with(const Bytes& body, const std::vector<SnapshotField>& fields, const SnapshotField& f, u64 value)
{
    size_t count_at = 0, size_at = 0;
    for (const SnapshotField& g : fields) {
        if (g.name && std::strcmp(g.name, "input_count") == 0)
            count_at = g.offset;
        if (g.name && std::strcmp(g.name, "output_size") == 0)
            size_at = g.offset;
    }
    u32 count = 0, size = 0;
    std::memcpy(&count, &body[count_at], 4);
    std::memcpy(&size, &body[size_at], 4);
    (f.offset == count_at ? count : size) = u32(value);
    const size_t header = size_at + 4 + 8;  // output_size, then the age of the last decode
    Bytes out(body.begin(), body.begin() + long(header));
    std::memcpy(&out[count_at], &count, 4);
    std::memcpy(&out[size_at], &size, 4);
    out.resize(header + 2 * size_t(count) + size);
    return out;
}

// ---- The machines ----

void quiet(CPUState* ctx)
{
    fill(ctx, 5);
}

// Every device at work.
void busy(CPUState* ctx)
{
    fill(ctx, 9);
    // Counters on their divided clocks, with near targets and interrupts, run part way.
    const u32 kTargets[3] = {16, 0, 48};
    const u32 modes[3] = {kTimerClockSource0 | kTimerIrqOnTarget | kTimerIrqRepeat | kTimerResetOnTarget,
                          kTimerClockSource0 | kTimerIrqOnWrap | kTimerIrqRepeat,
                          kTimerClockSource1 | kTimerIrqOnTarget | kTimerIrqToggle | kTimerIrqRepeat};
    for (u32 t = 0; t < 3; ++t) {
        psx_write_word(kTimersBase + 16 * t + kTimerRegTarget, kTargets[t]);
        psx_write_word(kTimersBase + 16 * t + kTimerRegMode, modes[t]);
    }
    // An upload of 16 x 16 pixels with a few words sent, and a read of 4 x 2 from VRAM.
    psx_write_word(kGpuGp0, 0xC0000000);
    psx_write_word(kGpuGp0, 0x00100020);
    psx_write_word(kGpuGp0, 0x00020004);
    psx_write_word(kGpuGp0, 0xA0000000);
    psx_write_word(kGpuGp0, 0x00200040);
    psx_write_word(kGpuGp0, 0x00100010);
    for (u32 i = 0; i < 7; ++i)
        psx_write_word(kGpuGp0, 0x7FFF0000 | i);
    // A decode command collecting its halfwords, and channel 1 waiting for its output.
    psx_write_word(kMdecCommand, (MDEC_CMD_DECODE << MDEC_CMD_SHIFT) | 0x20);
    psx_write_word(kMdecCommand, 0x00010002);
    psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChMdecOut) | dpcr_enable_bit(kDmaChSpu));
    psx_write_word(kDmaBase + 16 * kDmaChMdecOut + kDmaRegMadr, 0x00100000);
    psx_write_word(kDmaBase + 16 * kDmaChMdecOut + kDmaRegBcr, 0x00020010);
    psx_write_word(kDmaBase + 16 * kDmaChMdecOut + kDmaRegChcr, kChcrStart | (kSyncBlocks << kChcrSyncShift));
    // Sixteen words to sound RAM: their completion waits.
    psx_write_word(kDmaBase + 16 * kDmaChSpu + kDmaRegMadr, 0x00110000);
    psx_write_word(kDmaBase + 16 * kDmaChSpu + kDmaRegBcr, 0x00010010);
    psx_write_word(kDmaBase + 16 * kDmaChSpu + kDmaRegChcr,
                   kChcrStart | kChcrFromRam | (kSyncBlocks << kChcrSyncShift));
    // A voice keyed on.
    psx_write_half(kSpuControl, 0xC000);
    psx_write_half(kSpuMainVolL, 0x3FFF);
    psx_write_half(spu_voice_reg(0, kSpuVoiceVolL), 0x3FFF);
    psx_write_half(spu_voice_reg(0, kSpuVoicePitch), 0x1000);
    psx_write_half(spu_voice_reg(0, kSpuVoiceStart), 0x0200);
    psx_write_half(spu_voice_reg(0, kSpuVoiceAdsr1), 0x80FF);
    psx_write_half(kSpuKeyOnLo, 1);
    // A drive command waiting for its response, and a byte shifting out to the pad.
    psx_write_byte(kCdromBase, 0);
    psx_write_byte(kCdromBase + 1, 0x01);
    psx_write_half(SIO_REG_CTRL, SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT);
    psx_write_byte(kSioBase, 0x01);
    for (int i = 0; i < 3; ++i) {
        psx_advance_cycles(333);
        psx_devices_mmio_sync();
    }
}

struct Machine {
    const char* name;
    void (*make)(CPUState*);
};
const Machine kMachines[] = {{"quiet", quiet}, {"busy", busy}};

class SectionBounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = boot();
        gpu_vram_dirty_set_tracking(0);
        boot_state_vram_mirror_reset();
    }

    Bytes save_raw()
    {
        uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(boot_state_save_buffer_raw(ctx, kBios, kEntry, &data, &size), 1);
        Bytes out(data, data + size);
        std::free(data);
        return out;
    }
    // Loads a container quietly; the log line of its timing is left out of the test's output.
    int load(const Bytes& container, std::string* log = nullptr)
    {
        ::testing::internal::CaptureStderr();
        const int ok = boot_state_load_buffer(container.data(), container.size(), kBios, kEntry, ctx);
        const std::string text = ::testing::internal::GetCapturedStderr();
        if (log)
            *log = text;
        if (ok)
            resync(ctx);
        return ok;
    }
    // The machine as its sections hold it, and back to that, section by section: a restore
    // between two tries that costs no container (no copy of the machine to put back).
    std::vector<Bytes> take()
    {
        std::vector<Bytes> bodies;
        for (const MachineSection& s : machine_state_sections())
            bodies.push_back(section_body(s, ctx));
        return bodies;
    }
    void restore(const std::vector<Bytes>& bodies)
    {
        size_t i = 0;
        for (const MachineSection& s : machine_state_sections()) {
            ASSERT_TRUE(snapshot_section_read(s.section, bodies[i].data(), bodies[i].size(), ctx)) << s.name;
            ++i;
        }
        resync(ctx);
    }
    // CPU milliseconds a field of guest time takes from the machine as it is now.
    double timed_field()
    {
        const double t0 = thread_cpu_ms();
        run_a_field();
        return thread_cpu_ms() - t0;
    }

    CPUState* ctx = nullptr;
};

TEST_F(SectionBounds, EveryFieldOfEverySectionLoadsAtTheEndsOfItsBoundAndIsRefusedOnePast)
{
    for (const Machine& m : kMachines) {
        SCOPED_TRACE(std::string("the ") + m.name + " machine");
        ctx = boot();
        m.make(ctx);
        const Bytes sane = save_raw();
        const std::vector<Bytes> saved = take();
        // The time a field takes with the machine's own values, at its best of three.
        double base_ms = 1e9;
        for (int i = 0; i < 3; ++i) {
            restore(saved);
            base_ms = std::min(base_ms, timed_field());
        }
        const double bound_ms = std::max(20 * base_ms, base_ms + 5);
        int loaded = 0, refused = 0, held_by_later_field = 0;
        for (const MachineSection& s : machine_state_sections()) {
            SCOPED_TRACE(std::string("section ") + s.name);
            restore(saved);
            const Bytes body = section_body(s, ctx);
            const std::vector<SnapshotField> fields = fields_of(s, ctx, body.size());
            const uint32_t before = fingerprint(ctx);

            // A loaded body: the machine runs a field within the bound.
            auto load_and_run = [&](const Bytes& b, const std::string& what, const SnapshotField* probed) {
                restore(saved);
                char why[128];
                if (!snapshot_section_read(s.section, b.data(), b.size(), ctx, why, sizeof why)) {
                    // A field whose bound follows from this one (a column from a width) may
                    // refuse the combination; the value itself must not be what is refused.
                    ASSERT_TRUE(probed != nullptr) << what << ": refused: " << why;
                    const std::string own = field_name(*probed) + "=";
                    ASSERT_NE(std::string(why).rfind(own, 0), 0u) << what << ": refused: " << why;
                    ++held_by_later_field;
                    return;
                }
                resync(ctx);
                const double ms = timed_field();
                EXPECT_LT(ms, bound_ms) << what << ": a field of guest time took " << ms << " ms (sane values: "
                                        << base_ms << " ms)";
                ++loaded;
            };

            for (const SnapshotField& f : fields) {
                if (!f.name || f.width == 0)
                    continue;
                for (const Probe& p : probes_of(f)) {
                    const std::string what = field_name(f) + " " + p.what;
                    Bytes b = body;
                    if (resizes_body(s, f))
                        b = mdec_body_with(body, fields, f, p.bits);
                    else
                        put(b, f.offset, f.width, p.bits);
                    if (p.in_bound) {
                        load_and_run(b, what, &f);
                        continue;
                    }
                    // One past: refused whole through the container, the section and the
                    // field named, nothing changed.
                    restore(saved);
                    std::string log;
                    EXPECT_EQ(load(with_body(sane, s.id, b), &log), 0) << what;
                    const std::string expected = std::string(s.name) + " section refused: " + field_name(f) + "=";
                    EXPECT_NE(log.find(expected), std::string::npos) << what << ": " << log;
                    EXPECT_EQ(fingerprint(ctx), before) << what;
                    ++refused;
                }
            }

            // Fields that may hold any value, run by run of one width: all of a run at once. A
            // field a check follows holds only what the check lets through (the table of the
            // next test).
            auto checked = [&](size_t k) {
                return k + 1 < fields.size() && fields[k + 1].width == 0 &&
                       fields[k + 1].offset == fields[k].offset + fields[k].width;
            };
            for (size_t i = 0; i < fields.size();) {
                size_t j = i;
                while (j < fields.size() && !fields[j].name && fields[j].width == fields[i].width && !checked(j) &&
                       fields[j].offset == fields[i].offset + (j - i) * fields[i].width)
                    ++j;
                if (j == i) {
                    ++i;
                    continue;
                }
                const u8 w = fields[i].width;
                const u64 top = u64(1) << (8 * w - 1);
                for (const u64 bits : {u64(0), ~u64(0), top, top - 1}) {
                    Bytes b = body;
                    for (size_t k = i; k < j; ++k)
                        put(b, fields[k].offset, w, bits);
                    char text[96];
                    std::snprintf(text, sizeof text, "%zu plain fields from offset %zu at 0x%llX", j - i,
                                  fields[i].offset, static_cast<unsigned long long>(bits));
                    load_and_run(b, text, nullptr);
                }
                i = j;
            }
        }
        EXPECT_GT(refused, 200) << "bounded fields tried one past their bound";
        EXPECT_GT(loaded, 10 * held_by_later_field) << "most values at the ends of a bound load on their own";
    }
}

// Checks that are no range, each found in its section's list: the field before the check
// at a value it lets through loads, at one it does not the section is refused through the
// container, naming the field. An instruction-cache tag holds a cached word's address in its
// own slot (or the reset tag), a card record only the commands the card answers.
TEST_F(SectionBounds, ChecksThatAreNoRangeRefuseByName)
{
    busy(ctx);
    const Bytes sane = save_raw();
    struct Check {
        uint32_t id;
        const char* name;
        u64 (*passing)(i32 index);
        u64 (*failing)(i32 index);
    };
    const Check checks[] = {
        {kSectionIcache, "tag", [](i32 i) -> u64 { return 0x80001000u + 4u * u32(i); },
         [](i32 i) -> u64 { return 0x80001000u + 4u * u32((i + 1) % kIcacheWords); }},
        {kSectionIcache, "tag", [](i32 i) -> u64 { return 0x9FFFF002u + 4u * u32(i); },
         [](i32 i) -> u64 { return 0xA0000000u + 4u * u32(i); }},
        {kSectionIcache, "tag", [](i32) -> u64 { return kIcacheInvalidTag; },
         [](i32 i) -> u64 { return 0x80001001u + 4u * u32(i); }},
        {kSectionSio, "card cmd", [](i32) -> u64 { return 0x57; }, [](i32) -> u64 { return 0x51; }},
    };
    int tried = 0;
    for (const Check& c : checks) {
        const MachineSection& s = *machine_state_section(c.id);
        ASSERT_EQ(load(sane), 1);
        const Bytes body = section_body(s, ctx);
        const std::vector<SnapshotField> fields = fields_of(s, ctx, body.size());
        for (size_t k = 1; k < fields.size(); ++k) {
            const SnapshotField& check = fields[k];
            const SnapshotField& f = fields[k - 1];
            if (check.width != 0 || std::strcmp(check.name, c.name) != 0)
                continue;
            // Of the many tags, the first, one inside and the last.
            if (c.id == kSectionIcache && check.index != 0 && check.index != 5 && check.index != kIcacheWords - 1)
                continue;
            const std::string what = field_name(check);
            SCOPED_TRACE(what);
            ASSERT_EQ(check.offset, f.offset + f.width) << "the check follows its field";
            Bytes b = body;
            put(b, f.offset, f.width, c.passing(check.index));
            ASSERT_EQ(load(sane), 1);
            char why[128];
            EXPECT_TRUE(snapshot_section_read(s.section, b.data(), b.size(), ctx, why, sizeof why)) << why;
            put(b, f.offset, f.width, c.failing(check.index));
            ASSERT_EQ(load(sane), 1);
            const uint32_t before = fingerprint(ctx);
            std::string log;
            EXPECT_EQ(load(with_body(sane, c.id, b), &log), 0);
            EXPECT_NE(log.find(std::string(s.name) + " section refused: " + what), std::string::npos) << log;
            EXPECT_EQ(fingerprint(ctx), before);
            ++tried;
        }
    }
    EXPECT_EQ(tried, 3 * 3 + 3) << "three tags of each kind, three card records";

    // A body without the halfwords its count promises.
    ASSERT_EQ(load(sane), 1);
    const uint32_t before = fingerprint(ctx);
    Bytes mdec = section_body(*machine_state_section(kSectionMdec), ctx);
    mdec.pop_back();
    std::string log;
    EXPECT_EQ(load(with_body(sane, kSectionMdec, mdec), &log), 0);
    EXPECT_NE(log.find("mdec section refused: input_count"), std::string::npos) << log;
    EXPECT_EQ(fingerprint(ctx), before);
}

} // namespace
