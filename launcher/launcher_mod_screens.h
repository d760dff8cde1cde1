// The mods view's two screens (installed packages; features) and the editors of one mod
// option, all drawn from the mod provider table every frame.
#pragma once

#include "runtime/mods/mod_provider.h"

struct LauncherModel;
struct LauncherTheme;

void draw_mod_packages(LauncherModel* model, const LauncherTheme* theme);
void draw_mod_features(LauncherModel* model, const LauncherTheme* theme);
// The features screen needs these five; without them the packages screen stands alone.
bool mod_provider_has_features(const TavrixLauncherCModProvider* provider);
void set_all_mod_features(LauncherModel* model, bool enable);

bool mod_text_matches(const char* search, const TavrixLauncherCModPackage& package);
bool mod_feature_less(const TavrixLauncherCModFeature& a, const TavrixLauncherCModFeature& b);

void draw_linkified_mod_author(const char* author, const TavrixLauncherCModAuthorLink* links, int count,
                               const LauncherTheme* theme);
void draw_mod_feature_option(LauncherModel* model, const TavrixLauncherCModFeature& feature,
                             const TavrixLauncherCModOption& option);
bool draw_mod_text_option(const TavrixLauncherCModOption& option, char edit[128]);
bool draw_mod_integer_option(const TavrixLauncherCModOption& option, char edit[128]);

// The status line after a refused or missing change: the provider's reason, or a fixed text.
void mod_failure_report(LauncherModel* model);
