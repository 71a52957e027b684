// The extended attributes of an old-driver device: each asks the board or
// the driver one question and converts the answer (board signalling bits of
// every time slot, board mode, download and ROM versions, a time slot's idle
// state, status, signalling mode and signalling bits).
#include <cstring>

#include "otk.h"

namespace {

using namespace tki::otk;

// Signalling-bit byte of a time slot: the value each reply group (or bit of
// the time slot's reply) stands for.
constexpr unsigned char kGroupBit[8] = {0x10, 0x20, 0x01, 0x02, 0x40, 0x80, 0x04, 0x08};

// The board signalling bits as the last question left them, one byte per
// time slot; a caller copies them before the next question.
char bdsgbit[30];

struct BoardQuestion {
    int msgcmd;
    unsigned short completion;
};
constexpr BoardQuestion kBdSgBit = {0xE5, 133};
constexpr BoardQuestion kBdMode = {0xE0, 140};
constexpr BoardQuestion kDnldVer = {0xF5, 139};
constexpr BoardQuestion kRomVer = {0xF2, 130};
constexpr BoardQuestion kStatus = {0x64, 4};
constexpr BoardQuestion kTsSgBit = {0x65, 5};
constexpr int kLocalIdleState = 6;
constexpr int kLocalSigMode = 7;

// Asks q of the device found by find, the answer into reply (size bytes);
// the device, or null on failure.
DV_DEVSTRUCT *ask(int devh, DV_DEVSTRUCT *(*find)(int), const BoardQuestion &q, unsigned char *reply, int size) {
    DV_DEVSTRUCT *devp = find(devh);
    return devp && fw_wait(devp, q.msgcmd, reply, size, q.completion) == 0 ? devp : nullptr;
}

long local_byte(int devh, int item) {
    DV_DEVSTRUCT *devp = timeslot(devh);
    unsigned char b = 0;
    if (!devp || local_get(devp, item, &b, 1) != 0)
        return AT_FAILURE;
    return b;
}

long big_endian(const unsigned char *p) {
    return static_cast<long>(static_cast<unsigned long>(p[0]) << 24 | static_cast<unsigned long>(p[1]) << 16 |
                             static_cast<unsigned long>(p[2]) << 8 | p[3]);
}

}  // namespace

extern "C" {

char *oATTK_BDSGBIT(int devh) {
    unsigned char reply[32] = {};
    DV_DEVSTRUCT *devp = ask(devh, board, kBdSgBit, reply, sizeof reply);
    if (!devp)
        return nullptr;
    // 24 time slots: four groups of three bytes; 30: eight groups of four.
    const int slots = attr(devp)->subdevs;
    const int groups = slots == 24 ? 4 : slots == 30 ? 8 : 0;
    const int width = slots == 24 ? 3 : 4;
    std::memset(bdsgbit, 0, sizeof bdsgbit);
    for (int i = 0; groups && i < slots; ++i)
        for (int g = 0; g < groups; ++g)
            if (reply[width * g + i / 8] & (1u << (i % 8)))
                bdsgbit[i] = static_cast<char>(bdsgbit[i] | kGroupBit[g]);
    return bdsgbit;
}

long oATTK_BDMODE(int devh) {
    unsigned char reply[4] = {};
    if (!ask(devh, board, kBdMode, reply, sizeof reply))
        return AT_FAILURE;
    return static_cast<long>(reply[0] | reply[1] << 8 | reply[2] << 16 | static_cast<unsigned long>(reply[3]) << 24);
}

long oATTK_DNLDVER(int devh) {
    unsigned char reply[4] = {};
    if (!ask(devh, board, kDnldVer, reply, sizeof reply))
        return AT_FAILURE;
    return big_endian(reply);
}

long oATTK_ROMVER(int devh) {
    unsigned char reply[10] = {};
    if (!ask(devh, board, kRomVer, reply, sizeof reply))
        return AT_FAILURE;
    return big_endian(reply + 1);
}

long oATTK_IDLEST(int devh) { return local_byte(devh, kLocalIdleState); }

long oATTK_STATUS(int devh) {
    unsigned char reply = 0;
    if (!ask(devh, timeslot, kStatus, &reply, 1))
        return AT_FAILURE;
    return reply;
}

long oATTK_TSMODE(int devh) { return local_byte(devh, kLocalSigMode); }

long oATTK_TSSGBIT(int devh) {
    unsigned char reply = 0;
    if (!ask(devh, timeslot, kTsSgBit, &reply, 1))
        return AT_FAILURE;
    long bits = 0;
    for (int b = 0; b < 8; ++b)
        if (reply & (1u << b))
            bits |= kGroupBit[b];
    return bits;
}

}  // extern "C"
