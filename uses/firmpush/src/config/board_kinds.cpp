// The board kinds of a board line's TYPE field: each row a type name and an
// alternative name, the class code, the kind (device type, flags, extension
// and runtime pass) and the segment count. A row matches when the given
// value begins with one of its names, so rows are searched in order.
#include <cstring>

#include "fp_config.h"
#include "handler_util.h"

namespace {
const BoardKind kFourChanRunning = {kDevFourChannel, 0x8000000, 5, 5};
const BoardKind kFourChan = {kDevFourChannel, 0x200, 3, 4};
const BoardKind kPciFourChan = {kDevPci, 0x200, 3, 4};
const BoardKind kLocator = {kDevQlx, 0x200, 3, 4};
const BoardKind kLocatorSpan = {kDevQlx, 0x208, 3, 4};
const BoardKind kLocatorSpanDb = {kDevQlx, 0xA08, 3, 4};
const BoardKind kPortMapped = {kDevPortMapped, 0x200, 4, 4};
const BoardKind kTrunkCcm = {kDevTrunkCcm, 0, 0, 0};
const BoardKind kCcmNetwork = {kDevCcm, 0x200, 2, 2};
const BoardKind kCcmStation = {kDevCcm, 0x200, 3, 4};
}  // namespace

const AtBoardRow AtBoardInfo[] = {
    // four-channel boards whose firmware is already running
    {"VR4A", "R4A", 0x1000, &kFourChanRunning, 1},
    {"VR4B", "R4B", 0x1000, &kFourChanRunning, 1},
    {"VR4C", "R4C", 0x1000, &kFourChanRunning, 1},
    {"VR4D", "R4D", 0x1000, &kFourChanRunning, 1},
    // four-channel boards
    {"V4A", "KX4A", 0x1001, &kFourChan, 1},
    {"V4B", "KX4B", 0x1001, &kFourChan, 1},
    {"V4C", "KX4C", 0x1001, &kFourChan, 1},
    {"V4D", "KX4D", 0x1001, &kFourChan, 1},
    {"V4E", "KX4E", 0x1001, &kFourChan, 1},
    {"V4F", "KX4F", 0x1001, &kFourChan, 1},
    {"V4G", "KX4G", 0x1001, &kFourChan, 1},
    // PCI four-channel board
    {"V4PCI", "KX4PCI", 0x1071, &kPciFourChan, 1},
    // locator boards
    {"QV12", "QLX12", 0x2001, &kLocator, 1},
    {"QV24", "QLX24", 0x2001, &kLocator, 1},
    {"QV48", "QLX48", 0x2101, &kLocator, 1},
    {"QV96", "QLX96", 0x2101, &kLocator, 1},
    {"QS12", "QSX12", 0x3001, &kLocator, 1},
    {"QS24", "QSX24", 0x3101, &kLocator, 1},
    {"QS48", "QSX48", 0x3101, &kLocator, 1},
    // locator span boards
    {"QT2S", "QTX2S", 0x402, &kLocatorSpan, 4},
    {"QT2D", "QTX2D", 0x482, &kLocatorSpan, 4},
    {"QT4S", "QTX4S", 0x484, &kLocatorSpan, 4},
    {"QE3S", "QEX3S", 0x611, &kLocatorSpan, 4},
    {"QE3D", "QEX3D", 0x621, &kLocatorSpan, 4},
    {"QT54", "QTX54", 0x5404, &kLocatorSpan, 4},
    // locator span boards with a daughterboard
    {"QD2S", "QDX2S", 0x492, &kLocatorSpanDb, 4},
    {"QD2D", "QDX2D", 0x482, &kLocatorSpanDb, 4},
    {"QD4A", "QDX4A", 0x4A4, &kLocatorSpanDb, 4},
    {"QD4S", "QDX4S", 0x484, &kLocatorSpanDb, 4},
    {"QD5A", "QDX5A", 0x5412, &kLocatorSpanDb, 4},
    {"QD5B", "QDX5B", 0x5424, &kLocatorSpanDb, 4},
    {"QD5C", "QDX5C", 0x5404, &kLocatorSpanDb, 4},
    // port-mapped first-generation boards
    {"CV1", "CVC1", 0x21, &kPortMapped, 1},
    {"CV2", "CVC2", 0x301, &kPortMapped, 1},
    {"CV3", "CVC3", 0x1, &kPortMapped, 1},
    {"CV4", "CVC4", 0x3, &kPortMapped, 1},
    {"CV5", "CVC5", 0x2, &kPortMapped, 2},
    {"CV6", "CVC6", 0x33, &kPortMapped, 2},
    {"CV7", "CVC7", 0x3, &kPortMapped, 3},
    {"CV8", "CVC8", 0x2, &kPortMapped, 3},
    // trunk boards over the port protocol
    {"ST1", "SPN1", 0x18100, &kTrunkCcm, 0},
    {"ST2", "SPN2", 0x18101, &kTrunkCcm, 1},
    {"ST3", "SPN3", 0x18101, &kTrunkCcm, 1},
    // port-protocol network boards
    {"CN1", "CCN1", 0x19101, &kCcmNetwork, 2},
    {"CN2", "CCN2", 0x19001, &kCcmNetwork, 4},
    {"CN3", "CCN3", 0x1B001, &kCcmNetwork, 5},
    // port-protocol station board
    {"CS1", "CCS1", 0x1A001, &kCcmStation, 3},
    {nullptr, nullptr, 0, nullptr, 0},
};
static_assert(sizeof AtBoardInfo / sizeof AtBoardInfo[0] == 48);

const AtBoardRow *FindBoardKind(const char *value) {
    for (const AtBoardRow *r = AtBoardInfo; r->name; ++r) {
        if (strnicmp(value, r->name, static_cast<unsigned>(std::strlen(r->name))) == 0 ||
            strnicmp(value, r->alt_name, static_cast<unsigned>(std::strlen(r->alt_name))) == 0)
            return r;
    }
    return nullptr;
}

int do_type() {
    if (!CurrBoard)
        return 1;
    const char *t = GetStringValueToken();
    if (!t || std::strcmp(t, "\n") == 0)
        return cfg_fail_str("Incomplete line", "expected feature name");
    const AtBoardRow *row = FindBoardKind(t);
    if (!row) {
        cfg_error_str(0, "Unknown device name", t);
        if (OnCcmLine) {
            Logger("\tValid CCM board types are:\n");
            for (const AtBoardRow *r = AtBoardInfo; r->name; ++r)
                if (r->kind->device_type == kDevCcm || r->kind->device_type == kDevTrunkCcm)
                    Logger("\t\t%s\n", r->name);
        }
        return 1;
    }
    BoardRecord *b = CurrBoard;
    SetBoardType(b, row->kind->device_type);
    b->class_code = row->class_code;
    b->segment_count = row->segment_count;
    b->extension_pass = row->kind->extension_pass;
    b->runtime_pass = row->kind->runtime_pass;
    b->flags = row->kind->flags | 0x80000;
    PortOptionRead = 0;
    return 0;
}
