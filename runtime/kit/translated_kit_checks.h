// The translated-routine kit (routines include runtime/kit/translated_kit.h): what the
// compiler knows of a body's blocks (their ends, parts, positions) and the checks it
// makes of them, each a compile error naming the mistake.
#pragma once

#include "runtime/kit/translated_kit_base.h"

namespace kit {

// Bit 0 of a block end's check pc: the pc has no dispatch row (the runtime side strips it).
inline constexpr u32 kCheckWithoutRow = 1;
// The most instructions in one part of a body (one host function); a longer body is split
// at resume points declared part_at(...).
inline constexpr u32 kPartMost = 512;
// What a part of a body hands back: kPartLeft (the body has left to the dispatch loop) or the
// resume value and part of the block it goes on at (a transfer into another part).
inline constexpr u64 kPartLeft = 0;
inline constexpr u64 kPartHandOver = 1ull << 63;
// Switch cases of blocks in another part of the body: never a resume value.
inline constexpr u32 kForeignCases = 0xFFFF0000;

// How a block ends, as far as the block start after it sees: it falls through (None), its
// conditional branch goes on into the next block when not taken (Branch), or it always
// leaves (Always).
enum class End : u8 { None, Branch, Always };

// A block's end as the block start after it reads it: how, and the transfer's position.
constexpr int end_code(End kind, int at)
{
    return at * 4 + static_cast<int>(kind);
}
constexpr End end_kind(int code)
{
    return static_cast<End>(code & 3);
}
constexpr int end_at(int code)
{
    return code >> 2;
}

// ---- li ----
// Never defined: reaching one while li's value is built is the compile error that names it.
void li_value_takes_two_instructions_write_LI();
void li_value_takes_one_instruction_write_OP_li();

// Whether the assembler's li loads v with one instruction (addiu, ori or lui).
consteval bool li_one_instruction(u32 v)
{
    return sext16(v) == v || (v >> 16) == 0 || (v & 0xFFFF) == 0;
}

struct Li1 {
    u32 value;
    consteval Li1(i64 v) : value(static_cast<u32>(v))
    {
        if (v < -0x80000000ll || v > 0xFFFFFFFFll)
            value_does_not_fit_32_bits();
        if (!li_one_instruction(value))
            li_value_takes_two_instructions_write_LI();
    }
};

struct Li2 {
    u32 value;
    consteval Li2(i64 v) : value(static_cast<u32>(v))
    {
        if (v < -0x80000000ll || v > 0xFFFFFFFFll)
            value_does_not_fit_32_bits();
        if (li_one_instruction(value))
            li_value_takes_one_instruction_write_OP_li();
    }
};

// ---- The routine's parts ----
template <u32 N>
constexpr u32 part_count(const StartList<N>& s)
{
    u32 n = 1;
    for (u32 i = 0; i < N; ++i)
        n += s.items[i].kind == StartKind::Part ? 1 : 0;
    return n;
}

// The part a block start belongs to: the part starts at or before it.
template <u32 N>
constexpr int part_of(const StartList<N>& s, u32 a)
{
    int p = 0;
    for (u32 i = 0; i < N && s.items[i].address <= a; ++i)
        p += s.items[i].kind == StartKind::Part ? 1 : 0;
    return p;
}

// Every part holds at most kPartMost instructions.
template <u32 N>
constexpr bool parts_fit(const StartList<N>& s, u32 entry, u32 end)
{
    u32 from = entry;
    for (u32 i = 0; i < N; ++i)
        if (s.items[i].kind == StartKind::Part) {
            if ((s.items[i].address - from) / 4 > kPartMost)
                return false;
            from = s.items[i].address;
        }
    return (end - from) / 4 <= kPartMost;
}

// Resume values and their parts, sorted by value: where the trampoline of a split body
// enters.
template <u32 N>
struct PartKeys {
    u32 values[N + 1] = {};
    int parts[N + 1] = {};
    u32 count = 0;

