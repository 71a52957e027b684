// Runs kvsim as a child process on a temporary device root for a test (or a
// benchmark), with a catalogue given as text, and stops it at the end.
// Header-only; the program's path comes from the build, for example
//   target_compile_definitions(t PRIVATE KVSIM_PATH="$<TARGET_FILE:kvsim>")
//   KvsimProcess sim(KVSIM_PATH, "device vcxxB1C1 2 vcch infosize=968\n");
//   ASSERT_TRUE(sim.ok());   // KVRN_DEVROOT now names its root
#ifndef KVRN_KVSIM_PROCESS_H
#define KVRN_KVSIM_PROCESS_H

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class KvsimProcess {
public:
    // Starts kvsim (path from the build) in the foreground on a fresh root and
    // sets KVRN_DEVROOT to it; ok() tells whether the node came up.
    KvsimProcess(const std::string &kvsim_path, const std::string &catalogue_text) {
        char tmpl[] = "/tmp/kvsim-test-XXXXXX";
        if (!::mkdtemp(tmpl))
            return;
        dir_ = tmpl;
        std::string cat = dir_ + "/boards.cat";
        { std::ofstream(cat) << catalogue_text; }
        if (const char *old = std::getenv("KVRN_DEVROOT")) {
            had_ = true;
            old_ = old;
        }
        ::setenv("KVRN_DEVROOT", dir_.c_str(), 1);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(kvsim_path.c_str(), "kvsim", "--devroot", dir_.c_str(), "--catalogue", cat.c_str(), "--foreground",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(dir_ + "/kvsim.pid")) {
                up_ = true;
                break;
            }
            int st = 0;
            if (::waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~KvsimProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
        if (had_)
            ::setenv("KVRN_DEVROOT", old_.c_str(), 1);
        else
            ::unsetenv("KVRN_DEVROOT");
    }
    KvsimProcess(const KvsimProcess &) = delete;
    KvsimProcess &operator=(const KvsimProcess &) = delete;

    bool ok() const { return up_; }
    const std::string &dir() const { return dir_; }
    pid_t pid() const { return pid_; }

private:
    std::string dir_, old_;
    bool had_ = false;
    bool up_ = false;
    pid_t pid_ = -1;
};

#endif
