// The memory bus: the address map for every width and direction, the device registers
// with recording doubles, the interrupt registers, SR isolation, the recording modes, the
// RAM store bookkeeping and protections, the memory rows, the BIOS load and sections 2 and 3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/bus_watch.h"
#include "runtime/machine/code_pages.h"
#include "runtime/machine/code_pages_state.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/diag/trace/diag_services.h"
#include "tests/runtime/machine/doubles.h"
#include "tests/support/snapshot_support.h"
#include "tests/support/test_support.h"

namespace {

using doubles::Call;

// The result stays a full 32-bit value at every width, so a table can also check the upper bits: a
// byte read of expansion region 1 gives 0xFFFFFFFF and not 0xFF.
u32 rd(u32 width, u32 address)
{
    return width == 4 ? psx_read_word(address) : width == 2 ? psx_read_half(address) : psx_read_byte(address);
}

// The value is handed on uncut, so that tests see the bus do the cutting. A half-word store of
// 0xAB0088 to the serial port, for example, must reach the device as 0x0088.
void wr(u32 width, u32 address, u32 value)
{
    if (width == 4)
        psx_write_word(address, value);
    else if (width == 2)
        psx_write_half(address, value);
    else
        psx_write_byte(address, value);
}

// Prints the same four fields that same_calls compares, so a failure message shows the difference
// it found. The fourth argument is left out of both. A name too long for the buffer is cut off by
// snprintf and does not overrun it.
std::string calls_text(const std::vector<Call>& calls)
{
    std::string s;
    char buf[96];
    for (const Call& c : calls) {
        std::snprintf(buf, sizeof buf, "%s(0x%X, 0x%X, 0x%X) ", c.fn.c_str(), c.a, c.b, c.c);
        s += buf;
    }
    return s.empty() ? "(none)" : s;
}

// Order counts as well as content. Arguments that an expected call leaves out are 0 by the
// defaults of Call, so an entry with only a name demands that the first three recorded arguments
// are 0.
bool same_calls(const std::vector<Call>& got, const std::vector<Call>& want)
{
    if (got.size() != want.size())
        return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].fn != want[i].fn || got[i].a != want[i].a || got[i].b != want[i].b || got[i].c != want[i].c)
            return false;
    return true;
}

// Fills each storage with words that name their own place, so that a value read through the bus
// tells which memory and which offset answered. Tests derive their expected values from this
// pattern, so changing it changes most tables below.
class BusTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The offset stays below 0x00200000 and cannot disturb the tag in the top byte. The word
        // at 0x1230 is 0x52001230, which in little-endian order gives 0x30, 0x12, 0x00 and 0x52
        // for its four bytes.
        for (u32 i = 0; i < kRamSize; i += 4) {
            u32 w = 0x52000000 | i;  // "R" and the offset
            std::memcpy(&g_psx_memory.ram[i], &w, 4);
        }
        for (u32 i = 0; i < kScratchpadSize; i += 4) {
            u32 w = 0x53500000 | i;
            std::memcpy(&g_psx_memory.scratchpad[i], &w, 4);
        }
        for (u32 i = 0; i < kBiosRomSize; i += 4) {
            u32 w = 0x42000000 | i;
            std::memcpy(&g_psx_memory.bios_rom[i], &w, 4);
        }
        doubles::read_value = 0x89ABCDEF;
        // Drops whatever the set-up logged, so a test may count calls from zero.
        doubles::calls.clear();
    }

    // Looks at the storage itself, past the address map, the isolation and the recording hooks, so
    // a check of what a store left makes no bus access of its own.
    static u32 ram_word(u32 offset)
    {
        u32 w;
        std::memcpy(&w, &g_psx_memory.ram[offset], 4);
        return w;
    }
};

// ---- The address map ----

struct MapCase {
    u32 address;
    u32 width;
    // Compared as a full 32-bit value, also for half-word and byte reads.
    u32 expected;
};

TEST_F(BusTest, ReadsDecodeTheWholeMap)
{
    // RAM addresses wrap at 2 MiB: 0x80201230 and 0x00601230 both come down to offset 0x1230.
    // Narrow reads pick their lane from the pattern word, so 0x80001232 gives the upper half
    // 0x5200, and scratchpad byte 0x101 is the second byte of 0x53500100, which is 0x01.
    const MapCase cases[] = {
        // RAM and its mirrors in every segment.
        {0x00001234 & ~3u, 4, 0x52001234 & ~3u},
        {0x80001230, 4, 0x52001230},
        {0x80201230, 4, 0x52001230},  // 2 MiB above, KSEG0
        {0x00601230, 4, 0x52001230},  // 6 MiB above, KUSEG
        {0xA0401230, 4, 0x52001230},
        {0x80001232, 2, 0x5200},
        {0x80001230, 2, 0x1230},
        {0x80001233, 1, 0x52},
        {0x00800000, 4, 0},  // bit 23 set: not RAM, below the expansion areas
        {0x1EFFFFFC, 4, 0},
        // Expansion region 1 without mod memory: all ones at every width.
        {0x1F000000, 4, 0xFFFFFFFF},
        {0x9F7FFFFC, 4, 0xFFFFFFFF},
        {0x1F000000, 2, 0xFFFFFFFF},
        {0x1F000001, 1, 0xFFFFFFFF},
        // Scratchpad, in all segments, and just past it.
        {0x1F800000, 4, 0x53500000},
        {0x9F8003FC, 4, 0x535003FC},
        {0xBF800102, 2, 0x5350},
        {0x1F800101, 1, 0x01},
        {0x1F800400, 4, 0},
        {0x1F800FFC, 2, 0},
        // BIOS ROM, and past it.
        {0xBFC00000, 4, 0x42000000},
        {0x9FC7FFFC, 4, 0x4207FFFC},
        {0x1FC00006, 2, 0x4200},
        {0xBFC00005, 1, 0x00},
        {0xBFC80000, 4, 0},
        // KSEG2 and the cache-control port for sub-word reads.
        {0xC0000000, 4, 0},
        {0xFFFE0130, 2, 0},
        {0xFFFE0130, 1, 0},
        // Beyond the I/O block.
        {0x1F804000, 4, 0},
        {0x1FA00000, 1, 0},
    };
    for (const MapCase& c : cases)
        EXPECT_EQ(rd(c.width, c.address), c.expected)
            << std::hex << "width " << c.width << " at 0x" << c.address;
    // None of these addresses belongs to a device, so the log has to be empty even where a read
    // falls into a hole of the map and answers 0.
    EXPECT_TRUE(doubles::device_calls().empty()) << calls_text(doubles::device_calls());
}

// Two rows as the mods map their areas: one decoded by its addresses' low 24 bits that
// DMA addresses may resolve into, one at a physical address inside expansion region 1. Both
// start with size 0 and are dropped again at the end.
struct RowRig {
    u8 gpu_dma[0x100] = {};
    u8 memory[0x100] = {};
    int gpu_dma_row;
    int memory_row;
    RowRig()
    {
        // The row table is shared by the whole process. It is emptied first so that rows left by
        // other code can neither answer for these addresses nor take up room.
        memory_rows_clear();
        // A row gives the address mask, the masked base, the size in use, the bytes and whether
        // DMA may resolve into it. With the mask 0xFFFFFF, the address 0x80F00008 becomes 0xF00008
        // and lands at offset 8, whatever its top byte.
        gpu_dma_row = memory_row_add(MemoryRow{0xFFFFFF, 0xF00000, 0, gpu_dma, true});
        memory_row = memory_row_add(MemoryRow{kPhysMask, 0x1F000000, 0, memory, false});
    }
    // The rows point into this object's own arrays, so they have to leave the table before the
    // arrays are gone.
    ~RowRig() { memory_rows_clear(); }
};

TEST_F(BusTest, WritesLandInRamScratchpadAndModAreasOnly)
{
    RowRig rows;
    psx_write_word(0xA0201000, 0x11111111);  // a mirror
    EXPECT_EQ(ram_word(0x1000), 0x11111111u);
    // Only the low half 0x2222 is stored, into the upper lane of the word at 0x1004, which turns
    // 0x52001004 into 0x22221004. The byte store after it replaces the second byte of 0x52001008
    // in the same way.
    psx_write_half(0x00001006, 0xBEEF2222);
    EXPECT_EQ(ram_word(0x1004), 0x22221004u);
    psx_write_byte(0x80001009, 0x77);
    EXPECT_EQ(ram_word(0x1008), 0x52007708u);
    psx_write_word(0x9F800010, 0x33333333);
    EXPECT_EQ(psx_read_word(0x1F800010), 0x33333333u);

    // The whole ROM is compared and not just the word aimed at, so a store that lands elsewhere in
    // it shows too.
    std::vector<u8> rom_before(g_psx_memory.bios_rom, g_psx_memory.bios_rom + kBiosRomSize);
    for (u32 width : {4u, 2u, 1u}) {
        wr(width, 0xBFC00000, 0);
        wr(width, 0x1F000000, 0);   // expansion region 1, a row of size 0 there
        wr(width, 0x1F804000, 0);
        wr(width, 0x00800000, 0);
        wr(width, 0xC0000000, 0);
    }
    EXPECT_EQ(std::memcmp(rom_before.data(), g_psx_memory.bios_rom, kBiosRomSize), 0) << "ROM is read only";
    EXPECT_EQ(rows.memory[0], 0u);
    // Three RAM stores, one scratchpad store and five addresses at three widths make 19. Stores
    // that the map drops, such as those to ROM, still count.
    EXPECT_EQ(g_guest_store_count, 3u + 1 + 15) << "every store through a public function counts";
}

// The address is rounded down to the access width before the storage is touched, and no address
// error is raised. A word at 0x801FFFFF reads offset 0x1FFFFC; taken as it stands, it would run
// three bytes past the end of the 2 MiB.
TEST_F(BusTest, MisalignedAccessesUseTheAlignedWordAndStayInsideTheStorage)
{
    EXPECT_EQ(psx_read_word(0x801FFFFF), 0x521FFFFCu);
    EXPECT_EQ(psx_read_half(0x801FFFFF), 0x521Fu);
    EXPECT_EQ(psx_read_word(0x1F8003FF), 0x535003FCu);
    EXPECT_EQ(psx_read_word(0xBFC7FFFE), 0x4207FFFCu);
    psx_write_word(0x1F8003FE, 0xAABBCCDD);
    EXPECT_EQ(psx_read_word(0x1F8003FC), 0xAABBCCDDu);
}

