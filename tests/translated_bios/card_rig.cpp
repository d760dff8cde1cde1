/*
 * Serves the BIOS's card calls from real card files: the images are written to a temporary
 * directory and handed to the memcard slot code, which then does the reads and writes. answer()
 * decodes a call and transfer() moves the data at once, but the report of its end takes one of two
 * paths. Either complete_now() sets the result words immediately, or the report waits in queue_
 * until pump() runs the matching translated handler. The slot setup is not tied to a rig object,
 * so only one rig should be alive at a time.
 */
#include "tests/translated_bios/card_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "translated_bios/card_fs_addresses.h"

namespace biostest {

using namespace virezazi::cardfs;

namespace {
constexpr u32 kV0 = 2, kA0 = 4, kA1 = 5, kA2 = 6, kT1 = 9;
constexpr u32 kTableEntry = 0xBFC7E900;  // no code lives there
}

void CardImage::set(u32 f, const std::string& bytes)
{
    std::string fr = bytes;
    fr.resize(kFrameBytes, '\0');
    u8 x = 0;
    for (u32 n = 0; n < kChecksumByte; ++n)
        x ^= static_cast<u8>(fr[n]);
    fr[kChecksumByte] = static_cast<char>(x);
    // at() throws for a frame that the image does not have, so a wrong index ends the test instead
    // of writing elsewhere.
    frames.at(f) = fr;
}

std::string CardImage::entry(u32 state, u32 size, u16 next, const std::string& name)
{
    std::string e(kEntryBytes, '\0');
    for (u32 i = 0; i < 4; ++i) {
        e[i] = static_cast<char>(state >> (8 * i));
        e[4 + i] = static_cast<char>(size >> (8 * i));
    }
    e[8] = static_cast<char>(next & 0xFF);
    e[9] = static_cast<char>(next >> 8);
    e.replace(kEntryName, name.size(), name);
    return e;
}

void CardImage::format()
{
    set(0, "MC");
    for (u32 k = 0; k < kEntries; ++k)
        dir(k, entry(kStateFree, 0, 0xFFFF));
    for (u32 k = 0; k < kBrokenEntries; ++k)
        set(kFirstBrokenFrame + k, std::string("\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF", 10));
}

void CardImage::broken(u32 k, u32 sector)
{
    std::string w(4, '\0');
    // The lowest byte comes first: sector 0x123 becomes 23 01 00 00. set() then zeroes the rest of
    // the frame, including the two 0xFF bytes that format() left at 8 and 9.
    for (u32 i = 0; i < 4; ++i)
        w[i] = static_cast<char>(sector >> (8 * i));
    set(kFirstBrokenFrame + k, w);
}

std::string CardImage::image() const
{
    // Frames are joined in order, so frame f starts at byte f * kFrameBytes, which frame() relies
    // on.
    std::string s;
    for (const std::string& f : frames)
        s += f;
    return s;
}

CardRig::CardRig(BiosMachine& m, const CardImage* card0, const CardImage* card1, Route route) : m_(m)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char dir[] = "/tmp/durezavor-cards-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    const CardImage* cards[2] = {card0, card1};
    for (int p = 0; p < 2; ++p) {
        path_[p] = dir_ + (p == 0 ? "/card1.mcd" : "/card2.mcd");
        present_[p] = cards[p] != nullptr;
        if (present_[p]) {
            // The stream closes at the end of this block, so the file is complete before
            // memcard_init_slots receives its path.
            std::ofstream out(path_[p], std::ios::binary);
            const std::string image = cards[p]->image();
            out.write(image.data(), static_cast<std::streamsize>(image.size()));
        }
        // The pointer stays valid because path_ is a member and does not change after this.
        config_.card[p] = {present_[p] ? path_[p].c_str() : nullptr, present_[p] ? 1 : 0};
    }
    memcard_init_slots(nullptr, &config_);

    Double b0;
    b0.action = [this](CPUState* ctx) { answer(ctx); };
    if (route == Route::Vector) {
        m_.stand_in(kB0Vector, b0);
        return;
    }
    // On this route only the five listed calls reach answer(); the other B0 numbers keep their
    // table entries. kB0DeliverEvent is not listed, so its calls are not recorded in events here.
    m_.stand_in(kTableEntry, b0);
    for (u32 number : {kB0RequestStatus, kB0WriteSector, kB0ReadSector, kB0AllowNew, kB0EventPort})
        m_.set_kernel_call(kB0Vector, number, kTableEntry);
}

CardRig::~CardRig()
{
    // The order matters: pending writes are flushed, the slots let go of the paths, and only then
    // are the files deleted. The directory goes last because std::remove needs it empty.
    memcard_flush_all();
    config_.card[0] = {nullptr, 0};
    config_.card[1] = {nullptr, 0};
    memcard_init_slots(nullptr, &config_);
    for (const std::string& p : path_)
        std::remove(p.c_str());
    std::remove(dir_.c_str());
}

std::string CardRig::image(u32 unit)
{
    // The flush comes first so that writes still held by the slot code are in the file when it is
    // read.
    EXPECT_EQ(memcard_flush_all(), 0);
    std::ifstream in(path_[unit >> 4], std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.size(), MEMCARD_BYTES) << "a whole card file";
    return all;
}

std::string CardRig::frame(u32 unit, u32 f)
{
    const std::string all = image(unit);
    // A short file gives an empty string, since substr would throw for a start beyond its end.
    return all.size() == MEMCARD_BYTES ? all.substr(f * kFrameBytes, kFrameBytes) : std::string();
}

