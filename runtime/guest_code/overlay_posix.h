// The host layer of the native overlay loader: the cache root and the trust rules for the
// files in it, mapping a library and finding its exports, and listing cache directories.
//
// Overlay libraries are native code that runs inside the process, so the loader maps only
// files it can trust: the cache root is a real directory private to the user (mode 0700,
// created so when missing); every directory from the root down to a library is the user's
// and writable by nobody else; no component is a symbolic link; and the library itself is
// a regular file the user owns that nobody else may write. Every open checks all of it
// again, and the file is mapped through the descriptor that was checked.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

// Creates the root (mode 0700, parents as the system makes them) when it does not exist,
// then checks it and gives its canonical path. False with a reason when it cannot be made
// or is not private to the user (a link, another owner, or any group or other access).
bool psx_overlay_posix_prepare_root(const char* root, std::string* canonical, std::string* why);
// The same check on an existing canonical root.
bool psx_overlay_posix_root_private(const std::string& canonical_root, std::string* why);

// A file opened under the trust rules: descriptor and canonical path.
struct OverlayTrustedFile {
    int fd = -1;
    std::string canonical;
};
// Opens `path` (which must name a file below the canonical root) for reading under the
// trust rules above; false with a reason otherwise.
bool psx_overlay_posix_open_trusted(const std::string& canonical_root, const std::string& path,
                                    OverlayTrustedFile* out, std::string* why);
void psx_overlay_posix_close_file(OverlayTrustedFile* file);

// Maps a library opened under the trust rules (all symbols bound now, none made global);
// null with the system's reason on failure.
void* psx_overlay_posix_library_open(const OverlayTrustedFile& file, std::string* why);
void* psx_overlay_posix_library_symbol(void* module, const char* name);
void psx_overlay_posix_library_close(void* module);
// The names of the functions the mapped library defines and exports, in the order of its
// dynamic symbol table; false when the library has no dynamic symbol table.
bool psx_overlay_posix_library_exports(void* module, std::vector<std::string>* names);

// One entry of a directory listing (links are reported as what they are, not followed).
struct OverlayDirEntry {
    std::string name;
    bool is_regular = false;
    bool is_dir = false;
    u64 mtime_ns = 0;
};
// The entries of a directory, unsorted; empty when it cannot be read.
std::vector<OverlayDirEntry> psx_overlay_posix_list_dir(const std::string& dir);
// The last-write time of a file (0 when it cannot be read).
u64 psx_overlay_posix_mtime(const std::string& path);
// The first `limit` bytes of a regular file that is not a link ("" otherwise).
std::string psx_overlay_posix_read_head(const std::string& path, size_t limit);
