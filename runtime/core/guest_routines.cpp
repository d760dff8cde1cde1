#include "runtime/core/guest_routines.h"

#include <algorithm>

#include "runtime/core/guest_routine_tables.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/machine/machine_state.h"

PsxRoutineRegistration::PsxRoutineRegistration(PsxRoutineSet& owner, const PsxRoutineDecl& declared)
    : set(&owner), decl(declared)
{
    next = owner.head;
    if (next != nullptr)
        next->prev = this;
    owner.head = this;
    ++owner.count;
    ++owner.generation;
    psx_dispatch_watch(kDispatchWatchRoutinesChanged, true);
    // Routines in the continuation style are linked: the code-style mode word says so.
    g_psx_cps_mode = 1;
}

// The routines' links, laid side by side by the linker (PSX_ROUTINE_LINK).
extern "C" PsxRoutineLink __start_psx_routine_links[];
extern "C" PsxRoutineLink __stop_psx_routine_links[];

namespace {

// The section's first link, of no set: the section, and so its bounds, exist wherever this
// file is linked, with routines or without.
[[gnu::used, gnu::section("psx_routine_links")]] alignas(PsxRoutineLink) constinit PsxRoutineLink s_no_routine;

// Every routine's link joins its set before main runs.
struct LinkedAtStart {
    LinkedAtStart()
    {
        const auto bytes = reinterpret_cast<const char*>(__stop_psx_routine_links) -
                           reinterpret_cast<const char*>(__start_psx_routine_links);
        if (bytes % sizeof(PsxRoutineLink) != 0)
            trap_crashf("routine links: the section holds %td bytes, no whole number of links", bytes);
        for (PsxRoutineLink* l = __start_psx_routine_links; l != __stop_psx_routine_links; ++l) {
            if (l->set == nullptr)
                continue;
            l->next = l->set->links;
            l->set->links = l;
            ++l->set->count;
            ++l->set->generation;
            psx_dispatch_watch(kDispatchWatchRoutinesChanged, true);
        }
    }
};
const LinkedAtStart s_linked_at_start;

} // namespace

PsxRoutineRegistration::~PsxRoutineRegistration()
{
    if (prev != nullptr)
        prev->next = next;
    else
        set->head = next;
    if (next != nullptr)
        next->prev = prev;
    --set->count;
    ++set->generation;
    psx_dispatch_watch(kDispatchWatchRoutinesChanged, true);
}

namespace {

const char* name_of(const PsxRoutineDecl* decl)
{
    return decl->name != nullptr ? decl->name : "(unnamed routine)";
}

// Addresses are compared by their table keys: a resume value of code that runs from RAM but
// was translated from the ROM copy (the kernel) names its ROM form, which keys to its RAM
// address.
void check_declaration(const PsxRoutineSet& set, const PsxRoutineDecl& d, PsxRoutineKeyFn key_of)
{
    u32 start = key_of(d.range_start);
    auto inside = [&](u32 address) { return key_of(address) - start < d.range_bytes; };
    if (d.function == nullptr || d.range_bytes == 0)
        trap_crashf("%s routines: %s (0x%08X) has no function or an empty code range", set.name, name_of(&d), d.entry);
    const bool data_at_entry = d.entry_data_bytes != 0 && key_of(d.entry) + d.entry_data_bytes == start;
    if (!inside(d.entry) && !data_at_entry)
        trap_crashf("%s routines: %s enters at 0x%08X outside its code range 0x%08X+0x%X", set.name, name_of(&d),
                    d.entry, d.range_start, d.range_bytes);
    for (u32 i = 0; i < d.resume_count; ++i) {
        u32 resume = d.resumes[i];
        if (!inside(resume) || key_of(resume) == key_of(d.entry))
            trap_crashf("%s routines: %s declares resume point 0x%08X outside its code range 0x%08X+0x%X or at its "
                        "entry",
                        set.name, name_of(&d), resume, d.range_start, d.range_bytes);
    }
    if (d.specialised == nullptr)
        return;
    for (u32 i = 0; i < d.specialised->count; ++i) {
        const PsxResumeEntry& e = d.specialised->items[i];
        bool declared = false;
        for (u32 j = 0; j < d.resume_count; ++j)
            declared = declared || d.resumes[j] == e.resume;
        bool twice = false;
        for (u32 j = 0; j < i; ++j)
            twice = twice || d.specialised->items[j].resume == e.resume;
        if (!declared || twice || e.function == nullptr)
            trap_crashf("%s routines: %s has a specialised resume entry %s for 0x%08X, which is no resume point of "
                        "it, has another entry already or no function",
                        set.name, name_of(&d), e.name != nullptr ? e.name : "(unnamed)", e.resume);
    }
}

// The function a resume value of d runs: its specialised entry, or d itself.
PsxTranslatedFn resume_function(const PsxRoutineDecl& d, u32 resume)
{
    if (d.specialised != nullptr)
        for (u32 i = 0; i < d.specialised->count; ++i)
            if (d.specialised->items[i].resume == resume)
                return d.specialised->items[i].function;
    return nullptr;
}

} // namespace

std::vector<PsxRoutineRow> psx_routine_rows(const PsxRoutineSet& set, PsxRoutineKeyFn key_of)
{
    std::vector<PsxRoutineRow> rows;
    auto add = [&](const PsxRoutineDecl& d) {
        check_declaration(set, d, key_of);
        rows.push_back(PsxRoutineRow{key_of(d.entry), d.entry, 0, &d, d.function});
        for (u32 i = 0; i < d.resume_count; ++i) {
            // A specialised entry clears the pc slot itself and goes on at its point.
            if (PsxTranslatedFn special = resume_function(d, d.resumes[i]))
                rows.push_back(PsxRoutineRow{key_of(d.resumes[i]), d.resumes[i], 0, &d, special});
            else
                rows.push_back(PsxRoutineRow{key_of(d.resumes[i]), d.resumes[i], d.resumes[i], &d, d.function});
        }
    };
    for (const PsxRoutineLink* l = set.links; l != nullptr; l = l->next)
        add(*l->decl);
    for (const PsxRoutineRegistration* r = set.head; r != nullptr; r = r->next)
        add(r->decl);
    // Registration order is link order: sort by key, and by entry address inside one key
    // so that the message about a clash does not depend on the link.
    std::sort(rows.begin(), rows.end(), [](const PsxRoutineRow& a, const PsxRoutineRow& b) {
        return a.key != b.key ? a.key < b.key : a.decl->entry < b.decl->entry;
    });
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].key == rows[i - 1].key)
            trap_crashf("%s routines: guest 0x%08X (key 0x%08X) is claimed by %s at 0x%08X and %s at 0x%08X", set.name,
                        rows[i].address, rows[i].key, name_of(rows[i - 1].decl), rows[i - 1].address,
                        name_of(rows[i].decl), rows[i].address);
    }
    return rows;
}
