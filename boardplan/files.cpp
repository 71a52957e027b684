// The files the writer touches: the numbered backup, the configuration file
// (written beside it under a temporary name and renamed over it, so a
// failure leaves the old file as it was), the interrupt files and the
// vector list. Every path under /usr/kelvarin goes through kvrn_path. The
// fixed-name files of the shared configuration folder are written without
// following a link planted at their names (kvfixedfile.h); a backup is
// always a new file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bp_dialogue.h"
#include "bp_writer.h"
#include "kvfixedfile.h"
#include "kvos.h"

std::string ConfigFile, ConfigBack;

namespace {
std::string rooted(const char *fixed) {
    char buf[1024];
    if (!kvrn_path(fixed, buf, sizeof buf)) {
        std::printf("*** Cannot open %s.\n", fixed);
        cfg_exit(1);
    }
    return buf;
}

// The whole file, or false with errno set.
bool read_file(const std::string &path, std::string &text) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    text.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool ok = !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    errno = ok ? 0 : (err ? err : EIO);
    return ok;
}

bool write_all(FILE *f, const std::string &text) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }

mode_t file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes text to path through a temporary file in the same directory.
bool replace_file(const std::string &path, const std::string &text) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        std::printf("*** Cannot open %s.\n", path.c_str());
        return false;
    }
    fchmod(fd, file_mode());
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        std::printf("*** Cannot open %s.\n", path.c_str());
        return false;
    }
    const bool wrote = write_all(f, text) && std::fflush(f) == 0 && fsync(fd) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!wrote || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        std::printf("*** Cannot write %s.\n", path.c_str());
        return false;
    }
    return true;
}

OldText old_text;
bool have_old = false;

void add_locator_vector() {
    const std::string path = rooted("/usr/kelvarin/cfg/.veclist");
    std::string text;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;  // no list to add to
    std::fclose(f);
    if (!read_file(path, text)) {
        std::printf("Error! unable to execute grep command! aborting.\n");
        cfg_exit(1);
    }
    const std::string add = VeclistAddition(text);
    if (add.empty())
        return;
    FILE *out = kvrn::fopen_fixed(path.c_str(), kvrn::FixedMode::Append);
    const bool ok = out && write_all(out, add);
    if ((out && std::fclose(out) != 0) || !ok) {
        std::printf("Error! unable to execute echo command! aborting.\n");
        cfg_exit(1);
    }
}
}  // namespace

void SetConfigPaths() {
    std::string dir = rooted("/usr/kelvarin/cfg");
    while (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/'))
        dir.pop_back();
    ConfigFile = dir + "/kelvarin.cfg";
    ConfigBack = dir + "/kelvarin.01";
}

void backup_cfg() {
    // The first number no file (nor link) holds, created new; with every
    // other taken, .99 is replaced: the name is removed first (unlink takes
    // a link itself away, never what it points to).
    int fd = -1;
    for (int n = 1; n <= 99; ++n) {
        ConfigBack[ConfigBack.size() - 2] = static_cast<char>('0' + n / 10);
        ConfigBack[ConfigBack.size() - 1] = static_cast<char>('0' + n % 10);
        if (n == 99)
            ::unlink(ConfigBack.c_str());
        fd = kvrn::open_fixed(ConfigBack.c_str(), kvrn::FixedMode::Create);
        if (fd >= 0 || errno != EEXIST)
            break;
    }
    const int open_err = errno;
    std::printf("  Creating backup %s\n", ConfigBack.c_str());
    // Copied here and checked: the configuration is not touched unless the
    // backup holds the whole old file.
    std::string text;
    bool ok = fd >= 0;
    errno = open_err;
    if (ok && !read_file(ConfigFile, text)) {
        const int err = errno;
        ::close(fd);
        ::unlink(ConfigBack.c_str());  // the empty file just created
        errno = err;
        ok = false;
    } else if (ok) {
        FILE *f = ::fdopen(fd, "wb");
        if (!f)
            ::close(fd);
        ok = f && write_all(f, text);
        if (f && std::fclose(f) != 0)
            ok = false;
    }
    if (!ok) {
        std::printf("ERROR %d - Backup error.  Aborting.\n", errno ? errno : EIO);
        cfg_exit(1);
    }
}

int MakeIrqFile(const char *path, uint32_t value) {
    char buf[1024];
    if (!kvrn_path(path, buf, sizeof buf))
        return 1;
    FILE *f = kvrn::fopen_fixed(buf, kvrn::FixedMode::Replace);
    if (!f)
        return 1;
    std::fprintf(f, "%d\n", static_cast<int>(value));
    std::fclose(f);
    return 0;
}

void MakeNewCFGfile() {
    if (!NewFile) {
        if (!read_file(needBackupFile ? ConfigBack : ConfigFile, old_text.text)) {
            std::printf("*** Cannot open %s.\n", (needBackupFile ? ConfigBack : ConfigFile).c_str());
            cfg_exit(1);
        }
        old_text.pos = 0;
        have_old = true;
    }
    bool qlx = false, corvel = false, dvoice = false, ccm = false, pci_only = PhysBoards > 0;
    for (int i = 0; i < PhysBoards; ++i) {
        const uint32_t c = Board[i].code;
        qlx |= (c & 0x10) != 0;
        corvel |= (c & 0x2) != 0;
        dvoice |= (c & 0x80) != 0;
        ccm |= (c & 0x800) != 0;
        pci_only &= (c & 0x2000) != 0;
    }
    if (InstallMode && qlx)
        MakeIrqFile("/usr/kelvarin/cfg/.qlxirq", PgmIrq);
    if (pci_only)
        add_locator_vector();
    if (InstallMode && (dvoice || corvel))
        MakeIrqFile("/usr/kelvarin/cfg/.cqairq", HdwIrq);
    if (InstallMode && ccm)
        MakeIrqFile("/usr/kelvarin/config/.tkiirq", NetIrq);
    const CopyFilter filter{Comptb, BoardsSelected};
    const std::string text = MergeOldText(have_old ? &old_text : nullptr, BuildSections(), filter);
    if (!replace_file(ConfigFile, text))
        cfg_exit(1);
}