TEST_F(BusTest, MemoryRowsDecodeOnlyTheirUsedPart)
{
    RowRig rows;
    rows.gpu_dma[8] = 0xEE;
    memory_row_set_size(rows.gpu_dma_row, 16);
    EXPECT_EQ(psx_read_word(0x80F00008), 0x000000EEu);
    psx_write_word(0x00F00008, 0xCAFED00D);
    EXPECT_EQ(psx_read_word(0x80F00008), 0xCAFED00Du);
    psx_write_word(0x80F0000C, 0x0D0D0D0D);
    EXPECT_EQ(psx_read_word(0x80F0000C), 0x0D0D0D0Du) << "the row's last word";
    EXPECT_EQ(psx_read_word(0x1FF0000C), 0x0D0D0D0Du) << "decoded by the low 24 bits";
    EXPECT_EQ(psx_read_word(0x80F00010), 0u) << "past the used part";
    // The fit is tested with the address as given: offset 14 plus 2 bytes is exactly 16, but plus
    // 4 is 18. The word read that follows therefore answers 0 and is not rounded down into the row
    // as a RAM access would be.
    EXPECT_EQ(psx_read_half(0x80F0000E), 0x0D0Du);
    EXPECT_EQ(psx_read_word(0x80F0000E), 0u) << "a word that does not fit the used part";

    // Counts only rows that are marked for DMA and have a size above 0. The second row is neither
    // at this point, and the count returns to 0 below once the first row's size does.
    EXPECT_EQ(memory_dma_rows_in_use(), 1);
    // The resolver gives a word-aligned address: inside a DMA row the masked address, elsewhere a
    // RAM offset. 0x80F0000F becomes 0xF0000C, while 0x80F00010 lies past the row's 16 bytes and
    // wraps to 0x100010.
    EXPECT_EQ(memory_dma_resolve_address(0x80F00004), 0xF00004u);
    EXPECT_EQ(memory_dma_resolve_address(0x80F0000F), 0xF0000Cu);
    EXPECT_EQ(memory_dma_resolve_address(0x80F00010), 0x100010u) << "past the used part: RAM";
    EXPECT_EQ(memory_dma_resolve_address(0x80012347), 0x012344u);

    // Of 0x28 bytes, the last word begins at 0x24. From 0x28 on, the region answers all ones
    // again, so a row hides only the part it uses.
    memory_row_set_size(rows.memory_row, 0x28);
    EXPECT_EQ(psx_read_word(0x1F000020), 0u);
    psx_write_word(0xBF000024, 0x12345678);
    EXPECT_EQ(psx_read_word(0x9F000024), 0x12345678u);
    EXPECT_EQ(psx_read_word(0x1F000028), 0xFFFFFFFFu) << "beyond the used part: expansion region 1";
    EXPECT_EQ(memory_dma_resolve_address(0x9F000024), 0x1F000024u & 0x1FFFFC)
        << "a row not marked dma: DMA reads RAM";

    memory_row_set_size(rows.gpu_dma_row, 0);
    EXPECT_EQ(memory_dma_rows_in_use(), 0);
    EXPECT_EQ(psx_read_word(0x80F00008), 0u) << "a row of size 0 answers nothing";
    EXPECT_EQ(memory_dma_resolve_address(0x80F00004), 0x100004u);
}

TEST_F(BusTest, TheRowTableHoldsAFixedNumberOfRows)
{
    memory_rows_clear();
    // Sized once and not grown afterwards, because every row keeps a pointer to one of these bytes
    // and a reallocation would leave those pointers dangling.
    std::vector<u8> bytes(kMemoryRowLimit);
    for (int i = 0; i < kMemoryRowLimit; ++i) {
        EXPECT_EQ(memory_row_add(MemoryRow{kPhysMask, 0x1F000000u + 0x10u * u32(i), 1, &bytes[size_t(i)], false}), i);
        // Written after the row was added: the row reads through its pointer, so the later value
        // is the one seen. Row 3 sits at 0x1F000030 and answers 0xA0 + 3 = 0xA3.
        bytes[size_t(i)] = u8(0xA0 + i);
    }
    // A full table refuses with -1 and keeps its rows, so callers have to check the index before
    // they use it.
    EXPECT_EQ(memory_row_add(MemoryRow{kPhysMask, 0x1F100000, 1, bytes.data(), false}), -1);
    EXPECT_EQ(psx_read_byte(0x1F000030), 0xA3u);
    EXPECT_EQ(psx_read_byte(0x1F100000), 0xFFFFFFFFu) << "the row the table had no room for";
    memory_rows_clear();
    EXPECT_EQ(psx_read_byte(0x1F000030), 0xFFFFFFFFu) << "expansion region 1 again";
}

// ---- The I/O registers ----

struct IoCase {
    // Also becomes the last part of the test's name, so it has to be unique within its table and
    // made of letters and digits, as GoogleTest requires.
    const char* name;
    bool write;
    u32 width;
    u32 address;
    u32 value;                  // stored value, or expected read result
    std::vector<Call> calls;    // expected device calls, in order
};

// Each row of the two tables runs as a test of its own with a fresh set-up, so no register value
// or logged call carries over from one row to the next.
class IoTable : public BusTest, public ::testing::WithParamInterface<IoCase> {};

TEST_P(IoTable, DeviceRegistersDecodeForEveryWidthAndDirection)
{
    const IoCase& c = GetParam();
    if (c.write) {
        wr(c.width, c.address, c.value);
    } else {
        EXPECT_EQ(rd(c.width, c.address), c.value) << std::hex << "read result at 0x" << c.address;
    }
    // The filtered log leaves out the access traces and the IP2 refresh, so the tables list
    // nothing but what reaches a device.
    std::vector<Call> got = doubles::device_calls();
    EXPECT_TRUE(same_calls(got, c.calls)) << "device calls: " << calls_text(got) << "\n  expected: "
                                          << calls_text(c.calls);
}

// All four bytes differ, so a wrong lane shows at once: from the lowest address up they are EF,
// CD, AB and 89, and the halves are 0xCDEF and 0x89AB.
constexpr u32 R = 0x89ABCDEF;  // what every device double answers

// DMA and MDEC registers are read as whole words and the lane is cut out, so a half at 0x1F801082
// asks for 0x1F801080 and answers 0x89AB. The serial port gets a half-word's own address, and a
// byte's rounded down to the word, and its answer is cut without a shift: byte 0x1F801042 gives
// 0xEF.
INSTANTIATE_TEST_SUITE_P(
    Reads, IoTable,
    ::testing::Values(
        IoCase{"WordSio", false, 4, 0x1F801044, R, {{"sio_read", 0x1F801044}}},
        IoCase{"WordDmaChannel", false, 4, 0x1F801088, R, {{"dma_read", 0x1F801088}}},
        IoCase{"WordDicr", false, 4, 0x1F8010F4, R, {{"dma_read", 0x1F8010F4}}},
        IoCase{"WordTimers", false, 4, 0x1F80112C, R, {{"timers_read", 0x1F80112C}}},
        IoCase{"WordPastTimers", false, 4, 0x1F801130, 0, {}},
        IoCase{"WordCdrom", false, 4, 0x1F801801, R, {{"cdrom_read", 0x1F801801}}},
        IoCase{"WordGpuread", false, 4, 0x1F801810, R, {{"gpu_read_gpuread"}}},
        IoCase{"WordGpustat", false, 4, 0x1F801814, R, {{"gpu_read_gpustat"}}},
        IoCase{"WordMdec", false, 4, 0x1F801824, R, {{"mdec_read", 0x1F801824}}},
        IoCase{"WordMdecBetweenPorts", false, 4, 0x1F801828, 0, {}},
        IoCase{"WordSpu", false, 4, 0x1F801DA8, R, {{"spu_read", 0x1F801DA8}}},
        IoCase{"WordIStatTicksTheSerialPort", false, 4, 0x1F801070, 0, {{"sio_tick", 0}}},
        IoCase{"WordUnmapped", false, 4, 0x1F801900, 0, {}},
        IoCase{"HalfSio", false, 2, 0x1F80104A, 0xCDEF, {{"sio_read", 0x1F80104A}}},
        IoCase{"HalfIStatHigh", false, 2, 0x1F801072, 0, {{"sio_tick", 0}}},
        IoCase{"HalfTimers", false, 2, 0x1F801104, 0xCDEF, {{"timers_read", 0x1F801104}}},
        IoCase{"HalfDmaUpperLane", false, 2, 0x1F801082, 0x89AB, {{"dma_read", 0x1F801080}}},
        IoCase{"HalfMdecUpperLane", false, 2, 0x1F801826, 0x89AB, {{"mdec_read", 0x1F801824}}},
        IoCase{"HalfSpu", false, 2, 0x1F801C02, 0xCDEF, {{"spu_read", 0x1F801C02}}},
        IoCase{"HalfCdromIsNotMapped", false, 2, 0x1F801800, 0, {}},
        IoCase{"HalfGpuIsNotMapped", false, 2, 0x1F801814, 0, {}},
        IoCase{"ByteIStat", false, 1, 0x1F801071, 0, {{"sio_tick", 0}}},
        IoCase{"ByteSioUnshifted", false, 1, 0x1F801042, 0xEF, {{"sio_read", 0x1F801040}}},
        IoCase{"ByteSioUpperHalfIsNotMapped", false, 1, 0x1F801050, 0, {}},
        IoCase{"ByteDmaTopLane", false, 1, 0x1F801083, 0x89, {{"dma_read", 0x1F801080}}},
        IoCase{"ByteMdecLane", false, 1, 0x1F801825, 0xCD, {{"mdec_read", 0x1F801824}}},
        IoCase{"ByteCdrom", false, 1, 0x1F801802, 0xEF, {{"cdrom_read", 0x1F801802}}},
        IoCase{"ByteGpustatIsNotMapped", false, 1, 0x1F801814, 0, {}},
        IoCase{"ByteTimersAreNotMapped", false, 1, 0x1F801100, 0, {}},
        IoCase{"ByteSpuIsNotMapped", false, 1, 0x1F801C00, 0, {}}),
    [](const ::testing::TestParamInfo<IoCase>& info) { return std::string(info.param.name); });

