// The records of the shared store that the board-monitoring tool reads: the
// types "Family" and "Board", the one "Family" instance "CORVEL4SPAN", and a
// "Board" instance per base board. Instances are matched to this run's
// records one to one: by serial number, and a record without a serial
// number by board id and PCI slot, so two boards without serial numbers keep
// their own instances run after run. A matched instance keeps the
// administrative status the tool set; nothing is ever removed.
#include <coffer.h>

#include <cstring>

#include "fp_publish.h"
#include "fp_seams.h"
#include "kvbytes.h"

namespace {
uint32_t family_instance = 0;
uint32_t instance_ids[bci::kMaxRecords];

bool same_text(const uint8_t *a, const uint8_t *b, unsigned size) {
    return strnlen(reinterpret_cast<const char *>(a), size) == strnlen(reinterpret_cast<const char *>(b), size) &&
        std::strncmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b), size) == 0;
}

// Whether the stored data belongs to the board of record rec.
bool same_board(const uint8_t *stored, const uint8_t *rec) {
    if (rec[bci::kSerNum] != '\0')
        return same_text(stored + bci::kSerNum, rec + bci::kSerNum, bci::kText);
    return stored[bci::kSerNum] == '\0' &&
        kvrn::get_u32le(stored, bci::kBoardID) == kvrn::get_u32le(rec, bci::kBoardID) &&
        kvrn::get_u32le(stored, bci::kPCISlotID) == kvrn::get_u32le(rec, bci::kPCISlotID);
}

int open_store(bool quiet_without_location, uint32_t *root_id) {
    char root[COFFER_NAME_SIZE];
    const CofferReturnCode rc = CofferOpenStorage(root, root_id);
    if (rc == COFFER_ERR_NO_LOCATION) {
        if (!quiet_without_location)
            Logger("WARNING: Coffer storage for Cardminder was not created.\n");
        return 1;
    }
    if (rc != COFFER_OK) {
        Logger("ERROR: failed to open the storage\n");
        return 0;
    }
    return -1;
}

// Finds the family instance; 1 found, 0 not found, -1 after an error.
int find_family(uint32_t root_id) {
    uint32_t id = 0;
    CofferReturnCode rc = CofferGetFirstInstance(bci::kFamilyType, COFFER_ROOT_TYPE_NAME, root_id, &id);
    bool first = true;
    while (rc == COFFER_OK) {
        char name[bci::kFamilyNameSize + 1] = {};
        if (CofferGetDataValue(bci::kFamilyType, id, 0, bci::kFamilyNameSize, name) != COFFER_OK) {
            Logger("ERROR : failed to retrieve family name\n");
            return -1;
        }
        if (std::strcmp(name, bci::kFamilyName) == 0) {
            family_instance = id;
            return 1;
        }
        first = false;
        rc = CofferGetNextInstance(&id);
    }
    if (rc != COFFER_ERR_NO_MORE) {
        Logger(first ? "ERROR : failed to get first instance of %s\n" : "ERROR : failed to get next instance of %s\n",
               bci::kFamilyType);
        return -1;
    }
    return 0;
}

// Gives the stored instance to the first record it belongs to that has none.
int match_instance(uint32_t id, int count, bool taken[]) {
    uint8_t stored[bci::kSize];
    if (CofferGetDataValue(bci::kBoardType, id, 0, bci::kSize, stored) != COFFER_OK) {
        Logger("ERROR : failed to retrieve board info\n");
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t *rec = BoardConfigRecord(i);
        if (taken[i] || !same_board(stored, rec))
            continue;
        taken[i] = true;
        instance_ids[i] = id;
        const unsigned board_id = kvrn::get_u32le(rec, bci::kBoardID);
        if (CofferGetDataValue(bci::kBoardType, id, bci::kAdminStatus, 4, rec + bci::kAdminStatus) != COFFER_OK) {
            Logger("ERROR : failed to retieve admin status for  board %d\n", board_id);
            return 0;
        }
        if (CofferSetDataValue(bci::kBoardType, id, 0, bci::kSize, rec) != COFFER_OK) {
            Logger("ERROR : failed to update info for board %d\n", board_id);
            return 0;
        }
        break;
    }
    return 1;
}
}  // namespace

uint32_t BoardInstanceId(int slot) {
    return slot >= 0 && static_cast<unsigned>(slot) < bci::kMaxRecords ? instance_ids[slot] : 0;
}

int CreateStorageDataTypes() {
    CofferDebugOn(0);
    family_instance = 0;
    uint32_t root_id = 0;
    const int opened = open_store(false, &root_id);
    if (opened >= 0)
        return opened;
    const struct {
        const char *name;
        uint32_t size;
        const char *parent;
    } types[] = {{bci::kFamilyType, bci::kFamilyNameSize, COFFER_ROOT_TYPE_NAME},
                 {bci::kBoardType, bci::kSize, bci::kFamilyType}};
    for (const auto &t : types) {
        const CofferReturnCode rc = CofferCreateDataType(t.name, t.size, t.parent);
        if (rc != COFFER_OK && rc != COFFER_ERR_TYPE_EXISTS) {
            Logger("ERROR: failed to create data type %s\n", t.name);
            return 0;
        }
    }
    const int found = find_family(root_id);
    if (found != 0)
        return found > 0 ? 1 : 0;
    char name[bci::kFamilyNameSize] = {};
    std::memcpy(name, bci::kFamilyName, sizeof bci::kFamilyName);
    if (CofferCreateInstance(bci::kFamilyType, name, COFFER_ROOT_TYPE_NAME, root_id, &family_instance) != COFFER_OK) {
        Logger("ERROR : failed to create CVR4  instance of %s\n", bci::kFamilyType);
        family_instance = 0;
        return 0;
    }
    return 1;
}

int CreateStorageInstances(int count) {
    if (count > static_cast<int>(bci::kMaxRecords))
        count = bci::kMaxRecords;
    std::memset(instance_ids, 0, sizeof instance_ids);
    uint32_t root_id = 0;
    const int opened = open_store(true, &root_id);
    if (opened >= 0)
        return opened;
    if (family_instance == 0)
        return 0;  // the types were not made: nothing to publish under
    bool taken[bci::kMaxRecords] = {};
    uint32_t id = 0;
    CofferReturnCode rc = CofferGetFirstInstance(bci::kBoardType, bci::kFamilyType, family_instance, &id);
    bool first = true;
    while (rc == COFFER_OK) {
        if (!match_instance(id, count, taken))
            return 0;
        first = false;
        rc = CofferGetNextInstance(&id);
    }
    if (rc != COFFER_ERR_NO_MORE) {
        if (first)
            Logger("ERROR : failed to get first instance of %s\n", bci::kBoardType);
        else
            Logger("ERROR : failed to get next instance for board %d\n", 0);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (taken[i])
            continue;
        uint8_t *rec = BoardConfigRecord(i);
        if (CofferCreateInstance(bci::kBoardType, rec, bci::kFamilyType, family_instance, &instance_ids[i]) !=
            COFFER_OK) {
            Logger("ERROR : failed to create instance of board %d\n", kvrn::get_u32le(rec, bci::kBoardID));
            return 0;
        }
    }
    CofferCloseStorage();
    return 1;
}
