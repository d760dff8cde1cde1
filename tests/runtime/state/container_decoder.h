// A reader of the snapshot container written for the tests from the format alone: the
// header's nine words, then sections of {id, flags, length} and a body stored as is or as
// a u32 length and a zlib stream. It shares no code with the runtime's reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace container {

struct Section {
    uint32_t id = 0;
    uint32_t flags = 0;
    uint64_t length = 0;          // as in the section header
    std::vector<uint8_t> body;    // stored or inflated
};

struct Decoded {
    bool ok = false;
    std::string error;
    uint32_t header[9] = {};
    std::vector<Section> sections;
    const Section* find(uint32_t id) const;
};

Decoded decode(const std::vector<uint8_t>& bytes);

} // namespace container
