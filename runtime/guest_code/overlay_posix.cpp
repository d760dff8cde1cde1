/*
 * Checks ownership and permissions of the cache tree, opens library files below its root, and
 * wraps the dynamic loader and directory calls. Control runs from preparing the root, whose
 * canonical path an open takes as its prefix, through opening a file to mapping it; the
 * OverlayTrustedFile carries the descriptor whose identity the mapping step compares. No state is
 * kept between calls, so directories are checked anew for each open, and descriptors and modules
 * belong to the caller.
 */
#include "runtime/guest_code/overlay_posix.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

std::string errno_text(int err)
{
    return std::strerror(err);
}

bool fail(std::string* why, const std::string& text)
{
    if (why != nullptr)
        *why = text;
    return false;
}

// A directory the user owns and nobody else may write; the root must also be closed to
// everybody else.
bool dir_trusted(const std::string& dir, bool is_root, std::string* why)
{
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return fail(why, dir + ": " + errno_text(errno));
    if (S_ISLNK(st.st_mode))
        return fail(why, dir + " is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return fail(why, dir + " is not a directory");
    if (st.st_uid != geteuid())
        return fail(why, dir + " is not owned by the user");
    // 0755 passes below the root (0755 & 022 is 0) but not as the root (0755 & 077 is 055).
    const mode_t closed = is_root ? 077 : 022;
    if ((st.st_mode & closed) != 0) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return fail(why, dir + (is_root ? " is not private to the user (mode " : " is writable by others (mode ") +
                             mode + ")");
    }
    return true;
}

std::string fd_path(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    // readlink writes no NUL, so the string is built from the returned length. The empty result of
    // a failure can never equal the non-empty path it is compared with.
    ssize_t n = readlink(link, target, PATH_MAX);
    if (n <= 0)
        return std::string();
    return std::string(target, static_cast<size_t>(n));
}

// The address of a dynamic-section pointer: the loader relocates most of them in place,
// but not on every system.
template <typename T>
const T* dyn_ptr(const link_map* map, ElfW(Addr) value)
{
    // An offset such as 0x2f0 lies below the load address and gets it added; a value already
    // relocated lies at or above it and is taken as it is.
    ElfW(Addr) address = value < map->l_addr ? value + map->l_addr : value;
    return reinterpret_cast<const T*>(address);
}

// The number of symbols in the dynamic symbol table, from its GNU hash table.
u32 gnu_hash_symbol_count(const u32* table)
{
    const u32 nbuckets = table[0];
    const u32 symoffset = table[1];
    const u32 bloom_words = table[2];
    const u32* buckets = reinterpret_cast<const u32*>(reinterpret_cast<const u8*>(table + 4) +
                                                      static_cast<size_t>(bloom_words) * sizeof(ElfW(Addr)));
    const u32* chain = buckets + nbuckets;
    // A bucket holds the index of its first symbol, 0 when empty; the highest one starts the last
    // chain, whose end is marked by a set low bit. With symoffset 5 and highest bucket 9 the walk
    // starts at chain[4]; if that is even and chain[5] odd, last ends at 10 and the count is 11.
    u32 last = 0;
    for (u32 i = 0; i < nbuckets; ++i)
        last = buckets[i] > last ? buckets[i] : last;
    if (last < symoffset)
        return symoffset;
    while ((chain[last - symoffset] & 1) == 0)
        ++last;
    return last + 1;
}

} // namespace

bool psx_overlay_posix_root_private(const std::string& canonical_root, std::string* why)
{
    return dir_trusted(canonical_root, true, why);
}

bool psx_overlay_posix_prepare_root(const char* root, std::string* canonical, std::string* why)
{
    if (root == nullptr || root[0] == '\0')
        return fail(why, "no cache root");
    struct stat st;
    // lstat sees a link itself, so even a dangling link is found here and refused below.
    if (lstat(root, &st) != 0) {
        if (errno != ENOENT)
            return fail(why, std::string(root) + ": " + errno_text(errno));
        std::error_code ec;
        std::filesystem::path parent = std::filesystem::path(root).parent_path();
        if (!parent.empty())
            std::filesystem::create_directories(parent, ec);
        // EEXIST means somebody else made it meanwhile; the second lstat and the checks below then
        // judge what is there.
        if (mkdir(root, 0700) != 0 && errno != EEXIST)
            return fail(why, std::string(root) + ": " + errno_text(errno));
        if (lstat(root, &st) != 0)
            return fail(why, std::string(root) + ": " + errno_text(errno));
    }
    if (S_ISLNK(st.st_mode))
        return fail(why, std::string(root) + " is a symbolic link");
    char resolved[PATH_MAX];
    // Links in the parents are allowed and resolved here; the checks then apply to the resolved
    // directory.
    if (realpath(root, resolved) == nullptr)
        return fail(why, std::string(root) + ": " + errno_text(errno));
    if (!dir_trusted(resolved, true, why))
        return false;
    *canonical = resolved;
    return true;
}

