// The board sub-commands of the trunk families in the simulated driver:
// the communication, data and diagnostic tests, the download, the board's
// signalling bytes and modes, global parameters, clocking, the alarm and
// error-event settings and transmitted alarms.
//
// Catalogue attribute read here: firmware=N, the downloaded firmware
// version (default 0x01000000).
#include "trunk/sim.h"

namespace {

using namespace trunksim;

constexpr long kFirmware = 0x01000000;
constexpr size_t kMaxSgBytes = 30;

uint8_t p(const Msg &m, int i) { return m.cmd_byte(1 + i); }  // parameter byte i (165 + i)

void ok(Driver &drv, Device &, const Msg &m) { answer(drv, m, kOk); }

void diag(Driver &drv, Device &, const Msg &m) {
    const uint8_t r[4] = {0};  // every test passed
    answer(drv, m, kOk, r);
}

// The pattern comes back: parameters 165..168 as r2..r5, parameter 169 and
// the data part as the data.
void datrsp(Driver &drv, Device &, const Msg &m) {
    const uint8_t r[4] = {p(m, 0), p(m, 1), p(m, 2), p(m, 3)};
    Bytes data{p(m, 4)};
    if (m.data)
        data.insert(data.end(), m.data->begin(), m.data->end());
    answer(drv, m, kOk, r, data);
}

void strtdn(Driver &drv, Device &d, const Msg &m) {
    board_state(d).downloaded = true;
    answer(drv, m, kOk);
}

void retdnin(Driver &drv, Device &d, const Msg &m) {
    auto v = static_cast<uint32_t>(span_attr(drv, d, "firmware", kFirmware));
    const uint8_t r[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    answer(drv, m, kOk, r);
}

// One byte per time slot (received bits, transmitted bits in the next
// nibble): the count and the first three in the reply, the rest as data.
std::vector<uint8_t> per_slot(Driver &drv, Device &board, uint8_t (*f)(SlotState &)) {
    std::vector<uint8_t> out;
    for (Device *s : slots_of(drv, board))
        out.push_back(s ? f(slot_state(*s)) : 0);
    if (out.size() > kMaxSgBytes)
        out.resize(kMaxSgBytes);
    return out;
}

void counted(Driver &drv, const Msg &m, const std::vector<uint8_t> &v) {
    const uint8_t r[4] = {static_cast<uint8_t>(v.size()), v.size() > 0 ? v[0] : uint8_t{0},
                          v.size() > 1 ? v[1] : uint8_t{0}, v.size() > 2 ? v[2] : uint8_t{0}};
    Bytes data(v.size() > 3 ? v.begin() + 3 : v.end(), v.end());
    answer(drv, m, kOk, r, data);
}

void retsg(Driver &drv, Device &d, const Msg &m) {
    counted(drv, m, per_slot(drv, d, [](SlotState &s) { return static_cast<uint8_t>(s.rx | s.tx << 4); }));
}

void retsgmd(Driver &drv, Device &d, const Msg &m) {
    counted(drv, m, per_slot(drv, d, [](SlotState &s) { return static_cast<uint8_t>(s.transparent ? 1 : 0); }));
}

void retbdmd(Driver &drv, Device &d, const Msg &m) {
    const uint8_t r[4] = {board_state(d).board_mode};
    answer(drv, m, kOk, r);
}

void setbdmd(Driver &drv, Device &d, const Msg &m) {
    board_state(d).board_mode = p(m, 0);
    answer(drv, m, kOk);
}

// The two clock bits come back in the board status word (0x08, 0x10).
void setclk(Driver &drv, Device &d, const Msg &m) {
    board_state(d).globals[0x100] = p(m, 0) & 3;
    answer(drv, m, kOk);
}

void retbdst(Driver &drv, Device &d, const Msg &m) {
    uint16_t clk = board_state(d).globals[0x100];
    answer_w1(drv, m, static_cast<uint16_t>((clk & 1 ? 0x08 : 0) | (clk & 2 ? 0x10 : 0)));
}

void setid(Driver &drv, Device &d, const Msg &m) {
    board_state(d).idle_code = m.cmd_byte(6) == 31 ? 0x7F : 0xFF;
    answer(drv, m, kOk);
}

// Global parameters: {number, high byte, low byte}; the read answers the
// value in r3 (high) and r4 (low).
void setglob(Driver &drv, Device &d, const Msg &m) {
    board_state(d).globals[p(m, 0)] = static_cast<uint16_t>(p(m, 1) << 8 | p(m, 2));
    answer(drv, m, kOk);
}

void retglob(Driver &drv, Device &d, const Msg &m) {
    uint16_t v = board_state(d).globals[p(m, 0)];
    const uint8_t r[4] = {p(m, 0), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    answer(drv, m, kOk, r);
}

// The error-event mask arrives byte-swapped in the first parameter word.
void errmask(Driver &drv, Device &d, const Msg &m) {
    uint16_t w = static_cast<uint16_t>(p(m, 1) | p(m, 0) << 8);
    uint16_t &mask = board_state(d).errmask;
    mask = m.cmd_byte(6) == 56 ? mask | w : mask & ~w;
    answer(drv, m, kOk);
}

void setalrm(Driver &drv, Device &d, const Msg &m) {
    board_state(d).alarm_mode = p(m, 0);
    answer(drv, m, kOk);
}

}  // namespace

KVSIM_BOARD_FAMILY(trunk_board) {
    register_subs({
        {16, Level::Board, ok},      {17, Level::Board, retbdst}, {18, Level::Board, diag},
        {19, Level::Board, datrsp},  {21, Level::Board, strtdn},  {22, Level::Any, retdnin},
        {23, Level::Board, retsgmd}, {24, Level::Board, retsg},   {26, Level::Board, retbdmd},
        {31, Level::Board, setid},   {32, Level::Board, setid},   {48, Level::Board, setglob},
        {49, Level::Board, retglob}, {50, Level::Board, setbdmd}, {55, Level::Board, errmask},
        {56, Level::Board, errmask}, {57, Level::Board, setclk},  {58, Level::Board, setalrm},
        {60, Level::Board, ok},      {61, Level::Board, ok},      {62, Level::Board, ok},
        {63, Level::Board, ok},      {69, Level::Board, ok},      {70, Level::Board, ok},
        {71, Level::Board, ok},      {72, Level::Board, ok},
    });
}
