// The three directories under /usr/kelvarin (with $KVRN_ROOT in front when it
// is set) and the rules by which files are found in them and opened. The
// directory texts live in writable buffers of their own; every built path is
// bounded, and a path that would not fit is refused with a message instead of
// being cut to another name.
#include "fp_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kvos.h"

char *ConfigFilePath = nullptr;
char *FirmwareLoadPath = nullptr;
char *LogFilePath = nullptr;
unsigned char FileOpenDebug = 0;

namespace {
constexpr size_t kDirSize = 256;
char cfg_dir[kDirSize];
char data_dir[kDirSize];
char log_dir[kDirSize];

// Limits of the built paths, counted without the $KVRN_ROOT prefix.
constexpr size_t kMaxDriverFilePath = 79;
constexpr size_t kMaxLocatedPath = 139;

const char *const kKindName[] = {"Configuration", "Boot Code", "Parameter", "Firmware Load", "Log File"};

size_t root_prefix_length() {
    char buf[kDirSize];
    if (!kvrn_path("/usr/kelvarin", buf, sizeof buf))
        return 0;
    return std::strlen(buf) - std::strlen("/usr/kelvarin");
}

void strip_trailing_slash(char *dir) {
    size_t n = std::strlen(dir);
    if (n > 1 && dir[n - 1] == '/')
        dir[n - 1] = '\0';
}

// dir + "/" + name into out, when it fits limit (plus the root prefix).
bool join(char *out, size_t out_size, char *dir, const char *name, size_t limit) {
    strip_trailing_slash(dir);
    int n = std::snprintf(out, out_size, "%s%c%s", dir, '/', name);
    if (n < 0 || static_cast<size_t>(n) >= out_size || static_cast<size_t>(n) > limit + root_prefix_length()) {
        Logger("\nERROR: path too long: %s/%s\n", dir, name);
        return false;
    }
    return true;
}

bool set_dir(char *buf, const char *fixed) { return kvrn_path(fixed, buf, kDirSize) != nullptr; }
}  // namespace

int DetermineConfigFilePath() {
    if (!set_dir(log_dir, "/usr/kelvarin/log/") || !set_dir(cfg_dir, "/usr/kelvarin/cfg/") ||
        !set_dir(data_dir, "/usr/kelvarin/data/")) {
        Logger("\nERROR: configuration directory path too long\n");
        return 1;
    }
    LogFilePath = log_dir;
    ConfigFilePath = cfg_dir;
    FirmwareLoadPath = data_dir;
    return 0;
}

void EnableFileOpenDebug() { FileOpenDebug = 1; }

int FindFile(int kind, char *destination, char *directory, char *name, size_t dest_size,
             [[maybe_unused]] size_t name_size) {
    const bool quiet = (kind & kFindQuiet) != 0;
    const int k = kind & 0x7F;
    char *dir = directory;
    if (!dir) {
        if (k == 0)
            dir = ConfigFilePath;
        else if (k >= 1 && k <= 3)
            dir = FirmwareLoadPath;
        else if (k == 4)
            dir = LogFilePath;
    }
    // The name searched for: a firmware load file without an extension gets ".fwl".
    char wanted[kFoundPathSize];
    if (!CopyBounded(wanted, sizeof wanted, name)) {
        Logger("\nERROR: file name too long: %s\n", name);
        return -1;
    }
#if !defined(FP_UTIL_BOARDPLAN)
    if (k == 3 && !std::strchr(wanted, '.')) {
        const size_t n = std::strlen(wanted);
        if (n + 4 >= sizeof wanted || (name_size != 0 && n + 4 >= name_size)) {
            Logger("\nERROR: file name too long: %s.fwl\n", name);
            return -1;
        }
        std::memcpy(wanted + n, ".fwl", 5);
        if (name_size != 0)
            std::memcpy(name, wanted, n + 5);
    }
#endif
    char found[kDirSize + kFoundPathSize];
    bool ok = false;
    if (std::strchr(wanted, '/')) {
        int fd = ::open(wanted, O_RDONLY);
        if (fd >= 0) {
            ::close(fd);
            ok = CopyBounded(found, sizeof found, wanted);
        }
    }
    if (!ok && dir && wanted[0] != '/') {
        struct stat st;
        if (join(found, sizeof found, dir, wanted, kMaxLocatedPath) && ::stat(found, &st) == 0)
            ok = true;
    }
    if (ok) {
        if (destination) {
            if (dest_size == 0)
                dest_size = kFoundPathSize;
            if (!CopyBounded(destination, static_cast<unsigned>(dest_size), found)) {
                Logger("\nERROR: path too long: %s\n", found);
                return -1;
            }
        }
        return 0;
    }
    if (!quiet && k <= 3) {
#if defined(FP_UTIL_BOARDPLAN)
        Logger("\nECQ%02d06: Cannot find %s file: %s\n", k, kKindName[k], name);
#else
        Logger("Cannot find %s file: %s\n", kKindName[k], wanted);
#endif
    }
    return -1;
}

FILE *OpenConfigFile(const char *name, const char *mode) {
    char path[kDirSize + kFoundPathSize];
    if (name[0] != '/') {
        if (!ConfigFilePath || !join(path, sizeof path, ConfigFilePath, name, kMaxDriverFilePath))
            return nullptr;
    } else if (!CopyBounded(path, sizeof path, name)) {
        Logger("\nERROR: path too long: %s\n", name);
        return nullptr;
    }
    if (FileOpenDebug)
        Logger("\nOpening file \"%s\"", path);
    FILE *f = std::fopen(path, mode);
    if (!f) {
        const int e = errno;
        Logger("\nERROR: Unable to %s driver config file %s\n       system error %d: %s\n",
               mode[0] == 'r' ? "open" : "create", path, e, std::strerror(e));
    }
    return f;
}

// A path that cannot be built gives its reason in errno, as a failed open
// does, for the caller's message.
int CreateNewLogFile(const char *name) {
    char path[kDirSize + kFoundPathSize];
    if (name[0] != '/' && !std::strchr(name, ':')) {
        if (!LogFilePath) {
            errno = ENOENT;
            return -1;
        }
        if (!join(path, sizeof path, LogFilePath, name, kMaxLocatedPath)) {
            errno = ENAMETOOLONG;
            return -1;
        }
    } else if (!CopyBounded(path, sizeof path, name)) {
        Logger("\nERROR: path too long: %s\n", name);
        errno = ENAMETOOLONG;
        return -1;
    }
    if (FileOpenDebug)
        Logger("\nOpening file \"%s\"", path);
    return OpenLogFile(path);
}

FILE *CreateOwnFile(const char *name) {
    // Not blocking on a planted FIFO while the file is looked at.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    int e = 0;
    if (::fstat(fd, &st) != 0)
        e = errno;
    else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
        e = EPERM;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0)
        e = errno;
    FILE *f = e == 0 ? ::fdopen(fd, "w") : nullptr;
    if (!f) {
        if (e == 0)
            e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}
