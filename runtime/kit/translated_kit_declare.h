// The translated-routine kit (routines include runtime/kit/translated_kit.h): entering a
// body, and the forms that declare a routine (BIOS_ROUTINE, GAME_ROUTINE and their kin,
// specialised resume entries, alias bodies).
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/kit/translated_kit_run.h"

namespace kit {

// ---- Entering a body ----
// The prologue: the entry in g_psx_last_fn_entry (BIOS bodies; game functions record it when
// they start at the entry), one nesting level more, the pc slot read and cleared.
template <class D>
[[gnu::always_inline]] inline u32 enter(CPUState* ctx)
{
    if constexpr (D::flavor == Flavor::Bios)
        g_psx_last_fn_entry = D::key;
    ++g_psx_cyc_bb_defer;
    u32 slot = ctx->pc;
    ctx->pc = 0;
    return slot;
}

// A specialised resume entry: the prologue, then on at its own resume point without
// looking at the pc slot.
template <class D>
[[gnu::always_inline]] inline u32 enter_at(CPUState* ctx, u32 resume)
{
    if constexpr (D::flavor == Flavor::Bios)
        g_psx_last_fn_entry = D::key;
    ++g_psx_cyc_bb_defer;
    ctx->pc = 0;
    return resume;
}

// An alias body: a pc slot that names no resume point starts it at the entry it was called
// for.
template <class D>
[[gnu::always_inline]] inline u32 enter_alias(CPUState* ctx, u32 entry)
{
    u32 slot = enter<D>(ctx);
    for (u32 i = 0; i < D::resume_values.count; ++i)
        if (D::resume_values.values[i] == slot)
            return slot;
    return entry;
}

// A body of several parts: each a host function of its own, entered with the resume value
// of its block (0: the entry). A transfer into another part hands the block's resume value
// back here, after its block end's check, and the part that holds it goes on; so no part
// calls another and the host stack does not grow.
// The parts 0 .. n - 1 of a body (without <utility>, which costs every unit its parse).
template <int... I>
struct PartList {};
template <int N, int... I>
struct MakeParts : MakeParts<N - 1, N - 1, I...> {};
template <int... I>
struct MakeParts<0, I...> {
    using type = PartList<I...>;
};

template <class D, class Body, int... I>
[[gnu::noinline]] void run_parts(CPUState* ctx, u32 key, PartList<I...>)
{
    using PartFn = u64 (*)(CPUState*, u32);
    static constexpr PartFn parts[] = {&Body::template run<I>...};
    int part = D::part_keys.part_for(key);
    if (part < 0) {
        part = 0;
        key = 0;  // no resume value of the body: its entry
    }
    for (;;) {
        u64 next = parts[part](ctx, key);
        if (next == kPartLeft)
            return;
        key = static_cast<u32>(next);
        part = static_cast<int>((next >> 32) & 0x7FFFFFFF);
    }
}

// The key a body's switch starts from: a body that is its routine's function enters here
// (the prologue reads the pc slot); a template body is given it.
template <class D, bool Direct>
[[gnu::always_inline]] inline u32 body_key(CPUState* ctx, u32 given)
{
    if constexpr (Direct)
        return enter<D>(ctx);
    else
        return given;
}

} // namespace kit

// ---- Declaring a routine ----

// The declaration of one body: its addresses, its block starts, its parts, the checks on
// them.
#define KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, starts_)                                          \
    struct Decl {                                                                                              \
        static constexpr const char* name = #fn;                                                               \
        static constexpr ::kit::Flavor flavor = flavor_;                                                       \
        static constexpr u32 key = key_;                                                                       \
        static constexpr u32 entry = entry_;                                                                   \
        static constexpr u32 range_start = start_;                                                             \
        static constexpr u32 range_end = (start_) + (bytes_);                                                  \
        static constexpr auto starts = starts_;                                                                \
        static constexpr auto resume_values = ::kit::resume_values(flavor, starts);                            \
        static constexpr u32 parts = ::kit::part_count(starts);                                                \
        static constexpr auto part_keys = ::kit::part_keys(flavor, starts);                                    \
        static constexpr u32 next(u32 a) { return starts.next(a, range_end); }                                 \
        static constexpr bool inside(u32 a) { return a - range_start < range_end - range_start; }              \
        /* The block start that follows the block ending at e in the source: blocks follow in address order   \
           from the entry; a range that begins before the entry goes on at its beginning (1: none). */        \
        static constexpr u32 successor(u32 e)                                                                  \
        {                                                                                                      \
            if (e != range_end)                                                                                \
                return e;                                                                                      \
            return range_start != entry ? range_start : 1u;                                                    \
        }                                                                                                      \
    };                                                                                                         \
    static_assert(::kit::declaration_ok(                                                                       \
        Decl::range_end > Decl::range_start && Decl::inside(Decl::entry) && (Decl::entry & 3) == 0,            \
        Decl::starts.inside(Decl::range_start, Decl::range_end, Decl::entry), Decl::starts.distinct(),         \
        Decl::resume_values.distinct(), Decl::parts == 1 || Decl::range_start == Decl::entry,                  \
        ::kit::parts_fit(Decl::starts, Decl::entry, Decl::range_end)));                                        \
    inline constexpr u32 ENTRY = Decl::entry

