/*
 * Turns the bytes of a PS-X EXE into a header and a code image, refusing input whose sizes or load
 * range do not fit the console's RAM. parse_file checks and reads the file, then hands the bytes
 * to parse_buffer, which moves addresses into KSEG0, checks the header, copies the payload and
 * validates the result. apply_static_analysis_bound is a separate step for an executable already
 * parsed, and may shorten it. Failure is reported by the return value and explained in the
 * caller's error string, which can also hold a warning after success.
 */
#include "runtime/config/ps1_exe_parser.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace DUREzavor {

static_assert(std::endian::native == std::endian::little,
              "the header is copied straight into its little-endian layout");

namespace {

constexpr uint64_t kMinimumExeBytes = kPs1ExeHeaderSize + 4;   // header and one word
constexpr uint64_t kMaximumExeBytes = kPs1ExeHeaderSize + kPs1RamSize;

bool in_kseg0(uint32_t address)
{
    return address >= kPs1Kseg0Base && address <= kPs1Kseg0End;
}

// Headers written by some tools hold physical RAM addresses; the console reaches the same
// bytes through KSEG0, which is what every later test and consumer expects.
uint32_t normalise(uint32_t value)
{
    // 0x00010000 becomes 0x80010000. Zero stays zero, so an unset field does not turn into the
    // start of RAM, and values from the RAM size upwards, KSEG0 addresses included, are unchanged.
    return (value >= 1 && value < kPs1RamSize) ? (value | 0x80000000u) : value;
}

// Tests 1 to 7 of the header check, shared by the header test and the executable test.
bool check_header(const PS1ExeHeader& h, std::string& error)
{
    if (std::memcmp(h.magic, "PS-X EXE", 8) != 0) {
        // The magic bytes need not contain a terminator, so the copy for the message is limited to
        // 8 characters.
        error = fmt::format("Invalid magic identifier. Expected 'PS-X EXE', got '{:.8s}'",
                            std::string(h.magic, strnlen(h.magic, 8)));
        return false;
    }
    if (!in_kseg0(h.load_address)) {
        error = fmt::format("Invalid load address 0x{:08X}. Must be in KSEG0 (0x80000000-0x9FFFFFFF)",
                            h.load_address);
        return false;
    }
    if (h.file_size == 0) {
        error = "Invalid file size: 0 bytes";
        return false;
    }
    if (h.file_size > kPs1RamSize) {
        error = fmt::format("Suspicious file size: {} bytes (> 2MB). PS1 only has 2MB RAM", h.file_size);
        return false;
    }
    // A KSEG0 load address and a size of at most 2 MiB cannot wrap in 32 bits.
    const uint32_t end = h.load_address + h.file_size;
    // An image may end exactly at the top of RAM: 0x80010000 plus 0x1F0000 bytes gives 0x80200000
    // and passes.
    if (end > kPs1RamEndKseg0) {
        error = fmt::format("Load region overflows RAM: 0x{:08X}-0x{:08X} (beyond 0x80200000)",
                            h.load_address, end);
        return false;
    }
    if (!in_kseg0(h.initial_pc)) {
        error = fmt::format("Invalid entry point 0x{:08X}. Must be in KSEG0", h.initial_pc);
        return false;
    }
    // This case fills the error string but still returns true, so callers must judge by the return
    // value and not by whether the string is empty.
    if (h.initial_pc < h.load_address || h.initial_pc >= end) {
        error = fmt::format("Warning: Entry point 0x{:08X} is outside loaded range [0x{:08X}, 0x{:08X}). "
                            "This may indicate overlay-based loading.",
                            h.initial_pc, h.load_address, end);
    }
    return true;
}

} // namespace

bool PS1ExeParser::validate_header(const PS1ExeHeader& header, std::string& error)
{
    return check_header(header, error);
}

bool PS1Executable::validate(std::string& error) const
{
    const PS1ExeHeader& h = header;
    if (!check_header(h, error))
        return false;
    // The zero scan below turns addresses into offsets in the code, which is only meaningful when
    // the payload has the length the header gives.
    if (code.size() != h.file_size) {
        error = fmt::format("Code data size mismatch: header specifies {} bytes, got {}", h.file_size,
                            code.size());
        return false;
    }
    const uint32_t end = h.load_address + h.file_size;
    // An area that is empty, or starts at or after the end of the image, cannot cover loaded
    // bytes, so there is nothing more to compare.
    if (h.bss_size == 0 || h.bss_address >= end)
        return true;
    const uint32_t bss_end = h.bss_address + h.bss_size;
    if (h.bss_address < h.load_address) {
        error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) begins before code [0x{:08X}, 0x{:08X})",
                            h.bss_address, bss_end, h.load_address, end);
        return false;
    }
    // The console clears the area after loading, so anything the image holds there would
    // be lost: the whole tail of the image from the area's start must already be zero.
    for (size_t offset = h.bss_address - h.load_address; offset < code.size(); ++offset) {
        // With a load address of 0x80010000, a size of 0x2000 and an area starting at 0x80011800,
        // the scan runs from offset 0x1800 to 0x1FFF.
        if (code[offset] != 0) {
            error = fmt::format("BSS section [0x{:08X}, 0x{:08X}) overlaps non-zero code/data [0x{:08X}, 0x{:08X})",
                                h.bss_address, bss_end, h.load_address, end);
            return false;
        }
    }
    return true;
}

