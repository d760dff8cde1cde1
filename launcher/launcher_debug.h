// Scripted launcher automation for unattended checks: REZ_SCRIPT holds commands separated
// by ";" (view, player, capture, size, click, key, wait, shot, quit), run one per frame
// after the frame is drawn and before it is presented. Without the variable nothing runs.
#pragma once

struct LauncherPlatform;
struct LauncherModel;

void launcher_debug_init();
void launcher_debug_step(LauncherPlatform* platform, LauncherModel* model);
bool launcher_debug_active();
// Writes the current back buffer (width x height from the bottom-left corner) as a PNG;
// 1 on success.
int launcher_capture_png(const char* path, int width, int height);
