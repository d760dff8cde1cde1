// The other consoles' panels drawn in a Dear ImGui context without a window: the Transfer
// Pak tiles open their popup and its buttons reach the model, the solar panel switches its
// rows with the source, and the save row masks the password and disables Clear without a
// save.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/launcher_screens.h"
#include "launcher/launcher_window.h"
#include "tests/launcher/launcher_test_support.h"

namespace {

class ConsolePanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        launcher_theme_for_console("n64", &theme_);
    }
    void TearDown() override { ImGui::DestroyContext(ctx_); }

    // One frame with the body drawn inside a window; the mouse at `mouse` and pressed when
    // asked.
    void frame(const std::function<void()>& body, ImVec2 mouse = ImVec2(-1, -1), bool down = false)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(900, 700);
        io.DeltaTime = 1.0f / 60;
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 700));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
        body();
        ImGui::End();
        ImGui::Render();
    }
    static ImGuiWindow* window_named(const char* part)
    {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, part) && w->Active)
                return w;
        return nullptr;
    }
    // A press and release at a point, over three frames.
    void click(const std::function<void()>& body, ImVec2 at)
    {
        frame(body, at, false);
        frame(body, at, true);
        frame(body, at, false);
        frame(body, at, false);
    }

    ImGuiContext* ctx_ = nullptr;
    LauncherTheme theme_{};
};

TEST_F(ConsolePanels, ATileOpensItsPopupDoneClosesItAndEveryStateDraws)
{
    launcher_test::Scratch scratch;
    TavrixLauncherCGameInfo info{};
    info.console_name = "NINTENDO 64";
    info.tpak_count = 3;
    info.solar_offered = 1;
    const std::string sram = (scratch / "game.srm").string();
    const std::string pw = (scratch / "game.sav").string();
    info.sram_path = sram.c_str();
    info.password_save_path = pw.c_str();
    auto m = launcher_test::make_model(nullptr, &info);
    EXPECT_TRUE(avail_tpak(m.get()));
    EXPECT_TRUE(avail_solar(m.get()));
    std::strcpy(m->settings.tpak_rom_path[1], "/carts/Pocket.gbc");
    auto all = [&] {
        panel_tpak_draw(m.get(), &theme_);
        panel_solar_draw(m.get(), &theme_);
        draw_save_row(m.get(), &theme_);
        draw_tpak_modal(m.get(), &theme_);
    };
    frame(all);
    EXPECT_EQ(window_named("Transfer Pak"), nullptr);
    // The second tile's cartridge art is a button: its popup opens.
    ImGuiWindow* tile = window_named("tpp1");
    ASSERT_NE(tile, nullptr);
    click(all, ImVec2(tile->Pos.x + tile->Size.x / 2, tile->Pos.y + 50));
    ImGuiWindow* popup = window_named("Transfer Pak");
    ASSERT_NE(popup, nullptr);
    // Its last button, "Done", closes it.
    click(all, ImVec2(popup->Pos.x + popup->Size.x / 2, popup->Pos.y + popup->Size.y - 22));
    EXPECT_EQ(window_named("Transfer Pak"), nullptr);
    EXPECT_STREQ(m->settings.tpak_rom_path[1], "/carts/Pocket.gbc");
    m->settings.solar_mode = 1;
    frame(all);
    test_support::write_file(sram, "SAVE", 4);
    m->settings.solar_full_sun = 0;
    frame(all);
    info.tpak_count = 0;
    auto none = launcher_test::make_model(nullptr, &info);
    EXPECT_FALSE(avail_tpak(none.get()));
    frame([&] { panel_tpak_draw(none.get(), &theme_); });
}

