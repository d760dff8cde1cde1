// The overlay backend: the compiler family ("gcc" or "tcc") the outside generator is to
// use, resolved from the configured wish, PSX_OVERLAY_BACKEND and whether a gcc-family
// compiler is on the PATH.
#pragma once

// Backend kinds: 0 "auto", 1 "gcc", 3 "tcc", 4 "auto-no-gcc" (2 is not used). The effective
// backend is always 1 or 3.
inline constexpr int kOverlayBackendAuto = 0;
inline constexpr int kOverlayBackendGcc = 1;
inline constexpr int kOverlayBackendTcc = 3;
inline constexpr int kOverlayBackendAutoNoGcc = 4;

const char* overlay_backend_name(int kind);
// The effective kind for the configured name (null or empty: "auto") and whether a
// gcc-family compiler is on the PATH; PSX_OVERLAY_BACKEND, when set and not empty,
// overrides a configured name it recognises. Also stored as the active backend.
int overlay_backend_resolve(const char* want, int gcc_toolchain);
int overlay_backend_active();
// The last resolution, "backend resolved: want=%s effective=%s (gcc_toolchain=%d)".
const char* overlay_backend_last_message();
