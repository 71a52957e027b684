// The conferences of station and conferencing boards: establish (one to
// four parties), add, remove, read and change a party's attribute, delete,
// add and remove monitors, the free-resource count, the party list in parts;
// every change sends the conference-table update (177). A conference holds at most 38 parties and
// a board its resources= (a party or a monitor takes one). The control
// command `talk BOARD [PARTY...]` says which party numbers speak.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "station/sim.h"

namespace {

using namespace stationsim;

constexpr size_t kEstParties = 4;
constexpr size_t kEstReplySize = 48;  // attributes from 0, the count at 47
constexpr long kMonTsBase = 1000;
constexpr size_t kListPart = 12;  // parties of a continuation part
constexpr uint8_t kSubListMore = 157;  // a continuation of the party list

uint16_t conf_id(const Msg &m) { return static_cast<uint16_t>(m.cmd_byte(4) | m.cmd_byte(5) << 8); }

bool party_of(const Msg &m, size_t off, Party &p) {
    if (!m.data || m.data->size() < off + 3)
        return false;
    p.num = kvsim::get_u16le(*m.data, off);
    p.sel = (*m.data)[off + 2];
    p.attr = m.data->size() >= off + 4 ? (*m.data)[off + 3] : 0;
    return true;
}

Conference *find_conf(Device &board, const Msg &m) {
    auto &confs = board_state(board).confs;
    auto it = confs.find(conf_id(m));
    return it == confs.end() ? nullptr : &it->second;
}

std::vector<Party>::iterator find_party(Conference &c, const Party &p) {
    return std::find_if(c.parties.begin(), c.parties.end(),
                        [&](const Party &q) { return q.num == p.num && q.sel == p.sel; });
}

void done(Driver &drv, Device &board, const Msg &m, std::optional<Bytes> data = std::nullopt,
          const uint8_t (&r)[4] = {0, 0, 0, 0}) {
    trunksim::answer(drv, m, trunksim::kOk, r, std::move(data));
    table_changed(drv, board);
}

void establish(Driver &drv, Device &board, const Msg &m) {
    size_t n = m.cmd_byte(1);
    if (n < 1 || n > kEstParties || !m.data || m.data->size() < 4 * n)
        return trunksim::refuse(drv, m, kErrParties);
    if (free_resources(board) < static_cast<long>(n))
        return trunksim::refuse(drv, m, kErrNoRes);
    Conference c;
    Bytes out(kEstReplySize, 0);
    for (size_t i = 0; i < n; ++i) {
        Party p;
        party_of(m, 4 * i, p);
        c.parties.push_back(p);
        kvsim::put_u16le(out, 2 * i, p.attr);
    }
    out[kEstReplySize - 1] = static_cast<uint8_t>(n);
    BoardState &b = board_state(board);
    uint16_t id = b.next_id++;
    b.confs[id] = c;
    done(drv, board, m, out, {0, 0, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
}

void add(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    Party p;
    if (!c || !party_of(m, 0, p))
        return trunksim::refuse(drv, m, kErrNoConf);
    if (c->parties.size() >= kMaxParties)
        return trunksim::refuse(drv, m, kErrParties);
    if (free_resources(board) < 1)
        return trunksim::refuse(drv, m, kErrNoRes);
    c->parties.push_back(p);
    Bytes out(6, 0);
    kvsim::put_u16le(out, 4, p.attr);
    done(drv, board, m, out);
}

void remove(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    Party p;
    if (!c || !party_of(m, 0, p) || find_party(*c, p) == c->parties.end())
        return trunksim::refuse(drv, m, kErrNoConf);
    c->parties.erase(find_party(*c, p));
    done(drv, board, m);
}

void getcde(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    Party p;
    if (!c || !party_of(m, 0, p) || find_party(*c, p) == c->parties.end())
        return trunksim::refuse(drv, m, kErrNoConf);
    trunksim::answer(drv, m, trunksim::kOk, {0, 0, 0, 0}, Bytes{0, 0, 0, find_party(*c, p)->attr});
}

void setcde(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    Party p;
    if (!c || !party_of(m, 0, p) || find_party(*c, p) == c->parties.end())
        return trunksim::refuse(drv, m, kErrNoConf);
    find_party(*c, p)->attr = p.attr;
    done(drv, board, m);
}

void del(Driver &drv, Device &board, const Msg &m) {
    if (!board_state(board).confs.erase(conf_id(m)))
        return trunksim::refuse(drv, m, kErrNoConf);
    done(drv, board, m);
}

// A monitor listens on the conference's own time slot (montsbase= plus the
// conference number), given back in data bytes 4-5.
void monitor(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    if (!c)
        return trunksim::refuse(drv, m, kErrNoConf);
    if (free_resources(board) < 1)
        return trunksim::refuse(drv, m, kErrNoRes);
    ++c->monitors;
    Bytes out(6, 0);
    kvsim::put_u16le(out, 4, static_cast<uint16_t>(board.attr_long("montsbase", kMonTsBase) + conf_id(m)));
    trunksim::answer(drv, m, trunksim::kOk, {0, 0, 0, 0}, out);
}

void unmonitor(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    if (!c || c->monitors == 0)
        return trunksim::refuse(drv, m, kErrNoConf);
    --c->monitors;
    trunksim::answer(drv, m, trunksim::kOk);
}

// The party list goes out as continuations of 12 parties (157, no status,
// entry 0x29D) and a last part of the rest (154, their count at r2), each
// party 4 bytes: u16 number, selector, attribute.
void cnflist(Driver &drv, Device &board, const Msg &m) {
    Conference *c = find_conf(board, m);
    if (!c)
        return trunksim::refuse(drv, m, kErrNoConf);
    auto part = [&](size_t from, size_t n) {
        Bytes d(4 * n, 0);
        for (size_t i = 0; i < n; ++i) {
            const Party &p = c->parties[from + i];
            kvsim::put_u16le(d, 4 * i, p.num);
            d[4 * i + 2] = p.sel;
            d[4 * i + 3] = p.attr;
        }
        return d;
    };
    size_t at = 0;
    for (; c->parties.size() - at > kListPart; at += kListPart)
        reply_sub(drv, m, kSubListMore, trunksim::kOk, {0, 0, 0, 0}, part(at, kListPart));
    const size_t rest = c->parties.size() - at;
    trunksim::answer(drv, m, trunksim::kOk, {static_cast<uint8_t>(rest), 0, 0, 0}, part(at, rest));
}

void rescount(Driver &drv, Device &board, const Msg &m) {
    trunksim::answer(drv, m, trunksim::kOk, {0, 0, 0, 0},
                     Bytes{static_cast<uint8_t>(std::min(255L, free_resources(board)))});
}

std::string talk(Driver &drv, const std::vector<std::string> &args) {
    Device *board = args.empty() ? nullptr : kvsim::device_arg(drv, args[0]);
    if (!is_conf_board(board))
        return "error: usage talk BOARD [PARTY...]";
    std::vector<uint16_t> who;
    for (size_t i = 1; i < args.size(); ++i) {
        char *end = nullptr;
        unsigned long v = std::strtoul(args[i].c_str(), &end, 0);
        if (args[i].empty() || *end || v > 0xFFFF)
            return "error: usage talk BOARD [PARTY...]";
        who.push_back(static_cast<uint16_t>(v));
    }
    board_state(*board).talking = who;
    follow_talkers(*board);
    return "ok";
}

}  // namespace

KVSIM_BOARD_FAMILY(conf_ops) {
    register_board_subs({
        {128, add},
        {129, del},
        {130, establish},
        {131, getcde},
        {132, monitor},
        {133, remove},
        {135, setcde},
        {139, unmonitor},
        {149, rescount},
        {154, cnflist},
    });
    kvsim::register_controls("conf", {{"talk", talk}});
}
