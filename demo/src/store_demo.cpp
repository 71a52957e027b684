// Reads the store as the board-monitoring tool would: the "Family"
// instances under the root, each one's name, and the "Board" instances under
// it, whose data is the fixed layout firmpush writes (fp_store_record.h).
// The claim and the removal of the location's System V objects share the
// store tests' helpers.
#include "store_demo.h"

#include "coffer_ipc.h"
#include "fp_store_record.h"
#include "kvbytes.h"
#include "say.h"

#include <coffer.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The location file the library uses: $KVRNCFGPATH/.smsi, empty when unset.
std::string location() {
    const char *dir = std::getenv("KVRNCFGPATH");
    return dir && *dir ? std::string(dir) + COFFER_LOCATION_NAME : std::string();
}

// A text field of the record, never beyond its size.
std::string text(const uint8_t *rec, unsigned offset, unsigned size = bci::kText) {
    const char *p = reinterpret_cast<const char *>(rec + offset);
    return std::string(p, strnlen(p, size));
}

const char *oper_status(uint32_t v) { return v == 2 ? "loaded" : v == 4 ? "failed" : "unknown"; }

// The board's lines; false when its data cannot be read or is not of the
// layout firmpush writes.
bool show_board(uint32_t id, std::FILE *out) {
    uint8_t rec[bci::kSize];
    if (CofferGetDataValue(bci::kBoardType, id, 0, bci::kSize, rec) != COFFER_OK) {
        kvrn_say(out, "    Board instance %u: its data cannot be read", id);
        return false;
    }
    const uint32_t status = kvrn::get_u32le(rec, bci::kOperStatus);
    kvrn_say(out, "    Board instance %u: %s, board id %X, serial number %s, %s (%u)", id,
             text(rec, bci::kModel).c_str(), kvrn::get_u32le(rec, bci::kBoardID), text(rec, bci::kSerNum).c_str(),
             oper_status(status), status);
    kvrn_say(out, "      firmware %s version %s; %s", text(rec, bci::kFWName).c_str(), text(rec, bci::kFWVers).c_str(),
             text(rec, bci::kFuncDescr).c_str());
    kvrn_say(out, "      memory 0x%X, port 0x%X, interrupt %u, PCI slot %u; devices %s",
             kvrn::get_u32le(rec, bci::kMemBaseAddr), kvrn::get_u32le(rec, bci::kIOBaseAddr),
             kvrn::get_u32le(rec, bci::kIrq), kvrn::get_u32le(rec, bci::kPCISlotID),
             text(rec, bci::kPingToken, bci::kPingTokenSize).c_str());
    if (text(rec, bci::kVersion) != bci::kVersionText) {
        kvrn_say(out, "      the record is of another layout: \"%s\"", text(rec, bci::kVersion).c_str());
        return false;
    }
    return true;
}

// The boards under one family instance; the number shown, -1 on a failure.
int show_boards(uint32_t family, std::FILE *out) {
    uint32_t id = 0;
    int shown = 0;
    CofferReturnCode rc = CofferGetFirstInstance(bci::kBoardType, bci::kFamilyType, family, &id);
    for (; rc == COFFER_OK; rc = CofferGetNextInstance(&id)) {
        if (!show_board(id, out))
            return -1;
        ++shown;
    }
    if (rc != COFFER_ERR_NO_MORE) {
        kvrn_say(out, "    the Board instances cannot be walked: code %d", rc);
        return -1;
    }
    return shown;
}

}  // namespace

int kvrn_store_demo_run(std::FILE *out) {
    char root[COFFER_NAME_SIZE];
    uint32_t root_id = 0;
    const CofferReturnCode rc = CofferOpenStorage(root, &root_id);
    if (rc != COFFER_OK) {
        kvrn_say(out, "the store at \"%s\" does not open: code %d", location().c_str(), rc);
        return 1;
    }
    kvrn_say(out, "store at %s, root type \"%s\"", location().c_str(), root);
    // The store keeps one walk per process: the families are collected
    // before the boards of each are walked.
    std::vector<uint32_t> families;
    uint32_t id = 0;
    CofferReturnCode walk = CofferGetFirstInstance(bci::kFamilyType, COFFER_ROOT_TYPE_NAME, root_id, &id);
    for (; walk == COFFER_OK; walk = CofferGetNextInstance(&id))
        families.push_back(id);
    bool ok = walk == COFFER_ERR_NO_MORE, found = false;
    if (!ok)
        kvrn_say(out, "  the Family instances cannot be walked: code %d", walk);
    for (size_t i = 0; ok && i < families.size(); ++i) {
        char name[bci::kFamilyNameSize + 1] = {};
        if (CofferGetDataValue(bci::kFamilyType, families[i], 0, bci::kFamilyNameSize, name) != COFFER_OK) {
            kvrn_say(out, "  Family instance %u: its name cannot be read", families[i]);
            ok = false;
            break;
        }
        kvrn_say(out, "  Family instance %u: %s", families[i], name);
        const int boards = show_boards(families[i], out);
        ok = boards >= 0;
        found = found || (std::strcmp(name, bci::kFamilyName) == 0 && boards > 0);
    }
    CofferCloseStorage();
    if (ok && !found)
        kvrn_say(out, "  no %s family with boards", bci::kFamilyName);
    kvrn_say(out, "store step %s", ok && found ? "done" : "FAILED");
    return ok && found ? 0 : 1;
}

int kvrn_store_claim(std::FILE *out) {
    const std::string path = location();
    if (path.empty()) {
        kvrn_say(out, "no store location: KVRNCFGPATH is not set");
        return 1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) {
        kvrn_say(out, "cannot create %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    ::close(fd);
    for (int id = COFFER_LOCK_KEY_ID; id <= COFFER_INSTANCES_KEY_ID; ++id)
        if (coffer_test::key_in_use(::ftok(path.c_str(), id)))
            return 1;
    return 0;
}

int kvrn_store_remove(std::FILE *out) {
    const std::string path = location();
    if (path.empty())
        return 1;
    // The keys are named before the objects go, so that a caller can
    // check that nothing of them is left.
    std::string keys;
    for (int id = COFFER_LOCK_KEY_ID; id <= COFFER_INSTANCES_KEY_ID; ++id) {
        char key[16];
        std::snprintf(key, sizeof key, " 0x%08x", static_cast<unsigned>(::ftok(path.c_str(), id)));
        keys += key;
    }
    coffer_test::remove_ipc(path);
    kvrn_say(out, "store at %s removed, keys%s", path.c_str(), keys.c_str());
    return 0;
}