// Narrow DMA writes carry a lane mask and need no read: 0x0010 at 0x1F801086 becomes 0x00100000
// under 0xFFFF0000. Narrow MDEC writes and byte writes to the timers read the register first and
// merge, so 0x42 at 0x1F801101 turns 0x89ABCDEF into 0x89AB42EF.
INSTANTIATE_TEST_SUITE_P(
    Writes, IoTable,
    ::testing::Values(
        IoCase{"WordSio", true, 4, 0x1F801048, 0x1234, {{"sio_write", 0x1F801048, 0x1234}}},
        IoCase{"WordDma", true, 4, 0x1F8010F0, 0x7654321, {{"dma_write", 0x1F8010F0, 0x7654321}}},
        IoCase{"WordTimers", true, 4, 0x1F801114, 0x58, {{"timers_write", 0x1F801114, 0x58}}},
        IoCase{"WordCdrom", true, 4, 0x1F801803, 0x1F, {{"cdrom_write", 0x1F801803, 0x1F}}},
        IoCase{"WordGp0", true, 4, 0x1F801810, 0xE1000000, {{"gpu_write_gp0_port", 0x1F801810, 0xE1000000}}},
        IoCase{"WordGp1", true, 4, 0x1F801814, 0x08000000, {{"gpu_write_gp1", 0x08000000}}},
        IoCase{"WordMdec", true, 4, 0x1F801820, 0x30000000, {{"mdec_write", 0x1F801820, 0x30000000}}},
        IoCase{"WordSpu", true, 4, 0x1F801DAA, 0xC000, {{"spu_write", 0x1F801DAA, 0xC000}}},
        IoCase{"WordUnmapped", true, 4, 0x1F801130, 1, {}},
        IoCase{"HalfSio", true, 2, 0x1F80104E, 0xAB0088, {{"sio_write", 0x1F80104E, 0x0088}}},
        IoCase{"HalfTimers", true, 2, 0x1F801108, 0x10FFFF, {{"timers_write", 0x1F801108, 0xFFFF}}},
        IoCase{"HalfDmaUpperLane", true, 2, 0x1F801086, 0x0010,
               {{"dma_write_masked", 0x1F801084, 0x00100000, 0xFFFF0000}}},
        IoCase{"HalfMdecMergesTheOtherLane", true, 2, 0x1F801822, 0x1234,
               {{"mdec_read", 0x1F801820}, {"mdec_write", 0x1F801820, 0x1234CDEF}}},
        IoCase{"HalfSpu", true, 2, 0x1F801C04, 0x3FFF, {{"spu_write", 0x1F801C04, 0x3FFF}}},
        IoCase{"HalfCdromIsNotMapped", true, 2, 0x1F801800, 1, {}},
        IoCase{"HalfGpuIsNotMapped", true, 2, 0x1F801810, 1, {}},
        IoCase{"ByteSioWordAligned", true, 1, 0x1F801043, 0x1FF, {{"sio_write", 0x1F801040, 0xFF}}},
        IoCase{"ByteSioUpperHalf", true, 1, 0x1F801055, 0x01, {{"sio_write", 0x1F801054, 0x01}}},
        IoCase{"ByteDmaLane", true, 1, 0x1F8010F6, 0x8F, {{"dma_write_masked", 0x1F8010F4, 0x008F0000, 0x00FF0000}}},
        IoCase{"ByteTimersMergeTheRegister", true, 1, 0x1F801101, 0x42,
               {{"timers_read", 0x1F801100}, {"timers_write", 0x1F801100, 0x89AB42EF}}},
        IoCase{"ByteMdecMergesTheWord", true, 1, 0x1F801827, 0x80,
               {{"mdec_read", 0x1F801824}, {"mdec_write", 0x1F801824, 0x80ABCDEF}}},
        IoCase{"ByteCdrom", true, 1, 0x1F801801, 0x119, {{"cdrom_write", 0x1F801801, 0x19}}},
        IoCase{"ByteGpuIsNotMapped", true, 1, 0x1F801810, 1, {}},
        IoCase{"ByteSpuIsNotMapped", true, 1, 0x1F801C00, 1, {}}),
    [](const ::testing::TestParamInfo<IoCase>& info) { return std::string(info.param.name); });

// Every I/O access closes the batch, is counted and traced. An access to a device's
// registers (here the root counters') finds every device exactly current; one to the bus's
// own registers (here memory control) finds only the interrupt controller's count moved,
// while no event is due: the other devices stay where the last full sync left them.
TEST_F(BusTest, EveryIoAccessClosesTheBatchCountsAndTracesAndDeviceAccessesSeeCurrentDevices)
{
    // Puts the next due event far beyond the few cycles charged here. A due event would bring all
    // devices up to date and hide the difference between the two addresses.
    psx_next_service_cycle = 1000000;
    for (u32 address : {0x1F801104u, 0x1F801000u}) {
        const bool device = address != 0x1F801000u;
        // The first sync after a device access is a full one.
        if (!device)
            rd(4, address);
        for (u32 width : {4u, 2u, 1u}) {
            for (bool write : {false, true}) {
                SCOPED_TRACE(std::string(device ? "device " : "bus ") + (write ? "write" : "read") + " width " +
                             std::to_string(width));
                const u64 timers_before = doubles::timers.time;
                // Leaves charged cycles waiting in the batch, and the assertion after it makes
                // sure they really are, so that an empty batch after the access proves the access
                // closed it.
                psx_cyc_charge(7);
                ASSERT_NE(g_psx_cyc_batch, 0u);
                doubles::calls.clear();
                u64 accesses = g_mmio_access_count;
                u32 result = 0;
                if (write)
                    wr(width, address, 0x01020304);
                else
                    result = rd(width, address);
                EXPECT_EQ(g_psx_cyc_batch, 0u) << "the batch is closed first";
                EXPECT_EQ(doubles::vblank.time, psx_cycle_count) << "the interrupt controller is current";
                if (device)
                    EXPECT_EQ(doubles::timers.time, psx_cycle_count) << "devices are exactly current";
                else
                    EXPECT_EQ(doubles::timers.time, timers_before) << "the root counters were left behind";
                EXPECT_EQ(g_mmio_access_count, accesses + 1);
                auto traces =
                    doubles::calls_of(write ? "debug_server_trace_mmio_write" : "debug_server_trace_mmio_read");
                ASSERT_EQ(traces.size(), 1u);
                EXPECT_EQ(traces[0].a, address);
                if (write || width != 1) {
                    // A written value is traced cut to its width: 0x01020304 becomes 0x0304 for a
                    // half and 0x04 for a byte. Width 4 has its own branch because shifting a
                    // 32-bit one by 32 is undefined.
                    EXPECT_EQ(traces[0].b, write ? (0x01020304u & (width == 4 ? ~0u : (1u << (8 * width)) - 1)) : result);
                }
                EXPECT_EQ(traces[0].c, width);
            }
        }
    }
    // RAM and scratchpad accesses never touch the devices.
    u64 accesses = g_mmio_access_count;
    // Plain memory accesses must leave the batch open and uncounted, since closing it at every
    // load or store would sync devices that nobody looks at.
    psx_cyc_charge(7);
    psx_read_word(0x80000000);
    psx_write_word(0x1F800000, 1);
    EXPECT_EQ(g_mmio_access_count, accesses);
    EXPECT_NE(g_psx_cyc_batch, 0u);
}

TEST_F(BusTest, MemoryControlAndRamSizeRegistersStoreLanesAsWritten)
{
    // Offset 8 is word 2 of the block. The half replaces the upper lane of 0x11223344, giving
    // 0xAAAA3344, and the byte then replaces the lowest one, giving 0xAAAA33BB.
    psx_write_word(0x1F801008, 0x11223344);
    psx_write_half(0x1F80100A, 0xAAAA);
    psx_write_byte(0x1F801008, 0xBB);
    EXPECT_EQ(g_psx_bus.mem_ctrl[2], 0xAAAA33BBu);
    EXPECT_EQ(psx_read_half(0x1F80100A), 0xAAAAu);
    EXPECT_EQ(psx_read_byte(0x1F801009), 0x33u);
    psx_write_word(0x1F80103C, 0xCAFEBABE);
    EXPECT_EQ(psx_read_word(0x1F80103C), 0xCAFEBABEu);

    // The three stores build the register up lane by lane: 0x00000B88, then 0x12000B88 after the
    // top byte, then 0x12000888 after the low half.
    psx_write_word(0x1F801060, 0x00000B88);
    psx_write_byte(0x1F801063, 0x12);
    psx_write_half(0x1F801060, 0x0888);
    EXPECT_EQ(psx_read_word(0x1F801060), 0x12000888u);
    EXPECT_EQ(psx_read_half(0x1F801062), 0x1200u);
    EXPECT_EQ(psx_read_byte(0x1F801061), 0x08u);
    EXPECT_EQ(psx_read_word(0x1F801062), 0u) << "the word register answers only at its address";
}

// ---- Interrupt registers ----

struct AckCase {
    const char* name;
    u32 width;
    u32 address;
    u32 value;
    // Raw I_STAT before and after the write. It is placed directly in the register, so no device
    // has to raise anything.
    u32 before;
    u32 after;
};

TEST_F(BusTest, IStatWritesAcknowledgeZeroBitsWithinTheirLanes)
{
    // The new value is the old one ANDed with the written lanes, with ones in the lanes the write
    // does not cover. The low half 0xFF00 on 0x7FF leaves 0x700, and a zero byte at 0x1F801071
    // clears bits 8 to 15 only, leaving 0x0FF.
    const AckCase cases[] = {
        {"WordClearsOnlyBit2", 4, 0x1F801070, 0xFFFFFFFB, 0x7FF, 0x7FB},
        {"WordClearsBit0Only", 4, 0x1F801070, 0xFFFFFFFE, 0x005, 0x004},
        {"UpperHalfOfZeroChangesNothing", 2, 0x1F801072, 0x0000, 0x7FF, 0x7FF},
        {"LowHalf", 2, 0x1F801070, 0xFF00, 0x7FF, 0x700},
        {"SecondByteCoversBits8To10", 1, 0x1F801071, 0x00, 0x7FF, 0x0FF},
        {"FirstByte", 1, 0x1F801070, 0xF0, 0x0FF, 0x0F0},
        {"OnesNeverSetBits", 4, 0x1F801070, 0xFFFFFFFF, 0x001, 0x001},
    };
    for (const AckCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_psx_bus.i_stat = c.before;
        doubles::calls.clear();
        wr(c.width, c.address, c.value);
        EXPECT_EQ(g_psx_bus.i_stat, c.after);
        // The refresh comes once per write, also for the rows where no bit changes.
        EXPECT_EQ(doubles::count("psx_irq_refresh_cause_ip2"), 1u);
    }
}

