// The runtime menu's pixel renderer over a game frame (it runs once per presented frame
// while the menu is open), and the built-in picker's listing of a large folder (redone on
// every launcher frame while the picker shows).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher_file_picker.h"
#include "launcher/launcher_screens.h"
#include "launcher/runtime_ui.h"

namespace {

// Stands in for the host's settings: each item reports its own minimum, so the value stays in the
// item's range and the context pointer goes unused.
int get_value(void*, const TavrixRuntimeUiItem* item, int32_t* out)
{
    *out = item->min;
    return 1;
}

void BM_RuntimeMenuPixels(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    TavrixRuntimeUiStandardConfig s{};
    s.base.title = "Game";
    s.base.get_value = get_value;
    s.base.console_id = "psx";
    s.features = 0x1FFFF;
    s.view_modes = 6;
    TavrixRuntimeUi* ui = tavrix_runtime_ui_create_standard(&s);
    // Opening the menu and entering a section happen before the timed loop, so only the rendering
    // is measured.
    tavrix_runtime_ui_open(ui);
    tavrix_runtime_ui_enter_section(ui, 1);
    // Rows are packed with no padding, hence the pitch of w * 4 bytes below (1280 for a width of
    // 320). The frame is filled once, so later iterations draw over the previous output.
    std::vector<uint32_t> frame(size_t(w) * size_t(h), 0xFF336699u);
    for (auto _ : state) {
        tavrix_runtime_ui_render_argb8888(ui, frame.data(), w, h, w * 4);
        benchmark::DoNotOptimize(frame.data());
    }
    // Items are pixels: 320 x 240 counts 76800 per iteration, which makes the sizes comparable.
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
    tavrix_runtime_ui_destroy(ui);
}
BENCHMARK(BM_RuntimeMenuPixels)->Args({320, 240})->Args({640, 480})->Args({1920, 1080});

void BM_PickerListing(benchmark::State& state)
{
    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("dz-picker-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int n = int(state.range(0));
    // Multiples of 3 become .txt, which neither pattern matches: with n = 200, 133 .bin files
    // match and 67 do not.
    for (int i = 0; i < n; ++i)
        std::fclose(std::fopen((dir / ("Game " + std::to_string(i) + (i % 3 ? ".bin" : ".txt"))).c_str(), "w"));
    const char* const patterns[] = {"*.cue", "*.bin"};
    open_builtin_file_picker(nullptr, BuiltinPickerKind::Game, nullptr, patterns, 2, nullptr, false);
    // Set after the open call, so that the listing reads the bench folder.
    std::snprintf(builtin_picker_state().directory, 1024, "%s", dir.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(builtin_picker_list());
    // Counts all n files, the .txt ones included.
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    fs::remove_all(dir);
}
BENCHMARK(BM_PickerListing)->Arg(200)->Arg(2000);

} // namespace
