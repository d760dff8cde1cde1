// The GPU list walker going lazily (its steps no events of their own, the walk brought up to
// the clock wherever something could see it) leaves the machine as the walker stepped at
// every step's own service: over a table of list shapes, a guest that charges time in plain
// adds and in translated blocks, reads GPUSTAT, the channel's registers, DICR and I_STAT,
// writes GP0 itself, and stores into the list while it walks (its headers, its words, the
// end cut short) sees the same at every access: the same clock, the same value, the GPU with
// the same words in the same order; the completion interrupt comes on the same cycle, and
// RAM, the DMA and counter sections and the clock end the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/gpu/gpu_device_row.h"
#include "runtime/machine/device_ports.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/timers.h"
#include "tests/runtime/machine/device_rig.h"
#include "tests/support/test_support.h"

namespace {

using test_support::fnv1a;

constexpr u32 kDmaChcr2 = kDmaBase + 0x28;
constexpr u32 kDmaMadr2 = kDmaBase + 0x20;
constexpr u32 kEnd = 0xFFFFFF;

u32 header(u32 words, u32 next)
{
    return (words << 24) | (next & 0xFFFFFF);
}

// ---- A GPU whose status is what it has taken ----

// Every word, source and node notice the GPU took, folded in order: its status read answers
// the fold, so that a read sees whether the GPU has taken the same, in the same order.
struct GpuSeen {
    u64 fold = 0;
    u64 words = 0;
    u64 nodes = 0;
};
GpuSeen s_gpu;

void take(u32 kind, u32 value)
{
    const u32 item[2] = {kind, value};
    s_gpu.fold = fnv1a(item, sizeof item, s_gpu.fold ^ 0x9E3779B97F4A7C15ull);
}
void gpu_source(i32 address)
{
    take(1, static_cast<u32>(address));
}
void gpu_word(u32 word)
{
    ++s_gpu.words;
    take(2, word);
}
void gpu_node(u32 node, u32 count)
{
    ++s_gpu.nodes;
    take(3, node);
    take(4, count);
}
u32 gpustat()
{
    return static_cast<u32>(s_gpu.fold ^ (s_gpu.fold >> 32));
}
u32 gpuread()
{
    return static_cast<u32>(s_gpu.words);
}
// A store to GP0: the GPU's port writer, through the two ports the walker's words take.
void gp0_port(u32 port, u32 word)
{
    gpu_source(static_cast<i32>(port));
    gpu_word(word);
}

void gp1(u32 value)
{
    take(5, value);
}

// What the interrupt controller is told, with the clock.
std::vector<std::tuple<u64, u32, u32>> s_raises;
void note_raise(u32 source, u32 detail)
{
    s_raises.emplace_back(psx_cycle_count, source, detail);
}

// ---- The shapes ----

struct Node {
    u32 at;
    std::vector<u32> words; // the header first
};

struct Shape {
    const char* name;
    std::vector<Node> nodes;
    u32 start;
    u64 cycles;                 // the guest's run: long enough for the walk and some after it
    bool lazy_saves;            // the lazy walk saves steps' services (not: it cannot go lazily)
    u32 most_charge = 700;      // the longest run of cycles between two of the guest's doings
    bool keeps_headers = false; // the guest's stores leave the headers as they are
};

// An ordering table of `slots` empty nodes counting down from `table` (as the ordering-table
// clear leaves it), a primitive of `words` words linked in after every `every`th slot.
Shape ordering_table(const char* name, u32 table, u32 slots, u32 every, u32 words, u64 cycles)
{
    Shape s{name, {}, table + 4 * (slots - 1), cycles, true};
    u32 prim = 0x40000;
    for (u32 i = 0; i < slots; ++i) {
        const u32 at = table + 4 * i;
        const u32 next = i == 0 ? kEnd : at - 4;
        if (every != 0 && i % every == every - 1) {
            std::vector<u32> p{header(words, next)};
            for (u32 w = 0; w < words; ++w)
                p.push_back(w == 0 ? 0x2C808080u : prim + w);
            s.nodes.push_back({prim, p});
            s.nodes.push_back({at, {header(0, prim)}});
            prim += 4 * (words + 1);
        } else {
            s.nodes.push_back({at, {header(0, next)}});
        }
    }
    return s;
}

std::vector<Shape> shapes()
{
    std::vector<Shape> out;
    // (Its one step ends the walk: an event either way.)
    out.push_back({"one empty end node", {{0x8000, {header(0, kEnd)}}}, 0x8000, 600, false, 12});
    out.push_back({"a short list of primitives",
                   {{0x8000, {header(0, 0x8100)}},
                    {0x8100, {header(3, 0x8200), 0x20FF0000, 0x00100010, 0x00200040}},
                    {0x8200, {header(4, 0x8004), 0x28000000, 0x00000000, 0x00100000, 0x00000010}},
                    {0x8004, {header(0, kEnd)}}},
                   0x8000,
                   1500,
                   true,
                   12});
    // The words of a slow command: the longest node a header can give (a fill, then a copy
    // into VRAM of 254 words' data).
    {
        Shape s{"the slowest node", {}, 0x9000, 3000, true, 60};
        std::vector<u32> slow{header(0xFF, 0x9800), 0xA0000000, 0x00000000, 0x001F0010};
        while (slow.size() < 0x100)
            slow.push_back(0x11111111u * static_cast<u32>(slow.size() & 0xF));
        s.nodes.push_back({0x9000, slow});
        s.nodes.push_back({0x9800, {header(3, kEnd), 0x02FF00FF, 0x00000000, 0x00F00140}});
        out.push_back(s);
    }
    // A table whose walk takes several plans, and one longer than the service horizon.
    out.push_back(ordering_table("an ordering table with primitives", 0x20000, 600, 5, 6, 40000));
    out.push_back(ordering_table("a long ordering table", 0x30000, 4000, 37, 9, 120000));
    // A chain that points to itself: cut off after the node limit (the guest leaving its
    // headers alone).
    out.push_back({"a list that loops and is cut off",
                   {{0xA000, {header(0, 0xA000)}}},
                   0xA000,
                   8ull * kGpuLlNodeLimit + 500,
                   true,
                   700,
                   true});
    // Links through RAM's mirrors and off the word (the walker's addresses resolve into RAM,
    // word aligned), one of them to a node near RAM's end.
    out.push_back({"a list linked through RAM's mirrors",
                   {{0x8000, {header(0, 0x608102)}},
                    {0x8100, {header(3, 0x9F8203), 0x20FF0000, 0x00100010, 0x00200040}},
                    {0x1F8200, {header(2, 0x20C001), 0x60FFFFFF, 0x00000000}},
                    {0xC000, {header(0, kEnd)}}},
                   0x8000,
                   1500,
                   true,
                   12});
    // A loop of two nodes, one with words.
    out.push_back({"a loop through a primitive",
                   {{0xB000, {header(0, 0xB100)}}, {0xB100, {header(2, 0xB000), 0x60FFFFFF, 0x00000000}}},
                   0xB000,
                   12ull * kGpuLlNodeLimit + 500,
                   true,
                   700,
                   true});
    return out;
}

// ---- The guest ----

struct Seen {
    std::vector<std::tuple<u64, u32, u32>> reads; // clock, address, value
    std::vector<std::tuple<u64, u32, u32>> raises;
    std::vector<u64> gpu_at_reads; // the words the GPU had taken at each status read
    u64 clock = 0;
    u64 ram = 0;
    u64 gpu = 0;
    std::vector<u8> dma, timers, interrupts;
    u64 lazy_steps = 0, plain_steps = 0;
    u32 madr = 0, chcr = 0, dicr = 0, istat = 0;
    std::vector<std::pair<u32, u32>> watched; // what a read watch saw: offset, value
};

template <class F>
std::vector<u8> section(F f)
{
    std::vector<u8> out(snapshot_section_bytes(f));
    snapshot_section_write(f, out.data(), out.size());
    return out;
}

struct Guest {
    u32 seed;
    Seen seen;
    const Shape* shape;