TEST_F(BusTest, ClearingThePendingVerticalBlankCountsOneAcknowledge)
{
    g_psx_bus.i_stat = 0x001;
    // The counter is compared with its value at this point. The second write finds bit 0 already
    // clear, so the two equal writes add one.
    u64 acks = g_vblank_ack_count;
    psx_write_word(0x1F801070, 0xFFFFFFFE);
    psx_write_word(0x1F801070, 0xFFFFFFFE);  // nothing pending: no count
    EXPECT_EQ(g_vblank_ack_count, acks + 1);
}

TEST_F(BusTest, IStatAndIMaskReadBackInTheirLanes)
{
    // Both registers have bits in their second byte, so a byte read in the wrong lane shows:
    // 0x0485 gives 0x04 at 0x1F801071. The four reads from 0x1F801070 to 0x1F801073 each tick the
    // serial port; the three of I_MASK do not.
    g_psx_bus.i_stat = 0x0485;
    g_psx_bus.i_mask = 0x0703;
    EXPECT_EQ(psx_read_word(0x1F801070), 0x0485u);
    EXPECT_EQ(psx_read_half(0x1F801070), 0x0485u);
    EXPECT_EQ(psx_read_byte(0x1F801071), 0x04u);
    EXPECT_EQ(psx_read_byte(0x1F801073), 0x00u);
    EXPECT_EQ(psx_read_word(0x1F801074), 0x0703u);
    EXPECT_EQ(psx_read_byte(0x1F801075), 0x07u);
    EXPECT_EQ(psx_read_half(0x1F801076), 0u);
    // The serial port delivers a due acknowledge before I_STAT is read, not before I_MASK.
    EXPECT_EQ(doubles::count("sio_tick"), 4u);
}

TEST_F(BusTest, IMaskWritesMergeLanesAndKeepElevenBits)
{
    g_psx_bus.i_mask = 0x0081;
    i32 index_before, count_before;
    // Position and count are taken first and only compared relatively. The index names the slot
    // that the next write will fill, so the entry of the write below sits at index_before.
    memory_get_imask_trace(&index_before, &count_before);
    // A zero written to bits 8 to 15 leaves 0x0081 unchanged, yet the write is still traced, with
    // equal old and new masks.
    psx_write_byte(0x1F801075, 0x00);
    EXPECT_EQ(g_psx_bus.i_mask, 0x0081u) << "the second byte covers bits 8-15 only";
    i32 index, count;
    const ImaskTraceEntry* ring = memory_get_imask_trace(&index, &count);
    EXPECT_EQ(count, count_before + 1);
    EXPECT_EQ(index, (index_before + 1) % kImaskTraceEntries);
    EXPECT_EQ(ring[index_before].width_bits, 8u);
    EXPECT_EQ(ring[index_before].old_mask, 0x0081u);
    EXPECT_EQ(ring[index_before].new_mask, 0x0081u);

    // Bits above 10 are dropped, so all ones become 0x07FF. The upper half-word that follows
    // covers only dropped bits and changes nothing.
    psx_write_word(0x1F801074, 0xFFFFFFFF);
    EXPECT_EQ(g_psx_bus.i_mask, 0x07FFu);
    psx_write_half(0x1F801076, 0xFFFF);
    EXPECT_EQ(g_psx_bus.i_mask, 0x07FFu);
    psx_write_half(0x1F801074, 0x0004);
    EXPECT_EQ(g_psx_bus.i_mask, 0x0004u);
    auto handoffs = doubles::calls_of("sio_card_handoff_on_imask");
    // One hand-off for each of the four mask writes, including the two that left the mask as it
    // was. Each carries the old mask first and the new one second.
    ASSERT_EQ(handoffs.size(), 4u);
    EXPECT_EQ(handoffs[3].a, 0x07FFu);
    EXPECT_EQ(handoffs[3].b, 0x0004u);
    EXPECT_EQ(doubles::count("psx_irq_refresh_cause_ip2"), 4u);
}

TEST_F(BusTest, SerialPortMayHoldMaskBit7ForACardTransfer)
{
    g_psx_bus.i_mask = 0x0080;
    g_psx_bus.i_stat = 0;
    g_debug_last_store_pc = 0x80045678;
    g_debug_current_func_addr = 0x80045600;
    doubles::in_exception = 1;
    // Makes the serial port's answer "hold". The write of 0 would clear bit 7, but the bus keeps
    // the bit, raises the same bit in I_STAT and does not count a clear.
    doubles::hold_imask_bit7 = 1;
    u32 clears = memory_get_imask_bit7_clear_count();
    i32 index;
    memory_get_imask_trace(&index, nullptr);
    psx_write_word(0x1F801074, 0);
    EXPECT_EQ(g_psx_bus.i_mask, 0x0080u);
    EXPECT_EQ(g_psx_bus.i_stat, 0x0080u) << "the held line is left pending";
    EXPECT_EQ(memory_get_imask_bit7_clear_count(), clears);
    // The index was read before the write, so it names the slot the write filled. A caller that
    // wants only the ring may pass null for both outputs.
    const ImaskTraceEntry& held = memory_get_imask_trace(nullptr, nullptr)[index];
    EXPECT_EQ(held.bit7_cleared, 0u);
    EXPECT_EQ(held.store_pc, 0x80045678u);
    EXPECT_EQ(held.func_addr, 0x80045600u);
    EXPECT_EQ(held.in_exception, 1u);
    EXPECT_EQ(held.width_bits, 32u);

    // The same write without the hold clears the bit and is counted. Setting the bit afterwards
    // does not ask the serial port, which is why the question count ends at 2 after three writes.
    doubles::hold_imask_bit7 = 0;
    psx_write_word(0x1F801074, 0);
    EXPECT_EQ(g_psx_bus.i_mask, 0u);
    EXPECT_EQ(memory_get_imask_bit7_clear_count(), clears + 1);
    u32 sets = memory_get_imask_bit7_set_count();
    psx_write_byte(0x1F801074, 0x80);
    EXPECT_EQ(memory_get_imask_bit7_set_count(), sets + 1);
    EXPECT_EQ(doubles::count("sio_card_should_hold_imask_bit7"), 2u) << "asked only when bit 7 is cleared";
}

TEST_F(BusTest, IMaskTraceWrapsAfter4096Writes)
{
    i32 index0, count0;
    memory_get_imask_trace(&index0, &count0);
    // As many writes as the ring has entries bring the index back to where it began, while the
    // count keeps growing and does not wrap. The last write's value is then in the slot just
    // before the index.
    for (int i = 0; i < kImaskTraceEntries; ++i)
        psx_write_word(0x1F801074, i & 0x7FF);
    i32 index, count;
    const ImaskTraceEntry* ring = memory_get_imask_trace(&index, &count);
    EXPECT_EQ(index, index0);
    EXPECT_EQ(count, count0 + kImaskTraceEntries);
    EXPECT_EQ(ring[(index0 + kImaskTraceEntries - 1) % kImaskTraceEntries].new_mask, u32(kImaskTraceEntries - 1) & 0x7FF);
}

// ---- SR isolation and the cache-control port ----

TEST_F(BusTest, IsolatedCacheDropsEveryStoreButCountsIt)
{
    // Bit 16 of SR isolates the data cache. The bus keeps the pointer and reads through it at
    // every store, so clearing the variable further down ends the isolation without another call.
    u32 sr = 1u << 16;
    memory_set_sr_ptr(&sr);
    EXPECT_EQ(memory_get_sr(), 0x10000u);
    u64 stores = g_guest_store_count;
    psx_write_word(0x80001000, 1);
    psx_write_half(0x1F800000, 2);
    psx_write_byte(0x1F801074, 0xFF);
    psx_write_word(0x1F801810, 3);
    EXPECT_EQ(ram_word(0x1000), 0x52001000u);
    // Reads are not affected by the isolation: the scratchpad still answers, and with its old
    // word, which shows the half-word store was dropped.
    EXPECT_EQ(psx_read_word(0x1F800000), 0x53500000u);
    EXPECT_EQ(g_psx_bus.i_mask, 0u);
    EXPECT_EQ(doubles::count("gpu_write_gp0_port"), 0u);
    EXPECT_EQ(g_guest_store_count, stores + 4);
    psx_write_word(0xFFFE0130, 0x1E988);
    EXPECT_EQ(psx_read_word(0xFFFE0130), 0x1E988u) << "cache control is written before the isolation test";
    sr = 0;
    psx_write_word(0x80001000, 1);
    EXPECT_EQ(ram_word(0x1000), 1u);
    // The bus must let go of the pointer before this local variable goes out of scope. A null
    // pointer then stands for an SR of 0.
    memory_set_sr_ptr(nullptr);
    EXPECT_EQ(memory_get_sr(), 0u);
    // With no SR set (as the bus starts, and once it is taken away), nothing is isolated.
    psx_write_word(0x80001000, 2);
    EXPECT_EQ(ram_word(0x1000), 2u);
    g_psx_bus = PsxBusRegisters{};
    EXPECT_EQ(memory_get_sr(), 0u);
    psx_write_byte(0x80001000, 3);
    EXPECT_EQ(ram_word(0x1000), 3u);
}

TEST_F(BusTest, CacheControlIsAWordOnlyPort)
{
    // Only a word access at exactly this address reaches the port. Narrow reads give 0, narrow
    // writes are dropped instead of merged into a lane, and the next word at 0xFFFE0134 answers 0.
    psx_write_word(0xFFFE0130, 0x804);
    EXPECT_EQ(psx_read_word(0xFFFE0130), 0x804u);
    EXPECT_EQ(psx_read_half(0xFFFE0130), 0u);
    psx_write_half(0xFFFE0130, 0xFFFF);
    psx_write_byte(0xFFFE0130, 0xFF);
    EXPECT_EQ(psx_read_word(0xFFFE0130), 0x804u);
    EXPECT_EQ(psx_read_word(0xFFFE0134), 0u);
    EXPECT_EQ(psx_guest_read_word(0xFFFE0130), 0x804u);
}

// ---- Recording modes ----

