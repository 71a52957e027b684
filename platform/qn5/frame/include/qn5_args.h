// Helpers of a stand-in's C++ source: argument lists of the journal records
// (numbers in decimal, strings quoted, pointers as %p, joined with ", "),
// the usual body of an entry with an integer result, and the last error a
// stand-in keeps per device.
#pragma once

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "qn5_standin.h"

namespace qn5args {

inline std::string fmt(long v) { return std::to_string(v); }
inline std::string fmt(unsigned long v) { return std::to_string(v); }
inline std::string fmt(int v) { return std::to_string(v); }
inline std::string fmt(unsigned v) { return std::to_string(v); }
inline std::string fmt(short v) { return std::to_string(v); }
inline std::string fmt(unsigned short v) { return std::to_string(v); }
inline std::string fmt(char v) { return std::to_string(static_cast<int>(v)); }
inline std::string fmt(unsigned char v) { return std::to_string(v); }
inline std::string fmt(const char *s) { return s ? std::string("\"") + s + "\"" : "NULL"; }
inline std::string fmt(char *s) { return fmt(static_cast<const char *>(s)); }
inline std::string fmt(const void *p) {
    char b[32];
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

template <typename... A> std::string join(A... a) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + fmt(a)), ...);
    return out;
}

// Records "name(args)" and answers the result the test chose, else -1.
template <typename... A> long call(const char *name, A... a) {
    qn5_record(name, "%s", join(a...).c_str());
    return qn5_result(name, -1);
}

// The last error of each device, as the library's setter leaves it.
class LastErrors {
public:
    void set(int dev, int err) {
        std::lock_guard<std::mutex> g(mu_);
        v_[dev] = err;
    }
    void erase(int dev) {
        std::lock_guard<std::mutex> g(mu_);
        v_.erase(dev);
    }
    // -1 when the device has none.
    int get(int dev) {
        std::lock_guard<std::mutex> g(mu_);
        auto it = v_.find(dev);
        return it == v_.end() ? -1 : it->second;
    }

private:
    std::mutex mu_;
    std::map<int, int> v_;
};

}  // namespace qn5args
