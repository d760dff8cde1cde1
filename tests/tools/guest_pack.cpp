// guest_pack: turns linked guest ELF files into what the tests load.
//
//   guest_pack exe [--stack ADDR] IN.elf OUT.exe
//       PS-X EXE: a 2048-byte header followed by the loadable image, padded to a
//       multiple of 2048 bytes. pc = the ELF entry, gp = the _gp symbol (0 when absent),
//       text address = the lowest loaded address, stack base = ADDR (default 0x801FFFF0),
//       bss = the zero-filled tail of the last loaded segment.
//   guest_pack words NAME IN.elf OUT.h
//       A C++ header with the .text section as 32-bit words and the address of every
//       global symbol, for tests that need exact instruction encodings.
//
// Only 32-bit little-endian MIPS ELF files are accepted; anything else is refused with
// a message and exit status 1.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Elf {
    std::vector<uint8_t> bytes;
    std::string error;

    uint32_t u32(size_t off) const
    {
        if (off + 4 > bytes.size())
            return 0;
        return uint32_t(bytes[off]) | uint32_t(bytes[off + 1]) << 8 | uint32_t(bytes[off + 2]) << 16 |
               uint32_t(bytes[off + 3]) << 24;
    }
    uint16_t u16(size_t off) const
    {
        if (off + 2 > bytes.size())
            return 0;
        return uint16_t(bytes[off] | bytes[off + 1] << 8);
    }
};

struct Segment {
    uint32_t vaddr, offset, filesz, memsz;
};

struct Section {
    std::string name;
    uint32_t type, flags, addr, offset, size, link, entsize;
};

struct Symbol {
    std::string name;
    uint32_t value;
    uint16_t shndx;
    uint8_t bind;
};

constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kShtSymtab = 2;
constexpr uint32_t kShtNobits = 8;

bool read_file(const char* path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool check_header(const Elf& elf)
{
    const auto& b = elf.bytes;
    return b.size() >= 52 && b[0] == 0x7F && b[1] == 'E' && b[2] == 'L' && b[3] == 'F' && b[4] == 1 /*32-bit*/ &&
           b[5] == 1 /*little-endian*/ && elf.u16(18) == 8 /*MIPS*/;
}

bool in_file(const Elf& elf, uint64_t off, uint64_t len)
{
    return off <= elf.bytes.size() && len <= elf.bytes.size() - off;
}

std::vector<Segment> load_segments(const Elf& elf)
{
    std::vector<Segment> out;
    uint32_t phoff = elf.u32(28);
    uint16_t phentsize = elf.u16(42), phnum = elf.u16(44);
    for (uint32_t i = 0; i < phnum; ++i) {
        size_t p = size_t(phoff) + size_t(i) * phentsize;
        if (!in_file(elf, p, 32))
            break;
        if (elf.u32(p) != kPtLoad || elf.u32(p + 20) == 0)
            continue;
        Segment s{elf.u32(p + 8), elf.u32(p + 4), elf.u32(p + 16), elf.u32(p + 20)};
        if (in_file(elf, s.offset, s.filesz))
            out.push_back(s);
    }
    return out;
}

std::vector<Section> sections(const Elf& elf)
{
    std::vector<Section> out;
    uint32_t shoff = elf.u32(32);
    uint16_t shentsize = elf.u16(46), shnum = elf.u16(48), shstrndx = elf.u16(50);
    auto header = [&](uint32_t i) { return size_t(shoff) + size_t(i) * shentsize; };
    if (shnum == 0 || shstrndx >= shnum || !in_file(elf, header(shnum - 1), 40))
        return out;
    uint32_t strtab = elf.u32(header(shstrndx) + 16), strsize = elf.u32(header(shstrndx) + 20);
    for (uint32_t i = 0; i < shnum; ++i) {
        size_t h = header(i);
        Section s{"", elf.u32(h + 4), elf.u32(h + 8), elf.u32(h + 12), elf.u32(h + 16),
                  elf.u32(h + 20), elf.u32(h + 24), elf.u32(h + 36)};
        uint32_t name = elf.u32(h);
        if (name < strsize && in_file(elf, strtab, strsize)) {
            const char* p = reinterpret_cast<const char*>(&elf.bytes[strtab + name]);
            s.name.assign(p, strnlen(p, strsize - name));
        }
        out.push_back(s);
    }
    return out;
}

std::vector<Symbol> symbols(const Elf& elf, const std::vector<Section>& secs)
{
    std::vector<Symbol> out;
    for (const auto& s : secs) {
        if (s.type != kShtSymtab || s.link >= secs.size() || !in_file(elf, s.offset, s.size))
            continue;
        const Section& str = secs[s.link];
        if (!in_file(elf, str.offset, str.size))
            continue;
        for (uint32_t off = 0; off + 16 <= s.size; off += 16) {
            size_t e = size_t(s.offset) + off;
            Symbol sym{"", elf.u32(e + 4), elf.u16(e + 14), uint8_t(elf.bytes[e + 12] >> 4)};
            uint32_t name = elf.u32(e);
            if (name < str.size) {
                const char* p = reinterpret_cast<const char*>(&elf.bytes[str.offset + name]);
                sym.name.assign(p, strnlen(p, str.size - name));
            }
            if (!sym.name.empty())
                out.push_back(sym);
        }
    }
    return out;
}

void put32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = uint8_t(v >> (8 * i));
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "guest_pack: %s\n", message.c_str());
    return 1;
}

