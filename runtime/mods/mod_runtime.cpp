/*
 * Holds the one mod record of the process and the steps that put a main-executable write into
 * guest RAM, next to the quoting of a command-line argument. main_write_in_ram judges a write's
 * guard, its bytes and its fields; apply_main_write stores without a range test of its own, so the
 * judgement has to come first.
 */
#include "runtime/mods/mod_runtime.h"

#include "runtime/machine/memory.h"
#include "runtime/mods/mod_services.h"

namespace DUREzavorV4 {

namespace {


// One range of a main-executable write: inside guest RAM through an unmapped segment
// (KUSEG, KSEG0 or KSEG1 over the first 2 MiB) and without wrapping around.
bool range_in_ram(uint64_t address, size_t length)
{
    if (length == 0)
        return true;
    if (address > 0xFFFFFFFFull || address + length - 1 > 0xFFFFFFFFull)
        return false;
    // The top three bits select the segment: 0x80010000 gives 4 (KSEG0) and 0xA0010000 gives 5
    // (KSEG1).
    const uint32_t segment = uint32_t(address) >> 29;
    if (segment != 0 && segment != 4 && segment != 5)
        return false;
    return (uint32_t(address) & kPhysMask) + length <= kRamSize;
}

} // namespace

RuntimeMods& state()
{
    static RuntimeMods s_state;
    return s_state;
}

void apply_main_write(const ModResolution::Write& write)
{
    const auto store_bytes = [](uint64_t address, const ModBytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            psx_write_byte(uint32_t(address + i), bytes[i]);
        dirty_ram_mark_executable_range(uint32_t(address) & kPhysMask, uint32_t(bytes.size()));
    };
    if (write.fields.empty()) {
        store_bytes(write.offset, write.bytes);
        return;
    }
    // Field offsets count from the write's own offset, and only the fields are stored: the bytes
    // between them keep their RAM contents.
    for (const ModResolution::Write::Field& field : write.fields)
        store_bytes(write.offset + field.offset, field.bytes);
}

std::string quote_windows_argument(const std::string& argument)
{
    if (argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes matter only before a quote: a\"b has one, so 2 * 1 + 1 = 3 are written and
        // the quote stays literal.
        if (c == '"')
            quoted.append(2 * backslashes + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    // Trailing backslashes are doubled, or the last would escape the closing quote.
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

bool main_write_in_ram(const ModResolution::Write& write)
{
    if (!range_in_ram(write.offset, write.expected.size()) || !range_in_ram(write.offset, write.bytes.size()))
        return false;
    for (const ModResolution::Write::Field& field : write.fields)
        if (!range_in_ram(write.offset + field.offset, field.bytes.size()))
            return false;
    return true;
}

} // namespace DUREzavorV4
