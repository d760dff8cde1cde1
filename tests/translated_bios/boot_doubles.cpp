/*
 * Lets the boot run without a disc or a full kernel, by sending its kernel calls to doubles.
 * boot_image() writes the doubles' addresses into the ROM's kernel tables, and the BootDoubles
 * constructor puts an action at each of those addresses, so a machine needs both. The file doubles
 * share a table of files and one of open descriptors; the others record their arguments, hand out
 * memory or simply return. Tests add files before the run and read the records after it.
 */
#include "tests/translated_bios/boot_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "tests/translated_bios/synthetic_image_kernel.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

namespace biostest {

namespace {

using namespace virezazi;

constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7;

} // namespace

SyntheticImage boot_image()
{
    // The kernel image's own records: the memory fill that clears user RAM jumps through
    // its lead-in table.
    SyntheticImage image = SyntheticImage::standard();
    add_kernel_records(image);
    // The tables are patched in the image, not in RAM, because the boot copies the kernel from ROM
    // itself and would overwrite entries set beforehand.
    image.kernel_word(kB0Table + 4 * kOpenCall, kOpenDouble);
    image.kernel_word(kB0Table + 4 * kReadCall, kReadDouble);
    image.kernel_word(kB0Table + 4 * kCloseCall, kCloseDouble);
    image.kernel_word(kB0Table + 4 * 0x00, kAllocDouble);
    image.kernel_word(kA0TableTemplate + 4 * kBootFailureCall, kFailureDouble);
    // Each set-up call gets an address of its own, so the dispatch log can tell them apart.
    for (u32 i = 0; i < std::size(kSetupCalls); ++i) {
        const u32 table = kSetupCalls[i].vector == kB0Vector ? kB0Table : kC0Table;
        image.kernel_word(table + 4 * kSetupCalls[i].number, setup_double(i));
    }
    return image;
}

// The actions capture this, so the object must stay where it is and live as long as the machine
// runs guest code.
BootDoubles::BootDoubles(BiosMachine& m) : m_(m)
{
    Double open;
    open.action = [this](CPUState* ctx) {
        const std::string name = m_.text(ctx->gpr[kA0]);
        // Recorded before the lookup, so a failed open shows up in the list too.
        opened.push_back(name);
        auto it = files_.find(name);
        if (it == files_.end()) {
            ctx->gpr[kV0] = 0xFFFFFFFF;
            return;
        }
        // Holding a pointer into files_ works because a std::map does not move its elements when
        // others are added. Descriptors count upwards and are not reused after a close.
        fds_[next_fd_] = Open{&it->second, 0};
        ctx->gpr[kV0] = next_fd_++;
    };
    m.stand_in(kOpenDouble, open);

    Double read;
    read.action = [this](CPUState* ctx) {
        const u32 fd = ctx->gpr[kA0], buffer = ctx->gpr[kA1], count = ctx->gpr[kA2];
        u32 result = 0xFFFFFFFF;
        auto it = fds_.find(fd);
        if (it != fds_.end()) {
            Open& o = it->second;
            // A read gives what is left, up to count: reads of 8 from a 10-byte file return 8, 2,
            // then 0. An unknown descriptor returns 0xFFFFFFFF and leaves the buffer alone.
            const size_t left = o.file->bytes.size() - o.position;
            const size_t n = std::min<size_t>(left, count);
            m_.put_bytes(buffer, o.file->bytes.substr(o.position, n));
            o.position += n;
            result = static_cast<u32>(n);
        }
        reads.push_back({fd, buffer, count, result});
        ctx->gpr[kV0] = result;
    };
    m.stand_in(kReadDouble, read);

    Double close;
    close.action = [this](CPUState* ctx) {
        closed.push_back(ctx->gpr[kA0]);
        fds_.erase(ctx->gpr[kA0]);
        ctx->gpr[kV0] = 0;
    };
    m.stand_in(kCloseDouble, close);

    Double print;
    print.action = [this](CPUState* ctx) {
        prints.push_back({ctx->gpr[kA0], ctx->gpr[kA1], ctx->gpr[kA2], ctx->gpr[kA3], {}});
    };
    m.stand_in(kFormattedPrint, print);

    Double alloc;
    alloc.action = [this](CPUState* ctx) {
        // The old position is returned, then moved on by the size rounded up to a multiple of 4,
        // so a request for 5 bytes takes 8. Nothing is given back.
        ctx->gpr[kV0] = next_alloc_;
        next_alloc_ += (ctx->gpr[kA0] + 3) & ~3u;
    };
    m.stand_in(kAllocDouble, alloc);

    Double failure = stopping();
    // The action runs before the stop, so the code in a1 is kept even though the run ends here.
    failure.action = [this](CPUState* ctx) { failures.push_back(ctx->gpr[kA1]); };
    m.stand_in(kFailureDouble, failure);

    for (u32 i = 0; i < std::size(kSetupCalls); ++i)
        m.stand_in(setup_double(i), returning());
    m.stand_in(kCdromStart, returning());
    m.stand_in(kCdromSetup, returning());
    m.stand_in(kShellRun, returning_v0(0));
}

void BootDoubles::add_file(const std::string& name, std::string bytes)
{
    // Adding a name again replaces its contents.
    files_[name] = File{std::move(bytes)};
}

std::vector<u32> BootDoubles::formats() const
{
    std::vector<u32> out;
    for (const Print& p : prints)
        out.push_back(p.format);
    return out;
}

std::vector<Print> BootDoubles::prints_of(u32 format) const
{
    std::vector<Print> out;
    for (const Print& p : prints)
        if (p.format == format)
            out.push_back(p);
    return out;
}

} // namespace biostest
