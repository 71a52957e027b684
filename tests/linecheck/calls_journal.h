// The ISDN commands the boards received, read from the kvsim journal, and
// the unsolicited trunk and ISDN messages a test makes the boards send.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IsdnCommand {
    uint32_t handle;
    unsigned sub;  // the ISDN command (header byte 6)
    std::string data;  // the data part in hex, "-" when absent
};

// Every ISDN command (kv_cmd 5) of the journal text, in order.
std::vector<IsdnCommand> journal_commands(const std::string &journal);
// The handles that received command sub.
std::vector<uint32_t> handles_of(const std::vector<IsdnCommand> &cmds, unsigned sub);

// Makes the trunk board of handle report alarm code (event 0x2049); the
// number of streams reached.
int raise_trunk_alarm(uint32_t handle, uint8_t code);
