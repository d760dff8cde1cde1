/*
 * Turns names and descriptors into canonical paths through the system's own resolution, and
 * answers textual questions about such paths. Both canonicalize functions end in copy_out, which
 * refuses a result that does not fit instead of cutting it. The comparisons touch no file system,
 * so their answers are only as good as the canonical form of what they are given.
 */
#include "runtime/guest_code/overlay_path_canon.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

int copy_out(const char* text, size_t length, char* dest, size_t capacity)
{
    if (length == 0 || length + 1 > capacity)
        return 0;
    std::memcpy(dest, text, length);
    dest[length] = '\0';
    return 1;
}

} // namespace

int overlay_path_canonicalize(const char* name, char* dest, size_t capacity)
{
    if (name == nullptr || dest == nullptr || capacity < 2)
        return 0;
    char resolved[PATH_MAX];
    if (realpath(name, resolved) == nullptr)
        return 0;
    return copy_out(resolved, std::strlen(resolved), dest, capacity);
}

int overlay_path_canonicalize_handle(int fd, char* dest, size_t capacity)
{
    if (fd < 0 || dest == nullptr || capacity < 2)
        return 0;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t n = readlink(link, target, sizeof target);
    // readlink adds no NUL and cuts silently, so a filled buffer counts as cut. Pipes and sockets
    // give names such as "pipe:[5]", which the slash test refuses.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof target || target[0] != '/')
        return 0;
    return copy_out(target, static_cast<size_t>(n), dest, capacity);
}

int cache_path_has_root(const char* path, const char* root)
{
    if (path == nullptr || root == nullptr)
        return 0;
    size_t n = std::strlen(root);
    while (n > 0 && root[n - 1] == '/')
        --n;
    if (n == 0)
        return path[0] == '/' ? 1 : 0;
    // With root "/c/" n is 2: "/c/x" passes, "/cx" and "/c" itself do not.
    return std::strncmp(path, root, n) == 0 && path[n] == '/' ? 1 : 0;
}

int cache_path_equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0 ? 1 : 0;
}

int path_component_eq(const char* path, const char* name)
{
    if (path == nullptr || name == nullptr)
        return 0;
    const size_t n = std::strlen(name);
    const char* p = path;
    while (*p != '\0') {
        const char* end = std::strchr(p, '/');
        size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        // The length test keeps "cached" from matching "cache".
        if (len == n && strncasecmp(p, name, n) == 0)
            return 1;
        if (end == nullptr)
            break;
        p = end + 1;
    }
    return 0;
}