TEST_F(BusTest, LockstepReplayAnswersFromTheTraceAndTouchesNothing)
{
    g_ls_mode = 2;
    // The mode was set directly, so the plain-access word has to be worked out again by hand.
    // Until then accesses could take the plain path, which skips the lockstep hooks.
    psx_plain_access_watch_recompute();
    doubles::ls_replay_value = 0x600DF00D;
    EXPECT_EQ(psx_read_word(0x1F801814), 0x600DF00Du);
    // The replayed value comes back uncut even for a byte read, so a trace has to hold values
    // already in the width of their access.
    EXPECT_EQ(psx_read_byte(0x80001000), 0x600DF00Du);
    u64 stores = g_guest_store_count;
    psx_write_half(0x80001000, 0x1234);
    EXPECT_EQ(ram_word(0x1000), 0x52001000u);
    EXPECT_EQ(g_guest_store_count, stores);
    auto hooks = doubles::device_calls();
    // Two reads and one store make three hooks and nothing else: the GPU status double was not
    // called. The value handed to the read hook is 0, since nothing was read.
    ASSERT_EQ(hooks.size(), 3u) << calls_text(hooks);
    EXPECT_EQ(hooks[0].fn, "ls_read_hook");
    EXPECT_EQ(hooks[0].b, 4u);
    EXPECT_EQ(hooks[0].c, 0u);
    EXPECT_EQ(hooks[1].b, 1u);
    EXPECT_EQ(hooks[2].fn, "ls_write_hook");
    EXPECT_EQ(hooks[2].a, 0x80001000u);
    EXPECT_EQ(hooks[2].b, 2u);
    EXPECT_EQ(hooks[2].c, 0x1234u);
}

TEST_F(BusTest, LockstepRecordingTracesOuterAccessesOnly)
{
    g_ls_mode = 1;
    psx_plain_access_watch_recompute();
    EXPECT_EQ(psx_read_word(0x80001000), 0x52001000u);
    psx_write_word(0x80001000, 5);
    EXPECT_EQ(ram_word(0x1000), 5u);
    // A device that reads guest memory while its register is read: that read is part of
    // the recorded access, not a second one.
    doubles::on_device_read = [] { psx_read_word(0x80002000); };
    psx_read_word(0x1F801040);
    doubles::on_device_read = nullptr;
    auto hooks = doubles::calls_of("ls_read_hook");
    // The RAM read and the serial port read. The nested read at 0x80002000 has no entry, because a
    // replay would answer the outer access from the trace without running the device.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].c, 0x52001000u) << "the value read is recorded";
    EXPECT_EQ(hooks[1].a, 0x1F801040u);
    EXPECT_EQ(doubles::calls_of("ls_write_hook").size(), 1u);

    doubles::calls.clear();
    // Each of the three conditions is raised alone and lowered again before the next, so each has
    // to stop the recording by itself.
    doubles::in_exception = 1;
    psx_read_word(0x80001000);
    doubles::in_exception = 0;
    g_ls_suppress_record = 1;
    psx_read_word(0x80001000);
    g_ls_suppress_record = 0;
    g_dma_exec_depth = 1;
    psx_write_word(0x80001000, 6);
    g_dma_exec_depth = 0;
    EXPECT_EQ(doubles::count("ls_read_hook") + doubles::count("ls_write_hook"), 0u)
        << "not inside a handler, while suppressed or during DMA";
}

TEST_F(BusTest, NativeOverlayCyclesAreFlushedBeforeEveryStore)
{
    // The callback is a plain function pointer, so the lambda cannot capture and counts in a
    // static variable. That outlives the test body, hence the reset on the next line.
    static int flushes;
    flushes = 0;
    psx_set_overlay_flush_pending_cycles([] { ++flushes; });
    psx_plain_access_watch_recompute();
    psx_write_word(0x80001000, 1);
    psx_write_byte(0x1F801074, 1);
    g_ls_mode = 2;
    psx_plain_access_watch_recompute();
    psx_write_half(0x80001000, 1);
    g_ls_mode = 0;
    psx_plain_access_watch_recompute();
    psx_read_word(0x80001000);
    // Three stores, three flushes: one to RAM, one to a register and one in replay mode, which
    // never reaches memory. The read adds none.
    EXPECT_EQ(flushes, 3);
}

// ---- RAM store bookkeeping and protections ----

TEST_F(BusTest, RamStoresReportToTheDiagnosticHooksOnlyWhileTheyAreArmed)
{
    g_debug_last_store_pc = 0x80023450;
    // This changes offset 0x101006 and not 0x1006, so the half-word stored to below still holds
    // its pattern value 0x5200 as the old value to report.
    psx_write_half(0x80101006, 0xABCD);
    psx_write_byte(0x80000000, 1);
    EXPECT_TRUE(doubles::calls.empty()) << calls_text(doubles::calls);

    g_ram_store_hooks_active = 1;
    psx_plain_access_watch_recompute();
    psx_write_half(0x80001006, 0xABCD);
    auto got = doubles::device_calls();
    std::vector<Call> all = doubles::calls;
    ASSERT_GE(all.size(), 3u);
    // The write check comes first and carries the old value, so the bus has to read memory before
    // it stores. The note with the store's pc and the card check follow in this order.
    EXPECT_EQ(all[0].fn, "debug_server_trace_write_check");
    EXPECT_EQ(all[0].a, 0x1006u);
    EXPECT_EQ(all[0].b, 0x5200u) << "old half-word";
    EXPECT_EQ(all[0].c, 0xABCDu);
    EXPECT_EQ(all[0].d, 2u);
    EXPECT_EQ(all[1].fn, "parity_trace_note_write");
    EXPECT_EQ(all[1].c, 0x80023450u);
    EXPECT_EQ(all[2].fn, "card_data_writes_check");
    EXPECT_EQ(all[2].b, 0xABCDu);
    EXPECT_EQ(all[2].c, 2u);

    // During DMA the store is attributed to the store that started the transfer.
    doubles::calls.clear();
    g_dma_exec_depth = 1;
    // A non-zero initiator takes the place of the current store pc only while a DMA runs. The
    // second store repeats the case with 0, where the last store pc is used.
    g_dma_initiator_pc = 0x80099990;
    psx_write_word(0x80001000, 1);
    g_dma_initiator_pc = 0;
    psx_write_word(0x80001000, 1);
    g_dma_exec_depth = 0;
    psx_write_word(0x1F800020, 0x12);  // the scratchpad reports to the write check as well
    g_ram_store_hooks_active = 0;
    psx_plain_access_watch_recompute();
    auto checks = doubles::calls_of("debug_server_trace_write_check");
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_EQ(checks[2].a, 0x1F800020u);
    EXPECT_EQ(checks[2].b, 0x53500020u);
    EXPECT_EQ(checks[2].c, 0x12u);
    auto notes = doubles::calls_of("parity_trace_note_write");
    // Two notes against three write checks: the scratchpad store goes to the write check, with its
    // whole physical address and not an offset, but makes no note.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].c, 0x80099990u);
    EXPECT_EQ(notes[1].c, 0x80023450u) << "an initiator pc of 0 falls back to the store pc";
}

TEST_F(BusTest, WatchedWordStoresAreRecordedInTheirRing)
{
    // The ring may already hold entries, so the test remembers the sequence number and looks for
    // its entry at that number modulo the 32 slots.
    u64 seq = g_d44_ring.sequence();
    g_debug_last_store_pc = 0x80041234;
    g_dma_exec_depth = 2;
    g_dma_cur_ch = 3;
    g_dma_cur_madr = 0x79D00;
    g_dma_cur_bcr = 0x10;
    // The value is wider than 32 bits on purpose: the entry keeps the low word, so 0x100000077 is
    // recorded as 0x77.
    s_frame_count = 0x100000077ull;
    psx_write_word(0x80079D44, 0xAAAA5555);
    g_dma_exec_depth = 0;
    psx_write_half(0x80079D44, 1);  // only word stores are recorded
    // The neighbouring word is not watched either, so of the three stores only the first moves the
    // sequence on.
    psx_write_word(0x80079D48, 1);
    EXPECT_EQ(g_d44_ring.sequence(), seq + 1);
    const D44RingEntry& e = g_d44_ring.data()[seq & 31];
    EXPECT_EQ(e.seq, seq);
    EXPECT_EQ(e.value, 0xAAAA5555u);
    EXPECT_EQ(e.previous, 0x52079D44u);
    EXPECT_EQ(e.store_pc, 0x80041234u);
    EXPECT_EQ(e.dma_exec_depth, 2u);
    EXPECT_EQ(e.dma_ch, 3u);
    EXPECT_EQ(e.dma_madr, 0x79D00u);
    EXPECT_EQ(e.dma_bcr, 0x10u);
    EXPECT_EQ(e.frame, 0x77u);
    s_frame_count = 0;
}

struct ProtectCase {
    const char* name;
    u32 pc;
    u32 address;
    u32 width;
    int game_started;
    // Whether the store must leave memory untouched.
    bool dropped;
};

struct WatchedStore {
    u32 address, value, width;
};
struct WatchedStoresCase {
    const char* what;
    std::vector<WatchedStore> stores;
    // Whether the pass has to end spoiled, that is, whether at least one store changes a value or
    // goes to a register.
    bool spoiled;
};

// The stores of watched passes: some that leave memory as it is, some that spoil the pass
// (a changed value first or last, an I/O write, the ROM).
std::vector<WatchedStoresCase> watched_stores_cases()
{
    // These are the pattern words at RAM offset 0x100100 and scratchpad offset 0x20, so storing
    // them changes nothing. Flipping bit 8 of a half, such as 0x5210 to 0x5310, keeps its low byte
    // equal and catches a comparison that looks at one byte only.
    const u32 same = 0x52000000 | 0x100100, pad = 0x53500000 | 0x20;
    return {
        {"stores of what RAM and the scratchpad hold", {{0x80100100, same, 4}, {0x1F800020, pad, 4}, {0x00100100, same & 0xFF, 1}}, false},
        {"a changed word first, then stores of every kind",
         {{0x80100104, 1, 4}, {0x80100100, same, 4}, {0x1F801810, 0xE1000000, 4}, {0x1F800020, 7, 2}, {0xBFC00000, 0, 4}},
         true},
        {"a changed byte last", {{0x80100100, same, 4}, {0x1F800020, pad, 4}, {0x80100108, 0x33, 1}}, true},
        {"an I/O write, then stores of what RAM holds", {{0x1F801810, 0xE1000000, 4}, {0x80100100, same, 4}, {0x80100100, same, 4}}, true},
        {"a changed half, then stores of what RAM holds and changed ones",
         {{0x80100102, 0x1234, 2}, {0x80100100, same, 4}, {0x80100110, 9, 4}, {0x1F800024, 3, 1}}, true},
        {"stores of what a half and a byte of RAM and the scratchpad hold",
         {{0x80100102, same >> 16, 2}, {0x1F800022, pad >> 16, 2}, {0x80100101, (same >> 8) & 0xFF, 1},
          {0x1F800021, (pad >> 8) & 0xFF, 1}},
         false},
        {"a half of RAM whose upper byte alone differs", {{0x80100102, (same >> 16) ^ 0x100, 2}}, true},
        {"a half of the scratchpad whose upper byte alone differs", {{0x1F800022, (pad >> 16) ^ 0x100, 2}}, true},
    };
}

