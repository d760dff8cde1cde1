/*
 * Builds the game's text as bytes in memory: the constructor lays filler over the routines'
 * ranges, and the writers then put data and instructions on top. Data goes through add_data, which
 * also records where it lies, while code and filler leave no record. data_in_code compares those
 * records with the routine declarations, so it is of use only once the data is laid out. Reads and
 * writes by address go through offset, which stops the program outside the text.
 */
#include "tests/translated_game/game_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_routine_tables.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/translated_game/game_records.h"
#include "translated_game/kernel_call_addresses.h"
#include "translated_game/root_counter_addresses.h"

namespace gametest {

namespace {

// Drops the segment bits, so that 0x800C0000, 0x000C0000 and 0xA00C0000 all name the same byte,
// physical 0x000C0000.
constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kTextPhys = kTextStart & kLow29;

} // namespace

GameImage::GameImage() : bytes_(kBytes, 0)
{
    u32 count = 0;
    const PsxCodeRange* ranges = psx_game_code_ranges(&count);
    for (u32 i = 0; i < count; ++i) {
        // The end is summed in 64 bits below so that a long range cannot wrap past the limit. The
        // length is cut to whole words because fill_with_filler rounds up and would otherwise
        // write past the range: 10 bytes from an aligned start get two filler words.
        const u32 start = ranges[i].start & kLow29;
        // Routines a test declares elsewhere (outside the text) have no bytes here.
        if (start >= kTextPhys && start - kTextPhys + u64{ranges[i].length} <= kBytes)
            fill_with_filler(ranges[i].start, ranges[i].length & ~3u);
    }
}

GameImage GameImage::standard()
{
    // Made first, since the constructor's filler would overwrite anything laid out before it;
    // where two writes overlap, the later one stays.
    GameImage image;
    add_kernel_call_code(image);
    add_root_counter_data(image);
    add_gte_data(image);
    add_interrupt_data(image);
    add_movie_data(image);
    add_cd_data(image);
    add_gpu_data(image);
    add_program_start_data(image);
    add_spu_data(image);
    add_sound_data(image);
    add_sound_engine_data(image);
    return image;
}

u32 GameImage::offset(u32 address, u32 length) const
{
    // An address below the text wraps to a huge offset and fails the same test: 0x800BFFFC gives
    // 0xFFFFFFFC. Comparing the length with what is left, not adding it to the offset, keeps the
    // check from overflowing.
    const u32 at = (address & kLow29) - kTextPhys;
    if (at > kBytes || length > kBytes - at) {
        std::fprintf(stderr, "game image: 0x%08X+%u lies outside the game's text\n", address, length);
        std::abort();
    }
    return at;
}

void GameImage::put(u32 address, std::string_view data)
{
    const u32 at = offset(address, static_cast<u32>(data.size()));
    std::memcpy(bytes_.data() + at, data.data(), data.size());
}

GameImage& GameImage::add_data(u32 address, std::string_view bytes)
{
    put(address, bytes);
    // Kept as a physical address, so data_in_code can compare records written through different
    // segments. A run of words or halves makes one record.
    records_.push_back({address & kLow29, static_cast<u32>(bytes.size())});
    return *this;
}

GameImage& GameImage::word(u32 address, u32 value)
{
    return add_data(address, le32(value));
}

GameImage& GameImage::words(u32 address, const std::vector<u32>& values)
{
    return add_data(address, words_bytes(values.data(), values.size()));
}

GameImage& GameImage::half(u32 address, u16 value)
{
    return add_data(address, le16(value));
}

GameImage& GameImage::halves(u32 address, const std::vector<u16>& values)
{
    std::string bytes;
    for (u16 v : values)
        bytes += le16(v);
    return add_data(address, bytes);
}

GameImage& GameImage::bytes(u32 address, std::string_view bytes)
{
    return add_data(address, bytes);
}

GameImage& GameImage::text(u32 address, std::string_view text)
{
    std::string terminated(text);
    // The terminator counts in the record's size: "dz: vsync out" takes 14 bytes.
    terminated.push_back('\0');
    return add_data(address, terminated);
}

GameImage& GameImage::text_before(u32 address, u32 end, std::string_view data)
{
    // Both addresses must be in the same segment, as they are subtracted unmasked. The 1 is the
    // terminator's byte.
    if (data.size() + 1 > end - address) {
        std::fprintf(stderr, "game image: the text at 0x%08X runs past 0x%08X\n", address, end);
        std::abort();
    }
    return text(address, data);
}

GameImage& GameImage::code(u32 address, const std::vector<u32>& instructions)
{
    // Uses put, not add_data: instructions belong in a routine's range, and a record there would
    // make data_in_code refuse the image.
    put(address, words_bytes(instructions.data(), instructions.size()));
    return *this;
}

GameImage& GameImage::fill_with_filler(u32 address, u32 count)
{
    // Every word that the range touches, written at once (the range checked as a whole:
    // a word outside the text would stop the program either way).
    const u32 first = address & ~3u;
    if (first >= address + count)
        return *this;
    // Rounds up to each word touched: 4 bytes from 0x800C0002 start at 0x800C0000 and take (6 + 3)
    // / 4 = 2 words.
    const u32 words = (address + count - first + 3) / 4;
    u8* out = bytes_.data() + offset(first, words * 4);
    for (u32 i = 0; i < words; ++i) {
        const u32 w = filler_word(first + 4 * i);
        const u8 le[4] = {static_cast<u8>(w), static_cast<u8>(w >> 8), static_cast<u8>(w >> 16), static_cast<u8>(w >> 24)};
        std::memcpy(out + 4 * i, le, 4);
    }
    return *this;
}

std::vector<std::string> GameImage::data_in_code() const
{
    std::vector<std::string> refused;
    for (const PsxRoutineRow& row : psx_routine_rows(psx_game_routines, [](u32 a) { return a & kLow29; })) {
        if (row.address != row.decl->entry)
            continue;  // each declaration once, at its entry
        const PsxRoutineDecl& d = *row.decl;
        const u32 start = d.range_start & kLow29, end = start + d.range_bytes;
        // The bytes the declaration says are data, at the entry.
        const u32 data_start = d.entry & kLow29, data_end = data_start + d.entry_data_bytes;
        for (const Record& r : records_) {
            const u32 r_end = r.start + r.bytes;
            // Ends are exclusive, so a record that only touches the range passes. With 4 bytes of
            // entry data, a 4-byte record at the entry passes too, but an 8-byte one running on
            // into the code is refused.
            if (r.start >= end || r_end <= start || (r.start >= data_start && r_end <= data_end))
                continue;
            char message[200];
            std::snprintf(message, sizeof message,
                          "game image: the data at 0x%08X-0x%08X lies in the code of %s (0x%08X-0x%08X)",
                          r.start | 0x80000000, (r_end - 1) | 0x80000000, d.name, start | 0x80000000,
                          (end - 1) | 0x80000000);
            refused.push_back(message);
        }
    }
    return refused;
}

std::string GameImage::exe(u32 entry, u32 end) const
{
    constexpr u32 kHeaderBytes = 2048;
    // Rounded up to whole 2048-byte sectors. The text's full size, 0x113000, is already a
    // multiple, so rounding never carries an end within the text past the image.
    const u32 size = (end - kTextStart + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;
    std::string out(kHeaderBytes, '\0');
    out.replace(0, 8, "PS-X EXE");
    out.replace(0x10, 4, le32(entry));
    out.replace(0x18, 4, le32(kTextStart));
    out.replace(0x1C, 4, le32(size));
    out += bytes_at(kTextStart, size);
    return out;
}

u32 GameImage::word_at(u32 address) const
{
    const u32 at = offset(address, 4);
    u32 v;
    // Copied rather than read through a pointer, so the address need not be word-aligned.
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

// The format may use at most three conversions, each taking a 32-bit integer. A result over 255
// characters is cut, and just one closing newline is dropped: "dz: irq %04x\n" with 0x1F gives
// "dz: irq 001f".
std::string printed_line(const char* format, u32 a, u32 b, u32 c)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    std::string line = text;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

// ---- Kernel-call stubs and critical sections ----

void add_kernel_call_code(GameImage& image)
{
    for (const game::KernelCallStub& s : game::kKernelCallStubs) {
        const auto words = kernel_call_stub_words(s.vector, s.number);
        image.code(s.entry, {words.begin(), words.end()});
    }
    const auto enter = critical_section_words(game::kSyscallEnterCritical);
    const auto leave = critical_section_words(game::kSyscallLeaveCritical);
    image.code(game::kEnterCriticalSection, {enter.begin(), enter.end()});
    image.code(game::kLeaveCriticalSection, {leave.begin(), leave.end()});
}

// ---- Root counters ----

void add_root_counter_data(GameImage& image)
{
    // The interrupt controller's and the root counters' registers, and the interrupt
    // controller's bits of counters 0-2 (lines 4-6).
    image.word(game::kIntcRegsPtr, 0x1F801070);
    image.word(game::kRcntRegsPtr, 0x1F801100);
    // One word per counter, in order: counter 2's is at kRcntIrqBits + 8 and holds 1 << 6 = 0x40.
    image.words(game::kRcntIrqBits, {0x10, 0x20, 0x40});
}

} // namespace gametest
