/*
 * Settles on gcc or tcc from a requested name, the PSX_OVERLAY_BACKEND environment variable and a
 * flag for an available gcc toolchain. The resolve call parses the name, lets a recognised
 * environment value replace it, reduces the result to one of the two and stores it with a message
 * in file statics. The getters only return those statics, so before the first resolve they give 0
 * and an empty message.
 */
#include "runtime/guest_code/overlay_backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int s_active = 0;
char s_last_msg[256] = "";

int kind_of(const char* name)
{
    if (name == nullptr)
        return kOverlayBackendAuto;
    if (std::strcmp(name, "gcc") == 0)
        return kOverlayBackendGcc;
    if (std::strcmp(name, "tcc") == 0)
        return kOverlayBackendTcc;
    if (std::strcmp(name, "auto-no-gcc") == 0)
        return kOverlayBackendAutoNoGcc;
    // Both "auto" and unrecognised names end here.
    return kOverlayBackendAuto;
}

int effective(int kind, int gcc_toolchain)
{
    // An explicit gcc request wins even when gcc_toolchain is 0; the flag decides only the auto
    // case.
    if (kind == kOverlayBackendGcc)
        return kOverlayBackendGcc;
    if (kind == kOverlayBackendTcc || kind == kOverlayBackendAutoNoGcc)
        return kOverlayBackendTcc;
    return gcc_toolchain ? kOverlayBackendGcc : kOverlayBackendTcc;
}

} // namespace

const char* overlay_backend_name(int kind)
{
    switch (kind) {
    case kOverlayBackendTcc:
        return "tcc";
    case kOverlayBackendAutoNoGcc:
        return "auto-no-gcc";
    case kOverlayBackendGcc:
        return "gcc";
    default:
        return "auto";
    }
}

int overlay_backend_resolve(const char* want, int gcc_toolchain)
{
    int kind = kind_of(want != nullptr && want[0] != '\0' ? want : nullptr);
    const char* env = std::getenv("PSX_OVERLAY_BACKEND");
    if (env != nullptr && env[0] != '\0') {
        // kind_of turns unknown names into auto, so they are filtered first: with want "tcc" and
        // an environment value of "foo", the kind stays tcc.
        const bool known = std::strcmp(env, "gcc") == 0 || std::strcmp(env, "tcc") == 0 ||
                           std::strcmp(env, "auto-no-gcc") == 0 || std::strcmp(env, "auto") == 0;
        if (known)
            kind = kind_of(env);
    }
    const int result = effective(kind, gcc_toolchain);
    s_active = result;
    // The want field shows the kind after the environment override, not the caller's string.
    std::snprintf(s_last_msg, sizeof s_last_msg, "backend resolved: want=%s effective=%s (gcc_toolchain=%d)",
                  overlay_backend_name(kind), overlay_backend_name(result), gcc_toolchain ? 1 : 0);
    return result;
}

int overlay_backend_active()
{
    return s_active;
}

const char* overlay_backend_last_message()
{
    return s_last_msg;
}