void watched_store(const WatchedStore& st)
{
    if (st.width == 4)
        psx_write_word(st.address, st.value);
    else if (st.width == 2)
        psx_write_half(st.address, st.value);
    else
        psx_write_byte(st.address, st.value);
}

// Once a watched pass is spoiled its stores go the plain way again, and with them noted to
// the end: the same memory, the same store count, the same spoiling, and the plain-access
// word what its flags make it after every store.
TEST_F(BusTest, ASpoiledPassesStoresGoThePlainWay)
{
    // Device traces that are switched on spoil a watched pass from its start, so both hooks are
    // emptied for the test and the rig's record is put back at the end.
    const MachineHooks rig_hooks = g_machine_hooks;
    const MachineHooks none = machine_hooks_none();
    g_machine_hooks.debug_server_trace_mmio_read = none.debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_mmio_write = none.debug_server_trace_mmio_write;
    // A page without code bookkeeping, so that a plain store is made plainly.
    ASSERT_FALSE(code_pages_store_needs_work(0x100100));
    for (const WatchedStoresCase& c : watched_stores_cases()) {
        SCOPED_TRACE(c.what);
        // Both ways of a case start from this copy, but memory is not refilled between cases. An
        // unspoiled case therefore relies on earlier ones putting its words back, as the case
        // storing 0x1234 at 0x80100102 does with the word store after it.
        const std::vector<u8> ram(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
        const std::vector<u8> scratchpad(g_psx_memory.scratchpad, g_psx_memory.scratchpad + kScratchpadSize);
        struct Left {
            std::vector<u8> ram, scratchpad;
            u64 stores = 0, plain_passes = 0;
            PsxBusWatch watch;
            size_t noted_to = 0;  // the stores up to the one that spoiled the pass
        } left[2];
        for (int way = 0; way < 2; ++way) {
            std::memcpy(g_psx_memory.ram, ram.data(), kRamSize);
            std::memcpy(g_psx_memory.scratchpad, scratchpad.data(), kScratchpadSize);
            // Way 0 notes every store to the end of the pass; way 1 sends the stores after the
            // spoiling one down the plain path. Way 0 is the reference the other is compared with.
            g_bus_watch_spoiled_stores_plain = way;
            const u64 stores = g_guest_store_count, plain_passes = g_bus_watch_spoiled_plain_passes;
            psx_bus_watch_begin();
            for (const WatchedStore& st : c.stores) {
                // Tested before the store is made, so the store that spoils the pass is still
                // counted. If the first of five stores spoils it, this ends at 1, which is where
                // the plain way's own count must stop.
                left[way].noted_to += g_psx_bus_watch.spoiled == 0 ? 1 : 0;
                watched_store(st);
                EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags());
                // The bus bit stands while the stores are noted: always but once spoiled the
                // plain way.
                EXPECT_EQ((g_psx_plain_access_watch & kPlainWatchBus) != 0, way == 0 || g_psx_bus_watch.spoiled == 0);
            }
            // Copied while the pass is still open, and the global counters are taken as
            // differences, because they run on across passes.
            left[way].watch = g_psx_bus_watch;
            psx_bus_watch_end();
            EXPECT_EQ(g_psx_plain_access_watch & kPlainWatchBus, 0u);
            left[way].ram.assign(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
            left[way].scratchpad.assign(g_psx_memory.scratchpad, g_psx_memory.scratchpad + kScratchpadSize);
            left[way].stores = g_guest_store_count - stores;
            left[way].plain_passes = g_bus_watch_spoiled_plain_passes - plain_passes;
        }
        g_bus_watch_spoiled_stores_plain = 1;
        EXPECT_EQ(left[0].watch.spoiled, c.spoiled ? 1u : 0u);
        EXPECT_EQ(left[1].watch.spoiled, left[0].watch.spoiled);
        EXPECT_TRUE(left[1].ram == left[0].ram);
        EXPECT_TRUE(left[1].scratchpad == left[0].scratchpad);
        EXPECT_EQ(left[0].stores, c.stores.size());
        // The guest's store count must not depend on the path: a store that the watch no longer
        // sees still counts as a store, also one aimed at ROM.
        EXPECT_EQ(left[1].stores, left[0].stores);
        EXPECT_EQ(left[0].plain_passes, 0u);
        EXPECT_EQ(left[1].plain_passes, c.spoiled ? 1u : 0u);
        // The watch's own count: every store noted the long way; the plain way stops at the
        // store that spoiled the pass (a later RAM store is not noted).
        EXPECT_EQ(left[0].watch.stores, c.stores.size());
        if (!c.spoiled) {
            EXPECT_EQ(left[1].watch.stores, left[0].watch.stores);
            ASSERT_EQ(left[1].watch.reads, left[0].watch.reads);
            // Only the entries in use are compared; what lies behind them in the record carries no
            // meaning.
            EXPECT_EQ(std::memcmp(left[1].watch.read, left[0].watch.read, sizeof(PsxBusWatchRead) * left[0].watch.reads), 0);
        } else {
            EXPECT_EQ(left[1].watch.stores, left[0].noted_to);
        }
    }
    machine_hooks_restore(rig_hooks);
}

// What a wait pass's watch makes of its stores, with a spoiled pass's later stores only
// counted and with each looked at: the same spoiling, the same count, and for a pass that
// stays unspoiled the same record of accesses. (Every store noted, as with the spoiled
// pass's stores going the plain way off.)
TEST_F(BusTest, TheBusWatchOnlyCountsTheStoresOfASpoiledPass)
{
    using Store = WatchedStore;
    using Case = WatchedStoresCase;
    // Keeps every store on the noted path. With the plain way on, the stores after the spoiling
    // one would not reach the watch, and there would be nothing for the second switch to decide.
    g_bus_watch_spoiled_stores_plain = 0;
    const std::vector<Case> cases = watched_stores_cases();
    // The rig's traces of device accesses would spoil every pass from its start.
    const MachineHooks rig_hooks = g_machine_hooks;
    const MachineHooks none = machine_hooks_none();
    g_machine_hooks.debug_server_trace_mmio_read = none.debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_mmio_write = none.debug_server_trace_mmio_write;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PsxBusWatch left[2];
        const std::vector<u8> ram(g_psx_memory.ram, g_psx_memory.ram + kRamSize);
        const std::vector<u8> scratchpad(g_psx_memory.scratchpad, g_psx_memory.scratchpad + kScratchpadSize);
        for (int way = 0; way < 2; ++way) {
            // Each way from the same memory (the stores of a changed value wrote it).
            std::memcpy(g_psx_memory.ram, ram.data(), kRamSize);
            std::memcpy(g_psx_memory.scratchpad, scratchpad.data(), kScratchpadSize);
            // Way 0 looks at every store of a spoiled pass, way 1 only counts them. Both have to
            // reach the full number of stores, unlike the plain way, which stops counting.
            g_bus_watch_spoiled_stores_counted_only = way;
            psx_bus_watch_begin();
            for (const Store& st : c.stores)
                watched_store(st);
            psx_bus_watch_end();
            // Read after the pass has ended: ending it must leave the record as it was for whoever
            // examines it.
            left[way] = g_psx_bus_watch;
        }
        g_bus_watch_spoiled_stores_counted_only = 1;
        EXPECT_EQ(left[0].spoiled, c.spoiled ? 1u : 0u);
        EXPECT_EQ(left[1].spoiled, left[0].spoiled);
        EXPECT_EQ(left[1].stores, left[0].stores);
        EXPECT_EQ(left[0].stores, c.stores.size());
        if (!c.spoiled) {
            ASSERT_EQ(left[1].reads, left[0].reads);
            EXPECT_EQ(std::memcmp(left[1].read, left[0].read, sizeof(PsxBusWatchRead) * left[0].reads), 0);
        }
    }
    // Both switches are global, so they go back to 1 here for the tests that follow.
    g_bus_watch_spoiled_stores_plain = 1;
    machine_hooks_restore(rig_hooks);
}

// The watch records a pass's register reads up to its capacity: a read past a full record
// spoils the pass (a counted pass could not check it) and records nothing, with the bus bit
// of the plain-access word what the spoiled pass makes it; a read that fits is recorded in
// its order.
TEST_F(BusTest, AReadPastAFullWatchRecordSpoilsThePass)
{
    const MachineHooks rig_hooks = g_machine_hooks;
    const MachineHooks none = machine_hooks_none();
    g_machine_hooks.debug_server_trace_mmio_read = none.debug_server_trace_mmio_read;
    g_machine_hooks.debug_server_trace_mmio_write = none.debug_server_trace_mmio_write;
    // With 1, a spoiled pass drops the bus bit and is counted as a plain pass; with 0, the bit
    // stays up and the counter does not move. Using the setting itself as the expected increase
    // covers both.
    for (const u32 stores_plain : {1, 0}) {
        SCOPED_TRACE(stores_plain);
        g_bus_watch_spoiled_stores_plain = stores_plain;
        psx_bus_watch_begin();
        // Cycles through nine words of memory control, from 0x1F801000 to 0x1F801020. Read 9 is at
        // 0x1F801000 again and still takes an entry of its own, so repeated addresses fill the
        // record too.
        for (u32 i = 0; i < kBusWatchReads; ++i) {
            (void)psx_read_word(0x1F801000u + 4 * (i % 9));
            ASSERT_EQ(g_psx_bus_watch.spoiled, 0u) << "read " << i << " fits";
            ASSERT_EQ(g_psx_bus_watch.reads, i + 1);
            EXPECT_EQ(g_psx_bus_watch.read[i].p, 0x1F801000u + 4 * (i % 9));
        }
        EXPECT_NE(g_psx_plain_access_watch & kPlainWatchBus, 0u) << "unspoiled: stores noted";
        const u64 passes = g_bus_watch_spoiled_plain_passes;
        (void)psx_read_word(0x1F801004u);
        EXPECT_EQ(g_psx_bus_watch.spoiled, 1u);
        EXPECT_EQ(g_psx_bus_watch.reads, kBusWatchReads) << "nothing recorded past the record";
        EXPECT_EQ(g_bus_watch_spoiled_plain_passes, passes + stores_plain);
        EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags());
        EXPECT_EQ((g_psx_plain_access_watch & kPlainWatchBus) != 0, stores_plain == 0);
        (void)psx_read_word(0x1F801008u);
        // A second read beyond the record finds the pass already spoiled and must not count it
        // again.
        EXPECT_EQ(g_psx_bus_watch.spoiled, 1u);
        EXPECT_EQ(g_bus_watch_spoiled_plain_passes, passes + stores_plain) << "one spoiled pass";
        psx_bus_watch_end();
    }
    g_bus_watch_spoiled_stores_plain = 1;
    machine_hooks_restore(rig_hooks);
}

