// The snapshot container on the real machine: raw and compressed round trips byte for
// byte, the layout read back by the tests' own decoder, header checks and their reasons,
// and a container cut short or with a bit flipped is loaded whole or refused with the
// machine exactly as it was.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gpu_vram_dirty.h"
#include "runtime/sound/spu.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/machine_sections.h"
#include "tests/runtime/state/container_decoder.h"
#include "tests/runtime/state/state_rig.h"

using namespace state_rig;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes take(uint8_t* data, size_t size)
{
    Bytes out(data, data + size);
    std::free(data);
    return out;
}

Bytes save(CPUState* ctx, bool raw)
{
    uint8_t* data = nullptr;
    size_t size = 0;
    const int ok = raw ? boot_state_save_buffer_raw(ctx, kBios, kEntry, &data, &size)
                       : boot_state_save_buffer(ctx, kBios, kEntry, &data, &size);
    EXPECT_EQ(ok, 1);
    return take(data, size);
}

int load(const Bytes& b, CPUState* ctx)
{
    return boot_state_load_buffer(b.data(), b.size(), kBios, kEntry, ctx);
}

// The ids of the sections whose bodies differ (for failure messages).
std::string differing(const Bytes& a, const Bytes& b)
{
    const container::Decoded x = container::decode(a), y = container::decode(b);
    std::string out;
    for (const container::Section& s : x.sections) {
        const container::Section* t = y.find(s.id);
        if (!t || t->body != s.body)
            out += std::to_string(s.id) + " ";
    }
    return out;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

class Container : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx = boot();
        gpu_vram_dirty_set_tracking(0);
        boot_state_vram_mirror_reset();
        fill(ctx, 7);
    }
    CPUState* ctx = nullptr;
};

TEST_F(Container, RawAndCompressedRoundTripsAreByteExact)
{
    const Bytes packed = save(ctx, false);
    const Bytes raw = save(ctx, true);
    const uint32_t before = fingerprint(ctx);

    fill(ctx, 99);
    ASSERT_NE(fingerprint(ctx), before);
    ASSERT_EQ(load(packed, ctx), 1);
    EXPECT_EQ(fingerprint(ctx), before);
    const Bytes again = save(ctx, false);
    EXPECT_EQ(again, packed) << differing(again, packed);

    fill(ctx, 123);
    ASSERT_EQ(load(raw, ctx), 1);
    EXPECT_EQ(fingerprint(ctx), before);
    EXPECT_EQ(save(ctx, true), raw);
    EXPECT_LT(packed.size(), raw.size() / 4) << "the structured machine compresses";
}

TEST_F(Container, TheIndependentDecoderReadsTheLayout)
{
    const Bytes packed = save(ctx, false);
    const Bytes raw = save(ctx, true);
    const container::Decoded p = container::decode(packed), r = container::decode(raw);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_TRUE(r.ok) << r.error;
    const uint32_t header[9] = {0x50535842, 5, kBios, kEntry, 0xA4319B6F, 21, 10, 16, 0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p.header[i], header[i]) << "word " << i;
        EXPECT_EQ(r.header[i], header[i]) << "word " << i;
    }
    const std::vector<uint32_t> order = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 14};
    ASSERT_EQ(p.sections.size(), order.size());
    ASSERT_EQ(r.sections.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const container::Section &a = p.sections[i], &b = r.sections[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, order[i]);
        EXPECT_EQ(b.id, order[i]);
        EXPECT_EQ(a.body, b.body) << "raw and compressed hold the same body";
        EXPECT_EQ(b.flags, 0u) << "raw never compresses";
        EXPECT_EQ(b.length, b.body.size());
        EXPECT_EQ(a.flags, a.body.size() >= 256 ? 1u : 0u) << "bodies of 256 bytes and more are compressed";
    }
    // The bodies the container owns, against the machine itself.
    const container::Section* cpu = p.find(1);
    ASSERT_EQ(cpu->body.size(), 524u);
    EXPECT_EQ(std::memcmp(cpu->body.data(), ctx, 524), 0);
    EXPECT_EQ(std::memcmp(p.find(2)->body.data(), g_psx_memory.ram, kRamSize), 0);
    EXPECT_EQ(std::memcmp(p.find(3)->body.data(), g_psx_memory.scratchpad, 1024), 0);
    ASSERT_EQ(p.find(4)->body.size(), 12u);
    uint32_t irq[3];
    std::memcpy(irq, p.find(4)->body.data(), 12);
    EXPECT_EQ(irq[0], i_stat);
    EXPECT_EQ(irq[1], i_mask);
    EXPECT_EQ(p.find(5)->body.size(), 48u);
    uint64_t clock = 0;
    std::memcpy(&clock, p.find(6)->body.data(), 8);
    EXPECT_EQ(clock, psx_cycle_count);
    ASSERT_EQ(p.find(8)->body.size(), 1024u * 512u * 2u);
    EXPECT_EQ(std::memcmp(p.find(8)->body.data(), gpu_get_vram(), 1024 * 512 * 2), 0);
    ASSERT_EQ(p.find(10)->body.size(), spu_get_ram_bytes());
    EXPECT_EQ(std::memcmp(p.find(10)->body.data(), spu_get_ram_ptr(), spu_get_ram_bytes()), 0);
    EXPECT_EQ(p.find(12)->body.size(), 249u);
    EXPECT_EQ(p.find(14)->body.size(), 64u);
    EXPECT_EQ(p.find(16)->body.size(), 4096u);
    EXPECT_EQ(p.find(9)->body.size(), 3120u);
}