    // The part whose block the resume value names, or -1.
    constexpr int part_for(u32 v) const
    {
        u32 lo = 0, hi = count;
        while (lo < hi) {
            u32 mid = lo + (hi - lo) / 2;
            if (values[mid] < v)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo < count && values[lo] == v ? parts[lo] : -1;
    }
};

template <u32 N>
constexpr PartKeys<N> part_keys(Flavor f, const StartList<N>& s)
{
    PartKeys<N> k;
    for (u32 i = 0; i < N; ++i)
        if (has_row(s.items[i].kind)) {
            u32 v = resume_value(f, s.items[i].address);
            int p = part_of(s, s.items[i].address);
            u32 at = k.count++;
            while (at > 0 && k.values[at - 1] > v) {
                k.values[at] = k.values[at - 1];
                k.parts[at] = k.parts[at - 1];
                --at;
            }
            k.values[at] = v;
            k.parts[at] = p;
        }
    return k;
}

// ---- A block, as the compiler sees it ----
// Where it starts and ends, how it is entered, and whether the dispatch table has a row for
// its start (an interrupt check there may leave the guest resumable at it).
struct BlockInfo {
    u32 start;
    u32 end;     // the next declared start, or the end of the range
    u32 length;  // instructions
    StartKind kind;
    bool declared;
    bool row;
    // A block a not-taken branch goes on into fetches no line of its own at its start, unless
    // its start begins a line (which its first instruction then fetches).
    bool fetches_first;
    int part;
    u32 check_pc;  // its start, with kCheckWithoutRow where it has no row
    u32 resume;    // the resume value the pc slot names it by (0: none)
    u32 index;     // its place among the declared starts
    u64 hand_over; // what another part of the body hands back to reach it (hand_over())
};

// What a part of a body hands back to its trampoline to go on at a block of another part:
// that part and the block's resume value (0: the entry).
constexpr u64 hand_over(int part, u32 resume)
{
    return kPartHandOver | (static_cast<u64>(part) << 32) | resume;
}

template <class D>
constexpr BlockInfo block_of(u32 a)
{
    const u32 i = D::starts.find(a);
    BlockInfo b{};
    b.start = a;
    b.end = D::next(a);
    b.length = (b.end - a) / 4;
    b.declared = a == D::entry || i < D::starts.count;
    b.kind = a == D::entry ? StartKind::Entry : i < D::starts.count ? D::starts.items[i].kind : StartKind::Label;
    b.row = b.kind == StartKind::Entry || has_row(b.kind);
    b.fetches_first = b.kind != StartKind::NotTaken || (a & 15) == 0;
    b.part = part_of(D::starts, a);
    b.check_pc = a | (b.row ? 0u : kCheckWithoutRow);
    b.resume = has_row(b.kind) ? resume_value(D::flavor, a) : 0u;
    b.index = i;
    b.hand_over = b.row ? hand_over(b.part, b.resume) : kPartLeft;
    return b;
}

// The switch case of a block with a row: its resume value in its own part; a value that
// never comes in the other parts (their blocks are only reached there to hand over).
constexpr u32 case_value(const BlockInfo& b, int part)
{
    return b.part == part ? b.resume : kForeignCases + b.index;
}

// What FALL_THROUGH leaves for ROUTINE_END (or for the block start after it, where the
// range goes on at its beginning): a closed block at the end of the range.
template <class D>
constexpr BlockInfo closed_block()
{
    BlockInfo b{};
    b.start = b.end = D::range_end;
    b.fetches_first = true;
    return b;
}

// What `k` names inside the arguments of a one-position form (STORE32_OR_RUN ...): a kit
// with no operation, so that an operation written there is the compile error that names the
// mistake (no member of this type).
struct no_kit_operation_in_the_arguments_of_a_one_position_form {};

// A constant where the body needs a value (so that no block record is built at run time).
consteval u32 cv(u32 v)
{
    return v;
}
consteval u64 cv64(u64 v)
{
    return v;
}

// A position in a block, as the one word an operation gets as a constant: the run address
// of its instruction, with bit 0 set when that instruction fetches its cache line (the
// block's first, unless a not-taken branch leads into the block, and every one that begins
// a 16-byte line).
using Pos = u32;

consteval Pos at(u32 start, bool fetches_first, int pos)
{
    const u32 pc = start + 4u * static_cast<u32>(pos);
    return pc | (((pos == 0 && fetches_first) || (pc & 15) == 0) ? 1u : 0u);
}

constexpr u32 pc_of(Pos p)
{
    return p & ~1u;
}

constexpr bool fetches(Pos p)
{
    return (p & 1) != 0;
}

// ---- What the compiler checks ----
// Each check is one constant evaluation (static_assert on a consteval function). A mistake
// reaches one of these functions, never defined, and the compile error names it; the line
// it is declared on says more, and the error's context shows the values checked.
// Block ends:
void undercharged_block_its_transfer_comes_before_its_last_instruction();  // or the transfer is not the block's last step: the path a branch not taken goes on is another block (declare its start)
void overcharged_block_the_operations_before_its_transfer_run_past_its_end();  // into the next declared block start
void undercharged_block_it_falls_through_before_its_last_instruction();
void overcharged_block_or_a_transfer_inside_braces_or_an_if();  // a transfer ends a block only at the block's top level
void operations_after_the_blocks_transfer();  // a transfer is its block's last step: what follows it is another block (declare its start)
void not_the_next_block_start();  // blocks follow one another in address order, and every block start is declared
void not_taken_block_after_a_block_without_a_conditional_branch();
void last_block_does_not_end_with_a_transfer();
void last_blocks_branch_not_taken_goes_past_the_range_write_FALL_THROUGH();
void blocks_stop_before_the_end_of_the_range_a_declared_start_has_no_block();
void fall_through_not_at_the_end_of_the_range();  // a routine falls through at the end of its code range, into the routine there
void fall_through_after_a_transfer_that_always_leaves();
// Transfers:
void transfer_target_is_no_block_start_of_this_routine();
void delay_slot_in_the_next_block_a_branch_not_taken_goes_on_past_it_only_at_the_end_of_the_range();
void two_way_target_is_the_next_block_write_GOTO_IF();
void two_way_targets_are_one_block_write_GOTO();
void branch_target_declared_not_taken_declare_it_label_or_a_resume_point();
void transfer_into_another_part_goes_to_a_resume_point();
void call_return_address_is_not_a_declared_resume_point();
void call_return_address_must_start_the_block_after_the_call();
// Declarations:
void entry_outside_the_code_range();
void block_start_outside_the_code_range_at_the_entry_or_off_a_word_boundary();
void block_start_declared_twice();
void two_resume_points_have_one_resume_value();
void split_body_does_not_begin_its_range_at_its_entry();
void entry_data_words_leave_no_code_or_none_are_declared();
void block_start_among_the_entrys_data_words();
void part_longer_than_kPartMost_instructions_split_it_at_a_resume_point_declared_part_at();

// A transfer at position `at` of a block of `length` instructions (one more when its delay
// slot is the first word of what follows).
consteval bool transfer_ends(int at, u32 length, int delay)
{
    if (at < static_cast<int>(length) + delay)
        undercharged_block_its_transfer_comes_before_its_last_instruction();
    if (at > static_cast<int>(length) + delay)
        overcharged_block_the_operations_before_its_transfer_run_past_its_end();
    return true;
}

// A transfer from a block of part `from_part` to block `to`.
consteval bool transfer_into(const BlockInfo& to, int from_part)
{
    if (!to.declared)
        transfer_target_is_no_block_start_of_this_routine();
    if (to.kind == StartKind::NotTaken)
        branch_target_declared_not_taken_declare_it_label_or_a_resume_point();
    if (to.part != from_part && !to.row)
        transfer_into_another_part_goes_to_a_resume_point();
    return true;
}

// A conditional transfer whose delay slot is the first word of what follows (`delay`): not
// taken, it goes on at the word after, which only another body can start.
consteval bool not_taken_past_the_delay_slot(int delay, u32 end, u32 range_end)
{
    if (delay != 0 && end != range_end)
        delay_slot_in_the_next_block_a_branch_not_taken_goes_on_past_it_only_at_the_end_of_the_range();
    return true;
}

// A block that goes on at one of two of the routine's block starts, neither the next one.
consteval bool either_targets(u32 a, u32 b, u32 next)
{
    if (a == next || b == next)
        two_way_target_is_the_next_block_write_GOTO_IF();
    if (a == b)
        two_way_targets_are_one_block_write_GOTO();
    return true;
}

// A call whose return address is `ret`, from a block ending at `end`.
consteval bool call_returns(bool ret_has_row, u32 ret, u32 end, u32 range_end)
{
    if (!ret_has_row && ret != range_end)
        call_return_address_is_not_a_declared_resume_point();
    if (ret != end)
        call_return_address_must_start_the_block_after_the_call();
    return true;
}

// The block start `next` after a block that ended as `end` (end_code) with its operations at
// position `pos`; `successor` is the start the source goes on at after a block that always
// leaves.
consteval bool block_follows(int end, int pos, u32 length, u32 block_end, const BlockInfo& next, u32 successor)
{
    const End kind = end_kind(end);
    if (kind == End::None && pos < static_cast<int>(length))
        undercharged_block_it_falls_through_before_its_last_instruction();
    if (kind == End::None && pos > static_cast<int>(length))
        overcharged_block_or_a_transfer_inside_braces_or_an_if();
    if (kind != End::None && pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    if (next.start != (kind == End::Always ? successor : block_end))
        not_the_next_block_start();
    if (next.kind == StartKind::NotTaken && kind != End::Branch)
        not_taken_block_after_a_block_without_a_conditional_branch();
    return true;
}

// The routine's last block (`successor`: where the source would go on, 1 when nowhere).
consteval bool last_block(int end, int pos, u32 successor)
{
    if (end_kind(end) == End::None)
        last_block_does_not_end_with_a_transfer();
    if (end_kind(end) == End::Branch)
        last_blocks_branch_not_taken_goes_past_the_range_write_FALL_THROUGH();
    if (pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    if (successor != 1)
        blocks_stop_before_the_end_of_the_range_a_declared_start_has_no_block();
    return true;
}

// FALL_THROUGH(next) after a block.
consteval bool falls_through(int end, int pos, u32 length, u32 block_end, u32 next, u32 range_end)
{
    const End kind = end_kind(end);
    if (next != range_end || block_end != range_end)
        fall_through_not_at_the_end_of_the_range();
    if (kind == End::Always)
        fall_through_after_a_transfer_that_always_leaves();
    if (kind == End::None && pos < static_cast<int>(length))
        undercharged_block_it_falls_through_before_its_last_instruction();
    if (kind == End::None && pos > static_cast<int>(length))
        overcharged_block_or_a_transfer_inside_braces_or_an_if();
    if (kind == End::Branch && pos != end_at(end) + 1)
        operations_after_the_blocks_transfer();
    return true;
}

// A routine's declaration: its entry and starts inside its range, each start once, each
// resume value once, its parts.
consteval bool declaration_ok(bool entry_inside, bool starts_inside, bool starts_distinct, bool resumes_distinct,
                              bool parts_begin_at_entry, bool parts_fit)
{
    if (!entry_inside)
        entry_outside_the_code_range();
    if (!starts_inside)
        block_start_outside_the_code_range_at_the_entry_or_off_a_word_boundary();
    if (!starts_distinct)
        block_start_declared_twice();
    if (!resumes_distinct)
        two_resume_points_have_one_resume_value();
    if (!parts_begin_at_entry)
        split_body_does_not_begin_its_range_at_its_entry();
    if (!parts_fit)
        part_longer_than_kPartMost_instructions_split_it_at_a_resume_point_declared_part_at();
    return true;
}

// A routine entered at `data_bytes` of data in front of its code: at least a word of it, some
// code after it, and no block start of its own among it.
template <u32 N>
consteval bool data_entry_ok(const StartList<N>& s, u32 entry, u32 data_bytes, u32 range_end)
{
    if (data_bytes == 0 || entry + data_bytes >= range_end)
        entry_data_words_leave_no_code_or_none_are_declared();
    for (u32 i = 0; i < N; ++i)
        if (s.items[i].address < entry + data_bytes)
            block_start_among_the_entrys_data_words();
    return true;
}

} // namespace kit
