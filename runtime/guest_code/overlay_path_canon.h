// Path questions of the overlay cache: canonical names (links and "." / ".." resolved),
// whether a canonical path lies below the canonical cache root, and the comparisons the
// loader makes between cache paths.
#pragma once

#include <cstddef>

// 1 with the canonical form of an existing path in dest (which must hold it and its NUL),
// else 0.
int overlay_path_canonicalize(const char* name, char* dest, size_t capacity);
// The same for a descriptor the caller keeps open; refuses a negative descriptor, a
// missing destination or a capacity below 2.
int overlay_path_canonicalize_handle(int fd, char* dest, size_t capacity);
// 1 when the canonical path starts with the canonical root (trailing separators of the
// root ignored) and continues with a separator; a root of "/" takes any absolute path.
int cache_path_has_root(const char* canonical_path, const char* canonical_root);
// Cache paths are the same file name.
int cache_path_equal(const char* a, const char* b);
// Some component of the path (split at '/') equals name, ignoring letter case.
int path_component_eq(const char* path, const char* name);
