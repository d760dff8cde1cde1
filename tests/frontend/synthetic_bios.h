// A BIOS backend for the frontend's tests: a synthetic 512 KiB image (made here, no real
// BIOS bytes) whose CRC-32 the backend's image descriptor carries, and one translated body
// at the reset vector. The body sets sp and ra, stores two marker words on the stack and
// jumps to 0, so a run ends at once and its exit trace shows known values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct PsxBiosBackend;

namespace frontend_test {

inline constexpr uint32_t kBootSp = 0x801FFF00;
inline constexpr uint32_t kBootRa = 0x80012340;
inline constexpr uint32_t kStackMarker0 = 0xCAFEBABE;  // stored at sp
inline constexpr uint32_t kStackMarker1 = 0x0D15EA5E;  // stored at sp + 4

// The image's bytes (the same on every call).
const std::vector<uint8_t>& synthetic_bios_image();
uint32_t synthetic_bios_crc();
// The registered backend (built in, image id "VIREZAZI").
const PsxBiosBackend& synthetic_bios_backend();

// The synthetic image with one byte changed: another CRC-32, the same size.
std::vector<uint8_t> altered_bios_image();
// A retail-style backend the user must pick (not built in, image id "SCPH1001") whose
// descriptor matches altered_bios_image(). Not registered unless a test does so.
const PsxBiosBackend& selectable_bios_backend();

// Puts the given backends in place of the registered ones for the object's lifetime.
class BiosRegistry {
public:
    explicit BiosRegistry(std::initializer_list<const PsxBiosBackend*> backends);
    ~BiosRegistry();
    BiosRegistry(const BiosRegistry&) = delete;
    BiosRegistry& operator=(const BiosRegistry&) = delete;

private:
    std::vector<const PsxBiosBackend*> saved_;
};

} // namespace frontend_test
