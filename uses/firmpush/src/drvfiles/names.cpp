// The names of a board's virtual boards: the device name each gets from the
// device-name allocator and its unit in the device map, the name of the
// information file, the driver type name, the device and feature counts of
// a feature record, and the device lists that the shared store publishes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fp_discovery.h"
#include "fp_drvfiles.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_settings.h"
#include "hostreg.h"
#include "tagissuer.h"

namespace {
// Names the virtual boards and works out the name-related fields of the feature records. For
// naming, control runs through GetUnixVBName: it gets a name from the allocator or a class
// counter, registers it under the blade unit and then adds it to the device lists of the board and
// its related base boards. The latest name and unit stay in last_name and last_unit, which the
// next naming overwrites. A failure of the allocator or the device map ends the process, so
// callers get no error value to test.
constexpr uint32_t kPFlagSpanNames = 0x20000000, kPFlagBriDataNames = 0x40000000, kPFlagConference = 0x400000;
constexpr char kFruTypeName[] = "FRU-TDM";

// Callers receive a pointer to this buffer, not a copy. allocate writes DND_NAME_SIZE bytes into
// it, so that constant must not exceed 64.
char last_name[64];
uint32_t last_unit = 0;

// Voice, BRI data and CSP units keep their own letter even when the board has the span flag.
bool span_names(const BoardRecord *b, unsigned cls) {
    return PFlagIsSet(b, kPFlagSpanNames) && cls != kClassVoice && cls != kClassBriData && cls != kClassCsp;
}

void append_list(char *list, size_t size, const char *text) {
    const size_t used = strnlen(list, size);
    // A text goes in whole or not at all, and its terminator must fit too: with size 8 and 5 bytes
    // used, 2 more characters fit but 3 do not.
    if (used + std::strlen(text) < size)
        std::memcpy(list + used, text, std::strlen(text) + 1);
}

void append_to(BoardRecord *b, bool voice, const char *text) {
    if (voice)
        append_list(b->voice_devices, sizeof b->voice_devices, text);
    else
        append_list(b->network_devices, sizeof b->network_devices, text);
}

// gap stands between "Type:" and the type in the failure message.
void allocate(const char *type, char *out, const char *gap = "") {
    // The name is built in a local buffer, so out changes only after the allocator has succeeded
    // and the last byte has been forced to zero. out must have room for DND_NAME_SIZE bytes.
    char made[DND_NAME_SIZE] = "";
    const int rc = dnd_allocateDeviceName(type, made);
    if (rc != 0) {
        Logger("Error calling dnd_allocateDeviceName(); it returned: %d\n   when allocating Tagissuer Type:%s%s\n", rc,
               gap, type);
        ExitAfterNamingFailure();
    }
    made[DND_NAME_SIZE - 1] = '\0';
    std::memcpy(out, made, DND_NAME_SIZE);
}
}  // namespace

void ExitAfterNamingFailure() {
    std::fflush(nullptr);
    std::exit(1);
}

uint32_t RegisterVirtualBoard(uint32_t parent, int type, const char *name) {
    uint32_t unit = 0;
    const int rc = dm_addAU(parent, type, name, 0, &unit);
    if (rc != 0) {
        Logger("Error calling dm_addAU(); it returned: %d\n   when adding the Virtual Board %s.\n", rc, name);
        ExitAfterNamingFailure();
    }
    return unit;
}

unsigned SetDevCnt(const BoardRecord *b, const uint8_t *t, unsigned n) {
    const unsigned vbs = TechVboards(t), channels = TechChannels(t);
    // Channels are shared evenly by integer division, 96 channels on 4 virtual boards giving 24
    // each. Without virtual boards the full channel count is used, which also avoids a division by
    // zero.
    unsigned devices = vbs ? channels / vbs : channels;
    // On a board with this flag the fourth virtual board has two devices fewer, so 24 becomes 22.
    if (PFlagIsSet(b, 0x8) && n == 4 && devices > 2)
        devices -= 2;
    // Comes last because the fixed count of 4 replaces whatever was worked out above.
    if (PFlagIsSet(b, 0x4000000) && IsHalvexEnabled(b))
        devices = 4;
    return devices;
}

// The output mixes printable characters with raw byte values and has no terminator, so the
// returned length is needed to read it. Ids 0, 16 and 81 give '0', the byte 1 and 'P', with length
// 3: id 16 writes nothing.
unsigned SetFeatId(uint8_t *out, const BoardRecord *b, const uint8_t *t) {
    unsigned n = 0;
    auto put = [&](uint8_t c) {
        if (n < inf::kFeatChars)
            out[n++] = c;
    };
    // The count comes from the technology record; the limit keeps the loop inside its feature
    // list.
    unsigned count = t[tech::kFeatCount];
    if (count > tech::kMaxFeatures)
        count = tech::kMaxFeatures;
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t id = t[tech::kFeatures + i];
        switch (id) {
        case 0:
        case 221:
            put('0');
            put(1);
            break;
        case 2:
            put(2);
            if (b->boot_command[bootcmd::kIsd])
                put(5);
            break;
        case 16: break;
        case 50:
            put('0');
            put('2');
            break;
        case 81:
        case 82: put('P'); break;
        default: put(id); break;
        }
    }
    return n;
}

