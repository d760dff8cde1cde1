// What the front-end scene tests share: an ordered log of the calls a scene handler makes
// (callee and a0-a2), each callee stood in by a recording double that may act as its
// description says (a scripted result, a byte it writes).
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/translated_game/game_machine.h"
#include "translated_game/game_mode_addresses.h"

namespace gametest {

// A walk's expected bytes as stretches: `frames` frames that all leave `value`.
template <class T>
struct Stretch {
    u32 frames;
    T value;
};
template <class T>
std::vector<T> frames_of(const std::vector<Stretch<T>>& stretches)
{
    std::vector<T> v;
    for (const Stretch<T>& s : stretches)
        v.insert(v.end(), s.frames, s.value);
    return v;
}

struct LoggedCall {
    u32 callee, a0 = 0, a1 = 0, a2 = 0;
    bool operator==(const LoggedCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LoggedCall& c)
{
    return os << std::hex << "{0x" << c.callee << ": " << c.a0 << ", " << c.a1 << ", " << c.a2 << "}" << std::dec;
}

class CallLog {
public:
    CallLog(GameMachine& g, const std::vector<u32>& callees) : g_(g)
    {
        for (u32 callee : callees)
            g.record_calls(callee, 0, 0, [this, callee](CPUState* c) {
                log.push_back({callee, c->gpr[4], c->gpr[5], c->gpr[6]});
                const auto hook = hooks.find(callee);
                if (hook != hooks.end())
                    hook->second(c);
            });
    }
    // A callee whose double returns the results of `script` call by call (then the last).
    void results(u32 callee, std::vector<u32> script)
    {
        hooks[callee] = [script, n = size_t{0}](CPUState* c) mutable {
            c->gpr[2] = script.empty() ? 0 : script[std::min(n, script.size() - 1)];
            ++n;
        };
    }
    // The log as text (for a resume check): each callee, with its a0 unless a0 is no argument
    // of it (`no_a0`).
    std::string text(std::initializer_list<u32> no_a0 = {}) const
    {
        std::string t;
        for (const LoggedCall& call : log) {
            t += std::to_string(call.callee);
            if (std::find(no_a0.begin(), no_a0.end(), call.callee) == no_a0.end())
                t += ":" + std::to_string(call.a0);
            t += ",";
        }
        return t;
    }
    void clear()
    {
        log.clear();
        g_.forget_calls();
    }

    std::vector<LoggedCall> log;
    std::map<u32, std::function<void(CPUState*)>> hooks;

private:
    GameMachine& g_;
};

// The first argument of every call a recording double of `callee` took.
inline std::vector<u32> first_args(const GameMachine& g, u32 callee)
{
    std::vector<u32> v;
    for (const auto& c : g.calls_of(callee))
        v.push_back(c.a[0]);
    return v;
}

// The effects started (the start runs for real: its calls from the dispatch log).
inline std::vector<u32> effects_started(const GameMachine& g)
{
    std::vector<u32> v;
    for (const biostest::Dispatch& d : g.m.calls_to(game::kEffectStart))
        v.push_back(d.a[0]);
    return v;
}

} // namespace gametest