    u32 next()
    {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    }
    void read(u32 address)
    {
        const u32 v = psx_read_word(address);
        seen.reads.emplace_back(psx_get_cycle_count(), address, v);
        if (address == kGpuGp1)
            seen.gpu_at_reads.push_back(s_gpu.words);
    }
    // A store into the list: a node's header (its words counted differently, or the end cut
    // short), one of its words, or a byte of a header.
    void store_into_list()
    {
        const Node& n = shape->nodes[next() % shape->nodes.size()];
        const u32 h = n.words[0];
        switch (shape->keeps_headers ? 2 + 2 * (next() % 2) : next() % 5) {
        case 0:
            // The same next node, up to the words the node has room for.
            psx_write_word(n.at, header(next() % n.words.size(), h));
            break;
        case 1:
            psx_write_word(n.at, header(h >> 24, kEnd));
            break;
        case 2:
            if (n.words.size() > 1)
                psx_write_word(n.at + 4 * (1 + next() % (n.words.size() - 1)), next());
            break;
        case 3:
            psx_write_byte(n.at + 3, next() % n.words.size());
            break;
        default:
            psx_write_half(n.at, h & 0xFFFF); // the same half again
            break;
        }
    }
    void step()
    {
        const u32 what = next() % 20;
        if (what < 6) {
            rig::run_cycles(1 + next() % (what < 3 ? 40 : shape->most_charge));
        } else if (what < 8) {
            // A translated block: charges that grow the batch past the horizon, stores and a
            // status read in between, the batch added at its end.
            ++g_psx_cyc_bb_defer;
            for (u32 i = 0, n = 1 + next() % 6; i < n; ++i) {
                psx_cyc_charge(1 + next() % 30);
                if (next() % 3 == 0)
                    store_into_list();
                else if (next() % 4 == 0)
                    psx_write_word(0x100000 + 4 * (next() % 64), next());
            }
            if (next() % 3 == 0)
                read(kGpuGp1);
            psx_cyc_bb_defer_end();
        } else if (what < 10) {
            read(kGpuGp1);
        } else if (what == 10) {
            read(kDmaChcr2);
        } else if (what == 11) {
            read(kDmaMadr2);
        } else if (what == 12) {
            read(kDmaDicrAddress);
        } else if (what == 13) {
            read(kIStatAddress);
            if (next() % 2 == 0)
                psx_write_word(kIStatAddress, 0); // every line acknowledged
        } else if (what == 14) {
            psx_write_word(kGpuGp0, 0xE1000000 | (next() & 0x3FF));
        } else if (what == 15) {
            read(counter_of(next() % 3));
        } else if (what < 18) {
            store_into_list();
        } else {
            psx_write_word(0x100000 + 4 * (next() % 64), next());
        }
    }
    static u32 counter_of(u32 n) { return kTimersBase + 16 * n; }
};

// A fresh machine with the shape's list in RAM and its walk started, the GPU and the interrupt
// controller watched while it lives; the count of lazy steps from before the walk.
struct WalkStart {
    static u64 fresh(bool lazy, bool plain)
    {
        rig::fresh_machine();
        g_dma_walker_lazy_enabled = lazy ? 1 : 0;
        g_dma_walker_plain_reads_enabled = plain ? 1 : 0;
        const u64 lazy_before = g_dma_walker_lazy_steps;
        s_gpu = GpuSeen{};
        s_raises.clear();
        g_device_ports.gpu_set_gp0_source = gpu_source;
        g_device_ports.gpu_write_gp0 = gpu_word;
        g_device_ports.gpu_set_gp0_linked_list_node = gpu_node;
        g_machine_hooks.device_trace_note = note_raise;
        return lazy_before;
    }
    WalkStart(const Shape& shape, bool lazy, bool plain = true)
        : lazy_before(fresh(lazy, plain)), gpu(gpu_device_row<gpuread, gpustat, gp0_port, gp1>())
    {
        i_mask = 0x7FF;
        psx_write_word(kDmaDpcrAddress, kDmaDpcrReset | dpcr_enable_bit(kDmaChGpu));
        psx_write_word(kDmaDicrAddress, 0x00840000);
        // Counter 0 repeating at its target, with an interrupt: events of another device between the steps.
        psx_write_word(kTimersBase + 0x08, kTimerResetOnTarget | kTimerIrqOnTarget | kTimerIrqRepeat);
        psx_write_word(kTimersBase + 0x0C, 3000);
        for (const Node& n : shape.nodes)
            for (size_t i = 0; i < n.words.size(); ++i)
                psx_write_word(n.at + 4 * static_cast<u32>(i), n.words[i]);
        psx_write_word(kDmaMadr2, shape.start);
        psx_write_word(kDmaChcr2, kChcrStart | kChcrFromRam | (kSyncLinkedList << kChcrSyncShift));
    }
    const u64 lazy_before;
    const PsxDeviceRegistration gpu;
};

// What a read watch sees.
std::vector<std::pair<u32, u32>> s_watched;
void note_watched(u32 offset, u32 value)
{
    s_watched.emplace_back(offset, value);
}

void read_watch(bool on)
{
    g_ram_read_watch_active = on ? 1 : 0;
    psx_plain_access_watch_keep(kPlainWatchReadWatch, on);
}

// The guest's run over the shape's walk; plain: the lagged walk's reads made in place; from
// `watch_at` cycles on (0: never) a read watch on RAM's words.
Seen run(const Shape& shape, bool lazy, u32 seed, bool plain = true, u64 watch_at = 0)
{
    const WalkStart walk(shape, lazy, plain);
    const u64 lazy_before = walk.lazy_before, plain_before = g_dma_walker_plain_read_steps;
    s_watched.clear();
    g_machine_hooks.debug_server_trace_ram_read_watch = note_watched;
    Guest g{seed, {}, &shape};
    const u64 start = psx_get_cycle_count();
    while (psx_get_cycle_count() - start < shape.cycles) {
        if (watch_at != 0 && g_ram_read_watch_active == 0 && psx_get_cycle_count() - start >= watch_at)
            read_watch(true);
        g.step();
    }
    read_watch(false);
    g.seen.watched = s_watched;
    g.read(kGpuGp1);
    Seen& out = g.seen;
    out.raises = s_raises;
    out.clock = psx_get_cycle_count();
    out.ram = fnv1a(g_psx_memory.ram, kRamSize);
    out.gpu = s_gpu.fold;
    out.dma = section(dma_snapshot_section);
    out.timers = section(timers_snapshot_section);
    out.interrupts = section(interrupts_snapshot_section);
    out.madr = g_dma.channels[kDmaChGpu].madr;
    out.chcr = g_dma.channels[kDmaChGpu].chcr;
    out.dicr = dma_get_dicr();
    out.istat = i_stat;
    out.lazy_steps = g_dma_walker_lazy_steps - lazy_before;
    out.plain_steps = g_dma_walker_plain_read_steps - plain_before;
    g_dma_walker_lazy_enabled = 1;
    g_dma_walker_plain_reads_enabled = 1;
    return out;
}

class LazyWalk : public DeviceTest {
protected:
    void TearDown() override
    {
        g_device_ports = saved_ports_;
        machine_hooks_restore(saved_hooks_);
        g_dma_walker_lazy_enabled = 1;
        g_dma_walker_plain_reads_enabled = 1;
        read_watch(false);
        DeviceTest::TearDown();
    }
    PsxDevicePorts saved_ports_ = g_device_ports;
    MachineHooks saved_hooks_ = g_machine_hooks;
};

TEST_F(LazyWalk, TheGuestSeesWhatTheSteppedWalkerShows)
{
    for (const Shape& shape : shapes()) {
        for (u32 seed : {7u, 1234567u, 99u}) {
            SCOPED_TRACE(testing::Message() << shape.name << ", seed " << seed);
            const Seen stepped = run(shape, false, seed);
            const Seen lazy = run(shape, true, seed);
            EXPECT_EQ(stepped.lazy_steps, 0u);
            if (shape.lazy_saves) {
                EXPECT_GT(lazy.lazy_steps, 0u) << "the walk went lazily";
            }
            ASSERT_GT(stepped.reads.size(), 10u);
            EXPECT_EQ((stepped.chcr & kChcrStart), 0u) << "the walk ended";
            if (shape.keeps_headers) {
                EXPECT_EQ(stepped.madr, shape.start & 0xFFFFFF) << "cut off where it stopped";
            }
            ASSERT_EQ(lazy.reads.size(), stepped.reads.size());
            for (size_t i = 0; i < stepped.reads.size(); ++i)
                ASSERT_EQ(lazy.reads[i], stepped.reads[i]) << "access " << i << " (clock, address, value)";
            EXPECT_EQ(lazy.gpu_at_reads, stepped.gpu_at_reads);
            EXPECT_EQ(lazy.raises, stepped.raises) << "interrupts on the same cycles";
            EXPECT_FALSE(stepped.raises.empty());
            EXPECT_EQ(lazy.clock, stepped.clock);
            EXPECT_EQ(lazy.ram, stepped.ram);
            EXPECT_EQ(lazy.gpu, stepped.gpu) << "the GPU took the same words in the same order";
            EXPECT_EQ(lazy.dma, stepped.dma) << "DMA section";
            EXPECT_EQ(lazy.timers, stepped.timers) << "counters section";
            EXPECT_EQ(lazy.interrupts, stepped.interrupts) << "interrupts section";
            EXPECT_EQ(lazy.madr, stepped.madr);
            EXPECT_EQ(lazy.chcr, stepped.chcr);
            EXPECT_EQ(lazy.dicr, stepped.dicr);
            EXPECT_EQ(lazy.istat, stepped.istat);
        }
    }
}

// Nodes whose words run over into the next page, where no header lies. The walk lags the
// clock between the accesses that could see it, so a store into such a word after the step
// that sends it has to bring the walk up first, as it does for a store into the header's page:
// at every point of the walk, a word on the far page changed, then the GPU's status read,
// leave the GPU with what the stepped walker gave it.
TEST_F(LazyWalk, AStoreIntoWordsOnTheirOwnPageComesAfterTheStepsBeforeIt)
{
    Shape shape{"nodes whose words cross a page", {}, 0x10FF8, 0, true};
    constexpr u32 kNodes = 4, kWords = 200;
    for (u32 k = 0; k < kNodes; ++k) {
        const u32 at = 0x10FF8 + 0x2000 * k;
        std::vector<u32> p{header(kWords, k + 1 == kNodes ? kEnd : at + 0x2000), 0x2C808080u};
        while (p.size() < kWords + 1)
            p.push_back(0x01010101u * static_cast<u32>(p.size() + k));
        shape.nodes.push_back({at, p});
    }
    const auto walk = [&](bool lazy, u32 wait, u32 k) {
        const WalkStart started(shape, lazy);
        const u64 lazy_before = started.lazy_before;
        rig::run_cycles(wait);
        psx_write_word(shape.nodes[k].at + 4 * kWords, 0xDEADBEEF); // the node's last word
        (void)psx_read_word(kGpuGp1);
        rig::run_cycles(kNodes * (kWords + 40));
        const std::pair<u64, u64> out{s_gpu.fold, g_dma_walker_lazy_steps - lazy_before};
        g_dma_walker_lazy_enabled = 1;
        return out;
    };
    u64 lazy_steps = 0;
    for (u32 wait = 1; wait < kNodes * (kWords + 20); wait += 23) {
        for (u32 k = 0; k < kNodes; ++k) {
            SCOPED_TRACE(testing::Message() << "after " << wait << " cycles, node " << k);
            const auto stepped = walk(false, wait, k);
            const auto lazy = walk(true, wait, k);
            ASSERT_EQ(lazy.first, stepped.first) << "the GPU took the same words";
            lazy_steps += lazy.second;
        }
    }
    EXPECT_GT(lazy_steps, 0u) << "the walk went lazily";
}

// The lagged walk's reads made in place (a link resolved by RAM's mask, a header read as it
// lies) are the bus's: over the shapes, the walk with them leaves the guest seeing what the walk
// with every link resolved and every header read through the bus leaves. A read watch that
// comes on in the middle of the walk (its steps are events again from the next ask, the
// lagged steps still making them) sees every header read the bus's way shows it.
TEST_F(LazyWalk, TheLaggedWalksPlainReadsReadWhatTheBusReads)
{
    for (const Shape& shape : shapes()) {
        for (const u64 watch_at : {u64{0}, u64{20}}) {
            SCOPED_TRACE(testing::Message() << shape.name << (watch_at != 0 ? ", a read watch on midway" : ""));
            const Seen bus = run(shape, true, 4321, false, watch_at);
            const Seen plain = run(shape, true, 4321, true, watch_at);
            EXPECT_EQ(bus.plain_steps, 0u);
            if (shape.lazy_saves && watch_at == 0) {
                EXPECT_GT(plain.plain_steps, 0u) << "the lagged walk's reads were made in place";
            }
            if (watch_at != 0 && shape.lazy_saves) {
                EXPECT_FALSE(bus.watched.empty()) << "the watch saw the walk's reads";
            }
            EXPECT_EQ(plain.watched, bus.watched) << "the read watch saw the same reads";
            ASSERT_EQ(plain.reads.size(), bus.reads.size());
            for (size_t i = 0; i < bus.reads.size(); ++i)
                ASSERT_EQ(plain.reads[i], bus.reads[i]) << "access " << i << " (clock, address, value)";
            EXPECT_EQ(plain.gpu_at_reads, bus.gpu_at_reads);
            EXPECT_EQ(plain.raises, bus.raises) << "interrupts on the same cycles";
            EXPECT_EQ(plain.clock, bus.clock);
            EXPECT_EQ(plain.ram, bus.ram);
            EXPECT_EQ(plain.gpu, bus.gpu) << "the GPU took the same words in the same order";
            EXPECT_EQ(plain.dma, bus.dma) << "DMA section";
            EXPECT_EQ(plain.madr, bus.madr);
            EXPECT_EQ(plain.chcr, bus.chcr);
        }
    }
}

} // namespace