const char *GetVBNameFormat(const uint8_t *feature, const BoardRecord *b) {
    const unsigned cls = feature[4] | feature[5] << 8;
    char letter = 'B';
    if (span_names(b, cls))
        letter = 'S';
    else if (PFlagIsSet(b, kPFlagBriDataNames) && cls == kClassBriData)
        letter = 'D';
    // Each format takes a string and then the unit number. Unit 26 ends in S1A with hexadecimal
    // board numbers and in S26 without.
    switch (letter) {
    case 'S': return UseHexBoardNumbers ? "%sS%X" : "%sS%d";
    case 'D': return UseHexBoardNumbers ? "%sD%X" : "%sD%d";
    default: return UseHexBoardNumbers ? "%sB%X" : "%sB%d";
    }
}

const char *GetUnixTypeName(const BoardRecord *b, const uint8_t *t) {
    const unsigned cls = TechClass(t);
    const ClassRecord *cr = ClassRecordOf(cls);
    if (!cr || cr->cls == kClassEnd)
        return "";
    // A board without product information gets an empty type name, not null, for the classes that
    // depend on it.
    const ProductInfo *p = ProductOf(b);
    const char *name = nullptr;
    if (cls == kClassVoice || cls == kClassCsp)
        name = p ? p->driver_type1 : nullptr;
    else if (cls == kClassFru)
        name = kFruTypeName;
    else if (cls == kClassBriData)
        name = "BRIDATA";
    else
        name = p ? p->driver_type2 : nullptr;
    return name ? name : "";
}

void DeterminePhysicalBoardName(const BoardRecord *b, char *out, size_t size) {
    const char *name = b->board_name ? b->board_name : "";
    // With flag 0x8 the name moves from the base board to its daughter board: the base board
    // answers an empty name here, and the branch below gives the daughter board the name of its
    // base.
    if (isSecondBaseBoard(b) || isSecondDaughterBoard(b) || (PFlagIsSet(b, 0x8) && hasDaughterBoard(b)))
        name = "";
    else if (isDaughterBoard(b))
        name = b->base_board && PFlagIsSet(b->base_board, 0x8) && b->base_board->board_name ? b->base_board->board_name
                                                                                            : "";
    std::snprintf(out, size, "%s", name);
}

void AddCofferRelatedInfo(BoardRecord *b, const uint8_t *t, const char *name) {
    const unsigned cls = TechClass(t);
    const bool voice = cls == kClassVoice || cls == kClassFax;
    // The dollar sign closes each name, so a list of two reads "a$b$".
    const std::string text = std::string(name) + "$";
    append_to(b, voice, text.c_str());
    // A board with a base board reports to that board and to the first base board of that one; its
    // own first_base_board counts only when it has no base board.
    if (b->base_board) {
        append_to(b->base_board, voice, text.c_str());
        if (b->base_board->first_base_board)
            append_to(b->base_board->first_base_board, voice, text.c_str());
    } else if (b->first_base_board) {
        append_to(b->first_base_board, voice, text.c_str());
    }
}

const char *GetUnixVBName(const uint8_t *, BoardRecord *b, const uint8_t *t, uint32_t blade, uint32_t *unit) {
    // Such a board allocates and registers nothing. The caller gets the name and unit of the
    // previous naming, or an empty name and unit 0 if there was none.
    if (b->error_code != 0 || PFlagIsSet(b, kPFlagConference)) {
        if (unit)
            *unit = last_unit;
        return last_name;
    }
    const unsigned cls = TechClass(t);
    ClassRecord *cr = ClassRecordOf(cls);
    static char fru_base[DND_NAME_SIZE];
    if (cls == kClassFru) {
        // The base name is allocated once, while the counter stands at 1, and kept in the static
        // buffer for later units. If the allocator answers "fruB0", the units become "fruB0d1",
        // "fruB0d2" and so on.
        if (cr->next_unit == 1)
            allocate("fruB%d", fru_base, " ");
        // The base name is text, never a format.
        std::snprintf(last_name, sizeof last_name, "%ssd%u", fru_base, cr->next_unit++);
        last_unit = RegisterVirtualBoard(blade, 515, last_name);
    } else if (cls == kClassCsp) {
        std::snprintf(last_name, sizeof last_name, "cspB%u", cr->next_unit++);
        last_unit = RegisterVirtualBoard(blade, 521, last_name);
    } else {
        const char *type = classIdToTagissuerType(cls);
        if (!type) {
            Logger("Class Id  does not map to any TagissuerType.\n   The Class Id was %d.\n", cls);
            ExitAfterNamingFailure();
        }
        allocate(type, last_name);
        int vb_type = classIdToVirtualBoardType(cls);
        if (vb_type < 0) {
            Logger("Class Id  does not map to any Virtual Board Type.\n   The Class Id was %d.\n", cls);
            ExitAfterNamingFailure();
        }
        // Swaps the B after the class word for S, so "abcB3" becomes "abcS3"; a name of another
        // shape stays as it is. This must come before the registration, so that the device map and
        // the lists carry the same name.
        if (span_names(b, cls)) {
            const size_t word = std::strlen(cr->lower);
            if (std::strncmp(last_name, cr->lower, word) == 0 && last_name[word] == 'B')
                last_name[word] = 'S';
        }
        if (PFlagIsSet(b, kPFlagBriDataNames) && cls == kClassBriData)
            vb_type = 523;
        last_unit = RegisterVirtualBoard(blade, vb_type, last_name);
        // Keeps the voice counter one past the number the allocator chose: "vcxxB7" sets next_unit
        // to 8.
        if (std::strncmp(last_name, "vcxxB", 5) == 0)
            ClassRecordOf(kClassVoice)->next_unit = static_cast<uint16_t>(std::atoi(last_name + 5) + 1);
    }
    AddCofferRelatedInfo(b, t, last_name);
    if (unit)
        *unit = last_unit;
    return last_name;
}
