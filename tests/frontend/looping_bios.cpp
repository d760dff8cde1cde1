#include "tests/frontend/looping_bios.h"

#include "runtime/core/psx_bios_backend.h"
#include "runtime/kit/translated_kit.h"
#include "runtime/disc/crc32.h"
#include "tests/frontend/synthetic_image.h"

using namespace kit;

namespace frontend_test {

const std::vector<uint8_t>& looping_bios_image()
{
    static const std::vector<uint8_t> image = synthetic_image_bytes(0x1357BDF1);
    return image;
}

namespace {

PsxBiosImage make_image()
{
    PsxBiosImage image{};
    image.size = uint32_t(looping_bios_image().size());
    image.crc32 = crc32_compute(looping_bios_image().data(), looping_bios_image().size());
    image.image_id = "VIREZAZI";
    image.bundled = 1;
    return image;
}

PsxBiosImage s_image = make_image();

} // namespace

} // namespace frontend_test

PSX_DEFINE_BIOS_BACKEND(FrontendLoop, "frontend test, looping", frontend_test::s_image);

// The reset vector: a loop, each pass a branch back with its interrupt check, so the
// machine's events (the vertical blank with its host frame among them) keep coming.
BIOS_ROUTINE(FrontendLoop, 1FC00000, 3, 0xBFC00004)
{
    ROUTINE_BEGIN
        RUN(1);
    RESUME(0xBFC00004)
        RUN(2);
        GOTO(0xBFC00004);
    ROUTINE_END
}
