// What a stand-in of an outside library answers, chosen by a small script
// file named in the environment and read at every call, one directive per
// line ('#' starts a comment):
//   NAME N      every call of entry NAME answers N
//   NAME@K N    the K-th call of NAME (counted from 1 in this process)
//               answers N; it wins over a plain NAME line
// Without the variable, or when the file cannot be read, every entry answers
// its default (0, success).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace standin {

// Counts the call of name and answers what the script chose for it.
inline long scripted_result(const char *env, const char *name) {
    static std::mutex lock;
    static std::map<std::string, long> *calls = new std::map<std::string, long>;  // kept past exit
    long nth = 0;
    {
        std::lock_guard<std::mutex> g(lock);
        nth = ++(*calls)[name];
    }
    const char *path = std::getenv(env);
    FILE *f = path && *path ? std::fopen(path, "r") : nullptr;
    if (!f)
        return 0;
    long every = 0, this_one = 0;
    bool have_this = false;
    char line[256];
    const size_t len = std::strlen(name);
    while (std::fgets(line, sizeof line, f)) {
        char word[128];
        long value = 0;
        if (std::sscanf(line, "%127s %ld", word, &value) != 2 || word[0] == '#')
            continue;
        if (std::strcmp(word, name) == 0) {
            every = value;
        } else if (std::strncmp(word, name, len) == 0 && word[len] == '@' && std::atol(word + len + 1) == nth) {
            this_one = value;
            have_this = true;
        }
    }
    std::fclose(f);
    return have_this ? this_one : every;
}

}  // namespace standin
