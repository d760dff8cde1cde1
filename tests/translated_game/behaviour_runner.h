// The object behaviours' runner: objects put into the game's pools on a stage the test
// builds, run frame by frame as the game's frame runs them, and what every frame left of
// them kept, so that one case table per behaviour compares states, positions, spawned
// objects and sound requests at the frames the case names.
//
// The game's loops over the second and third pools are not in its image (the stage's own
// code module runs them), so the runner is that loop; it runs the effect pool the same way
// (a case that wants the game's own `fx_update_all` calls it in an after-pools step). One
// frame:
//   1. the pad words: pad 1's held, previous and newly pressed words as the vertical-blank
//      layer leaves them, and, with a player, the player record's three as the pad routine
//      leaves them (player_stage.h's run_player_frame);
//   2. with a player: its update and its map collision;
//   3. pool by pool, in the order they were added, every record of the pool in index order
//      whose in-use byte is non-zero when the loop reaches it: its integer position saved
//      into +52/+54 (as the effect pool's own loop saves it; the kinds that collide with the
//      map rely on it), then the routine its kind byte selects in the pool's kind table (a
//      guest word, read every time), called with the record in a0 (a1-a3 0). A record put into a free
//      place after the one running is met in the same pass, as a first-free loop meets it;
//   4. the case's own steps after the pools (hit tests, a drawing), if it has any.
// After the frame the watched records' fields and each pool's in-use bytes are kept.
//
//   GameMachine g(image);
//   BehaviourRunner run(g);
//   run.with_player_stage();                       // optional: player_stage.h's stage
//   run.add_pool(kRunSecondPool);
//   run.set_kind(kRunSecondPool, 2, game::kGravityShotFrame);
//   const u32 shot = run.spawn(kRunSecondPool, {.kind = 2, .param = 0, .x = 100, .y = 150});
//   run.watch(shot, {kFieldState, kFieldX, kFieldY});
//   run.listen(game::kSfxPlay, "sfx_play");       // a recording double, calls kept by frame
//   run.run({{30, 0}, {10, kPadCross}});           // 30 frames with nothing held, 10 with Cross
//   EXPECT_EQ(run.changes(shot, "state"), (Changes{{0, 0}, {1, 1}, {31, 4}}));
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/object_addresses.h"

namespace gametest {

// A pool the runner runs: its records and the guest address of its per-kind routine words.
struct RunnerPool {
    game::ObjPool pool;
    u32 kind_table;
};
inline constexpr RunnerPool kRunSecondPool{game::kPoolP2, game::kKindTableP2};
inline constexpr RunnerPool kRunThirdPool{game::kPoolP3, game::kKindTableP3};
inline constexpr RunnerPool kRunEffectPool{game::kPoolFx, game::kKindTableFx};

// A record field the runner keeps: its name in the case tables, offset, width (1, 2 or 4
// bytes) and sign.
struct RecordField {
    const char* name;
    u32 offset;
    u8 bytes;
    bool is_signed;
};
inline constexpr RecordField kFieldInUse{"in_use", game::kObjInUse, 1, false};
inline constexpr RecordField kFieldState{"state", game::kObjState, 1, false};
inline constexpr RecordField kFieldSub2{"sub2", game::kObjSubState, 1, false};
inline constexpr RecordField kFieldSub3{"sub3", game::kObjByte3, 1, false};
inline constexpr RecordField kFieldSub4{"sub4", game::kObjByte4, 1, false};
inline constexpr RecordField kFieldVisible{"visible", game::kObjVisible, 1, false};
inline constexpr RecordField kFieldKind{"kind", game::kObjKind, 1, false};
inline constexpr RecordField kFieldX{"x", game::kObjXPixel, 2, true};  // integer parts
inline constexpr RecordField kFieldY{"y", game::kObjYPixel, 2, true};
inline constexpr RecordField kFieldXFixed{"x16", game::kObjX, 4, true};  // 16.16
inline constexpr RecordField kFieldYFixed{"y16", game::kObjY, 4, true};
inline constexpr RecordField kFieldVx{"vx", game::kObjVx, 4, true};
inline constexpr RecordField kFieldVy{"vy", game::kObjVy, 4, true};
inline constexpr RecordField kFieldFlip{"flip", game::kObjFlip, 1, false};
inline constexpr RecordField kFieldFrame{"frame", game::kObjFrame, 2, true};
inline constexpr RecordField kFieldAnim{"anim", game::kObjAnimNumber, 1, false};
inline constexpr RecordField kFieldContact{"contact", game::kObjMapContact, 1, false};
inline constexpr RecordField kFieldHitFlag{"hit_flag", game::kObjHitLock, 1, false};
inline constexpr RecordField kFieldLife{"life", game::kObjLife, 1, false};

// What a new record starts with: in use, state 0, the kind and its parameter byte, the
// position's integer parts (fractions 0) and its flip byte; every other byte as it was.
struct RunnerSpawn {
    u8 kind = 0;
    u8 param = 0;
    i32 x = 0, y = 0;
    u8 flip = 0;
    u8 in_use = 1;
};

// Frames with one pad word held.
struct PadSpan {
    u32 frames;
    u16 pad;
};

// A field's value from the frame it took it on: (frame, value) pairs, the first frame first.
using Changes = std::vector<std::pair<u32, i64>>;

// A call a listened routine got: the frame it came in and its arguments.
struct Heard {
    u32 frame;
    u32 a[4];
    bool operator==(const Heard&) const = default;
};

class BehaviourRunner {
public:
    explicit BehaviourRunner(GameMachine& g);