void CardRig::answer(CPUState* ctx)
{
    const u32 t1 = ctx->gpr[kT1];
    ctx->gpr[kV0] = 1;
    switch (t1) {
    case kB0DeliverEvent:
        events.push_back({ctx->gpr[kA0], ctx->gpr[kA1]});
        return;
    case kB0EventPort:
        ctx->gpr[kV0] = event_unit_;
        return;
    case kB0ReadSector:
    case kB0WriteSector:
    case kB0RequestStatus:
        break;
    default:  // B0:50h, B0:20h
        return;
    }
    const char kind = t1 == kB0ReadSector ? 'R' : t1 == kB0WriteSector ? 'W' : 'S';
    ctx->gpr[kV0] = transfer(kind, ctx->gpr[kA0], kind == 'S' ? 0 : ctx->gpr[kA1], ctx->gpr[kA2]) ? 1 : 0;
}

bool CardRig::transfer(char kind, u32 unit, u32 f, u32 buffer)
{
    const u32 p = unit >> 4;
    // A refused transfer is not added to requests and reports nothing later; a status request
    // skips the frame limit because it has no frame.
    if ((unit != 0x00 && unit != 0x10) || !present_[p] || refused_[p] || (kind != 'S' && f >= 1024))
        return false;
    requests.push_back({kind, unit, f});
    // A status request is looked up under kStatus instead of a frame number. The entry is not
    // erased here, so a retry meets the same failure.
    const auto failure = failures_.find({unit, kind == 'S' ? kStatus : f});
    const Report report = failure == failures_.end() ? Report::IoEnd : failure->second;
    // Data moves only when the transfer is going to succeed, and before the report, so a handler
    // run later finds the buffer already filled.
    if (report == Report::IoEnd) {
        u8 data[MEMCARD_SECTOR_BYTES];
        if (kind == 'R') {
            EXPECT_EQ(memcard_read_sector(static_cast<int>(p), static_cast<int>(f), data), 0);
            m_.put_bytes(buffer, std::string(reinterpret_cast<char*>(data), sizeof data));
        } else if (kind == 'W') {
            const std::string bytes = m_.bytes(buffer, kFrameBytes);
            std::copy(bytes.begin(), bytes.end(), data);
            EXPECT_EQ(memcard_write_sector(static_cast<int>(p), static_cast<int>(f), data), 0);
        }
    }
    const u32 state = m_.word(kPortState + 4 * p);
    // Port states 0 and 1 are completed on the spot; any other state leaves the report for a
    // handler. A transfer started by a running handler is queued too, so that handler returns
    // before the next report is handled.
    if (pumping_ || (state != 0 && state != 1))
        queue_.push_back({unit, report});
    else
        complete_now(unit, report, kind);
    return true;
}

void CardRig::complete_now(u32 unit, Report report, char kind)
{
    const u32 p = unit >> 4;
    switch (report) {
    case Report::IoEnd:
        m_.put_word(kIoDone, 1);
        // A status request on a port in state 1 has no handler run for it, so the port's return to
        // idle and the done event are produced here.
        if (kind == 'S' && m_.word(kPortState + 4 * p) == 1) {
            m_.put_word(kPortState + 4 * p, 0);
            m_.put_word(kLoadStep + 4 * p, 0);
            m_.put_word(kLoadCount + 4 * p, 0);
            events.push_back({kSwEventClass, kSpecDone});
        }
        return;
    case Report::Error:
        m_.put_word(kErrorFlag, 1);
        break;
    case Report::Timeout:
        m_.put_word(kTimeoutFlag, 1);
        break;
    case Report::NewCard:
        m_.put_word(kNewCardFlag, 1);
        break;
    }
    // On an idle port a failure only sets its flag; there is no operation to end and no event is
    // recorded.
    if (m_.word(kPortState + 4 * p) != 0) {
        m_.put_word(kPortState + 4 * p, 0);
        m_.put_word(kLoadStep + 4 * p, 0);
        m_.put_word(kLoadCount + 4 * p, 0);
        events.push_back({kSwEventClass, report == Report::Error ? kSpecError : report == Report::Timeout ? kSpecTimeout : kSpecNewCard});
    }
}

bool CardRig::pump()
{
    if (queue_.empty())
        return false;
    // The report is copied and removed before the handler runs, because the handler may add new
    // ones to the queue.
    const auto [unit, report] = queue_.front();
    queue_.erase(queue_.begin());
    // kB0EventPort answers with this unit, so it must be set before the handler asks which port
    // the report is for.
    event_unit_ = unit;
    const u32 handler = report == Report::IoEnd     ? kIoEndHandler
                        : report == Report::Error   ? kErrorHandler
                        : report == Report::Timeout ? kTimeoutHandler
                                                    : kNewCardHandler;
    pumping_ = true;
    // The handler runs as an interruption of whatever the test was doing, so all 32 registers are
    // put back afterwards and a v0 from an earlier call survives.
    u32 saved[32];
    std::copy(m_.r, m_.r + 32, saved);
    const End end = m_.call(handler);
    pumping_ = false;
    EXPECT_EQ(end, End::Returned) << "the handler returns to the driver";
    EXPECT_EQ(m_.r[29], kStack) << "its frame popped";
    for (u32 r : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 30u})
        EXPECT_EQ(m_.r[r], saved[r]) << "callee-saved register " << r;
    std::copy(saved, saved + 32, m_.r);
    return true;
}

u32 CardRig::pump_all(u32 limit)
{
    u32 n = 0;
    // A handler can queue another transfer, so the limit keeps a chain that renews itself from
    // looping forever. It is tested first, so no extra report is taken; a result equal to limit
    // may leave some waiting.
    while (n < limit && pump())
        ++n;
    return n;
}

} // namespace biostest
