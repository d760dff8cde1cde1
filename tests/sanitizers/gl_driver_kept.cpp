// Linked into every program of the tests that opens an OpenGL context under Mesa (the
// launcher's window tests and the headless copy of the program they run): in the sanitizer
// build such a program keeps Mesa's software driver loaded from its start to its end.
//
// Mesa unloads the driver when SDL closes the GL library, and the few allocations the
// driver still holds (240 bytes at every launcher exit, from swrast_dri.so) are then
// reported as leaked by a module the leak checker can no longer name. Held loaded, the
// driver's own globals keep reaching them, so nothing of its is reported at all and no
// suppression is needed; memory of ours is still reported as before.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool keep_gl_driver_loaded()
{
    std::string dirs;
    if (const char* own = std::getenv("LIBGL_DRIVERS_PATH"))
        dirs = std::string(own) + ":";
    dirs += "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string path = dirs.substr(at, end - at) + "/swrast_dri.so";
        if (end > at && dlopen(path.c_str(), RTLD_LAZY | RTLD_NODELETE))
            return true;
        at = end + 1;
    }
    return false;
}

[[maybe_unused]] const bool s_driver_kept = keep_gl_driver_loaded();

} // namespace

// With the driver (and the libraries it needs) kept loaded, the toolchain's leak checker
// misreads the bounds of their thread-local blocks at exit and crashes while scanning them.
// These programs therefore do not scan thread-local data: memory reachable only from there
// is reported, never hidden (the dynamic linker's own such memory is in lsan-system.supp).
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0";
}
#endif
