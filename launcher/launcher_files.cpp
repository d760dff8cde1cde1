/*
 * Cuts text and path parts to fixed sizes and moves whole files between disk and memory.
 * lm_read_whole_file relies on lm_file_size to turn away anything but a regular file before it
 * allocates. The writing functions first build the full content in memory, then pass it to
 * host_write_file_atomic in one call.
 */
#include "launcher/launcher_files.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "runtime/platform/host_files.h"

void lm_copy_text(char* out, size_t size, const char* text)
{
    if (!out || size == 0)
        return;
    if (!text)
        text = "";
    // With size 4, "abcdef" is cut to "abc", leaving the last byte for the NUL.
    size_t n = std::strlen(text);
    if (n > size - 1)
        n = size - 1;
    // The source may be the destination or overlap it (a text cut in place).
    std::memmove(out, text, n);
    out[n] = '\0';
}

bool lm_file_opens(const char* path)
{
    if (lm_empty(path))
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

long long lm_file_size(const char* path)
{
    if (lm_empty(path))
        return -1;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return -1;
    struct stat st {};
    // fopen can succeed on a folder, so the type is checked too; asking the open handle ties the
    // answer to the file just opened.
    long long size = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
    std::fclose(f);
    return size;
}

void lm_write_sidecar_in_dir(const char* dir, const char* name, const char* value)
{
    if (lm_empty(name))
        return;
    std::string path = dir ? dir : "";
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    if (path.size() >= 1100)
        return;
    // An empty value is stored as no file at all, so readers never meet an empty sidecar written
    // here.
    if (lm_empty(value)) {
        std::remove(path.c_str());
        return;
    }
    std::string text = value;
    text += '\n';
    host_write_file_atomic(path, text);
}

int lm_read_whole_file(const char* path, uint8_t** buffer, size_t* size)
{
    if (!buffer || !size || lm_empty(path))
        return 0;
    *buffer = nullptr;
    *size = 0;
    long long length = lm_file_size(path);
    if (length < 0)
        return 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    // The extra byte keeps an empty file from asking for zero bytes, where malloc may return null
    // and look like a failure.
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(length) + 1));
    if (!data) {
        std::fclose(f);
        return 0;
    }
    size_t got = length ? std::fread(data, 1, size_t(length), f) : 0;
    std::fclose(f);
    // A file that shrank after its size was taken ends here, and the outputs stay null and 0.
    if (got != size_t(length)) {
        std::free(data);
        return 0;
    }
    *buffer = data;
    *size = got;
    return 1;
}

const char* lm_file_name_part(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    const char* sep = slash > back ? slash : back;
    return sep ? sep + 1 : path;
}

int lm_path_stem(const char* path, char out[128])
{
    out[0] = '\0';
    const char* name = lm_file_name_part(path);
    size_t n = std::strlen(name);
    const char* dot = std::strrchr(name, '.');
    // A leading dot does not start an extension: ".bin" stays whole, while "Game.v1.BIN" gives
    // "game.v1" and returns 7.
    if (dot && dot != name)
        n = size_t(dot - name);
    if (n > 127)
        n = 127;
    for (size_t i = 0; i < n; ++i) {
        char c = name[i];
        out[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    out[n] = '\0';
    return int(n);
}

void lm_copy_file(const char* source, const char* destination)
{
    if (lm_empty(source) || lm_empty(destination))
        return;
    std::FILE* in = std::fopen(source, "rb");
    if (!in)
        return;
    std::string data;
    char chunk[8192];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        data.append(chunk, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    bool complete = !std::ferror(in);
    std::fclose(in);
    // A source that could not be read to its end is not copied: a partial copy would
    // pass for the whole file.
    if (complete)
        host_write_file_atomic(destination, data);
}
