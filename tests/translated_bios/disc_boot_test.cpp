// psxexe-run's BIOS mode in process: the synthetic image booted from the reset vector with a
// disc made by xorriso (SYSTEM.CNF and the mipsel-built TEST.EXE) in the drive. Where the
// boot reaches an address where no code can run, it ends there with the address and the
// last kernel call named, instead of running on into nothing.
#include <gtest/gtest.h>

#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/psx_bios_backend.h"
#include "tests/runtime/disc/disc_fixture.h"
#include "tests/support/test_support.h"
#include "tests/tools/psxexe_run/bios_boot.h"
#include "tests/tools/psxexe_run/exe_machine.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_bios/boot_doubles.h"

namespace {

using namespace biostest;

std::filesystem::path make_disc(const test_support::TempDir& tmp)
{
    const auto root = tmp / "root";
    std::filesystem::create_directories(root);
    const std::string cnf = "BOOT = cdrom:\\TEST.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFF00\r\n";
    test_support::write_file(root / "SYSTEM.CNF", cnf.data(), cnf.size());
    const auto exe = test_support::read_file(test_support::guest_dir() / "bios_boot_target.exe");
    test_support::write_file(root / "TEST.EXE", exe.data(), exe.size());
    const auto iso = tmp / "boot.iso";
    std::string log;
    EXPECT_TRUE(disc_test::run_tool("xorriso -as mkisofs -quiet -V DZBOOT -o " + disc_test::shell_quote(iso) + " " +
                                        disc_test::shell_quote(root),
                                    &log))
        << log;
    return iso;
}

TEST(DiscBoot, EndsWithAMessageWhereNoCodeCanRun)
{
    test_support::TempDir tmp;
    const auto iso = make_disc(tmp);
    const SyntheticImage image = boot_image();
    const PsxBiosBackend& backend = synthetic_backend(image);
    std::vector<uint8_t> bytes(image.data().begin(), image.data().end());

    CPUState* ctx = exe_run::build_machine();
    std::string error;
    ASSERT_TRUE(exe_run::insert_disc(iso.string(), error)) << error;
    const exe_run::BootResult r = exe_run::boot_bios(ctx, backend, bytes, 300, true);
    ASSERT_EQ(r.kind, exe_run::BootResult::kNoCode) << "the boot must neither hang nor run out of frames";
    EXPECT_LT(r.frames, 300u);
    // This image's kernel-call tables lead to the test's double addresses, where its ROM
    // holds nothing: the first kernel set-up call is where this boot ends.
    const std::string message = r.message;
    EXPECT_NE(message.find("the boot reached 0xBFC7E200, where no code can run"), std::string::npos) << message;
    EXPECT_NE(message.find("last kernel call C0:1Ch"), std::string::npos) << message;
    EXPECT_EQ(r.interpreted, 0u) << "blank ROM is no code";
}

TEST(DiscBoot, TheDiscGoesInAsCueChdOrIsoAndABadOneIsReported)
{
    const disc_test::DiscFixture& f = disc_test::disc_fixture();
    exe_run::build_machine();
    for (const std::filesystem::path& disc : {f.single_cue, f.chd_path("single"), f.iso}) {
        std::string error;
        EXPECT_TRUE(exe_run::insert_disc(disc.string(), error)) << disc << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(exe_run::insert_disc("/nonexistent/disc.cue", error));
    EXPECT_NE(error.find("cannot open the disc image"), std::string::npos) << error;
}

} // namespace