std::optional<PS1Executable> PS1ExeParser::parse_buffer(const std::vector<uint8_t>& bytes, std::string& error)
{
    if (bytes.size() < kMinimumExeBytes) {
        error = fmt::format("Buffer too small: {} bytes (minimum 2052 bytes)", bytes.size());
        return std::nullopt;
    }
    PS1Executable exe;
    std::memcpy(&exe.header, bytes.data(), kPs1ExeHeaderSize);
    PS1ExeHeader& h = exe.header;
    // This must come before validation, which would refuse a physical load address or entry point
    // as lying outside KSEG0.
    for (uint32_t* word : {&h.initial_pc, &h.initial_gp, &h.load_address, &h.bss_address, &h.stack_address,
                           &h.stack_size, &h.initial_sp})
        *word = normalise(*word);

    if (!validate_header(h, error))
        return std::nullopt;
    // The length must match exactly, so trailing bytes are refused as well as missing ones: a
    // file_size of 0x800 requires 4096 bytes in all.
    const uint64_t total = uint64_t(kPs1ExeHeaderSize) + h.file_size;
    if (bytes.size() != total) {
        error = fmt::format("File size mismatch: header specifies {} bytes total (2048 + {}), got {}", total,
                            h.file_size, bytes.size());
        return std::nullopt;
    }
    exe.code.assign(bytes.begin() + kPs1ExeHeaderSize, bytes.end());
    if (!exe.validate(error))
        return std::nullopt;
    return exe;
}

std::optional<PS1Executable> PS1ExeParser::parse_file(const std::filesystem::path& path, std::string& error)
{
    // A directory or a device would open but never read as a file; a FIFO would block.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A path that does not exist, or whose status cannot be read, passes this test and is left to
    // the open below to report.
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = fmt::format("Not a regular file: {}", path.string());
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = fmt::format("Failed to open file: {}", path.string());
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // tellg gives -1 on failure; the sign is tested before the casts below, which would make it a
    // huge unsigned size.
    if (size < 0 || !in) {
        error = "Failed to read file";
        return std::nullopt;
    }
    if (uint64_t(size) < kMinimumExeBytes) {
        error = fmt::format("File too small: {} bytes (minimum 2052 bytes)", size);
        return std::nullopt;
    }
    // No valid executable is larger than its header and all of RAM; anything bigger is
    // refused before it is read into memory.
    if (uint64_t(size) > kMaximumExeBytes) {
        error = fmt::format("File too large: {} bytes (maximum {} bytes)", size, kMaximumExeBytes);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        error = "Failed to read file";
        return std::nullopt;
    }
    return parse_buffer(bytes, error);
}

bool apply_static_analysis_bound(PS1Executable& exe, uint32_t text_size, std::string& error)
{
    const uint32_t load = exe.header.load_address;
    const uint32_t file_size = exe.header.file_size;
    const uint32_t pc = exe.header.initial_pc;
    const uint32_t t = text_size;

    if (t == 0) {
        error = "game.text_size must be nonzero";
        return false;
    }
    if (t % 4 != 0) {
        error = fmt::format("game.text_size 0x{:X} is not instruction-aligned", t);
        return false;
    }
    // Adding in 64 bits keeps a very large text_size from wrapping round to an address that seems
    // to fit.
    if (uint64_t(load) + t > kPs1RamEndKseg0) {
        error = fmt::format("game.text_size 0x{:X} extends past PS1 RAM", t);
        return false;
    }
    // The entry point must lie in bytes the file really supplies, so a bound beyond the payload
    // does not widen the range.
    const uint64_t kept_end = uint64_t(load) + std::min(t, file_size);
    if (pc < load || pc >= kept_end) {
        error = fmt::format("game.text_size 0x{:X} excludes entry_pc 0x{:08X}", t, pc);
        return false;
    }
    if (t > file_size) {
        // A file_size of 0x1800 rounds up to 0x2000, and that is the one larger bound accepted.
        // The executable then keeps its real size; no padding is added.
        const uint64_t page_rounded = (uint64_t(file_size) + 4095) & ~uint64_t(4095);
        if (t == page_rounded)
            return true;
        error = fmt::format("game.text_size 0x{:X} exceeds PS-X EXE size 0x{:X} and is not its canonical "
                            "page-rounded reservation",
                            t, file_size);
        return false;
    }
    // A bound equal to the payload needs no page alignment, because nothing is cut; the alignment
    // test below concerns shorter bounds only.
    if (t == file_size)
        return true;
    if (t % 4096 != 0) {
        error = fmt::format("truncated game.text_size 0x{:X} must be 4 KiB page-aligned", t);
        return false;
    }
    if (exe.code.size() != file_size) {
        error = fmt::format("cannot apply analysis bound: EXE payload is {} bytes, header is {}", exe.code.size(),
                            file_size);
        return false;
    }
    // Header size and code length change together, since validate requires them to be equal. The
    // refusals all come earlier, so a failed call leaves the executable as it was.
    exe.header.file_size = t;
    exe.code.resize(t);
    return true;
}

} // namespace DUREzavor