// The bytes of a compressed container are fixed by its bodies alone, so that saved files
// and other builds agree byte for byte: a body under 256 bytes is stored; one under 512 KiB
// is a u32 length and zlib's one-call stream at level 1; a larger one is a u32 length and a
// zlib stream (header 78 01, the Adler-32 at its end) whose deflate data is the body's
// 256 KiB pieces deflated each on its own at level 1 (raw deflate, 32 KiB window, memory
// level 8, default strategy), each ended by a sync flush and the last finished. Each
// section's bytes are rebuilt here from the raw container's body.
Bytes stored_form(const Bytes& body)
{
    Bytes out;
    if (body.size() < 256)
        return body;
    out.resize(4);
    put32(out, 0, uint32_t(body.size()));
    constexpr size_t kPiece = 256u << 10;
    if (body.size() < 2 * kPiece) {
        uLongf size = compressBound(uLong(body.size()));
        out.resize(4 + size);
        EXPECT_EQ(compress2(out.data() + 4, &size, body.data(), uLong(body.size()), 1), Z_OK);
        out.resize(4 + size);
        return out;
    }
    out.push_back(0x78);
    out.push_back(0x01);
    for (size_t at = 0; at < body.size(); at += kPiece) {
        const size_t n = std::min(kPiece, body.size() - at);
        const bool last = at + n == body.size();
        z_stream z{};
        EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
        Bytes piece(deflateBound(&z, uLong(n)) + 16);
        z.next_in = const_cast<Bytef*>(body.data() + at);
        z.avail_in = uInt(n);
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        EXPECT_EQ(deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
        piece.resize(z.total_out);
        deflateEnd(&z);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    const uLong adler = adler32(adler32(0, nullptr, 0), body.data(), uInt(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(adler >> shift));
    return out;
}

TEST_F(Container, CompressedSectionsHoldTheirFixedStreams)
{
    // Noise over part of RAM, VRAM and SPU RAM, as a played machine has, so that pieces
    // differ.
    uint32_t x = 0x2545F491;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (size_t i = 0; i < kRamSize / 3; i += 4) {
        const uint32_t v = next();
        std::memcpy(g_psx_memory.ram + i, &v, 4);
    }
    for (size_t i = 0; i < 1024 * 512; i += 3)
        gpu_get_vram()[i] = uint16_t(next());
    for (uint32_t i = 0; i < spu_get_ram_bytes(); i += 5)
        spu_get_ram_ptr()[i] = uint8_t(next());
    const Bytes packed = save(ctx, false);
    const container::Decoded r = container::decode(save(ctx, true));
    ASSERT_TRUE(r.ok) << r.error;
    size_t at = kBootStateHeaderBytes;
    for (const container::Section& raw : r.sections) {
        SCOPED_TRACE(raw.id);
        ASSERT_LE(at + kBootStateSectionHeaderBytes, packed.size());
        uint32_t id, flags;
        uint64_t length;
        std::memcpy(&id, packed.data() + at, 4);
        std::memcpy(&flags, packed.data() + at + 4, 4);
        std::memcpy(&length, packed.data() + at + 8, 8);
        at += kBootStateSectionHeaderBytes;
        ASSERT_EQ(id, raw.id);
        ASSERT_LE(at + length, packed.size());
        const Bytes expected = stored_form(raw.body);
        EXPECT_EQ(flags, raw.body.size() >= 256 ? 1u : 0u);
        EXPECT_TRUE(Bytes(packed.begin() + long(at), packed.begin() + long(at + length)) == expected)
            << "section of " << raw.body.size() << " bytes: " << length << " bytes stored, " << expected.size()
            << " expected";
        at += size_t(length);
    }
    EXPECT_EQ(at, packed.size());
}

TEST_F(Container, HeaderChecksNameEveryMismatchAndApplyNothing)
{
    const Bytes packed = save(ctx, false);
    char reason[256];
    EXPECT_EQ(boot_state_check_buffer(packed.data(), packed.size(), kBios, kEntry, reason, sizeof reason), 1);
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(boot_state_check_buffer(packed.data(), packed.size(), 0x11111111, 0x80020000, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "bios=1BADB002(want 11111111),entry=80010000(want 80020000)");
    EXPECT_EQ(boot_state_check_buffer(packed.data(), 20, kBios, kEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "missing_or_truncated");
    const uint32_t before = fingerprint(ctx);
    fill(ctx, 5);
    const uint32_t now = fingerprint(ctx);
    ASSERT_NE(now, before);
    EXPECT_EQ(boot_state_load_buffer(packed.data(), packed.size(), 0x11111111, kEntry, ctx), 0);
    EXPECT_EQ(fingerprint(ctx), now);

    // One header word changed at a time: the check of that word alone fails, with the found
    // value first, and the container is refused with nothing applied. The section count
    // and the reserved word are not checked.
    struct WordCase {
        int word;
        uint32_t value;
        const char* reason;
    } const words[] = {
        {0, 0x12345678, "magic=12345678(want 50535842)"},
        {1, 4, "version=4(want 5..5)"},
        {1, 6, "version=6(want 5..5)"},
        {2, 0x1BADB003, "bios=1BADB003(want 1BADB002)"},
        {3, 0x80010004, "entry=80010004(want 80010000)"},
        {4, 0xA4319B6E, "codegen_hash=A4319B6E(want A4319B6F)"},
        {4, 0, "codegen_hash=00000000(want A4319B6F)"},
        {5, 22, "abi_tag=22(want 21)"},
        {6, 11, "codegen_ver=11(want 10)"},
        {6, 9, "codegen_ver=9(want 10)"},
        {8, 0xFFFFFFFF, ""},
    };
    for (const WordCase& c : words) {
        SCOPED_TRACE(c.reason);
        Bytes other = packed;
        put32(other, size_t(c.word) * 4, c.value);
        const int ok = c.reason[0] == '\0';
        EXPECT_EQ(boot_state_check_buffer(other.data(), other.size(), kBios, kEntry, reason, sizeof reason), ok);
        EXPECT_STREQ(reason, c.reason);
        if (!ok) {
            EXPECT_EQ(load(other, ctx), 0);
            EXPECT_EQ(fingerprint(ctx), now);
        }
    }
    // Every word wrong at once: every text, in the order of the words, joined by commas.
    Bytes all = packed;
    const uint32_t wrong[7] = {0x12345678, 4, 0x1BADB003, 0x80010004, 0xA4319B6E, 22, 11};
    for (int i = 0; i < 7; ++i)
        put32(all, size_t(i) * 4, wrong[i]);
    EXPECT_EQ(boot_state_check_buffer(all.data(), all.size(), kBios, kEntry, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "magic=12345678(want 50535842),version=4(want 5..5),bios=1BADB003(want 1BADB002),"
                         "entry=80010004(want 80010000),codegen_hash=A4319B6E(want A4319B6F),abi_tag=22(want 21),"
                         "codegen_ver=11(want 10)");
    char small[24];
    EXPECT_EQ(boot_state_check_buffer(all.data(), all.size(), kBios, kEntry, small, sizeof small), 0);
    EXPECT_STREQ(small, "version=4(want 5..5)") << "texts that do not fit are dropped";
}

// The compression threshold: a body of 256 bytes or more is compressed unless the writer is
// raw; one byte less is stored. Each section is read back by the tests' own decoder.
TEST(ContainerSections, BodiesOfTwoHundredFiftySixBytesAndMoreAreCompressed)
{
    struct Case {
        size_t length;
        int raw;
        uint32_t flags;
    } const cases[] = {{0, 0, 0},   {1, 0, 0},    {255, 0, 0}, {256, 0, 1},
                       {257, 0, 1}, {4096, 0, 1}, {256, 1, 0}, {4096, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.raw ? " bytes, raw" : " bytes"));
        Bytes body(c.length);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] = uint8_t(i % 7);
        BootStateWriter w;
        w.raw = c.raw;
        ASSERT_TRUE(boot_state_detail::write_section(&w, 9, body.data(), body.size()));
        // A header naming one section in front, for the decoder.
        Bytes whole(36 + w.used, 0);
        put32(whole, 28, 1);
        std::memcpy(whole.data() + 36, w.data, w.used);
        std::free(w.data);
        const container::Decoded d = container::decode(whole);
        ASSERT_TRUE(d.ok) << d.error;
        ASSERT_EQ(d.sections.size(), 1u);
        EXPECT_EQ(d.sections[0].id, 9u);
        EXPECT_EQ(d.sections[0].flags, c.flags);
        EXPECT_EQ(d.sections[0].body, body);
        if (c.flags == 0) {
            EXPECT_EQ(d.sections[0].length, c.length);
        }
    }
}

// Sections built by hand: the rules a crafted container meets.
struct Crafted {
    Bytes bytes;
    explicit Crafted(const container::Decoded& from, uint32_t count)
    {
        for (int i = 0; i < 9; ++i)
            word(i == 7 ? count : from.header[i]);
    }
    void word(uint32_t v)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        put32(bytes, at, v);
    }
    void stored(uint32_t id, const Bytes& body)
    {
        word(id);
        word(0);
        word(uint32_t(body.size()));
        word(0);
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
};

TEST_F(Container, SectionRulesOfACraftedContainer)
{
    const container::Decoded d = container::decode(save(ctx, true));
    ASSERT_TRUE(d.ok);
    auto build = [&](auto edit, uint32_t count = 16) {
        Crafted c(d, count);
        for (const container::Section& s : d.sections)
            edit(c, s);
        return c.bytes;
    };
    const uint32_t machine = fingerprint(ctx);
    fill(ctx, 77);
    const uint32_t other = fingerprint(ctx);

    // Without the optional instruction-cache section it loads; without any of 1-15 it is
    // refused before anything is applied.
    Bytes no_icache = build([](Crafted& c, const container::Section& s) {
        if (s.id != 16)
            c.stored(s.id, s.body);
    }, 15);
    ASSERT_EQ(load(no_icache, ctx), 1);
    for (uint32_t missing : {1u, 7u, 14u}) {
        SCOPED_TRACE(missing);
        fill(ctx, 77);
        Bytes without = build([&](Crafted& c, const container::Section& s) {
            if (s.id != missing)
                c.stored(s.id, s.body);
        }, 15);
        EXPECT_EQ(load(without, ctx), 0);
        EXPECT_EQ(fingerprint(ctx), other);
    }
    // An 8-byte interrupt section sets the cycles since the blank to 0.
    fill(ctx, 77);
    Bytes short_irq = build([](Crafted& c, const container::Section& s) {
        c.stored(s.id, s.id == 4 ? Bytes(s.body.begin(), s.body.begin() + 8) : s.body);
    });
    interrupts_set_cycles_since_vblank(1234);
    ASSERT_EQ(load(short_irq, ctx), 1);
    EXPECT_EQ(interrupts_get_cycles_since_vblank(), 0u);
    // Unknown ids are skipped; a count smaller than the sections present ignores the rest.
    fill(ctx, 77);
    Bytes unknown = build([](Crafted& c, const container::Section& s) {
        c.stored(s.id, s.body);
        if (s.id == 3)
            c.stored(40, Bytes(10, 0xEE));
    }, 17);
    EXPECT_EQ(load(unknown, ctx), 1);
    EXPECT_EQ(fingerprint(ctx), machine);
    fill(ctx, 77);
    Bytes extra = build([](Crafted& c, const container::Section& s) { c.stored(s.id, s.body); });
    extra.insert(extra.end(), 40, 0xAB);
    EXPECT_EQ(load(extra, ctx), 1) << "bytes after the counted sections are not read";
    // A wrong size anywhere refuses the whole container (one byte more breaks every size
    // rule but the MDEC's, which takes a longer body).
    for (uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 16u}) {
        SCOPED_TRACE(id);
        fill(ctx, 77);
        Bytes wrong = build([&](Crafted& c, const container::Section& s) {
            Bytes body = s.body;
            if (s.id == id)
                body.push_back(0);
            c.stored(s.id, body);
        });
        EXPECT_EQ(load(wrong, ctx), 0);
        EXPECT_EQ(fingerprint(ctx), other);
    }
}

// Every device of the machine's device table that has state is saved: its snapshot column
// is the body of exactly one section, and the only bodies that are no device's are the two
// the container owns.
TEST(MachineSections, EveryDeviceSectionOfTheTableIsSavedOnce)
{
    const PsxDeviceTable& t = psx_device_table();
    std::set<std::string> container_owned;
    for (const MachineSection& s : machine_state_sections()) {
        int rows = 0;
        for (u32 i = 0; i < t.count; ++i)
            rows += t.entries[i].snapshot == s.section ? 1 : 0;
        if (rows == 0)
            container_owned.insert(s.name);
        EXPECT_LE(rows, 1) << s.name;
    }
    EXPECT_EQ(container_owned, (std::set<std::string>{"vram", "spu_ram"}));
    for (u32 i = 0; i < t.count; ++i) {
        if (!t.entries[i].snapshot)
            continue;
        int sections = 0;
        for (const MachineSection& s : machine_state_sections())
            sections += s.section == t.entries[i].snapshot ? 1 : 0;
        EXPECT_EQ(sections, 1) << t.entries[i].name;
    }
}

// Sections that would inflate to more than the container limit together are refused before
// they are inflated: many copies of a compressed RAM section (2 MiB each from a few KiB).
TEST_F(Container, InflatedSectionsAreBoundedTogether)
{
    const container::Decoded d = container::decode(save(ctx, false));
    ASSERT_TRUE(d.ok);
    Bytes packed = save(ctx, false);
    // The compressed RAM section as written: header and body.
    size_t at = 36, ram_at = 0, ram_len = 0;
    for (const container::Section& s : d.sections) {
        if (s.id == 2) {
            ram_at = at;
            ram_len = 16 + size_t(s.length);
        }
        at += 16 + size_t(s.length);
    }
    ASSERT_NE(ram_len, 0u);
    const Bytes ram(packed.begin() + long(ram_at), packed.begin() + long(ram_at + ram_len));
    Bytes bomb(packed.begin(), packed.begin() + 36);
    put32(bomb, 28, 40);
    for (int i = 0; i < 40; ++i)
        bomb.insert(bomb.end(), ram.begin(), ram.end());
    fill(ctx, 3);
    const uint32_t before = fingerprint(ctx);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(load(bomb, ctx), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("section id 2 inflated length 2097152"), std::string::npos) << log;
    EXPECT_EQ(fingerprint(ctx), before);
}

// A device that refuses its body after sections before it were applied: the machine is
// put back exactly (r0 must read zero; section 1 comes first, so the refusal is made to
// happen last by sending a second, bad CPU section after all the others).
TEST_F(Container, ADeviceRefusalPutsTheMachineBack)
{
    const container::Decoded d = container::decode(save(ctx, true));
    fill(ctx, 31);
    const uint32_t before = fingerprint(ctx);
    const std::string parts = fingerprint_parts(ctx);
    const uint64_t rollbacks = boot_state_rollback_count();
    Crafted c(d, 17);
    for (const container::Section& s : d.sections)
        c.stored(s.id, s.body);
    Bytes bad_cpu = d.find(1)->body;
    bad_cpu[0] = 1;  // r0 = 1
    c.stored(1, bad_cpu);
    EXPECT_EQ(load(c.bytes, ctx), 0);
    EXPECT_EQ(boot_state_rollback_count(), rollbacks + 1);
    EXPECT_EQ(fingerprint(ctx), before) << parts << "\n" << fingerprint_parts(ctx);
}

TEST_F(Container, EveryPrefixIsRefusedWithTheMachineUnchanged)
{
    const Bytes packed = save(ctx, false);
    fill(ctx, 41);
    const uint32_t before = fingerprint(ctx);
    CPUState cpu = *ctx;
    ASSERT_LT(packed.size(), 200000u);
    for (size_t n = 0; n < packed.size(); ++n) {
        ASSERT_EQ(boot_state_load_buffer(packed.data(), n, kBios, kEntry, ctx), 0) << n;
        ASSERT_EQ(std::memcmp(&cpu, ctx, sizeof cpu), 0) << n;
        if (n % 4099 == 0) {
            ASSERT_EQ(fingerprint(ctx), before) << n;
        }
    }
    EXPECT_EQ(fingerprint(ctx), before);
    EXPECT_EQ(load(packed, ctx), 1);
}

TEST_F(Container, BitFlipsLoadWholeOrChangeNothing)
{
    const Bytes packed = save(ctx, false);
    const container::Decoded d = container::decode(packed);
    ASSERT_TRUE(d.ok);
    // Every bit of the header, every section header, every length prefix and stored body;
    // a stride through the compressed streams.
    // bit, section id (0: header), whether it is in the section's header
    struct Bit {
        size_t bit;
        uint32_t id;
        bool in_header;
    };
    std::vector<Bit> bits;
    size_t at = 36;
    for (size_t b = 0; b < 36 * 8; ++b)
        bits.push_back({b, 0, true});
    for (const container::Section& s : d.sections) {
        for (size_t b = 0; b < 16 * 8; ++b)
            bits.push_back({at * 8 + b, s.id, true});
        at += 16;
        const size_t whole = s.flags == 1 ? 4 : size_t(s.length);
        for (size_t b = 0; b < whole * 8; b += s.flags == 1 ? 1 : 7)
            bits.push_back({at * 8 + b, s.id, false});
        for (size_t b = whole * 8; b < size_t(s.length) * 8; b += 1999)
            bits.push_back({at * 8 + b, s.id, false});
        at += size_t(s.length);
    }
    fill(ctx, 43);
    int loaded = 0, refused = 0;
    for (const auto& [bit, id, in_header] : bits) {
        Bytes flipped = packed;
        flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
        const uint32_t now = fingerprint(ctx);
        if (load(flipped, ctx) == 0) {
            ASSERT_EQ(fingerprint(ctx), now) << "bit " << bit << " in section " << id;
            ++refused;
            continue;
        }
        // Loaded: the result is the container's alone, whatever the machine was before.
        ++loaded;
        // A flipped id of the optional section 16 makes it unknown: the container then
        // simply has none, and the instruction-cache tags stay.
        const uint32_t skip = id == 16 && in_header ? 16 : 0;
        const uint32_t result = fingerprint(ctx, skip);
        const std::string result_parts = fingerprint_parts(ctx);
        fill(ctx, 44);
        ASSERT_EQ(load(flipped, ctx), 1) << "bit " << bit;
        ASSERT_EQ(fingerprint(ctx, skip), result) << "bit " << bit << " in section " << id << "\n"
                                             << result_parts << "\n" << fingerprint_parts(ctx);
        fill(ctx, 43);
    }
    EXPECT_GT(refused, 1000);
    EXPECT_GT(loaded, 0) << "flips in the reserved word and stored values load";
}

TEST_F(Container, RawSavesCopyOnlyTheRowsDrawnSinceTheLast)
{
    gpu_vram_dirty_set_tracking(1);
    boot_state_vram_mirror_reset();
    Bytes first = save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_incremental(), 0) << "an invalid mirror is filled whole";
    save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_incremental(), 1);
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 0u);
    u16* vram = gpu_get_vram();
    vram[100 * 1024 + 5] ^= 0x1234;
    gpu_vram_dirty_mark_rows(100, 1);
    const Bytes after = save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_incremental(), 1);
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 1u);
    const container::Decoded d = container::decode(after);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(std::memcmp(d.find(8)->body.data(), vram, 1024 * 512 * 2), 0);
    // A load with tracking on makes the mirror the loaded picture.
    ASSERT_EQ(load(first, ctx), 1);
    save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_incremental(), 1);
    EXPECT_EQ(boot_state_last_vram_dirty_rows(), 0u);
    gpu_vram_dirty_mark_all();
    save(ctx, true);
    EXPECT_EQ(boot_state_last_vram_incremental(), 0) << "more than 511 dirty rows copy all";
    gpu_vram_dirty_set_tracking(0);
}

TEST_F(Container, FileSaveAndLoad)
{
    const std::string path = ::testing::TempDir() + "container_file_test.pst";
    ASSERT_EQ(boot_state_save(ctx, kBios, kEntry, path.c_str()), 1);
    const uint32_t before = fingerprint(ctx);
    fill(ctx, 8);
    ASSERT_EQ(boot_state_load(path.c_str(), kBios, kEntry, ctx), 1);
    EXPECT_EQ(fingerprint(ctx), before);
    EXPECT_EQ(boot_state_load("/nonexistent/x.pst", kBios, kEntry, ctx), 0);
    std::remove(path.c_str());
}

} // namespace
