/*
 * Finds a PNG near the program and sets it as an SDL window's icon. One base folder is picked by
 * falling through several sources, fixed names are tried under it, and the outcome stays in
 * function statics for the rest of the process. Applying it runs from that path through a
 * whole-file read and an stb_image decode to a temporary SDL surface.
 */
#include "frontend/window_icon.h"

#include <SDL.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "runtime/platform/host_paths.h"

namespace fs = std::filesystem;

namespace {

fs::path parent_of_absolute(const char* text)
{
    std::error_code ec;
    fs::path abs = fs::absolute(text, ec);
    // A bare "game" started in /opt/x becomes /opt/x/game, so its parent is the working directory;
    // an error gives an empty path, which sends the caller to its next source.
    return ec ? fs::path() : abs.parent_path();
}

fs::path icon_base_dir(const char* argv0)
{
    std::string module = host_executable_path();
    if (!module.empty() && !fs::path(module).parent_path().empty())
        return fs::path(module).parent_path();
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage != nullptr && appimage[0] != '\0') {
        fs::path p = parent_of_absolute(appimage);
        if (!p.empty())
            return p;
    }
    if (argv0 != nullptr && argv0[0] != '\0') {
        fs::path p = parent_of_absolute(argv0);
        if (!p.empty())
            return p;
    }
    if (char* base = SDL_GetBasePath()) {
        fs::path p = base;
        SDL_free(base);
        if (!p.empty())
            return p;
    }
    return ".";
}

bool read_whole(const std::string& path, std::vector<unsigned char>& out)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    bool ok = false;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long length = std::ftell(f);
        // An empty file and ftell's -1 both stop here, before the length is converted to an
        // unsigned size.
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            out.resize(size_t(length));
            ok = std::fread(out.data(), 1, out.size(), f) == out.size();
        }
    }
    std::fclose(f);
    return ok;
}

} // namespace

std::string window_icon_candidate(const fs::path& base)
{
    const fs::path candidates[] = {base / "assets" / "durezavor.png", base / "durezavor.png",
                                   base / ".." / "assets" / "durezavor.png"};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec))
            return c.string();
    }
    return {};
}

const std::string& psx_window_icon_path(const char* argv0)
{
    static std::string cached;
    static bool resolved = false;
    // The flag is separate from the text because an empty path is a result too: a failed search is
    // remembered and not repeated.
    if (!resolved) {
        cached = window_icon_candidate(icon_base_dir(argv0));
        resolved = true;
    }
    return cached;
}

void psx_apply_window_icon(SDL_Window* window, const char* argv0)
{
    if (window == nullptr)
        return;
    const std::string& path = psx_window_icon_path(argv0);
    if (path.empty())
        return;
    std::vector<unsigned char> bytes;
    if (!read_whole(path, bytes))
        return;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr)
        return;
    if (width > 0 && height > 0) {
        // The surface borrows the decoded pixels rather than copying them, so it is freed first
        // and they last. The masks read R, G, B, A bytes as a little-endian 32-bit value, red
        // lowest.
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(pixels, width, height, 32, width * 4, 0x000000FF, 0x0000FF00,
                                                        0x00FF0000, 0xFF000000);
        if (surface != nullptr) {
            SDL_SetWindowIcon(window, surface);
            SDL_FreeSurface(surface);
        }
    }
    stbi_image_free(pixels);
}
