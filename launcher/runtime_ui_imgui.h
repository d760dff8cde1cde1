// What the runtime menu's Dear ImGui renderer shows for an item's value ("OPEN", a text or
// "(not set)", "On"/"Off", a choice's name, a number, "Unavailable"), into buf when it is
// made there.
#pragma once

#include <cstddef>

#include "launcher/runtime_ui.h"

const char* runtime_ui_imgui_value_text(const TavrixRuntimeUi* ui, const TavrixRuntimeUiItem* item, char* buf,
                                        size_t size);
