// PS-X EXE files: the 2048-byte header and the image the console copies to RAM.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace DUREzavor {

// The first 2048 bytes of a PS-X EXE, field for field (little-endian words).
struct PS1ExeHeader {
    char magic[8];          // "PS-X EXE", no terminator
    uint32_t text_offset;   // kept, not interpreted
    uint32_t data_offset;   // kept, not interpreted
    uint32_t initial_pc;    // entry point
    uint32_t initial_gp;
    uint32_t load_address;  // where the image is copied
    uint32_t file_size;     // image bytes after the header
    uint32_t data_address;  // kept, not interpreted
    uint32_t data_size;     // kept, not interpreted
    uint32_t bss_address;   // zero-filled area
    uint32_t bss_size;
    uint32_t stack_address;
    uint32_t stack_size;
    uint32_t initial_sp;    // what the game configuration takes as its stack base
    uint8_t remainder[1988];
};
static_assert(sizeof(PS1ExeHeader) == 2048, "the header is exactly one CD sector");

inline constexpr size_t kPs1ExeHeaderSize = 2048;
inline constexpr uint32_t kPs1RamSize = 0x200000;
inline constexpr uint32_t kPs1Kseg0Base = 0x80000000u;
inline constexpr uint32_t kPs1Kseg0End = 0x9FFFFFFFu;   // last KSEG0 address
inline constexpr uint32_t kPs1RamEndKseg0 = 0x80200000u;

struct PS1Executable {
    PS1ExeHeader header{};      // normalised: physical addresses are in their KSEG0 form
    std::vector<uint8_t> code;  // the image, exactly header.file_size bytes once valid

    // Header and image together; writes one message into `error` on failure (and the
    // entry-point warning on an otherwise valid executable).
    bool validate(std::string& error) const;
};

class PS1ExeParser {
public:
    // Reads the whole file and parses it. Refuses anything that is not a regular file,
    // or larger than a header plus all of RAM, before reading it.
    static std::optional<PS1Executable> parse_file(const std::filesystem::path& path, std::string& error);
    static std::optional<PS1Executable> parse_buffer(const std::vector<uint8_t>& bytes, std::string& error);
    static bool validate_header(const PS1ExeHeader& header, std::string& error);
};

// Cuts the image down to a text size that an outside code analysis settled.
bool apply_static_analysis_bound(PS1Executable& exe, uint32_t text_size, std::string& error);

} // namespace DUREzavor
