/*
 * Makes a fixed image from a seed, registers a backend whose descriptor takes its size and CRC-32
 * from those same bytes, and gives it one short routine. A second backend, left unregistered,
 * describes a copy of the image with one byte changed, so the two descriptors have equal sizes and
 * different checksums. The registry guard swaps the global backend list for a test's own and puts
 * the old one back when it is destroyed.
 */
#include "tests/frontend/synthetic_bios.h"

#include <algorithm>
#include <iterator>

#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/disc/crc32.h"
#include "tests/frontend/synthetic_image.h"

using namespace kit;

namespace frontend_test {

const std::vector<uint8_t>& synthetic_bios_image()
{
    static const std::vector<uint8_t> image = synthetic_image_bytes(0x2468ACE1);
    return image;
}

uint32_t synthetic_bios_crc()
{
    return crc32_compute(synthetic_bios_image().data(), synthetic_bios_image().size());
}

namespace {

PsxBiosImage make_image()
{
    PsxBiosImage image{};
    image.kbless_ram_lo = 0x500;
    image.kbless_ram_hi = 0x4BA0;
    image.kbless_rom_off = 0x1E4D4;
    image.shell_entry_phys = 0x30000;
    image.deliver_event_ret = 0;
    image.size = uint32_t(synthetic_bios_image().size());
    image.crc32 = synthetic_bios_crc();
    image.image_wordsum = 0;
    image.sha256 = "";
    image.image_id = "VIREZAZI";
    image.bundled = 1;
    image.shell_rom_phys = 0x1FC0A500;
    image.shell_bytes = 0x13D44;
    return image;
}

PsxBiosImage s_image = make_image();

} // namespace

} // namespace frontend_test

PSX_DEFINE_BIOS_BACKEND(FrontendTest, "frontend test", frontend_test::s_image);

// The reset vector: sp and ra set, two marker words on the stack, then a jump to 0.
BIOS_ROUTINE(FrontendTest, 1FC00000, 12)
{
    // Four li of two instructions each, two stores, the jump and its delay slot add up to the 12
    // in the heading above.
    ROUTINE_BEGIN
        LI(SP, frontend_test::kBootSp);  // each li two instructions
        LI(T0, frontend_test::kStackMarker0);
        OP(sw, T0, SP, 0);
        LI(T0, frontend_test::kStackMarker1);
        OP(sw, T0, SP, 4);
        LI(RA, frontend_test::kBootRa);
        JR(ZERO, OP(nop));
    ROUTINE_END
}

namespace frontend_test {

const PsxBiosBackend& synthetic_bios_backend()
{
    return FrontendTest_psx_bios_backend;
}

std::vector<uint8_t> altered_bios_image()
{
    std::vector<uint8_t> bytes = synthetic_bios_image();
    // XOR with a nonzero value always changes the byte, and CRC-32 detects every change confined
    // to one byte. The vector is a copy, so the shared image keeps its bytes.
    bytes[0x1234] ^= 0x55;
    return bytes;
}

const PsxBiosBackend& selectable_bios_backend()
{
    static const PsxBiosImage image = [] {
        PsxBiosImage i{};
        std::vector<uint8_t> bytes = altered_bios_image();
        i.size = uint32_t(bytes.size());
        i.crc32 = crc32_compute(bytes.data(), bytes.size());
        i.image_id = "SCPH1001";
        i.bundled = 0;
        return i;
    }();
    // The backend keeps a pointer to the descriptor, so both are static and outlive the call.
    static const PsxBiosBackend backend = {"selectable", &image, nullptr, nullptr, nullptr};
    return backend;
}

BiosRegistry::BiosRegistry(std::initializer_list<const PsxBiosBackend*> backends)
    : saved_(psx_bios_registry, psx_bios_registry + psx_bios_registry_count)
{
    std::fill(std::begin(psx_bios_registry), std::end(psx_bios_registry), nullptr);
    psx_bios_registry_count = 0;
    for (const PsxBiosBackend* b : backends)
        psx_bios_registry[psx_bios_registry_count++] = b;
}

BiosRegistry::~BiosRegistry()
{
    // Clears the whole array first: if one backend was saved and two were installed, slot 1 must
    // not keep the test's pointer.
    std::fill(std::begin(psx_bios_registry), std::end(psx_bios_registry), nullptr);
    std::copy(saved_.begin(), saved_.end(), psx_bios_registry);
    psx_bios_registry_count = u32(saved_.size());
}

} // namespace frontend_test
