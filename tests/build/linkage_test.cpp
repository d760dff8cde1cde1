#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "project_archives.h"
#include "tests/build/linkage_scan.h"

namespace {

// The `s_` names that stay visible to the linker: state one subsystem's files share with
// another's by design. Those marked `until_split` belong to the frontend's presentation
// circle (the present paths and the host frame reaching into each other's state) and go
// when that circle is broken; everything else is file state and must stay in its file.
struct Shared {
    const char* name;
    const char* owner;
    bool until_split = false;
};
const Shared kShared[] = {
    {"s_frame_count", "host frame: the frame counter it advances, which the machine, the devices and the "
                      "diagnostics read"},
    {"s_dma_ch_initiator_pc", "DMA controller: the store that started each channel, part of the DMA context the "
                              "bus hooks and the diagnostics read"},
    {"s_audio_gate", "audio pump: the mid-frame gate the host frame sets"},
    {"s_drc", "host audio: the resampling ring that the opening sets up, the pump fills and the shutdown frees"},
    {"s_drc_ready", "host audio: whether that ring is set up"},
    {"s_bg_phase_frame", "GPU: the frame of the background phase it notes for the widescreen engine"},
    {"s_bg_phase_over", "GPU: the end of that phase, the widescreen engine's backdrop gate reads it"},
    {"s_ws_fmv_frame_cache", "widescreen engine: the frame of its movie check, which the GPU's reset clears"},
    {"s_ws_fmv_cached", "widescreen engine: the answer of that check"},
    {"s_virezazi_allowed", "BIOS choice: start-up sets it from the game configuration"},
    {"s_bundled_bios_rel", "BIOS choice: the built-in image's path, set by start-up"},
    {"s_picker_game_name", "BIOS choice: the game's name in the pickers, set by start-up"},
    {"s_netplay_sw_gpu_locked", "netplay front end: start-up and the host frame read it"},
    {"s_netplay_gl_present", "netplay front end: the renderer bring-up and the host frame read it"},
    {"s_netplay_sim_native_scale", "netplay front end: the renderer bring-up and the host frame read it"},
    {"s_netplay_present_sim_watermark", "netplay front end: start-up resets it, the host frame reads it"},
    {"s_d24_cutover_blank", "frontend present paths: the 24-bit cut-over", true},
    {"s_d24_saw_gap", "frontend present paths: the 24-bit cut-over", true},
    {"s_d24_prev_mdec", "frontend present paths: the 24-bit cut-over", true},
    {"s_present_gaps_ms", "frontend present paths: the present gaps the host frame reports", true},
    {"s_present_gaps_n", "frontend present paths: the present gaps the host frame reports", true},
    {"s_disabled_frame_presented", "frontend present paths: reset by a state load", true},
    {"s_force_present_after_load", "frontend present paths: set by a state load", true},
    {"s_frame_pacer", "frontend frame pacing: the host frame and the speed controls drive it", true},
};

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

    std::set<std::string> allowed;
    for (const Shared& s : kShared) {
        EXPECT_TRUE(allowed.insert(s.name).second) << s.name << " is listed twice";
        if (!found.count(s.name))
            ADD_FAILURE() << s.name << " (" << s.owner << ") is no longer seen by the linker: take it off the list";
    }
    for (const auto& [name, where] : found)
        if (!allowed.count(name))
            ADD_FAILURE() << name << " in " << where
                          << " has external linkage: keep it in its file (an anonymous namespace), or gather "
                             "what several files share in one record owned by one of them";
}
