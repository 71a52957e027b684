// kvsim's journal: one line for every message and ioctl the driver served,
// on every node, appended to the file the catalogue names (journal=PATH on
// a device line, the first one wins) and flushed line by line, so tests and
// scripts can read it while the driver runs.
//
// Lines:
//   NODE CMD IC_LEN HEX                an I_STR ioctl: ic_cmd, the length
//                                      and bytes of its block ("-": none)
//   NODE push MODULE                   an I_PUSH
//   NODE msg HANDLE TYPE IDENT CMD CTLHEX DATAHEX
//                                      a message: handle, cm_msg_type,
//                                      fw_msg_ident (hex), kv_cmd, parts
// A node whose family registered a line of its own (register_journal)
// writes that line for its ioctls instead (the port driver's lines).
#ifndef KVRN_SIM_JOURNAL_H
#define KVRN_SIM_JOURNAL_H

#include "kvsim_board.h"

#include <cstdio>
#include <string>

namespace kvsim {

class Journal {
public:
    Journal() = default;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;
    ~Journal();

    // Opens path for appending; false and *err when it cannot.
    bool open(const std::string &path, std::string *err);
    bool is_open() const { return f_ != nullptr; }

    void ioctl(const Ioctl &io, const IoctlAnswer &a);
    void message(const Msg &m);
    void line(const std::string &text);

private:
    std::FILE *f_ = nullptr;
};

}  // namespace kvsim

#endif
