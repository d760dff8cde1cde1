// Memory cards for the card file system's tests. CardImage builds a card's 1024 frames byte
// by byte from the frame format (header, directory entries, broken-sector list, with their
// checksums). CardRig puts up to two of them on disk as card files bound to the memory-card
// model and answers the SIO driver's kernel calls at the B0 vector over them, as the driver
// does to the file system:
//   - a request made in thread context on an idle port (state 0) or for a status request
//     (state 1) is answered at once, as its report would arrive while the caller waits:
//     the I/O-end report sets the completion word (and for a status request ends the
//     port's operation with the 0x0004 event, as the completion step for state 1 does);
//     an error, time-out or new-card report raises its flag;
//   - a request for an asynchronous operation (the port in state 2, 3, 4 or 7), or one
//     made while a report is being handled, waits until pump() hands its report to the
//     file system's real handler for it (I/O end, error, time-out, new card), with
//     B0:58h answering the request's unit.
// Every request is logged; DeliverEvent (B0:07h) calls are recorded. The rig answers at the
// B0 vector itself (every B0 call is the driver's), or, for tests that make file calls
// through the kernel-call layer, through the B0 table's entries of the driver's calls and
// DeliverEvent only (the layer laid out first). The sector addressing underneath is the
// translated one.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sio/memcard.h"
#include "tests/translated_bios/bios_machine.h"

namespace biostest {

struct CardImage {
    std::vector<std::string> frames = std::vector<std::string>(1024, std::string(128, '\0'));

    // Frame f from `bytes` (padded with zeros) with its checksum in byte 127.
    void set(u32 f, const std::string& bytes);
    static std::string entry(u32 state, u32 size, u16 next, const std::string& name = "");
    // As a format leaves a card: header, 15 free directory frames, 20 free broken entries.
    void format();
    void dir(u32 k, const std::string& e) { set(1 + k, e); }
    void broken(u32 k, u32 sector);
    std::string image() const;
};

class CardRig {
public:
    enum class Report { IoEnd, Error, Timeout, NewCard };
    struct Request {
        char kind;  // 'R' read, 'W' write, 'S' status
        u32 unit;
        u32 frame;
        bool operator==(const Request&) const = default;
    };
    struct Event {
        u32 cls, spec;
        bool operator==(const Event&) const = default;
    };

    enum class Route { Vector, Table };
    // Cards for unit 0x00 and 0x10; a null card is an empty slot (its requests refused).
    CardRig(BiosMachine& m, const CardImage* card0, const CardImage* card1, Route route = Route::Vector);
    ~CardRig();
    CardRig(const CardRig&) = delete;
    CardRig& operator=(const CardRig&) = delete;

    // The frame number that names a status request in fail().
    static constexpr u32 kStatus = 0xFFFFFFFFu;

    // Frame f of the card file on disk (the model's pending writes saved first).
    std::string frame(u32 unit, u32 f);
    std::string image(u32 unit);  // all of it
    // The report that ends every request on (unit, frame) instead of the I/O end; a failed
    // transfer moves no data.
    void fail(u32 unit, u32 frame, Report report) { failures_[{unit, frame}] = report; }
    void heal(u32 unit, u32 frame) { failures_.erase({unit, frame}); }
    void refuse(u32 unit, bool refused) { refused_[unit >> 4] = refused; }

    // A transfer as the driver starts it for a guest request (what an operation's starter
    // asks for its first sector); false when the driver would refuse it.
    bool transfer(char kind, u32 unit, u32 frame, u32 buffer);

    // Hands the oldest waiting report to its handler; false when none waits.
    bool pump();
    // Pumps until no report waits (at most `limit`); the number handed over.
    u32 pump_all(u32 limit = 200);
    size_t waiting() const { return queue_.size(); }

    std::vector<Request> requests;
    std::vector<Event> events;  // B0:07h, in order

private:
    void answer(CPUState* ctx);
    void complete_now(u32 unit, Report report, char kind);

    BiosMachine& m_;
    std::string dir_;
    std::string path_[2];
    MemcardConfig config_{};
    bool present_[2] = {false, false};
    bool refused_[2] = {false, false};
    bool pumping_ = false;
    u32 event_unit_ = 0;
    std::map<std::pair<u32, u32>, Report> failures_;
    std::vector<std::pair<u32, Report>> queue_;
};

} // namespace biostest
