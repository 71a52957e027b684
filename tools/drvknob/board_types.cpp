// The board-type keywords of the shared-RAM module's device file, in the
// order they are compared: the board code each gives, the vector a board of
// that type is started with and its port word. The model words are the
// driver type names the downloader writes at the end of a voice
// configuration line.
#include "drvknob.h"

#include <cstring>

namespace {
using V = BoardVector;
using P = BoardPort;

const BoardType kTypes[] = {
    {"VOX", 0x101029, V::BoardOrDefault, P::NoneWhenZeroAndLow},
    {"VOXD", 0x101029, V::Board, P::AsRead},
    {"TKI", 0x108028, V::Default, P::None},
    {"TKID", 0x108028, V::Board, P::AsRead},
    {"CNF", 0x308079, V::Default, P::NoneWhenZero},
    {"CNFD", 0x3080A0, V::Default, P::NoneWhenZero},
    {"SPAN", 0x801000, V::Board, P::AsRead},
    {"T1SPAN", 0x802018, V::Board, P::AsRead},
    {"E1SPAN", 0x80201E, V::Board, P::AsRead},
    {"LQI", 0x802018, V::Board, P::AsRead},
    {"LQID", 0x802400, V::Board, P::AsRead},
    {"BRI", 0x802420, V::Board, P::AsRead},
    {"BRIDATA", 0x802440, V::Board, P::AsRead},
    {"MXR-TDBA", 0x802460, V::Board, P::AsRead},
    {"CNFDSP", 0x802018, V::Board, P::AsRead},
    {"FRU", 0x400000, V::Board, P::AsRead},
    {"CSP", 0x101029, V::Default, P::NoneWhenZero},
    {"", 0x101029, V::Default, P::NoneWhenZero},
    {nullptr, 0, V::None, P::AsRead},
};
}  // namespace

const BoardType &board_type(const char *keyword) {
    const BoardType *t = kTypes;
    for (; t->keyword; ++t)
        if (std::strcmp(t->keyword, keyword) == 0)
            break;
    return *t;
}
