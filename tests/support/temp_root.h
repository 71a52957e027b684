// A temporary root for a test: a fresh folder with the usr/kelvarin tree
// (cfg, data, log, bin) and a dev folder for simulator nodes, or a plain
// empty one, and a guard that points KVRN_ROOT, KVRN_DEVROOT and KVRNCFGPATH
// at it for its lifetime and restores the variables as they were (set or
// unset) when it ends. The folder is removed with everything in it.
//
//   kvrn::test::TempRoot root;            // creates /tmp/kvrn-XXXXXX
//   kvrn::test::TempRoot dir{"kvsim", kvrn::test::TempRoot::Plain};
//                                         // /tmp/kvsim-XXXXXX, empty
//   root.path("usr/kelvarin/cfg/x.cfg");  // a path inside it
//   kvrn::test::RootEnv env(root);        // sets the three variables
//   kvrn::test::EnvGuard g({"KVRN_TRACE=/tmp/t", "KVRN_TIMESCALE"});
//                                         // any variables; "NAME" alone unsets
//
// Header only.
#ifndef KVRN_TESTS_SUPPORT_TEMP_ROOT_H
#define KVRN_TESTS_SUPPORT_TEMP_ROOT_H

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvrn::test {

// Sets and unsets environment variables; restores them when it ends.
class EnvGuard {
public:
    EnvGuard() = default;
    explicit EnvGuard(std::initializer_list<std::string> changes) {
        for (const std::string &c : changes) {
            std::size_t eq = c.find('=');
            if (eq == std::string::npos)
                unset(c);
            else
                set(c.substr(0, eq), c.substr(eq + 1));
        }
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

    void set(const std::string &name, const std::string &value) {
        save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string &name) {
        save(name);
        unsetenv(name.c_str());
    }

private:
    void save(const std::string &name) {
        const char *v = std::getenv(name.c_str());
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A temporary folder holding usr/kelvarin/{cfg,data,log,bin} and dev, or
// (Plain) nothing: a test's own files, a kvsim devroot, a program's output.
class TempRoot {
public:
    enum Tree { Kelvarin, Plain };

    explicit TempRoot(const std::string &prefix = "kvrn", Tree tree = Kelvarin) {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed for " + tmpl);
        dir_ = tmpl;
        if (tree == Kelvarin)
            for (const char *sub :
                 {"usr/kelvarin/cfg", "usr/kelvarin/data", "usr/kelvarin/log", "usr/kelvarin/bin", "dev"})
                std::filesystem::create_directories(dir_ / sub);
    }
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;
    ~TempRoot() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    const std::filesystem::path &dir() const { return dir_; }
    std::string str() const { return dir_.string(); }
    // A path inside the root ("usr/kelvarin/cfg/kelvarin.cfg").
    std::string path(const std::string &rel) const { return (dir_ / rel).string(); }
    std::string devroot() const { return path("dev"); }
    std::string cfgdir() const { return path("usr/kelvarin/cfg"); }

private:
    std::filesystem::path dir_;
};

// Points KVRN_ROOT at the root, KVRN_DEVROOT at its dev folder and
// KVRNCFGPATH at its cfg folder while it lives.
class RootEnv {
public:
    explicit RootEnv(const TempRoot &root) {
        env_.set("KVRN_ROOT", root.str());
        env_.set("KVRN_DEVROOT", root.devroot());
        env_.set("KVRNCFGPATH", root.cfgdir());
    }

private:
    EnvGuard env_;
};

}  // namespace kvrn::test

#endif