bool psx_overlay_posix_open_trusted(const std::string& canonical_root, const std::string& path,
                                    OverlayTrustedFile* out, std::string* why)
{
    *out = OverlayTrustedFile{};
    // The closing slash keeps "/cache-old/x" from passing under "/cache".
    const std::string prefix = canonical_root == "/" ? "/" : canonical_root + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return fail(why, path + " is outside the cache root");
    if (!dir_trusted(canonical_root, true, why))
        return false;
    // Each directory below the root, then the file; no empty, "." or ".." component.
    std::string current = canonical_root == "/" ? "" : canonical_root;
    // With root "/c" and path "/c/a/b.so", begin is 3: "a" is checked as "/c/a", then "b.so" ends
    // the loop and is left to the open below. A trailing slash gives an empty last component and
    // is refused.
    size_t begin = prefix.size();
    for (;;) {
        size_t slash = path.find('/', begin);
        std::string component = path.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin);
        if (component.empty() || component == "." || component == "..")
            return fail(why, path + " is not a plain path");
        current += "/" + component;
        if (slash == std::string::npos)
            break;
        if (!dir_trusted(current, false, why))
            return false;
        begin = slash + 1;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(why, path + ": " + (errno == ELOOP ? std::string("a symbolic link") : errno_text(errno)));
    // The remaining tests ask the descriptor, so they judge the very file that was opened,
    // whatever the name points to by now. The /proc name shows the full resolved path, so a
    // directory turned into a link after the walk is caught.
    struct stat st;
    std::string reason;
    if (fstat(fd, &st) != 0)
        reason = path + ": " + errno_text(errno);
    else if (!S_ISREG(st.st_mode))
        reason = path + " is not a regular file";
    else if (st.st_uid != geteuid())
        reason = path + " is not owned by the user";
    else if ((st.st_mode & 022) != 0)
        reason = path + " is writable by others";
    else if (fd_path(fd) != path)
        reason = path + " does not resolve to itself";
    if (!reason.empty()) {
        close(fd);
        return fail(why, reason);
    }
    out->fd = fd;
    out->canonical = path;
    return true;
}

void psx_overlay_posix_close_file(OverlayTrustedFile* file)
{
    if (file->fd >= 0)
        close(file->fd);
    file->fd = -1;
}

void* psx_overlay_posix_library_open(const OverlayTrustedFile& file, std::string* why)
{
    // Mapped by its canonical path (a descriptor's /proc name would be taken by the system
    // loader for an older library opened under the same descriptor number), while the
    // checked descriptor keeps its file alive; the path must still name that file.
    struct stat checked, now;
    if (file.fd < 0 || fstat(file.fd, &checked) != 0) {
        fail(why, "no checked file");
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here, not at a first call in the middle of guest
    // code.
    void* module = dlopen(file.canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* text = dlerror();
        fail(why, text != nullptr ? text : "unknown error");
        return nullptr;
    }
    // Device and inode together name a file, and the open descriptor keeps the inode from being
    // reused, so equality means the same file.
    if (stat(file.canonical.c_str(), &now) != 0 || now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
        dlclose(module);
        fail(why, file.canonical + " was replaced while it was mapped");
        return nullptr;
    }
    return module;
}

void* psx_overlay_posix_library_symbol(void* module, const char* name)
{
    // A null handle is RTLD_DEFAULT on Linux and would search the whole process.
    return module != nullptr ? dlsym(module, name) : nullptr;
}

void psx_overlay_posix_library_close(void* module)
{
    if (module != nullptr)
        dlclose(module);
}

bool psx_overlay_posix_library_exports(void* module, std::vector<std::string>* names)
{
    link_map* map = nullptr;
    if (module == nullptr || dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr)
        return false;
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    const u32* gnu_hash = nullptr;
    const u32* sysv_hash = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB:
            symtab = dyn_ptr<ElfW(Sym)>(map, d->d_un.d_ptr);
            break;
        case DT_STRTAB:
            strtab = dyn_ptr<char>(map, d->d_un.d_ptr);
            break;
        case DT_GNU_HASH:
            gnu_hash = dyn_ptr<u32>(map, d->d_un.d_ptr);
            break;
        case DT_HASH:
            sysv_hash = dyn_ptr<u32>(map, d->d_un.d_ptr);
            break;
        default:
            break;
        }
    }
    if (symtab == nullptr || strtab == nullptr || (gnu_hash == nullptr && sysv_hash == nullptr))
        return false;
    // The dynamic section gives no symbol count. Word 1 of the SysV table is its chain count,
    // which equals the number of symbols; the GNU table has to be walked for it.
    const u32 count = sysv_hash != nullptr ? sysv_hash[1] : gnu_hash_symbol_count(gnu_hash);
    for (u32 i = 0; i < count; ++i) {
        const ElfW(Sym)& s = symtab[i];
        const unsigned bind = ELF64_ST_BIND(s.st_info);
        // Imports have no section here; data symbols and local functions are dropped as well.
        // Names are appended, so what the vector already held stays.
        if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC || (bind != STB_GLOBAL && bind != STB_WEAK))
            continue;
        names->emplace_back(strtab + s.st_name);
    }
    return true;
}

std::vector<OverlayDirEntry> psx_overlay_posix_list_dir(const std::string& dir)
{
    std::vector<OverlayDirEntry> out;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return out;
    const int dfd = dirfd(d);
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        struct stat st;
        // Asked relative to the open directory. An entry removed since readdir is left out, and a
        // link gets both flags false.
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        OverlayDirEntry entry;
        entry.name = e->d_name;
        entry.is_regular = S_ISREG(st.st_mode);
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.mtime_ns = static_cast<u64>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<u64>(st.st_mtim.tv_nsec);
        out.push_back(std::move(entry));
    }
    closedir(d);
    return out;
}

u64 psx_overlay_posix_mtime(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return 0;
    return static_cast<u64>(st.st_mtim.tv_sec) * 1000000000ull + static_cast<u64>(st.st_mtim.tv_nsec);
}

std::string psx_overlay_posix_read_head(const std::string& path, size_t limit)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    struct stat st;
    std::string out;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One read is made, so the result may be shorter than limit; the second resize cuts it to
        // the bytes read, or to nothing on an error.
        out.resize(limit);
        ssize_t n = read(fd, out.data(), limit);
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    close(fd);
    return out;
}