TEST_F(BusTest, BootScratchStoresAreDroppedOnceTheGameHasStarted)
{
    g_ram_store_hooks_active = 1;
    psx_plain_access_watch_recompute();
    // Stores from pc 0xBFC10A00 lose only word stores below offset 0x10, and only once the game
    // has started. Offset 0 is also closed to two other store pcs, through any segment, while the
    // same loader may write offset 4 and other code may write offset 0.
    const ProtectCase cases[] = {
        {"ScratchByBiosAfterStart", 0xBFC10A00, 0x8000000C, 4, 1, true},
        {"ScratchBeforeStart", 0xBFC10A00, 0x8000000C, 4, 0, false},
        {"PastTheScratch", 0xBFC10A00, 0x80000010, 4, 1, false},
        {"ScratchByteStore", 0xBFC10A00, 0x80000004, 1, 1, false},
        {"Word0ByGameLoader", 0x800125AC, 0x80000000, 4, 1, true},
        {"Word0ByKernel", 0xBFC41C50, 0xA0000000, 4, 1, true},
        {"Word4ByGameLoader", 0x800125AC, 0x80000004, 4, 1, false},
        {"Word0ByOtherCode", 0x80012438, 0x80000000, 4, 1, false},
    };
    for (const ProtectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill differs from the stored 0, so a surviving 0xEE means the store was dropped.
        std::memset(g_psx_memory.ram, 0xEE, 16);
        doubles::game_started = c.game_started;
        g_debug_last_store_pc = c.pc;
        doubles::calls.clear();
        wr(c.width, c.address, 0);
        // Reduces the address to the aligned RAM offset, so 0xA0000000 gives 0. Offset 0x10 lies
        // just past the filled bytes, and there the number of write checks is what shows that the
        // store went through.
        u32 offset = c.address & (kRamMask & ~(c.width - 1));
        EXPECT_EQ(g_psx_memory.ram[offset] == 0xEE, c.dropped);
        // A dropped store makes no bookkeeping at all.
        EXPECT_EQ(doubles::count("debug_server_trace_write_check"), c.dropped ? 0u : 1u);
    }
    memory_clear_low_boot_scratch();
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(g_psx_memory.ram[i], 0u);
    // The clearing stops after 16 bytes: the byte at 0x14 still has the low byte of its pattern
    // word 0x52000014.
    EXPECT_EQ(g_psx_memory.ram[0x14], 0x14u);
}

TEST(BusSwitches, CardEventStatusRollbackIsDroppedWhenProtected)
{
    // The variable has to be set before the first store reads the switch, and only a new process
    // guarantees that. Checks inside use fresh_check, whose failures become the exit status that
    // the parent looks at.
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_KRAV_CARD_EVCB_PROTECT", "1", 1);
        doubles::game_started = 1;
        auto put = [](u32 r, u32 w) { std::memcpy(&g_psx_memory.ram[r], &w, 4); };
        auto get = [](u32 r) {
            u32 w;
            std::memcpy(&w, &g_psx_memory.ram[r], 4);
            return w;
        };
        // Event blocks in the kernel's area and in ordinary RAM.
        for (u32 r : {0x7000u, 0x107000u}) {
            // Writes all four words again before every check, because a store that gets through
            // changes the status word at r. The protection looks at the words around r as well as
            // at the store itself.
            auto block = [&](u32 event_spec) {
                put(r - 4, 0xF0000011);
                put(r, 0x4000);
                put(r + 4, event_spec);
                put(r + 8, 0x2000);
            };
            const std::string at = " at RAM offset " + std::to_string(r);
            g_debug_last_store_pc = 0xBFC117E4;
            block(0x100);
            psx_write_word(0x80000000 | r, 0x2000);
            // The base case is the one store to be dropped. Each check after it changes a single
            // condition, the event kind, the stored value or the store pc, and then the store must
            // land, so the protection needs all of them together.
            fresh_check(get(r) == 0x4000, "ready card event set back to busy" + at);
            block(0x10);
            psx_write_word(0x80000000 | r, 0x2000);
            fresh_check(get(r) == 0x2000, "a block of another event kind was protected" + at);
            block(0x100);
            psx_write_word(0x80000000 | r, 0x1000);
            fresh_check(get(r) == 0x1000, "another value was protected" + at);
            block(0x100);
            // One instruction further on, which is enough for the store to be let through.
            g_debug_last_store_pc = 0xBFC117E8;
            psx_write_word(0x80000000 | r, 0x2000);
            fresh_check(get(r) == 0x2000, "another store pc was protected" + at);
        }
    });
}

TEST(BusSwitches, CardEventProtectionIsOffUnlessTheSwitchStartsWith1)
{
    // Same block, pc and value as the dropped store of the test before: the words start at 0x6FFC,
    // which puts the status at 0x7000. Only the switch differs, so the store getting through is
    // due to the value "yes".
    EXPECT_IN_FRESH_PROCESS({
        setenv("PSX_KRAV_CARD_EVCB_PROTECT", "yes", 1);
        doubles::game_started = 1;
        u32 words[4] = {0xF0000011, 0x4000, 0x100, 0x2000};
        std::memcpy(&g_psx_memory.ram[0x6FFC], words, 16);
        g_debug_last_store_pc = 0xBFC117E4;
        psx_write_word(0x80007000, 0x2000);
        u32 w;
        std::memcpy(&w, &g_psx_memory.ram[0x7000], 4);
        fresh_check(w == 0x2000, "the store was dropped with the switch off");
    });
}

// ---- BIOS image ----

class BiosLoadTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // The fast style forks the running test, so the child opens the very image file whose path
        // the parent puts into the expected message. The other style would start the test again
        // from its beginning in a new process.
        GTEST_FLAG_SET(death_test_style, "fast");
    }

    std::string make_image(size_t size)
    {
        std::vector<u8> bytes(size);
        // i * 7 alone repeats every 256 bytes. Adding the number of the KiB shifts the pattern
        // from block to block, so a block loaded to the wrong place does not look right by chance.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<u8>(i * 7 + (i >> 10));
        std::string path = (dir / "bios.bin").string();
        test_support::write_file(path, bytes.data(), bytes.size());
        return path;
    }

    // Works out the expected checksum apart from the loader: little-endian words added modulo 2^32
    // over the first 512 KiB. The file must be at least that long; anything after it is ignored.
    static u32 word_sum(const std::string& path)
    {
        auto bytes = test_support::read_file(path);
        u32 sum = 0;
        for (size_t off = 0; off < kBiosRomSize; off += 4)
            sum += test_support::le32(bytes, off);
        return sum;
    }

    test_support::TempDir dir;
};

TEST_F(BiosLoadTest, ExactImageLoadsClearsTheMachineAndSumsItsWords)
{
    std::string path = make_image(kBiosRomSize);
    // Puts something into each piece of state the load has to clear, so that a zero afterwards is
    // the work of memory_init and not left from the set-up.
    g_psx_memory.ram[0x1234] = 1;
    g_psx_memory.scratchpad[5] = 1;
    g_psx_bus.i_stat = 4;
    g_psx_bus.i_mask = 4;
    g_psx_bus.ram_size_reg = 0xB88;
    g_psx_bus.mem_ctrl[3] = 9;
    psx_write_byte(0x80002000, 1);  // a dirty kernel page
    ASSERT_EQ(dirty_ram_is_dirty(0x2000), 1);
    // The code generation has to grow across the load and not return to an old number, as anything
    // remembered under an earlier generation would otherwise seem current.
    u32 gen = g_dirty_ram_code_gen;
    memory_init(path.c_str());
    EXPECT_EQ(g_psx_memory.ram[0x1234], 0u);
    EXPECT_EQ(g_psx_memory.scratchpad[5], 0u);
    EXPECT_EQ(g_psx_bus.i_stat, 0u);
    EXPECT_EQ(g_psx_bus.i_mask, 0u);
    EXPECT_EQ(g_psx_bus.ram_size_reg, 0u);
    EXPECT_EQ(g_psx_bus.mem_ctrl[3], 0u);
    EXPECT_EQ(dirty_ram_is_dirty(0x2000), 0) << "code-page bookkeeping is reset";
    EXPECT_GT(g_dirty_ram_code_gen, gen);
    auto bytes = test_support::read_file(path);
    EXPECT_EQ(std::memcmp(g_psx_memory.bios_rom, bytes.data(), kBiosRomSize), 0);
    EXPECT_EQ(memory_get_bios_checksum(), word_sum(path));
    EXPECT_EQ(psx_read_word(0xBFC00004), test_support::le32(bytes, 4));
}

TEST_F(BiosLoadTest, LongerImageUsesItsFirst512KiB)
{
    // 88 KiB more than the ROM holds. Neither the stored image nor the checksum may take in that
    // tail.
    std::string path = make_image(600 * 1024);
    memory_init(path.c_str());
    auto bytes = test_support::read_file(path);
    EXPECT_EQ(std::memcmp(g_psx_memory.bios_rom, bytes.data(), kBiosRomSize), 0);
    EXPECT_EQ(memory_get_bios_checksum(), word_sum(path));
}

