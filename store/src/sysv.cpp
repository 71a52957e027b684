// Location and segments of the store over System V IPC. The location file
// only names the keys: ftok(location, 0) for the semaphore (semaphore.cpp),
// 1 for the types segment, 2 for the instances segment.
#include "sysv.h"

#include "messages.h"

#include <kvos.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <coffer.h>

namespace coffer {

std::optional<std::string> GetShmLocation() {
    const char *dir = std::getenv("KVRNCFGPATH");
    if (!dir || !*dir)
        return std::nullopt;
    std::string raw = std::string(dir) + COFFER_LOCATION_NAME;
    const char *root = std::getenv("KVRN_ROOT");
    std::vector<char> out(raw.size() + (root ? std::strlen(root) : 0) + 1);
    if (!kvrn_path(raw.c_str(), out.data(), out.size()))
        return std::nullopt;
    return std::string(out.data());
}

namespace {

// Creates the location file when it is missing; it is closed at once. A
// link planted at the name is not followed to create the file it names.
bool ensure_location_file(const std::string &location, const char *label) {
    struct stat sb;
    if (::stat(location.c_str(), &sb) == 0)
        return true;
    int fd = ::open(location.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kStoreMode);
    if (fd < 0) {
        sys_printf(label, "open() failed", errno);
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace

int location_key(const std::string &location, int key_id, const char *label) {
    if (!ensure_location_file(location, label))
        return -1;
    key_t key = ::ftok(location.c_str(), key_id);
    if (key == -1) {
        sys_printf(label, "ftok() failed", errno);
        return -1;
    }
    // Key 0 is IPC_PRIVATE: every process would get its own object and the
    // store would silently stop being shared.
    if (key == IPC_PRIVATE) {
        sys_printf(label, "ftok() failed", EINVAL);
        return -1;
    }
    return key;
}

unsigned char *shmopen(const std::string &location, int key_id, size_t size) {
    const char *label = "shmopen";
    int key = location_key(location, key_id, label);
    if (key == -1)
        return nullptr;
    int id = ::shmget(key, size, IPC_CREAT | kStoreMode);
    if (id == -1) {
        sys_printf(label, "shmget() failed", errno);
        return nullptr;
    }
    void *addr = ::shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void *>(-1)) {
        sys_printf(label, "shmat() failed", errno);
        return nullptr;
    }
    return static_cast<unsigned char *>(addr);
}

}  // namespace coffer