bool write_file(const char* path, const void* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

int make_exe(const Elf& elf, uint32_t stack, const char* out_path)
{
    std::vector<Segment> segs = load_segments(elf);
    if (segs.empty())
        return fail("no loadable segment");
    uint32_t lo = UINT32_MAX, file_hi = 0, mem_hi = 0;
    for (const auto& s : segs) {
        lo = std::min(lo, s.vaddr);
        file_hi = std::max(file_hi, s.vaddr + s.filesz);
        mem_hi = std::max(mem_hi, s.vaddr + s.memsz);
    }
    if (file_hi <= lo)
        return fail("loadable segments hold no bytes");
    uint32_t image_size = (file_hi - lo + 2047u) & ~2047u;
    std::vector<uint8_t> exe(2048 + size_t(image_size), 0);
    for (const auto& s : segs)
        std::memcpy(&exe[2048 + (s.vaddr - lo)], &elf.bytes[s.offset], s.filesz);

    uint32_t gp = 0;
    for (const auto& sym : symbols(elf, sections(elf)))
        if (sym.name == "_gp")
            gp = sym.value;

    std::memcpy(&exe[0], "PS-X EXE", 8);
    put32(exe, 0x10, elf.u32(24)); // initial pc
    put32(exe, 0x14, gp);          // initial gp
    put32(exe, 0x18, lo);          // text (load) address
    put32(exe, 0x1C, image_size);  // image bytes after the header
    put32(exe, 0x28, mem_hi > file_hi ? file_hi : 0);
    put32(exe, 0x2C, mem_hi > file_hi ? mem_hi - file_hi : 0);
    // The console's loader takes the stack base at 0x30 (with the size at 0x34); our
    // executable parser takes it at 0x38. Write both so either reader finds it.
    put32(exe, 0x30, stack);
    put32(exe, 0x38, stack);
    if (!write_file(out_path, exe.data(), exe.size()))
        return fail(std::string("cannot write ") + out_path);
    return 0;
}

bool identifier(const std::string& s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    return true;
}

int make_words(const Elf& elf, const std::string& name, const char* out_path)
{
    if (!identifier(name))
        return fail("not a C++ identifier: " + name);
    std::vector<Section> secs = sections(elf);
    const Section* text = nullptr;
    uint16_t text_index = 0;
    for (size_t i = 0; i < secs.size(); ++i)
        if (secs[i].name == ".text") {
            text = &secs[i];
            text_index = uint16_t(i);
        }
    if (!text || text->type == kShtNobits || !in_file(elf, text->offset, text->size) || text->size % 4 != 0)
        return fail("no usable .text section");

    std::string h = "// Generated by guest_pack from " + name + "; do not edit.\n#pragma once\n#include <cstdint>\n\n";
    h += "namespace guest_words {\n";
    char line[128];
    std::snprintf(line, sizeof line, "inline constexpr uint32_t %s_address = 0x%08Xu;\n", name.c_str(), text->addr);
    h += line;
    h += "inline constexpr uint32_t " + name + "[] = {\n";
    for (uint32_t off = 0; off < text->size; off += 4) {
        std::snprintf(line, sizeof line, "    0x%08Xu,\n", elf.u32(text->offset + off));
        h += line;
    }
    if (text->size == 0)
        h += "    0u,\n";
    h += "};\n";
    constexpr uint8_t kGlobal = 1;
    for (const auto& sym : symbols(elf, secs)) {
        if (sym.bind != kGlobal || sym.shndx != text_index || !identifier(sym.name))
            continue;
        std::snprintf(line, sizeof line, "inline constexpr uint32_t %s_%s = 0x%08Xu;\n", name.c_str(),
                      sym.name.c_str(), sym.value);
        h += line;
    }
    h += "} // namespace guest_words\n";
    if (!write_file(out_path, h.data(), h.size()))
        return fail(std::string("cannot write ") + out_path);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: guest_pack exe [--stack ADDR] IN.elf OUT.exe\n"
                         "       guest_pack words NAME IN.elf OUT.h\n");
    return 1;
}

bool load(const char* path, Elf& elf)
{
    if (!read_file(path, elf.bytes)) {
        fail(std::string("cannot read ") + path);
        return false;
    }
    if (!check_header(elf)) {
        fail(std::string(path) + " is not a 32-bit little-endian MIPS ELF file");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    std::string mode = argv[1];
    Elf elf;
    if (mode == "exe") {
        uint32_t stack = 0x801FFFF0u;
        int i = 2;
        if (i + 1 < argc && std::strcmp(argv[i], "--stack") == 0) {
            char* end = nullptr;
            unsigned long v = std::strtoul(argv[i + 1], &end, 0);
            if (!end || *end || v > UINT32_MAX)
                return fail(std::string("bad --stack value ") + argv[i + 1]);
            stack = uint32_t(v);
            i += 2;
        }
        if (argc - i != 2)
            return usage();
        if (!load(argv[i], elf))
            return 1;
        return make_exe(elf, stack, argv[i + 1]);
    }
    if (mode == "words") {
        if (argc != 5)
            return usage();
        if (!load(argv[3], elf))
            return 1;
        return make_words(elf, argv[2], argv[4]);
    }
    return usage();
}
