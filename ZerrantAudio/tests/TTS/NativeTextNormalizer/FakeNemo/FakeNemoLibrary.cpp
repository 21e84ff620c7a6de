/*
 * Fakes a text normalisation library with answers a test can predict. The three normalising
 * functions meet in handOut, which applies the rules, puts a mark naming the called function in
 * front and returns a malloc'ed copy that the caller must give back to nemo_free_string. All of
 * them share one state behind one mutex, which the fake_nemo_* functions read, steer and reset.
 */
#include "FakeNemoLibrary.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#define FAKE_NEMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct FakeNemoState {
    std::mutex mutex;
    // Holds the pointers handed out and not yet given back; nemo_free_string accepts no others.
    std::set<void*> handedOut;
    std::map<std::string, std::string> rules;
    std::string lastInput;
    uint32_t lastSpan = 0;
    int allocations = 0;
    int frees = 0;
    int badFrees = 0;
    bool returnNull = false;
};

FakeNemoState& fakeNemo()
{
    static FakeNemoState state;
    return state;
}

// "<mark>:" then the text, through the rules (a rule replaces a whole text).
char* handOut(const char* mark, const char* text)
{
    auto& state = fakeNemo();
    std::lock_guard lock(state.mutex);
    // Recorded before the null check, so a test can read what was sent even when the answer is
    // null.
    state.lastInput = text;
    if (state.returnNull)
        return nullptr;
    std::string result = text;
    // The lookup needs the whole text to match: with a rule "x" to "y", "x" gives "y" but "x x"
    // stays as it is.
    if (const auto rule = state.rules.find(result); rule != state.rules.end())
        result = rule->second;
    result = std::string(mark) + ":" + result;
    char* copy = static_cast<char*>(std::malloc(result.size() + 1));
    std::memcpy(copy, result.c_str(), result.size() + 1);
    state.handedOut.insert(copy);
    ++state.allocations;
    return copy;
}

} // namespace

FAKE_NEMO_EXPORT char* nemo_normalize(const char* text) { return handOut("normalize", text); }

FAKE_NEMO_EXPORT char* nemo_normalize_sentence(const char* text) { return handOut("sentence", text); }

FAKE_NEMO_EXPORT char* nemo_normalize_sentence_with_max_span(const char* text, uint32_t maxSpan)
{
    {
        // The inner scope releases the mutex before handOut takes it again; std::mutex is not
        // recursive, so holding it across the call would hang or worse.
        std::lock_guard lock(fakeNemo().mutex);
        fakeNemo().lastSpan = maxSpan;
    }
    return handOut("span", text);
}

FAKE_NEMO_EXPORT void nemo_free_string(char* text)
{
    auto& state = fakeNemo();
    std::lock_guard lock(state.mutex);
    // Null, a foreign pointer and a second free are all absent from the set, so they are counted
    // and never reach std::free.
    if (state.handedOut.erase(text) == 0) {
        ++state.badFrees;
        return;
    }
    ++state.frees;
    std::free(text);
}

FAKE_NEMO_EXPORT const char* nemo_version() { return "fake-nemo 1.0"; }

FAKE_NEMO_EXPORT void nemo_add_rule(const char* from, const char* to)
{
    std::lock_guard lock(fakeNemo().mutex);
    fakeNemo().rules[from] = to;
}

FAKE_NEMO_EXPORT int32_t nemo_remove_rule(const char* from)
{
    std::lock_guard lock(fakeNemo().mutex);
    return fakeNemo().rules.erase(from) ? 1 : 0;
}

FAKE_NEMO_EXPORT void nemo_clear_rules()
{
    std::lock_guard lock(fakeNemo().mutex);
    fakeNemo().rules.clear();
}

FAKE_NEMO_EXPORT uint32_t nemo_rule_count()
{
    std::lock_guard lock(fakeNemo().mutex);
    return static_cast<uint32_t>(fakeNemo().rules.size());
}

FAKE_NEMO_EXPORT int fake_nemo_allocations()
{
    std::lock_guard lock(fakeNemo().mutex);
    return fakeNemo().allocations;
}

FAKE_NEMO_EXPORT int fake_nemo_frees()
{
    std::lock_guard lock(fakeNemo().mutex);
    return fakeNemo().frees;
}

FAKE_NEMO_EXPORT int fake_nemo_bad_frees()
{
    std::lock_guard lock(fakeNemo().mutex);
    return fakeNemo().badFrees;
}

FAKE_NEMO_EXPORT const char* fake_nemo_last_input()
{
    std::lock_guard lock(fakeNemo().mutex);
    // The pointer leads into the stored string, so it holds only until the next normalising call
    // or reset; copy the text before then.
    return fakeNemo().lastInput.c_str();
}

FAKE_NEMO_EXPORT uint32_t fake_nemo_last_span()
{
    std::lock_guard lock(fakeNemo().mutex);
    return fakeNemo().lastSpan;
}

FAKE_NEMO_EXPORT void fake_nemo_return_null(int on)
{
    std::lock_guard lock(fakeNemo().mutex);
    fakeNemo().returnNull = on != 0;
}

FAKE_NEMO_EXPORT void fake_nemo_reset()
{
    auto& state = fakeNemo();
    std::lock_guard lock(state.mutex);
    state.rules.clear();
    state.lastInput.clear();
    state.lastSpan = 0;
    state.allocations = state.frees = state.badFrees = 0;
    state.returnNull = false;
}
