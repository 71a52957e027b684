// The table of board families: rows registered by the family files' static
// initialisers, read by the driver when it starts.
#include "kvsim_board.h"

#include <algorithm>

namespace kvsim {

// Collects what the board families register, for the driver to copy at its start. The table is a
// local static, built at first use, so static initialisers in other files can register in any
// order.
Registry &registry() {
    static Registry r;
    return r;
}

namespace {
// Calls with the same name extend one family; a new name is added at the end, and that order
// settles ties between the driver's rows.
Registry::Family &family(const char *name) {
    auto &fams = registry().families;
    for (auto &f : fams)
        if (f.name == name)
            return f;
    fams.push_back({name ? name : "", {}, {}, {}});
    return fams.back();
}
}  // namespace

void register_rows(const char *name, std::vector<MsgRow> rows) {
    auto &f = family(name);
    for (auto &r : rows)
        f.rows.push_back(std::move(r));
}

void register_ioctls(const char *name, std::vector<IoctlRow> rows) {
    auto &f = family(name);
    for (auto &r : rows)
        f.ioctls.push_back(std::move(r));
}

void register_controls(const char *name, std::vector<ControlRow> rows) {
    auto &f = family(name);
    for (auto &r : rows)
        f.controls.push_back(std::move(r));
}

// A null or repeated name is ignored, so each node is listed once.
void register_node(const char *name) {
    auto &nodes = registry().nodes;
    if (name && std::find(nodes.begin(), nodes.end(), name) == nodes.end())
        nodes.emplace_back(name);
}

void register_journal(const char *node, JournalFn fn) {
    if (node)
        registry().journal_formats.emplace(node, std::move(fn));
}

}  // namespace kvsim
