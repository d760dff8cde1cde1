// The runtime menu's Dear ImGui renderer in a context of the test's own (no window: the
// font atlas is built on the CPU and the draw data is not rendered): window size and
// layout by display size, hover selecting a section, the Escape key leaving the editor,
// the value texts and the confirmation's count.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <map>
#include <string>

#include "launcher/runtime_ui.h"
#include "launcher/runtime_ui_imgui.h"

namespace {

// Host side of the menu for these tests: the four static functions are handed over as C callbacks,
// and the user pointer leads each of them back to the one Values object that holds the stored
// numbers and texts.
struct Values {
    std::map<std::string, int32_t> v;
    std::map<std::string, std::string> t;
    static Values* of(void* u) { return static_cast<Values*>(u); }
    // A key that was never stored gives 0 and leaves *out untouched, which the value text then
    // shows as "Unavailable".
    static int get(void* u, const TavrixRuntimeUiItem* it, int32_t* out)
    {
        auto f = of(u)->v.find(it->key);
        if (f == of(u)->v.end())
            return 0;
        *out = f->second;
        return 1;
    }
    // Stores whatever it is given, with no range check, so keeping min and max is left to the
    // menu.
    static int set(void* u, const TavrixRuntimeUiItem* it, int32_t value)
    {
        of(u)->v[it->key] = value;
        return 1;
    }
    static int get_text(void* u, const TavrixRuntimeUiItem* it, char* buf, size_t len)
    {
        auto f = of(u)->t.find(it->key);
        if (f == of(u)->t.end())
            return 0;
        // Cuts a text that is too long to len - 1 characters and still ends it with a zero byte.
        std::snprintf(buf, len, "%s", f->second.c_str());
        return 1;
    }
    static int set_text(void* u, const TavrixRuntimeUiItem* it, const char* text)
    {
        of(u)->t[it->key] = text;
        return 1;
    }
};

// Starts from an all-zero record, so fields not set here, such as the choice tables, stay null or
// 0. It stores the bare pointers, so key and section must live as long as the item.
TavrixRuntimeUiItem item(const char* key, const char* section, int kind, int min = 0, int max = 1)
{
    TavrixRuntimeUiItem it{};
    it.key = key;
    it.section = section;
    it.label = key;
    it.kind = kind;
    it.min = min;
    it.max = max;
    it.step = 1;
    return it;
}

class ImGuiMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // With no ini file name ImGui neither loads nor saves window positions, so one run cannot
        // influence the layout of the next.
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Asking for the pixels builds the font atlas. Without a built atlas NewFrame would
        // assert, as no rendering backend does it here.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        // Ties ImGui's Escape to slot 27 of KeysDown, the slot the Escape test sets by hand.
        io.KeyMap[ImGuiKey_Escape] = 27;
        items_[0] = item("video.a", "Video", TAVRIX_RUNTIME_UI_TOGGLE);
        items_[1] = item("name", "Video", TAVRIX_RUNTIME_UI_TEXT);
        items_[2] = item("audio.v", "Audio", TAVRIX_RUNTIME_UI_RANGE, 0, 100);
        // The action, enabled and change callbacks stay null here, so the menu has to work without
        // them. The record itself is a local, gone once SetUp returns.
        TavrixRuntimeUiConfig c{};
        c.items = items_;
        c.item_count = 3;
        c.user = &values_;
        c.get_value = Values::get;
        c.set_value = Values::set;
        c.get_text = Values::get_text;
        c.set_text = Values::set_text;
        c.console_id = "psx";
        ui_ = tavrix_runtime_ui_create(&c);
        values_.v = {{"video.a", 1}, {"audio.v", 50}};
        values_.t = {{"name", "Ada"}};
        tavrix_runtime_ui_open(ui_);
    }
    void TearDown() override
    {
        // The menu goes first, while the context and values_ that it works with still exist.
        tavrix_runtime_ui_destroy(ui_);
        ImGui::DestroyContext(ctx_);
    }
    void frame(float w, float h)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(w, h);
        // ImGui needs a time step above zero on every frame after the first.
        io.DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        tavrix_runtime_ui_render_imgui(ui_);
        ImGui::Render();
    }
    // ImGui keeps windows of earlier frames in its list, so Active is what tells whether the last
    // frame drew one. A child's name contains its parent's name, and the search relies on the
    // parent standing before its children in the list.
    static ImGuiWindow* window_named(const char* part)
    {
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::strstr(w->Name, part) && w->Active)
                return w;
        return nullptr;
    }

    ImGuiContext* ctx_ = nullptr;
    TavrixRuntimeUiItem items_[3];
    Values values_;
    TavrixRuntimeUi* ui_ = nullptr;
};

TEST_F(ImGuiMenu, WindowSizeAndLayoutFollowTheDisplay)
{
    frame(1024, 768);
    ImGuiWindow* w = window_named("##tavrix-runtime-ui");
    ASSERT_NE(w, nullptr);
    // Both sizes fit a limit of 780 x 680 with 24 free on each side: 1024 - 48 and 768 - 48 exceed
    // the limit, while 600 x 500 below leaves 552 x 452.
    EXPECT_EQ(w->Size.x, 780);
    EXPECT_EQ(w->Size.y, 680);
    EXPECT_EQ(w->Pos.x, (1024 - 780) / 2);
    EXPECT_NE(window_named("##sections"), nullptr) << "the wide layout";
    EXPECT_EQ(window_named("##content"), nullptr);

    // The same menu and context are used again, so the layout has to switch between two frames
    // without a new menu.
    frame(600, 500);
    w = window_named("##tavrix-runtime-ui");
    EXPECT_EQ(w->Size.x, 552);
    EXPECT_EQ(w->Size.y, 452);
    EXPECT_NE(window_named("##content"), nullptr) << "the narrow layout";
    EXPECT_EQ(window_named("##sections"), nullptr);

    tavrix_runtime_ui_close(ui_);
    frame(1024, 768);
    EXPECT_EQ(window_named("##tavrix-runtime-ui"), nullptr) << "a closed menu draws nothing";
}

