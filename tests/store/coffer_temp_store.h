// A temporary store location for a test, seen from outside the library: a
// fresh temporary root (tests/support/temp_root.h) whose ftok keys are
// claimed for this test and checked to be unused before it starts,
// KVRNCFGPATH and KVRN_ROOT pointed into it and restored afterwards, and on
// tear-down both segments and the semaphore removed and the folder deleted.
#pragma once

#include "coffer_ipc.h"

#include <temp_root.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace coffer_test {

// ftok keeps only 16 bits of the location file's inode, so two tests running
// at once can be handed folders with equal keys; checking that the keys are
// unused does not exclude a test that has checked but not yet created them.
// A claim is a lock on a file named after the keys' common part in one folder
// of the temporary directory: the first test to lock it has the keys, the
// other tries another folder. The lock goes with its holder, so a killed test
// leaves none behind.
class KeyClaim {
public:
    KeyClaim() = default;
    KeyClaim(const KeyClaim &) = delete;
    KeyClaim &operator=(const KeyClaim &) = delete;
    ~KeyClaim() { release(); }

    // Claims the keys of ftok(location, *); false when another test has them.
    bool claim(const std::string &location) {
        release();
        key_t key = ftok(location.c_str(), 0);
        if (key == -1)
            return false;
        std::string dir = (std::filesystem::temp_directory_path() / "kvrn-coffer-keys").string();
        if (::mkdir(dir.c_str(), 0777) == 0)
            ::chmod(dir.c_str(), 01777);  // shared by every user's tests, as /tmp is
        char name[16];
        std::snprintf(name, sizeof name, "/%06x", static_cast<unsigned>(key) & 0xffffffu);
        fd_ = ::open((dir + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd_ < 0)
            return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            release();
            return false;
        }
        return true;
    }

private:
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};

class StoreRoot {
public:
    // precreate: create the location file now, so its keys can be checked
    // before the library ever uses them.
    explicit StoreRoot(bool precreate = true) {
        for (int attempt = 0; attempt < 50 && !root_; ++attempt) {
            auto root = std::make_unique<kvrn::test::TempRoot>("coffer-test");
            location_ = root->cfgdir() + "/.smsi";
            if (!precreate) {
                root_ = std::move(root);
                break;
            }
            FILE *f = std::fopen(location_.c_str(), "w");
            if (f)
                std::fclose(f);
            bool clash = !claim_.claim(location_);
            for (int id = 0; id <= 2; ++id)
                clash = clash || key_in_use(ftok(location_.c_str(), id));
            if (!clash)
                root_ = std::move(root);  // otherwise another store owns these keys: try another folder
        }
        if (!root_) {
            ADD_FAILURE() << "no temporary store folder with free keys";
            return;
        }
        env_ = std::make_unique<kvrn::test::RootEnv>(*root_);
    }
    ~StoreRoot() {
        if (root_)
            remove_ipc(location_);
    }
    StoreRoot(const StoreRoot &) = delete;
    StoreRoot &operator=(const StoreRoot &) = delete;

    // The temporary root itself, for a test that runs programs in it.
    const kvrn::test::TempRoot &temp() const { return *root_; }
    // The configuration folder (KVRNCFGPATH) holding the location file.
    std::string dir() const { return root_ ? root_->cfgdir() : std::string(); }
    // The temporary root (KVRN_ROOT).
    std::string root() const { return root_ ? root_->str() : std::string(); }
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
    // Declared first so that it ends last: the folder goes after the
    // variables are restored and the segments detached.
    std::unique_ptr<kvrn::test::TempRoot> root_;
    KeyClaim claim_;  // held until the segments and the semaphore are removed
    std::unique_ptr<kvrn::test::RootEnv> env_;
    std::string location_;
    struct Detacher {
        std::vector<void *> v;
        void push_back(void *p) { v.push_back(p); }
        ~Detacher() {
            for (void *p : v)
                shmdt(p);
        }
    } attached_;
};

}  // namespace coffer_test
