/*
 * Runs guest routines frame by frame on a GameMachine and keeps a history that the queries read
 * afterwards. The set-up calls write guest memory or register pools, watches, listeners and steps;
 * frame() then works through them and ends in keep(). in_use_ gains one entry per completed frame,
 * so its size is the number of kept frames and, while a frame runs, that frame's own number. A
 * call that does not return, or a kind with no routine, ends the frame before keep(), so failure_
 * names a frame with no kept values.
 */
#include "tests/translated_game/behaviour_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/translated_game/object_fixtures.h"
#include "tests/translated_game/player_stage.h"
#include "runtime/guest_code/game_dispatch.h"
#include "translated_game/game_main_addresses.h"

namespace gametest {

using namespace game;

namespace {

// Copies the field into the low bytes of a zeroed word, which relies on a little-endian host.
// Unsigned fields are returned as they stand.
i64 field_of(const GameMachine& g, u32 record, const RecordField& f)
{
    const std::string b = g.bytes(record + f.offset, f.bytes);
    u32 v = 0;
    std::memcpy(&v, b.data(), f.bytes);
    if (!f.is_signed)
        return v;
    // Moves the field's top bit to bit 31 and shifts back arithmetically to spread the sign: the
    // half 0xFFFE with shift 16 becomes 0xFFFE0000, then -2. A four-byte field has shift 0.
    const u32 shift = 32 - 8 * f.bytes;
    return static_cast<i32>(v << shift) >> shift;
}

} // namespace

BehaviourRunner::BehaviourRunner(GameMachine& machine) : g(machine) {}

void BehaviourRunner::with_player_stage()
{
    put_player_stage(g);
    put_player_tables(g);
    put_player_as_set_up(g);
    player_ = true;
}

// pools_ and spawned_before_ share one index and must grow together. Each kept frame has one list
// per pool known when it ran, so add a pool before the frames it will be asked about.
void BehaviourRunner::add_pool(const RunnerPool& pool)
{
    pools_.push_back(pool);
    spawned_before_.emplace_back();
}

void BehaviourRunner::set_kind(const RunnerPool& pool, u8 kind, u32 routine)
{
    g.put_word(pool.kind_table + 4u * kind, routine);
}

u32 BehaviourRunner::spawn(const RunnerPool& pool, const RunnerSpawn& what)
{
    for (u32 i = 0; i < pool.pool.records; ++i) {
        const u32 record = record_of(pool.pool, i);
        if (byte_at(g, record + kObjInUse) != 0)
            continue;
        put_byte(g, record + kObjInUse, what.in_use);
        put_byte(g, record + kObjState, 0);
        put_byte(g, record + kObjKind, what.kind);
        put_byte(g, record + kObjParam, what.param);
        put_byte(g, record + kObjFlip, what.flip);
        // Positions are 16.16, so the integer goes into the upper half: 100 is stored as
        // 0x00640000.
        g.put_word(record + kObjX, static_cast<u32>(what.x) << 16);
        g.put_word(record + kObjY, static_cast<u32>(what.y) << 16);
        // Noted only for a pool already added. A record spawned before its add_pool() would count
        // as new in spawned_in(0).
        for (size_t p = 0; p < pools_.size(); ++p)
            if (pools_[p].pool.base == pool.pool.base)
                spawned_before_[p].push_back(i);
        return record;
    }
    return 0;
}

void BehaviourRunner::watch(u32 record, const std::vector<RecordField>& fields)
{
    for (const RecordField& f : fields)
        watched_.push_back({record, f, frames(), {}});
}

void BehaviourRunner::listen(u32 routine, const char* name, u32 v0, std::function<void(CPUState*)> acts)
{
    g.record_calls(routine, 0, v0, std::move(acts));
    // Starts past the calls the machine already holds for this routine, so keep() does not credit
    // them to the next frame.
    listened_.push_back({routine, name, {}, g.calls_of(routine).size()});
}

// Steps run in the order added and before keep(), so what they write shows in the same frame's
// values. A step must not add another one, since that could reallocate the vector being looped
// over.
void BehaviourRunner::after_pools(std::function<void(u32)> step)
{
    steps_.push_back(std::move(step));
}

bool BehaviourRunner::call(u32 entry, u32 a0, const char* what)
{
    if (g.call(entry, {a0, 0, 0, 0}) == End::Returned)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "%s at 0x%08X with a0 0x%08X in frame %u did not return", what, entry, a0, frames());
    failure_ = text;
    return false;
}

