// State of every kind the linkage scan meets, for its own test: the names marked "seen"
// are file state that other objects could link to; the others are not.
int s_planted_state = 1;                  // seen
const char* s_planted_text = "text";     // seen: the pointer itself can change
extern "C" {
int s_planted_c_name = 2;                 // seen
}
namespace fixture_ns {
int s_planted_in_namespace = 3;           // seen
}
struct FixtureHolder {
    static int s_planted_member;          // seen
};
int FixtureHolder::s_planted_member = 4;
template <class T>
struct FixtureTemplate {
    static inline int s_planted_template_member = 5;  // seen, once per type used
};

int g_fixture_global = 6;                 // not an s_ name
namespace {
int s_fixture_hidden = 7;                 // internal
}
int fixture_counter()
{
    static int s_fixture_calls = 0;       // internal: a function's own
    return ++s_fixture_calls + s_fixture_hidden;
}
inline int& fixture_inline_counter()
{
    static int s_fixture_inline_calls = 0;  // a function's own, even with vague linkage
    return s_fixture_inline_calls;
}
int fixture_use()
{
    return ++fixture_inline_counter() + FixtureTemplate<int>::s_planted_template_member;
}
int s_fixture_function()                  // a function, not state
{
    return 8;
}