TEST_F(ImGuiMenu, HoveringASectionShowsItsItemsWithoutEnteringIt)
{
    // The first frame is there to create the section list, since its position is needed to place
    // the mouse.
    frame(1024, 768);
    ImGuiWindow* list = window_named("##sections");
    ASSERT_NE(list, nullptr);
    // The second section's row: 44 high, 8 apart, after the child's padding of 24.
    ImGui::GetIO().MousePos = ImVec2(list->Pos.x + 60, list->Pos.y + 24 + 44 + 8 + 22);
    // ImGui finds the hovered window from the layout of earlier frames, so the mouse is moved
    // between frames and two more are run. The point is 98 below the list's top, the middle of a
    // row spanning 76 to 120.
    frame(1024, 768);
    frame(1024, 768);
    EXPECT_EQ(tavrix_runtime_ui_selected_section(ui_), 1u);
    EXPECT_FALSE(tavrix_runtime_ui_in_section(ui_));
}

TEST_F(ImGuiMenu, EscapeLeavesTheEditorAndKeepsTheStoredText)
{
    // Section 0 is Video with "video.a" and "name"; one step down reaches the text item and accept
    // opens its editor.
    tavrix_runtime_ui_enter_section(ui_, 0);
    tavrix_runtime_ui_handle_input(ui_, TAVRIX_RUNTIME_UI_INPUT_DOWN, 1, 0);
    tavrix_runtime_ui_handle_input(ui_, TAVRIX_RUNTIME_UI_INPUT_ACCEPT, 1, 0);
    ASSERT_TRUE(tavrix_runtime_ui_wants_text_input(ui_));
    // Two frames let the editor appear and take the keyboard before Escape is pressed; being drawn
    // must not end the editing.
    frame(1024, 768);
    frame(1024, 768);
    EXPECT_TRUE(tavrix_runtime_ui_wants_text_input(ui_));
    ImGui::GetIO().KeysDown[27] = true;
    frame(1024, 768);
    ImGui::GetIO().KeysDown[27] = false;
    EXPECT_FALSE(tavrix_runtime_ui_wants_text_input(ui_));
    EXPECT_EQ(values_.t["name"], "Ada");
}

TEST_F(ImGuiMenu, ValueTextsAndTheConfirmationCount)
{
    static const char* const kNames[] = {"Low", "High"};
    // These four items are not part of the menu. The text function takes the item by pointer and
    // needs the menu to reach the callbacks.
    TavrixRuntimeUiItem gyro = item("input.gyro_sensitivity", "Input", TAVRIX_RUNTIME_UI_RANGE, 25, 400);
    TavrixRuntimeUiItem choice = item("c", "S", TAVRIX_RUNTIME_UI_CHOICE, 0, 1);
    choice.choice_labels = kNames;
    TavrixRuntimeUiItem action = item("go", "S", TAVRIX_RUNTIME_UI_ACTION);
    TavrixRuntimeUiItem unknown = item("nothing", "S", TAVRIX_RUNTIME_UI_RANGE);
    // The value counts hundredths for this key, so 150 reads as "1.50x".
    values_.v["input.gyro_sensitivity"] = 150;
    values_.v["c"] = 1;
    char buf[128];
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &gyro, buf, sizeof buf), "1.50x");
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &choice, buf, sizeof buf), "High");
    // 2 lies past the two labels, so it must give the fallback text and not a read beyond kNames.
    values_.v["c"] = 2;
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &choice, buf, sizeof buf), "Unavailable");
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &action, buf, sizeof buf), "OPEN");
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &unknown, buf, sizeof buf), "Unavailable");
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &items_[1], buf, sizeof buf), "Ada");
    // Now get_text returns 0 for "name", which has its own wording, unlike a number that cannot be
    // read.
    values_.t.clear();
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &items_[1], buf, sizeof buf), "(not set)");
    EXPECT_STREQ(runtime_ui_imgui_value_text(ui_, &items_[0], buf, sizeof buf), "On");

    // Entering puts the cursor on "video.a"; right flips it from 1 to 0, Values::set accepts, and
    // the confirmation starts at 90 frames.
    tavrix_runtime_ui_enter_section(ui_, 0);
    tavrix_runtime_ui_handle_input(ui_, TAVRIX_RUNTIME_UI_INPUT_RIGHT, 1, 0);
    int frames = 0;
    tavrix_runtime_ui_confirmation(ui_, &frames);
    EXPECT_EQ(frames, 90);
    frame(1024, 768);
    frame(1024, 768);
    // Each drawn frame takes one off the count: 90 - 2 = 88.
    tavrix_runtime_ui_confirmation(ui_, &frames);
    EXPECT_EQ(frames, 88);
}

} // namespace
