/*
 * Reads the /proc/self/exe link and cuts the result at its last slash.
 */
#include "runtime/platform/host_paths.h"

#include <climits>
#include <unistd.h>

std::string host_executable_path()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    // readlink adds no terminating zero, so the string is built from the returned length.
    return std::string(buffer, size_t(n));
}

std::string host_executable_dir()
{
    std::string path = host_executable_path();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}