// A body that is its host function: the routine's own function holds the blocks.
#define KIT_DIRECT_BODY_                                                                                       \
    static_assert(Decl::parts == 1, "a body with part_at(...) starts is declared with the _PARTS macro");     \
    inline constexpr bool kit_direct_ = true;                                                                  \
    inline constexpr int kit_part_ = 0;                                                                        \
    inline constexpr u32 kit_at_ = 0;                                                                          \
    using kit_ret_ = void

// A body that is a template the routine's functions run: once per part of a long body, or
// inlined into each specialised resume entry.
#define KIT_TEMPLATE_BODY_(inline_)                                                                            \
    inline constexpr bool kit_direct_ = false;                                                                 \
    using kit_ret_ = u64;                                                                                      \
    struct kit_body_ {                                                                                         \
        template <int kit_part_>                                                                               \
        inline_ static u64 run(CPUState* ctx, u32 kit_at_);                                                    \
    }

#define KIT_ROUTINE_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                               \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void fn(CPUState* ctx);                                                                         \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn);                                       \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)

// A body split into parts (resume points declared part_at(...)): each part is a host
// function of its own, and the routine's function runs them.
#define KIT_ROUTINE_PARTS_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                         \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    static_assert(Decl::parts > 1, "a body declared with the _PARTS macro has part_at(...) starts");           \
    KIT_TEMPLATE_BODY_();                                                                                      \
    extern "C" void fn(CPUState* ctx);                                                                         \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn);                                       \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)                                                                              \
    {                                                                                                          \
        ::kit::run_parts<Decl, kit_body_>(ctx, ::kit::enter<Decl>(ctx),                                        \
                                          typename ::kit::MakeParts<static_cast<int>(Decl::parts)>::type{});   \
    }                                                                                                          \
    template <int kit_part_>                                                                                   \
    u64 space::kit_body_::run(CPUState* ctx, u32 kit_at_)

