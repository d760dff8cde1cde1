#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "project_archives.h"
#include "tests/build/linkage_scan.h"

namespace {

// The `s_` names that stay visible to the linker: state that the subsystems' interfaces
// fix under these names as shared between files (one subsystem's module sets it, another's
// reads it). Each is listed once, with the module that owns it by that name and who else
// uses it; everything else is file state and must stay in its file.
struct Shared {
    const char* name;
    const char* owner;
    const char* shared_with;
};
const Shared kShared[] = {
    {"s_frame_count", "Host frame",
     "the frame counter it advances; the machine, the devices and the diagnostics read it"},
    {"s_dma_ch_initiator_pc", "DMA controller",
     "the store that started each channel, part of the DMA context the bus hooks and the diagnostics read"},
    {"s_audio_gate", "Load acceleration, FMV auto-skip, audio gate and fast-forward",
     "the mid-frame gate the host frame sets and the audio pump reads"},
    {"s_drc", "Host audio pump and resampling ring",
     "the resampling ring that the bring-up sets up, the pump fills and the shutdown frees"},
    {"s_drc_ready", "Host audio pump and resampling ring", "whether that ring is set up (bring-up, shutdown)"},
    {"s_virezazi_allowed", "BIOS resolution and validation", "start-up sets it from the game configuration"},
    {"s_bundled_bios_rel", "BIOS resolution and validation", "the built-in image's path, set by start-up"},
    {"s_picker_game_name", "BIOS resolution and validation",
     "the game's name in the pickers, set by start-up and read by the disc choice"},
    {"s_netplay_sw_gpu_locked", "Netplay configuration and session interfaces",
     "set by the netplay front end's GPU forcing, cleared by start-up and the lobby teardown"},
    {"s_netplay_gl_present", "Netplay configuration and session interfaces",
     "set by the netplay front end, read by the renderer bring-up and the present paths"},
    {"s_netplay_sim_native_scale", "Netplay configuration and session interfaces",
     "set by the netplay front end, read by the renderer bring-up and the present paths"},
    {"s_netplay_present_sim_watermark", "Netplay configuration and session interfaces",
     "start-up resets it, the host frame reads it"},
};

// The names seen by the linker that the list does not allow, each with where it was seen.
std::vector<std::string> unlisted(const std::map<std::string, std::string>& found)
{
    std::set<std::string> allowed;
    for (const Shared& s : kShared)
        allowed.insert(s.name);
    std::vector<std::string> faults;
    for (const auto& [name, where] : found)
        if (!allowed.count(name))
            faults.push_back(name + " in " + where);
    return faults;
}

} // namespace

TEST(Linkage, TheScanSeesExactlyTheStateOtherObjectsCanLinkTo)
{
    const linkage_scan::Scan scan = linkage_scan::scan_archive(DZ_NM, DZ_LINKAGE_FIXTURE);
    ASSERT_TRUE(scan.ok) << scan.error;
    std::set<std::string> names;
    for (const auto& [name, where] : scan.names)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"s_planted_state", "s_planted_text", "s_planted_c_name",
                                            "fixture_ns::s_planted_in_namespace", "FixtureHolder::s_planted_member",
                                            "FixtureTemplate<int>::s_planted_template_member"}));
}