    // The player's test stage (player_stage.h: map, tables, the record as set up) and the
    // player run in every frame's step 2.
    void with_player_stage();

    void add_pool(const RunnerPool& pool);
    // The kind table's word for `kind`.
    void set_kind(const RunnerPool& pool, u8 kind, u32 routine);
    // Puts a record into the pool's first free place (in-use byte 0) and returns its address
    // (0 when the pool is full).
    u32 spawn(const RunnerPool& pool, const RunnerSpawn& what);
    // The fields kept of `record` after every frame from now on (added to those it had);
    // asking for a frame before is a test failure.
    void watch(u32 record, const std::vector<RecordField>& fields);
    // A recording double at `routine` (GameMachine::record_calls: v0 and what it does to
    // guest state as given there), its calls kept with the frame they came in.
    void listen(u32 routine, const char* name, u32 v0 = 0, std::function<void(CPUState*)> acts = {});
    // A step of the case's own after the pools, every frame.
    void after_pools(std::function<void(u32 frame)> step);

    // One frame with `pad` held; false when a call did not return.
    bool frame(u16 pad = 0);
    // The spans one after the other; false at the first frame that failed.
    bool run(const std::vector<PadSpan>& pads);

    // ---- What the frames left ----
    u32 frames() const { return static_cast<u32>(in_use_.size()); }
    // A watched field's value after frame `frame` (0 is the first run).
    i64 value(u32 frame, u32 record, const char* field) const;
    // Its value after every frame it was watched in.
    std::vector<i64> series(u32 record, const char* field) const;
    // Its value after the first frame it was watched in and after every frame that changed it.
    Changes changes(u32 record, const char* field) const;
    // The pool's in-use records after `frame`, by index.
    std::vector<u32> in_use(u32 frame, const RunnerPool& pool) const;
    // Records of the pool that were free after the frame before and in use after `frame`
    // (for frame 0: in use and not put there by spawn()).
    std::vector<u32> spawned_in(u32 frame, const RunnerPool& pool) const;
    const std::vector<Heard>& heard(const char* name) const;

    // The last failure (a call that did not return: which, in which frame).
    const std::string& failure() const { return failure_; }

    GameMachine& g;

    // ---- A gate before the pools ----
    // Asked every frame after the player's step: when it returns false the pools are passed
    // over in that frame (as a menu screen's frame leaves its objects alone while its pause
    // menu takes the frame); the steps after the pools still run.
    void pools_when(std::function<bool(u32 frame)> gate);

private:
    struct Watched {
        u32 record;
        RecordField field;
        u32 from;  // the first frame kept
        std::vector<i64> values;
    };
    struct Listened {
        u32 routine;
        std::string name;
        std::vector<Heard> calls;
        size_t seen = 0;  // of the double's kept calls
    };
    const Watched* find(u32 record, const char* field) const;
    bool call(u32 entry, u32 a0, const char* what);
    void keep();

    bool player_ = false;
    u16 pad_before_ = 0;
    std::vector<RunnerPool> pools_;
    std::vector<std::function<void(u32)>> steps_;
    std::function<bool(u32)> gate_;
    std::vector<Watched> watched_;
    std::vector<Listened> listened_;
    std::vector<std::vector<std::vector<u32>>> in_use_;  // frame, pool (in add order), indexes
    std::vector<std::vector<u32>> spawned_before_;       // by pool: put there by spawn() before frame 0
    std::string failure_;
};

// ---- The frames a listened call named a record ----
// The frames, in order, of the calls `name` got with `a0` as their first argument (a draw
// queue's records, a sound's owner).
std::vector<u32> frames_with(const BehaviourRunner& run, const char* name, u32 a0);

// ---- The block starts a routine's dispatch rows name ----
// Its resume rows in the game's table (what check_resumes takes a routine's walks through).
std::vector<u32> resume_rows_of(u32 entry);

// The resume rows of several routines, one routine's after the other's.
std::vector<u32> resume_rows_of(std::initializer_list<u32> entries);

} // namespace gametest
