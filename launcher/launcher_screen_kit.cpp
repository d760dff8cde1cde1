/*
 * Carries child heights and hover times from one frame to the next in static tables. Each
 * begin_fit_child pushes an entry that end_fit_child pops, so the calls must pair up and nest,
 * even when the child is not visible.
 */
#include "launcher/launcher_screen_kit.h"

#include <imgui_internal.h>

#include <algorithm>

namespace screen_kit {

namespace {

constexpr float kHoverDelay = 0.5f;

struct FitHeight {
    ImGuiID id;
    float height;
};
FitHeight s_heights[64];
ImGuiID s_open[16];
int s_open_depth = 0;

// An id of 0 marks a free entry. When all 64 are taken, the first is overwritten, and the child
// that owned it opens 1 unit high until measured again.
float* height_slot(ImGuiID key, bool create)
{
    for (FitHeight& h : s_heights)
        if (h.id == key)
            return &h.height;
    if (!create)
        return nullptr;
    for (FitHeight& h : s_heights)
        if (h.id == 0) {
            h = {key, 0};
            return &h.height;
        }
    s_heights[0] = {key, 0};
    return &s_heights[0].height;
}

ImGuiID s_hover_id = 0;
int s_hover_frame = -1;
double s_hover_since = 0;

} // namespace

bool begin_fit_child(const char* id, float width, bool border, bool clear)
{
    const ImGuiID key = ImGui::GetID(id);
    const float* h = height_slot(key, false);
    if (clear)
        ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    const bool visible = ImGui::BeginChild(id, ImVec2(width, h && *h > 0 ? *h : 1), border,
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    if (clear)
        ImGui::PopStyleColor();
    // A hidden child is stored as 0 so its height is not measured. Beyond 16 levels just the depth
    // is counted, which keeps the pairs matched.
    if (s_open_depth < 16)
        s_open[s_open_depth] = visible ? key : 0;
    ++s_open_depth;
    return visible;
}

void end_fit_child(const char*)
{
    --s_open_depth;
    const ImGuiID key = s_open_depth >= 0 && s_open_depth < 16 ? s_open[s_open_depth] : 0;
    // A child without a border has no padding of its own.
    const float content =
        ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + ImGui::GetCurrentWindow()->WindowPadding.y;
    ImGui::EndChild();
    // A child that was not drawn this frame keeps the height it had.
    if (key)
        *height_slot(key, true) = std::max(content, 1.0f);
}

bool hover_delay_passed()
{
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        return false;
    // Items without an id (texts) are told apart by where they are.
    ImGuiID id = ImGui::GetItemID();
    if (id == 0) {
        const ImVec2 at = ImGui::GetItemRectMin();
        id = ImHashData(&at, sizeof at);
    }
    const int frame = ImGui::GetFrameCount();
    // A gap of a frame restarts the wait: last hovered in frame 10, an item seen again in 12
    // starts anew, while in 11 it continues.
    if (id != s_hover_id || s_hover_frame < frame - 1) {
        s_hover_id = id;
        s_hover_since = ImGui::GetTime();
    }
    s_hover_frame = frame;
    return ImGui::GetTime() - s_hover_since >= kHoverDelay;
}

void hover_tip_delayed(const char* text)
{
    if (text && hover_delay_passed())
        ImGui::SetTooltip("%s", text);
}

} // namespace screen_kit