// A game function: `func_` + the entry's eight hex digits, its code range the `instructions`
// words from the entry, then its block starts. The entry is the name its area's header gives
// it (GAME_ENTRY_<name>, runtime/kit/game_entries.h), or the eight digits themselves.
#define GAME_ROUTINE(entry, instructions, ...)                                                                 \
    KIT_GAME_(KIT_GAME_ROUTINE_, entry, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_(hex, instructions, ...)                                                              \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 0x##hex##u, 4u * (instructions), __VA_ARGS__)

#define GAME_ROUTINE_PARTS(entry, instructions, ...)                                                           \
    KIT_GAME_(KIT_GAME_ROUTINE_PARTS_, entry, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_PARTS_(hex, instructions, ...)                                                        \
    KIT_ROUTINE_PARTS_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u,         \
                       0x##hex##u, 0x##hex##u, 4u * (instructions), __VA_ARGS__)

// A game function whose code range does not start at its entry.
#define GAME_ROUTINE_RANGE(entry, range_start, range_bytes, ...)                                               \
    KIT_GAME_(KIT_GAME_ROUTINE_RANGE_, entry, range_start, range_bytes __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ROUTINE_RANGE_(hex, range_start, range_bytes, ...)                                            \
    KIT_ROUTINE_(func_##hex, kit_game_##hex, ::kit::Flavor::Game, psx_game_routines, 0x##hex##u, 0x##hex##u,   \
                 range_start, range_bytes, __VA_ARGS__)

// A game function entered at `words` data words in front of its code (a word the routine
// writes, say): it runs them as instructions without effect (its first block charges them),
// and its code range, which its translation is checked against, begins after them, so that
// the data may change while the routine stays translated. `instructions` counts the words
// from the entry, the data words too.
#define GAME_ROUTINE_DATA_ENTRY(entry, words, instructions, ...)                                               \
    KIT_GAME_(KIT_GAME_DATA_ENTRY_, entry, words, instructions __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_DATA_ENTRY_(hex, words, instructions, ...)                                                    \
    namespace kit_game_##hex {                                                                                 \
    KIT_DECL_(func_##hex, ::kit::Flavor::Game, 0x##hex##u, 0x##hex##u, 0x##hex##u, 4u * (instructions),       \
              ::kit::make_starts(__VA_ARGS__));                                                                \
    static_assert(::kit::data_entry_ok(Decl::starts, Decl::entry, 4u * (words), Decl::range_end));            \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void func_##hex(CPUState* ctx);                                                                 \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_data_entry_decl<Decl>("func_" #hex, func_##hex, 4u * (words)); \
    PSX_ROUTINE_LINK(kit_link, psx_game_routines, kit_decl);                                               \
    }                                                                                                          \
    void kit_game_##hex::func_##hex(CPUState* ctx)

// A game declaration with its entry's eight hex digits (KIT_ENTRY_HEX_ of a name or of the
// digits).
#define KIT_GAME_(form, entry, ...) KIT_GAME_WITH_(form, KIT_ENTRY_HEX_(entry), __VA_ARGS__)
#define KIT_GAME_WITH_(form, hex, ...) form(hex, __VA_ARGS__)

// A BIOS body of the routine set `set`: `<set>_func_` + the eight hex digits of its table
// key, its code range the `instructions` words from its entry, then its block starts (run
// addresses).
#define BIOS_ROUTINE(set, hex, instructions, ...)                                                              \
    KIT_ROUTINE_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set, 0x##hex##u,     \
                 ::kit::bios_run_of_name(0x##hex##u), ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), \
                 __VA_ARGS__)

#define BIOS_ROUTINE_PARTS(set, hex, instructions, ...)                                                        \
    KIT_ROUTINE_PARTS_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set,           \
                       0x##hex##u, ::kit::bios_run_of_name(0x##hex##u), ::kit::bios_run_of_name(0x##hex##u),   \
                       4u * (instructions), __VA_ARGS__)

// ---- Specialised resume entries ----
// A body some of whose resume points have resume entries of their own, which carry the
// body's code from that point on instead of entering the body with the resume value:
//
//   BIOS_ROUTINE_WITH_ENTRIES(VireZAZI, 00001DA0, 9, 0x1DAC, 0x1DBC)
//   {
//       ROUTINE_BEGIN ... ROUTINE_END           // written as any body
//   }
//   RESUME_ENTRIES(VireZAZI, 00001DA0, BFC1FD80, BFC1FD90)
//
// RESUME_ENTRIES names them by their resume values (the kseg1 ROM form for kernel code):
// VireZAZI_func_00001DA0_cont_BFC1FD80 ... Each is the body compiled for that one start: the
// body's prologue (its entry in g_psx_last_fn_entry, the nesting count raised, the pc slot
// cleared), its blocks from the resume point along every path that stays in the body, with
// the same interrupt checks, and its exits. The dispatch row of the point runs the entry;
// the other resume points re-enter the body as usual.
#define KIT_ROUTINE_WITH_ENTRIES_(fn, space, flavor_, set_, key_, entry_, start_, bytes_, ...)                  \
    namespace space {                                                                                          \
    KIT_DECL_(fn, flavor_, key_, entry_, start_, bytes_, ::kit::make_starts(__VA_ARGS__));                     \
    static_assert(Decl::parts == 1, "a body with specialised resume entries is one part");                     \
    KIT_TEMPLATE_BODY_([[gnu::always_inline]] inline);                                                         \
    extern "C" void fn(CPUState* ctx);                                                                         \
    extern const PsxResumeEntries kit_entries;                                                                 \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>(#fn, fn, true, &kit_entries);                  \
    PSX_ROUTINE_LINK(kit_link, set_, kit_decl);                                                            \
    }                                                                                                          \
    void space::fn(CPUState* ctx)                                                                              \
    {                                                                                                          \
        kit_body_::run<0>(ctx, ::kit::enter<Decl>(ctx));                                                       \
    }                                                                                                          \
    template <int kit_part_>                                                                                   \
    u64 space::kit_body_::run(CPUState* ctx, u32 kit_at_)

#define BIOS_ROUTINE_WITH_ENTRIES(set, hex, instructions, ...)                                                 \
    KIT_ROUTINE_WITH_ENTRIES_(set##_func_##hex, kit_##set##_##hex, ::kit::Flavor::Bios, psx_routines_##set,    \
                              0x##hex##u, ::kit::bios_run_of_name(0x##hex##u),                                 \
                              ::kit::bios_run_of_name(0x##hex##u), 4u * (instructions), __VA_ARGS__)

#define KIT_RESUME_ENTRY_FN_(body, value)                                                                      \
    static_assert(::kit::resume_point_of(Decl::flavor, Decl::starts, 0x##value##u) != 1,                       \
                  #body "_cont_" #value ": the body declares no resume point with this resume value");         \
    extern "C" void body##_cont_##value(CPUState* ctx)                                                         \
    {                                                                                                          \
        kit_body_::run<0>(ctx, ::kit::enter_at<Decl>(ctx, 0x##value##u));                                     \
    }

#define RESUME_ENTRIES(set, hex, ...)                                                                          \
    namespace kit_##set##_##hex {                                                                              \
    KIT_FOR_EACH_(KIT_RESUME_ENTRY_FN_, set##_func_##hex, __VA_ARGS__)                                         \
    inline constexpr PsxResumeEntry kit_entry_rows[] = {                                                       \
        KIT_FOR_EACH_(KIT_RESUME_ENTRY_ROW_, set##_func_##hex, __VA_ARGS__)};                                  \
    constinit const PsxResumeEntries kit_entries{kit_entry_rows, sizeof kit_entry_rows / sizeof kit_entry_rows[0]}; \
    }

// ---- Alias bodies ----
#define KIT_ALIAS_ADDRESS_(body, entry) GAME_ENTRY(entry),
#define KIT_ALIAS_ENTRY_FN_(body, entry) KIT_ALIAS_ENTRY_FN_AT_(body, KIT_ENTRY_HEX_(entry))
// One level more, so that the digits are expanded before they are pasted.
#define KIT_ALIAS_ENTRY_FN_AT_(body, hex) KIT_ALIAS_ENTRY_FN_OF_(body, hex)
#define KIT_ALIAS_ENTRY_FN_OF_(body, hex)                                                                      \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##body(ctx, 0x##hex##u);                                                                \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl_##hex = ::kit::make_alias_entry_decl<Decl>("func_" #hex, func_##hex, 0x##hex##u); \
    PSX_ROUTINE_LINK(kit_link_##hex, psx_game_routines, kit_decl_##hex);

// An alias body (its entry and its further entries named as GAME_ROUTINE's are).
#define GAME_ALIAS_BODY(entry, instructions, entries, ...)                                                     \
    KIT_GAME_(KIT_GAME_ALIAS_BODY_, entry, instructions, entries __VA_OPT__(, ) __VA_ARGS__)
#define KIT_GAME_ALIAS_BODY_(hex, instructions, entries, ...)                                                  \
    namespace kit_alias_##hex {                                                                                \
    inline constexpr u32 kEntries[] = {KIT_FOR_EACH_(KIT_ALIAS_ADDRESS_, hex, KIT_UNPAREN_ entries) 0u};        \
    KIT_DECL_(psx_alias_body_##hex, ::kit::Flavor::Game, 0x##hex##u, 0x##hex##u, 0x##hex##u, 4u * (instructions), \
              ::kit::make_alias_starts<sizeof kEntries / sizeof kEntries[0] - 1>(kEntries __VA_OPT__(, ) __VA_ARGS__)); \
    KIT_DIRECT_BODY_;                                                                                          \
    extern "C" void psx_alias_body_##hex(CPUState* ctx, u32 entry);                                            \
    extern "C" void func_##hex(CPUState* ctx)                                                                  \
    {                                                                                                          \
        g_psx_last_fn_entry = 0x##hex##u;                                                                      \
        psx_alias_body_##hex(ctx, 0x##hex##u);                                                                 \
    }                                                                                                          \
    constexpr PsxRoutineDecl kit_decl = ::kit::make_decl<Decl>("func_" #hex, func_##hex);                      \
    PSX_ROUTINE_LINK(kit_link, psx_game_routines, kit_decl);                                               \
    KIT_FOR_EACH_(KIT_ALIAS_ENTRY_FN_, hex, KIT_UNPAREN_ entries)                                               \
    }                                                                                                          \
    void kit_alias_##hex::psx_alias_body_##hex(CPUState* ctx, u32 entry)
