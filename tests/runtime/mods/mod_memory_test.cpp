// The mods' two memory areas: their allocators and the bus rows they grow.
#include <gtest/gtest.h>

#include "runtime/machine/memory.h"
#include "runtime/mods/mod_memory.h"

namespace {

// Every block handed back before and after, as the next test expects a fresh process's areas.
struct ModMemoryTest : ::testing::Test {
    // The areas are global, so blocks left by an earlier test would shift the exact addresses
    // expected below.
    void SetUp() override { mod_memory_clear(); }
    void TearDown() override { mod_memory_clear(); }
};

TEST_F(ModMemoryTest, AreasAllocateZeroedBlocksAndDecodeOnlyTheirUsedPart)
{
    EXPECT_EQ(psx_mod_memory_alloc(8, 3), 0u) << "alignment not a power of two";
    EXPECT_EQ(psx_mod_memory_alloc(8, 8192), 0u) << "alignment above 4096";
    EXPECT_EQ(psx_mod_memory_alloc(0, 4), 0u);
    EXPECT_EQ(g_mod_memory.memory_used, 0u);

    // Offset 8 of this array backs bus address 0x80F00008, which the first read after the
    // allocation checks.
    g_mod_memory.gpu_dma_memory[8] = 0xEE;  // stale bytes: the block comes back zeroed
    ASSERT_EQ(psx_mod_gpu_dma_memory_alloc(16, 4), 0x80F00000u);
    EXPECT_EQ(psx_read_word(0x80F00008), 0u);
    // Written through 0x00F00008 and read through 0x80F00008: both addresses reach the same bytes.
    psx_write_word(0x00F00008, 0xCAFED00D);
    EXPECT_EQ(psx_read_word(0x80F00008), 0xCAFED00Du);
    psx_write_word(0x80F0000C, 0x0D0D0D0D);
    EXPECT_EQ(psx_read_word(0x80F0000C), 0x0D0D0D0Du) << "the block's last word";
    EXPECT_EQ(psx_read_word(0x80F00010), 0u) << "past the used part";
    // Sixteen bytes are in use, so a half at offset 0x0E ends exactly at 0x10 and is decoded,
    // while a word there would end at 0x12.
    EXPECT_EQ(psx_read_half(0x80F0000E), 0x0D0Du);
    EXPECT_EQ(psx_read_word(0x80F0000E), 0u) << "a word that does not fit the used part";

    EXPECT_EQ(memory_dma_resolve_address(0x80F00004), 0xF00004u);
    // The low two bits are dropped, so 0x0F becomes 0x0C. Past the block the address wraps into 2
    // MB of RAM: 0xF00010 masked with 0x1FFFFC is 0x100010.
    EXPECT_EQ(memory_dma_resolve_address(0x80F0000F), 0xF0000Cu);
    EXPECT_EQ(memory_dma_resolve_address(0x80F00010), 0x100010u) << "past the used part: RAM";
    EXPECT_EQ(memory_dma_resolve_address(0x80012347), 0x012344u);

    // An alignment of 0 is accepted. This block ends at 0x14, so the next one, aligned to 16,
    // starts at 0x20 and leaves 0x28 bytes used.
    ASSERT_EQ(psx_mod_memory_alloc(0x14, 0), 0x9F000000u);
    EXPECT_EQ(psx_mod_memory_alloc(8, 16), 0x9F000020u);
    EXPECT_EQ(psx_read_word(0x1F000020), 0u);
    psx_write_word(0xBF000024, 0x12345678);
    EXPECT_EQ(psx_read_word(0x9F000024), 0x12345678u);
    EXPECT_EQ(psx_read_word(0x1F000028), 0xFFFFFFFFu) << "beyond the used part: expansion region 1";
    EXPECT_EQ(psx_mod_memory_alloc(0x100000, 1), 0u) << "does not fit";
    // A refused request must not move the used count, or the exact fill that follows would start
    // elsewhere or not fit.
    EXPECT_EQ(g_mod_memory.memory_used, 0x28u);
    EXPECT_EQ(psx_mod_memory_alloc(0x100000 - 0x28, 1), 0x9F000028u) << "fills the area exactly";
    EXPECT_EQ(psx_mod_memory_alloc(1, 1), 0u);

    mod_memory_clear();
    EXPECT_EQ(psx_read_word(0x9F000024), 0xFFFFFFFFu) << "handed back: expansion region 1 again";
    // Holds only after the clear above, since rows stay in use while blocks are allocated.
    EXPECT_EQ(memory_dma_rows_in_use(), 0);
}

} // namespace
