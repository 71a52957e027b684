// A temporary store for each test: a fresh configuration directory whose
// ftok keys are checked to be unused before the test starts, KVRNCFGPATH and
// KVRN_ROOT pointed into it, and on tear-down the process's store forgotten,
// both segments and the semaphore removed and the directory deleted.
#pragma once

#include "api_internal.h"
#include "layout.h"

#include <coffer.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>
#include <cstdio>
#include <vector>

namespace coffer_test {

inline bool key_in_use(key_t key) {
    return key == IPC_PRIVATE || shmget(key, 0, 0) != -1 || errno != ENOENT || semget(key, 0, 0) != -1 ||
           errno != ENOENT;
}

// Removes the segments and the semaphore named by the location's keys.
inline void remove_ipc(const std::string &location) {
    for (int id = 0; id <= 2; ++id) {
        key_t key = ftok(location.c_str(), id);
        if (key == -1 || key == IPC_PRIVATE)
            continue;
        if (id == 0) {
            int sem = semget(key, 0, 0);
            if (sem != -1)
                semctl(sem, 0, IPC_RMID);
        } else {
            int shm = shmget(key, 0, 0);
            if (shm != -1)
                shmctl(shm, IPC_RMID, nullptr);
        }
    }
}

class TempStore {
public:
    // precreate: create the location file now, so its keys can be checked
    // before the library ever uses them.
    explicit TempStore(bool precreate = true) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            std::string tmpl = (std::filesystem::temp_directory_path() / "coffer-test-XXXXXX").string();
            if (!mkdtemp(tmpl.data()))
                continue;
            dir_ = tmpl;
            location_ = dir_ + "/.smsi";
            if (!precreate)
                break;
            FILE *f = std::fopen(location_.c_str(), "w");
            if (f)
                std::fclose(f);
            bool clash = false;
            for (int id = 0; id <= 2; ++id)
                clash = clash || key_in_use(ftok(location_.c_str(), id));
            if (!clash)
                break;
            std::filesystem::remove_all(dir_);  // another store owns these keys: try another directory
            dir_.clear();
        }
        if (dir_.empty())
            ADD_FAILURE() << "no temporary store directory with free keys";
        coffer::forget_process_store();
        setenv("KVRNCFGPATH", dir_.c_str(), 1);
        setenv("KVRN_ROOT", dir_.c_str(), 1);
    }
    ~TempStore() {
        coffer::forget_process_store();
        if (!dir_.empty()) {
            remove_ipc(location_);
            std::filesystem::remove_all(dir_);
        }
        unsetenv("KVRNCFGPATH");
        unsetenv("KVRN_ROOT");
        CofferDebugOff();
        CofferSetRetrieveEnabledInstances();
    }
    TempStore(const TempStore &) = delete;
    TempStore &operator=(const TempStore &) = delete;

    const std::string &dir() const { return dir_; }
    const std::string &location() const { return location_; }
    key_t key(int id) const { return ftok(location_.c_str(), id); }

    // Attaches a raw view of a segment (key id 1 = types, 2 = instances).
    unsigned char *raw(int id) {
        int shm = shmget(key(id), 0, 0);
        if (shm == -1)
            return nullptr;
        void *p = shmat(shm, nullptr, 0);
        if (p == reinterpret_cast<void *>(-1))
            return nullptr;
        attached_.push_back(p);
        return static_cast<unsigned char *>(p);
    }

private:
    std::string dir_, location_;
    struct Detacher {
        std::vector<void *> v;
        void push_back(void *p) { v.push_back(p); }
        ~Detacher() {
            for (void *p : v)
                shmdt(p);
        }
    } attached_;
};

// Opens the store of the current TempStore; fails the test otherwise.
inline void open_store() {
    char root[COFFER_NAME_SIZE];
    uint32_t id = 0;
    ASSERT_EQ(CofferOpenStorage(root, &id), COFFER_OK);
    ASSERT_STREQ(root, "root");
    ASSERT_EQ(id, 1u);
}

inline uint32_t word(const unsigned char *p, uint32_t off) { return coffer::get_u32le(p + off); }

}  // namespace coffer_test
