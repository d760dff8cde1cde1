#include "tests/translated_game/game_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/guest_code/game_dispatch.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace gametest {

namespace {

constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kTextPhys = kTextStart & kLow29;

} // namespace

GameImage::GameImage() : bytes_(kBytes, 0)
{
    u32 count = 0;
    const PsxCodeRange* ranges = psx_game_code_ranges(&count);
    for (u32 i = 0; i < count; ++i) {
        const u32 start = ranges[i].start & kLow29;
        // Routines a test declares elsewhere (outside the text) have no bytes here.
        if (start >= kTextPhys && start - kTextPhys + u64{ranges[i].length} <= kBytes)
            fill_with_filler(ranges[i].start, ranges[i].length & ~3u);
    }
}

GameImage GameImage::standard()
{
    GameImage image;
    add_kernel_call_code(image);
    add_root_counter_data(image);
    add_gte_data(image);
    add_interrupt_data(image);
    add_movie_data(image);
    return image;
}

u32 GameImage::offset(u32 address, u32 length) const
{
    const u32 at = (address & kLow29) - kTextPhys;
    if (at > kBytes || length > kBytes - at) {
        std::fprintf(stderr, "game image: 0x%08X+%u lies outside the game's text\n", address, length);
        std::abort();
    }
    return at;
}

GameImage& GameImage::word(u32 address, u32 value)
{
    const u32 at = offset(address, 4);
    for (u32 i = 0; i < 4; ++i)
        bytes_[at + i] = static_cast<u8>(value >> (8 * i));
    return *this;
}

GameImage& GameImage::words(u32 address, const std::vector<u32>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        word(address + 4 * static_cast<u32>(i), values[i]);
    return *this;
}

GameImage& GameImage::half(u32 address, u16 value)
{
    const u32 at = offset(address, 2);
    bytes_[at] = static_cast<u8>(value);
    bytes_[at + 1] = static_cast<u8>(value >> 8);
    return *this;
}

GameImage& GameImage::bytes(u32 address, std::string_view data)
{
    const u32 at = offset(address, static_cast<u32>(data.size()));
    std::memcpy(bytes_.data() + at, data.data(), data.size());
    return *this;
}

GameImage& GameImage::text(u32 address, std::string_view data)
{
    bytes(address, data);
    bytes_[offset(address + static_cast<u32>(data.size()), 1)] = 0;
    return *this;
}

GameImage& GameImage::text_before(u32 address, u32 end, std::string_view data)
{
    if (data.size() + 1 > end - address) {
        std::fprintf(stderr, "game image: the text at 0x%08X runs past 0x%08X\n", address, end);
        std::abort();
    }
    return text(address, data);
}

GameImage& GameImage::fill_with_filler(u32 address, u32 count)
{
    for (u32 a = address & ~3u; a < address + count; a += 4)
        word(a, filler_word(a));
    return *this;
}

u32 GameImage::word_at(u32 address) const
{
    const u32 at = offset(address, 4);
    u32 v;
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
}

u16 GameImage::half_at(u32 address) const
{
    const u32 at = offset(address, 2);
    return static_cast<u16>(bytes_[at] | bytes_[at + 1] << 8);
}

std::string GameImage::bytes_at(u32 address, u32 count) const
{
    const u32 at = offset(address, count);
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + at, count);
}

// ---- Kernel-call stubs and critical sections ----

void add_kernel_call_code(GameImage& image)
{
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        const auto words = kernel_call_stub_words(s.vector, s.number);
        image.bytes(s.entry, words_bytes(words.data(), words.size()));
    }
    const auto enter = critical_section_words(game::kSyscallEnterCritical);
    const auto leave = critical_section_words(game::kSyscallLeaveCritical);
    image.bytes(game::kEnterCriticalSection, words_bytes(enter.data(), enter.size()));
    image.bytes(game::kLeaveCriticalSection, words_bytes(leave.data(), leave.size()));
}

// ---- Root counters ----

void add_root_counter_data(GameImage& image)
{
    // The interrupt controller's and the root counters' registers, and the interrupt
    // controller's bits of counters 0-2 (lines 4-6).
    image.word(game::kIntcRegsPtr, 0x1F801070);
    image.word(game::kRcntRegsPtr, 0x1F801100);
    image.words(game::kRcntIrqBits, {0x10, 0x20, 0x40});
}

} // namespace gametest