void BehaviourRunner::pools_when(std::function<bool(u32 frame)> gate)
{
    gate_ = std::move(gate);
}

bool BehaviourRunner::frame(u16 pad)
{
    g.put_half(kPad1Previous, pad_before_);
    g.put_half(kPad1Held, pad);
    g.put_half(kPad1Pressed, static_cast<u16>(pad & ~pad_before_));
    pad_before_ = pad;
    if (player_) {
        // The player's previous pad comes from its own record, not from pad_before_, so a value
        // the game or the case wrote there counts.
        const u16 before = g.half(kPlayerRecord + kPlayerPadHeld);
        g.put_half(kPlayerRecord + kPlayerPadPrevious, before);
        g.put_half(kPlayerRecord + kPlayerPadHeld, pad);
        g.put_half(kPlayerRecord + kPlayerPadPressed, static_cast<u16>(pad & ~before));
        if (!call(kPlayerUpdate, kPlayerRecord, "the player update") ||
            !call(kObjMapCollide, kPlayerRecord, "the player's map collision"))
            return false;
    }
    // Asked once per frame, so one answer holds for all the pools.
    const bool pools_run = !gate_ || gate_(frames());
    for (const RunnerPool& pool : pools_) {
        if (!pools_run)
            break;
        for (u32 i = 0; i < pool.pool.records; ++i) {
            const u32 record = record_of(pool.pool, i);
            // Read at the record's turn: what an earlier record of this pass did counts.
            if (byte_at(g, record + kObjInUse) == 0)
                continue;
            g.put_half(record + kObjPrevX, g.half(record + kObjXPixel));
            g.put_half(record + kObjPrevY, g.half(record + kObjYPixel));
            const u8 kind = byte_at(g, record + kObjKind);
            const u32 routine = g.word(pool.kind_table + 4u * kind);
            // A zero word would send the machine to address 0; stopping here lets the failure name
            // the kind instead.
            if (routine == 0) {
                failure_ = "kind " + std::to_string(kind) + " has no routine in frame " + std::to_string(frames());
                return false;
            }
            if (!call(routine, record, "a kind routine"))
                return false;
        }
    }
    for (const auto& step : steps_)
        step(frames());
    keep();
    return true;
}

bool BehaviourRunner::run(const std::vector<PadSpan>& pads)
{
    for (const PadSpan& span : pads)
        for (u32 f = 0; f < span.frames; ++f)
            if (!frame(span.pad))
                return false;
    return true;
}

void BehaviourRunner::keep()
{
    // Taken before in_use_ grows below, so it is still this frame's number.
    const u32 now = frames();
    for (Watched& w : watched_)
        w.values.push_back(field_of(g, w.record, w.field));
    for (Listened& l : listened_) {
        const auto& calls = g.calls_of(l.routine);
        l.seen = std::min(l.seen, calls.size());  // the case forgot the machine's calls
        for (; l.seen < calls.size(); ++l.seen) {
            const auto& c = calls[l.seen];
            l.calls.push_back({now, {c.a[0], c.a[1], c.a[2], c.a[3]}});
        }
    }
    std::vector<std::vector<u32>> taken;
    for (const RunnerPool& pool : pools_) {
        std::vector<u32> indexes;
        for (u32 i = 0; i < pool.pool.records; ++i)
            if (byte_at(g, record_of(pool.pool, i) + kObjInUse) != 0)
                indexes.push_back(i);
        taken.push_back(std::move(indexes));
    }
    in_use_.push_back(std::move(taken));
}

// Names are compared by text, so a case may pass its own literal. The pointer goes into watched_
// and holds only until the next watch().
const BehaviourRunner::Watched* BehaviourRunner::find(u32 record, const char* field) const
{
    for (const Watched& w : watched_)
        if (w.record == record && std::strcmp(w.field.name, field) == 0)
            return &w;
    ADD_FAILURE() << "field " << field << " of record " << std::hex << record << " is not watched";
    return nullptr;
}

