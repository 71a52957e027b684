// What a stand-in's entries answer: values and pointers chosen by the test,
// per entry name, with the entry's own default for every name not chosen.
#include "qn5_standin.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace {

struct Choice {
    bool has_value = false;
    long value = 0;
    bool has_ptr = false;
    void *ptr = nullptr;
};

struct Results {
    std::mutex lock;
    std::map<std::string, Choice, std::less<>> by_name;
};

Results &results() {
    static Results *r = new Results;  // never destroyed: entries may be called during exit
    return *r;
}

}  // namespace

extern "C" long qn5_result(const char *name, long dflt) {
    if (name == nullptr)
        return dflt;
    std::lock_guard<std::mutex> g(results().lock);
    auto it = results().by_name.find(std::string_view(name));
    return it != results().by_name.end() && it->second.has_value ? it->second.value : dflt;
}

extern "C" void *qn5_result_ptr(const char *name, void *dflt) {
    if (name == nullptr)
        return dflt;
    std::lock_guard<std::mutex> g(results().lock);
    auto it = results().by_name.find(std::string_view(name));
    return it != results().by_name.end() && it->second.has_ptr ? it->second.ptr : dflt;
}

extern "C" void qn5_set_result(const char *name, long value) {
    if (name == nullptr)
        return;
    try {
        std::lock_guard<std::mutex> g(results().lock);
        Choice &c = results().by_name[name];
        c.has_value = true;
        c.value = value;
    } catch (...) {
        // Out of memory: the choice is not kept.
    }
}

extern "C" void qn5_set_result_ptr(const char *name, void *value) {
    if (name == nullptr)
        return;
    try {
        std::lock_guard<std::mutex> g(results().lock);
        Choice &c = results().by_name[name];
        c.has_ptr = true;
        c.ptr = value;
    } catch (...) {
        // Out of memory: the choice is not kept.
    }
}

extern "C" void qn5_clear_results(void) {
    std::lock_guard<std::mutex> g(results().lock);
    results().by_name.clear();
}

extern "C" void qn5_reset(void) {
    qn5_journal_clear();
    qn5_clear_results();
}