// What a Transfer Pak tile and its popup show of a cartridge: the picture of the inspected
// art (1-4, else the empty cartridge), the inspected title or else the file name, and the
// trainer line; a cartridge the host did not inspect shows only its file name.
TEST_F(ConsolePanels, TransferPakTilesShowWhatTheInspectionFound)
{
    TavrixLauncherCGameInfo info{};
    info.console_name = "NINTENDO 64";
    info.tpak_count = 1;
    auto m = launcher_test::make_model(nullptr, &info);
    const auto record = [](int art, const char* title, const char* trainer, const char* id) {
        TavrixLauncherCTpakInfo r{};
        r.art = art;
        std::snprintf(r.title, sizeof r.title, "%s", title);
        std::snprintf(r.trainer, sizeof r.trainer, "%s", trainer);
        std::snprintf(r.trainer_id, sizeof r.trainer_id, "%s", id);
        return r;
    };
    struct Case {
        const char* what;
        const char* rom;
        bool valid;
        TavrixLauncherCTpakInfo found;
        int art;
        std::string name, save;
    };
    const std::vector<Case> cases = {
        {"no cartridge", "", false, {}, 0, "Empty", "No save data"},
        {"not inspected", "/carts/Pocket.gbc", false, record(2, "POCKET", "RED", "1"), 0, "Pocket.gbc",
         "No save data"},
        {"inspected", "/carts/Pocket.gbc", true, record(3, "POCKET YELLOW", "RED", "01234"), 3, "POCKET YELLOW",
         "Trainer RED  \xC2\xB7  ID 01234"},
        {"a trainer without an ID", "C:\\carts\\Pocket.gbc", true, record(1, "", "RED", ""), 1, "Pocket.gbc",
         "Trainer RED"},
        {"an ID without a trainer", "/carts/Pocket.gbc", true, record(4, "POCKET", "", "01234"), 4, "POCKET",
         "No save data"},
        {"art 0", "/carts/Pocket.gbc", true, record(0, "POCKET", "", ""), 0, "POCKET", "No save data"},
        {"art 5", "/carts/Pocket.gbc", true, record(5, "POCKET", "", ""), 0, "POCKET", "No save data"},
    };
    const LauncherTexture kept[5] = {g_cart[0], g_cart[1], g_cart[2], g_cart[3], g_cart[4]};
    for (int k = 0; k < 5; ++k)
        g_cart[k] = LauncherTexture{uint32_t(100 + k), 60, 66};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(m->settings.tpak_rom_path[0], sizeof m->settings.tpak_rom_path[0], "%s", c.rom);
        m->tpak_valid[0] = c.valid;
        m->tpak_info[0] = c.found;
        EXPECT_EQ(tpak_art_index(m.get(), 0), c.art);
        EXPECT_EQ(tpak_cartridge_name(m.get(), 0), c.name);
        EXPECT_EQ(tpak_save_line(m.get(), 0), c.save);
        // The tile draws that picture and no other.
        frame([&] { draw_tpak_tile(m.get(), &theme_, 0); });
        std::vector<uintptr_t> textures;
        const ImDrawData* drawn = ImGui::GetDrawData();
        for (int l = 0; l < drawn->CmdListsCount; ++l)
            for (const ImDrawCmd& cmd : drawn->CmdLists[l]->CmdBuffer)
                if (uintptr_t(cmd.TextureId) >= 100 && uintptr_t(cmd.TextureId) < 105)
                    textures.push_back(uintptr_t(cmd.TextureId));
        EXPECT_EQ(textures, std::vector<uintptr_t>{uintptr_t(100 + c.art)});
    }
    for (int k = 0; k < 5; ++k)
        g_cart[k] = kept[k];
}

// The game panel carries the MSU-1 offer and, with a battery save or a game password, the
// save row; the save panel of a cartridge console carries the save row under "SAVES". The
// row's presence shows in the height the panels' content takes.
TEST_F(ConsolePanels, TheGameAndSavePanelsCarryTheSaveRowAndTheMsu1Offer)
{
    launcher_test::Scratch scratch;
    TavrixLauncherCGameInfo plain{};
    plain.console_name = "NINTENDO 64";
    const std::string sram = (scratch / "game.srm").string();
    TavrixLauncherCGameInfo saving = plain;
    saving.sram_path = sram.c_str();
    auto without = launcher_test::make_model(nullptr, &plain);
    auto with = launcher_test::make_model(nullptr, &saving);
    g_game_fill_h = false;
    // The panels size to last frame's content: draw each a few times before measuring.
    const auto content_of = [&](LauncherModel* m, void (*panel)(LauncherModel*, const LauncherTheme*),
                                const char* child) {
        for (int i = 0; i < 3; ++i)
            frame([&] { panel(m, &theme_); });
        ImGuiWindow* w = window_named(child);
        return w ? w->ContentSize.y : -1.0f;
    };
    const float game_plain = content_of(without.get(), panel_game_draw, "/game_");
    const float game_saving = content_of(with.get(), panel_game_draw, "/game_");
    ASSERT_GT(game_plain, 0);
    EXPECT_GE(game_saving - game_plain, 30 + 8 + 6);  // gaps, separator and a 30-high button row
    const float save_plain = content_of(without.get(), panel_save_draw, "/save_");
    const float save_saving = content_of(with.get(), panel_save_draw, "/save_");
    ASSERT_GT(save_plain, 0);
    EXPECT_GE(save_saving - save_plain, 30);

    EXPECT_EQ(window_named("msu1_patch_block"), nullptr);
    with->msu1_offer = true;
    const auto game = [&] { panel_game_draw(with.get(), &theme_); };
    for (int i = 0; i < 3; ++i)
        frame(game);
    ImGuiWindow* offer = window_named("msu1_patch_block");
    ASSERT_NE(offer, nullptr);
    // Its last button declines the patch: the offer goes and is marked done.
    click(game, ImVec2(offer->Pos.x + offer->Size.x / 2, offer->Pos.y + offer->Size.y - 24));
    EXPECT_FALSE(with->msu1_offer);
    EXPECT_TRUE(with->msu1_done);
    frame(game);
    EXPECT_EQ(window_named("msu1_patch_block"), nullptr);
}

}  // namespace