i64 BehaviourRunner::value(u32 frame, u32 record, const char* field) const
{
    const Watched* w = find(record, field);
    if (w == nullptr || frame < w->from || frame - w->from >= w->values.size()) {
        ADD_FAILURE() << "no frame " << frame << " of " << field;
        return 0;
    }
    return w->values[frame - w->from];
}

std::vector<i64> BehaviourRunner::series(u32 record, const char* field) const
{
    const Watched* w = find(record, field);
    return w == nullptr ? std::vector<i64>{} : w->values;
}

// Frame numbers are offset by the frame the watch began in: values 0, 0, 1 watched from frame 3
// give {3, 0} and {5, 1}.
Changes BehaviourRunner::changes(u32 record, const char* field) const
{
    Changes out;
    const Watched* w = find(record, field);
    if (w == nullptr)
        return out;
    for (u32 f = 0; f < w->values.size(); ++f)
        if (f == 0 || w->values[f] != w->values[f - 1])
            out.emplace_back(w->from + f, w->values[f]);
    return out;
}

std::vector<u32> BehaviourRunner::in_use(u32 frame, const RunnerPool& pool) const
{
    for (size_t p = 0; p < pools_.size(); ++p)
        if (pools_[p].pool.base == pool.pool.base && frame < in_use_.size())
            return in_use_[frame][p];
    ADD_FAILURE() << "pool " << std::hex << pool.pool.base << " has no frame " << std::dec << frame;
    return {};
}

// Compares the in-use lists of two moments, so a record freed and filled again within one frame is
// not reported.
std::vector<u32> BehaviourRunner::spawned_in(u32 frame, const RunnerPool& pool) const
{
    const std::vector<u32> now = in_use(frame, pool);
    std::vector<u32> before;
    if (frame > 0) {
        before = in_use(frame - 1, pool);
    } else {
        for (size_t p = 0; p < pools_.size(); ++p)
            if (pools_[p].pool.base == pool.pool.base)
                before = spawned_before_[p];
        // set_difference needs both lists ascending. in_use() lists are built that way, but
        // spawn() may refill a lower place after a higher one.
        std::sort(before.begin(), before.end());
    }
    std::vector<u32> out;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(out));
    return out;
}

const std::vector<Heard>& BehaviourRunner::heard(const char* name) const
{
    for (const Listened& l : listened_)
        if (l.name == name)
            return l.calls;
    // Static because a reference is returned and must outlive the call.
    static const std::vector<Heard> none;
    ADD_FAILURE() << name << " is not listened to";
    return none;
}

// Finds the function behind the entry's row, then collects the other addresses that share it. An
// entry with no row leaves fn null and gives an empty list.
std::vector<u32> resume_rows_of(u32 entry)
{
    u32 count = 0;
    const PsxGameDispatchEntry* table = psx_game_dispatch_table(&count);
    PsxTranslatedFn fn = nullptr;
    for (u32 i = 0; i < count; ++i)
        if (table[i].guest_pc == entry)
            fn = table[i].function;
    std::vector<u32> starts;
    for (u32 i = 0; i < count; ++i)
        if (fn != nullptr && table[i].function == fn && table[i].guest_pc != entry)
            starts.push_back(table[i].guest_pc);
    return starts;
}

// A frame appears once per matching call, so two calls in one frame list it twice.
std::vector<u32> frames_with(const BehaviourRunner& run, const char* name, u32 a0)
{
    std::vector<u32> out;
    for (const Heard& h : run.heard(name))
        if (h.a[0] == a0)
            out.push_back(h.frame);
    return out;
}

// A set of routines' resume rows, one after the other.
std::vector<u32> resume_rows_of(std::initializer_list<u32> entries)
{
    // The inner call passes a single u32 and so picks the one-entry overload. Addresses reached
    // from two entries are kept twice.
    std::vector<u32> starts;
    for (u32 entry : entries)
        for (u32 a : resume_rows_of(entry))
            starts.push_back(a);
    return starts;
}

} // namespace gametest