TEST(Linkage, DemangledNamesAreReadAsTheirVariables)
{
    struct Case {
        const char* demangled;
        const char* name;
    };
    const Case cases[] = {
        {"s_frame_count", "s_frame_count"},
        {"s_picker_game_name[abi:cxx11]", "s_picker_game_name"},
        {"Pick<A[abi:cxx11]>::s_x[abi:cxx11][abi:v2]", "Pick<A>::s_x"},
        {"s_not_a_tag[abi:][abi:x", "s_not_a_tag[abi:][abi:x"},
        {"gl::g_state", "gl::g_state"},
        {"render_frame()::s_last", ""},
        {"ws::pick(int, char const*)::s_cache", ""},
        {"guard variable for f()::s_once", ""},
        {"vtable for s_Thing", ""},
        {"Table<Pair<int, int> >::s_rows", "Table<Pair<int, int> >::s_rows"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linkage_scan::variable_name(c.demangled), c.name) << c.demangled;
}

// nm's lines as the scan reads them: data kinds only, the archive member each is in, and
// lines as long as the template instances nm prints (a matcher that recurses per character
// overflows the stack on them).
TEST(Linkage, NmLinesAreReadWhateverTheirLength)
{
    const std::string long_name = "Holder<" + std::string(200000, 'x') + ">::s_long";
    const std::string text = "\nlib/a.o:\n"
                             "0000000000000010 B s_bss\n"
                             "0000000000000020 D ns::s_data[abi:cxx11]\n"
                             "0000000000000030 T s_function\n"
                             "0000000000000040 u s_unique\n"
                             "U s_undefined\n"
                             "0000000000000050 r g_not_file_state\n"
                             "lib/b.o:\n"
                             "0000000000000060 R " + long_name + "\n"
                             "00000000000000zz B s_bad_address\n"
                             "0000000000000070 V f()::s_local\n";
    const std::map<std::string, std::string> found = linkage_scan::s_names_in_nm_output(text);
    const std::map<std::string, std::string> expected = {
        {"s_bss", "lib/a.o"}, {"ns::s_data", "lib/a.o"}, {"s_unique", "lib/a.o"}, {long_name, "lib/b.o"}};
    EXPECT_EQ(found.size(), expected.size());
    for (const auto& [name, object] : expected) {
        const auto it = found.find(name);
        ASSERT_NE(it, found.end()) << name.substr(0, 40);
        EXPECT_EQ(it->second, object) << name.substr(0, 40);
    }
}

TEST(Linkage, NoFileStateOfTheLibrariesIsSeenByTheLinker)
{
    std::map<std::string, std::string> found;
    for (const char* archive : kProjectArchives) {
        const linkage_scan::Scan scan = linkage_scan::scan_archive(DZ_NM, archive);
        ASSERT_TRUE(scan.ok) << archive << ": " << scan.error;
        found.insert(scan.names.begin(), scan.names.end());
    }
    // Every library is looked at, the top and the bottom of the layers among them.
    EXPECT_GE(std::size(kProjectArchives), 15u);

    std::set<std::string> listed;
    for (const Shared& s : kShared) {
        EXPECT_TRUE(listed.insert(s.name).second) << s.name << " is listed twice";
        if (!found.count(s.name))
            ADD_FAILURE() << s.name << " (" << s.owner << ": " << s.shared_with
                          << ") is no longer seen by the linker: take it off the list";
    }
    for (const std::string& fault : unlisted(found))
        ADD_FAILURE() << fault
                      << " has external linkage: keep it in its file (an anonymous namespace), or gather "
                         "what several files share in one record owned by one of them";
}

TEST(Linkage, AnExternalFileStateNameThatIsNotListedIsReported)
{
    // The fixture library plants such names of every kind the scan tells apart; a listed
    // name seen beside them is not reported.
    const linkage_scan::Scan scan = linkage_scan::scan_archive(DZ_NM, DZ_LINKAGE_FIXTURE);
    ASSERT_TRUE(scan.ok) << scan.error;
    std::map<std::string, std::string> found = scan.names;
    found.emplace("s_frame_count", "the host frame");
    std::set<std::string> reported;
    for (const std::string& fault : unlisted(found))
        reported.insert(fault.substr(0, fault.find(" in ")));
    EXPECT_EQ(reported, (std::set<std::string>{"s_planted_state", "s_planted_text", "s_planted_c_name",
                                               "fixture_ns::s_planted_in_namespace", "FixtureHolder::s_planted_member",
                                               "FixtureTemplate<int>::s_planted_template_member"}));
}