TEST_F(BiosLoadTest, ShortImageEndsTheProcessWithItsSize)
{
    // 256 KiB is the 262144 in the message. The expected text is a regular expression, hence the
    // escaped brackets.
    std::string path = make_image(256 * 1024);
    EXPECT_EXIT(memory_init(path.c_str()), ::testing::ExitedWithCode(1),
                "FATAL: BIOS file " + path + " is 262144 bytes \\(expected 524288\\)");
    std::string empty = (dir / "empty.bin").string();
    test_support::write_file(empty, "", 0);
    EXPECT_EXIT(memory_init(empty.c_str()), ::testing::ExitedWithCode(1),
                "FATAL: BIOS file " + empty + " is 0 bytes \\(expected 524288\\)");
}

TEST_F(BiosLoadTest, MissingImageEndsTheProcess)
{
    std::string path = (dir / "no such bios.bin").string();
    EXPECT_EXIT(memory_init(path.c_str()), ::testing::ExitedWithCode(1),
                "FATAL: cannot open BIOS file: " + path);
    // Opening a directory can succeed on some systems and fail only when it is read, so only the
    // start of the message is fixed here.
    EXPECT_EXIT(memory_init(dir.path().string().c_str()), ::testing::ExitedWithCode(1), "FATAL: ")
        << "a directory is not an image";
}

// ---- Snapshot sections 2 and 3 ----

TEST_F(BusTest, RamAndScratchpadSectionsAcceptOnlyTheirExactSize)
{
    ASSERT_EQ(snapshot_section_bytes(memory_ram_snapshot_section), 2097152u);
    ASSERT_EQ(snapshot_section_bytes(memory_scratchpad_snapshot_section), 1024u);
    // Both bodies are taken while memory holds the pattern and serve at the end to bring it back.
    const std::vector<u8> ram = test_support::section_body(memory_ram_snapshot_section);
    const std::vector<u8> pad = test_support::section_body(memory_scratchpad_snapshot_section);
    EXPECT_EQ(test_support::le32(ram, 0x1230), 0x52001230u);
    EXPECT_EQ(test_support::le32(pad, 0x10), 0x53500010u);

    // As long as the largest refused size, so a reader that wrongly accepted it would still stay
    // inside this buffer, and its 0x99 bytes would show in memory.
    std::vector<u8> other(kRamSize + 4, 0x99);
    EXPECT_FALSE(snapshot_section_read(memory_ram_snapshot_section, other.data(), kRamSize - 1));
    EXPECT_FALSE(snapshot_section_read(memory_ram_snapshot_section, other.data(), kRamSize + 4));
    EXPECT_FALSE(snapshot_section_read(memory_scratchpad_snapshot_section, other.data(), 1020));
    EXPECT_FALSE(snapshot_section_read(memory_scratchpad_snapshot_section, other.data(), 1028));
    EXPECT_EQ(ram_word(0x1230), 0x52001230u) << "a refused read changes nothing";
    EXPECT_EQ(psx_read_word(0x1F800010), 0x53500010u);

    // Emptied first, so that the pattern found afterwards can only come from the sections.
    std::memset(g_psx_memory.ram, 0, kRamSize);
    std::memset(g_psx_memory.scratchpad, 0, kScratchpadSize);
    EXPECT_TRUE(snapshot_section_read(memory_ram_snapshot_section, ram.data(), ram.size()));
    EXPECT_TRUE(snapshot_section_read(memory_scratchpad_snapshot_section, pad.data(), pad.size()));
    EXPECT_EQ(ram_word(0x1FFFFC), 0x521FFFFCu);
    EXPECT_EQ(psx_read_word(0x1F8003FC), 0x535003FCu);
}

TEST_F(BusTest, StorageAccessorsAndGuestReaders)
{
    EXPECT_EQ(memory_get_ram_ptr(), g_psx_memory.ram);
    EXPECT_EQ(memory_get_scratchpad_ptr(), g_psx_memory.scratchpad);
    // Outside the recording modes, the guest readers and the bus have to agree; one address in
    // RAM, one in the scratchpad and one in ROM stand for the three storages.
    EXPECT_EQ(psx_guest_read_word(0x80001230), psx_read_word(0x80001230));
    EXPECT_EQ(psx_guest_read_half(0x1F800102), psx_read_half(0x1F800102));
    EXPECT_EQ(psx_guest_read_byte(0xBFC00007), psx_read_byte(0xBFC00007));
}

} // namespace

// ---- The plain-access watch word ----

MachineHooks s_rig_hooks;

struct PlainWatchCase {
    const char* name;
    // The bit expected to stand after `on`, or 0 where the word must stay as it was.
    u32 bit;
    // Plain function pointers, so their lambdas cannot capture. That is why the saved hook record
    // lives in a variable outside the test.
    void (*on)();
    void (*off)();
};

TEST_F(BusTest, EveryFlagWriterKeepsThePlainAccessWatchWord)
{
    const PlainWatchCase cases[] = {
        {"lockstep record", kPlainWatchLockstep, [] { psx_set_ls_mode(kLsRecord); }, [] { psx_set_ls_mode(kLsOff); }},
        {"lockstep replay mode", kPlainWatchLockstep, [] { psx_set_ls_mode(kLsReplay); }, [] { psx_set_ls_mode(kLsOff); }},
        // The rig's traces of device accesses spoil a pass from its start: its stores go the
        // plain way unless that is off.
        {"bus watch, every store noted", kPlainWatchBus,
         [] {
             g_bus_watch_spoiled_stores_plain = 0;
             psx_bus_watch_begin();
         },
         [] {
             psx_bus_watch_end();
             g_bus_watch_spoiled_stores_plain = 1;
         }},
        {"bus watch, unspoiled", kPlainWatchBus,
         [] {
             // The hooks are saved here and put back by `off`, so the two must run as a pair. With
             // the device traces emptied, the pass begins unspoiled and the bus bit rises.
             s_rig_hooks = g_machine_hooks;
             g_machine_hooks.debug_server_trace_mmio_read = machine_hooks_none().debug_server_trace_mmio_read;
             g_machine_hooks.debug_server_trace_mmio_write = machine_hooks_none().debug_server_trace_mmio_write;
             psx_bus_watch_begin();
         },
         [] {
             psx_bus_watch_end();
             machine_hooks_restore(s_rig_hooks);
         }},
        {"bus watch, spoiled", 0, psx_bus_watch_begin, psx_bus_watch_end},
        {"replay running", kPlainWatchReplay, [] { psx_set_ls_replay_active(1); }, [] { psx_set_ls_replay_active(0); }},
        {"exact stepping", kPlainWatchConservative, [] { psx_set_event_step_conservative(1); },
         [] { psx_set_event_step_conservative(0); }},
        {"device service", kPlainWatchDeviceService, [] { psx_set_device_service(1); }, [] { psx_set_device_service(0); }},
    };
    // (The environment's switches stand as an earlier test left them.)
    const u32 rest = g_psx_plain_access_watch & ~kPlainWatchAccess;
    ASSERT_EQ(g_psx_plain_access_watch & kPlainWatchAccess, 0u) << "a fresh machine";
    for (const PlainWatchCase& c : cases) {
        c.on();
        // Compares the whole word and not just the one bit, so a writer that also moved a
        // neighbouring flag fails. The second check holds it against a full recomputation from the
        // flags.
        EXPECT_EQ(g_psx_plain_access_watch, c.bit | rest) << c.name;
        EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags()) << c.name;
        c.off();
        EXPECT_EQ(g_psx_plain_access_watch, rest) << c.name << ", lowered";
    }
    // A store made while the word says lockstep goes the recorded way, one made after the
    // word is lowered the plain way.
    psx_set_ls_mode(kLsRecord);
    // The log is emptied before each store, so the two counts belong to one store each.
    doubles::calls.clear();
    psx_write_word(0x80001000, 7);
    EXPECT_GE(doubles::count("ls_write_hook"), 1u) << "recorded while the lockstep mode is on";
    psx_set_ls_mode(kLsOff);
    doubles::calls.clear();
    psx_write_word(0x80001000, 8);
    EXPECT_EQ(doubles::count("ls_write_hook"), 0u);
    EXPECT_EQ(psx_read_word(0x80001000), 8u);
}

// The switches read from the environment on first use: the word says "not read yet" until
// their reader runs, then what the environment set.
TEST_F(BusTest, TheEnvironmentSwitchesReadersKeepThePlainAccessWatchWord)
{
    // The cached answers outlast this test, so they are kept and put back at the end. The word is
    // then recomputed, since the two are written directly.
    const i32 load_delay = g_psx_load_delay;
    const i64 poll_proof = g_psx_poll_proof;
    const struct {
        const char* name;
        const char* env;
        const char* value;
        u32 bit;
        // Whether the bit still stands once the switch has been read: "0" for the load delay keeps
        // it up, while an unset variable lowers it.
        bool on;
        // Puts the cached value back to -1, which means the environment has not been looked at.
        void (*forget)();
        void (*read)();
    } cases[] = {
        {"load delay on", "PSX_LOAD_DELAY", nullptr, kPlainWatchLoadDelayOff, false, [] { g_psx_load_delay = -1; },
         [] { psx_load_delay_enabled(); }},
        {"load delay off", "PSX_LOAD_DELAY", "0", kPlainWatchLoadDelayOff, true, [] { g_psx_load_delay = -1; },
         [] { psx_load_delay_enabled(); }},
        {"no poll proof", "PSX_POLL_PROOF", nullptr, kPlainWatchPollProof, false, [] { g_psx_poll_proof = -1; },
         [] { psx_poll_proof_cycles(); }},
        {"a poll proof", "PSX_POLL_PROOF", "64", kPlainWatchPollProof, true, [] { g_psx_poll_proof = -1; },
         [] { psx_poll_proof_cycles(); }},
    };
    for (const auto& c : cases) {
        c.forget();
        psx_plain_access_watch_recompute();
        // An unread switch raises its bit just as a set one does. That keeps accesses off the
        // plain path until the reader has run and the real answer is known.
        EXPECT_NE(g_psx_plain_access_watch & c.bit, 0u) << c.name << ": not read yet";
        if (c.value != nullptr)
            setenv(c.env, c.value, 1);
        else
            unsetenv(c.env);
        c.read();
        EXPECT_EQ((g_psx_plain_access_watch & c.bit) != 0, c.on) << c.name;
        EXPECT_EQ(g_psx_plain_access_watch, psx_plain_access_watch_of_flags()) << c.name;
        unsetenv(c.env);
    }
    g_psx_load_delay = load_delay;
    g_psx_poll_proof = poll_proof;
    psx_plain_access_watch_recompute();
}
