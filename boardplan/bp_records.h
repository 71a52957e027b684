// The board records of the answers, the dialogue values they are read with,
// the defaults offered at each prompt and the checks of a number answer.
#pragma once

#include <cstdint>

#include "bp_tables.h"

inline constexpr uint32_t kNone = 0xFFFFFFFF;
inline constexpr int kMaxBoards = 48;

struct CfgBoard {
    uint32_t code;
    uint32_t number;
    const char *name;
    uint32_t port_id;
    uint32_t irq;
    uint32_t base_slot;
    uint32_t bus_slots;
    uint32_t module_type;
    uint32_t clock_source;
    uint32_t front_end;
    uint32_t address;
    const char *parm_file;
    uint32_t encoding;
    uint32_t pbx_type;
    // Which values the operator answered (the derivation keeps them).
    bool asked_module_type;
    bool asked_encoding;
};
extern CfgBoard Board[kMaxBoards + 1];
extern int PhysBoards;
void ClearBoardRecords();

// Dialogue values the checks and the writer read.
extern uint32_t HdwIrq, NetIrq, PgmIrq, PgmAddr;
extern int SelectedBustype;
extern uint32_t TDBusEncoding;
extern uint32_t XlinkClockMode, XlinkClockRef;
extern bool InstallMode, Comptb, needBackupFile, needHdwIrq, NewFile, ExistPci, ParmFilesShown;

// ---- defaults ----
struct BoardDefaults {
    uint32_t code;  // 0 ends the table
    uint32_t irq, base_slot, module_type, clock_source, front_end, address, pbx_type;
};
extern const BoardDefaults board_defaults[];

uint32_t ManageIntDefault(uint32_t code, uint32_t id, uint32_t value, int operation);
uint32_t GetIntDefault(uint32_t code, uint32_t id);
void SetIntDefault(uint32_t id, uint32_t value);
void ResetIntDefaults();
const char *GetDefaultString(uint32_t id, uint32_t value);

// ---- checks ----
extern const uint32_t CorvelCardAddr[];
// Checks a number answer as read (range first, so nothing is narrowed
// before it is known to fit); true accepts, false has printed why.
bool ValueCheck(const Question *row, int64_t value);
const char *chk_net_irq(uint32_t v);
const char *chk_hw_irq(uint32_t v);
const char *chk_evoice_irq(uint32_t v);
const char *chk_qlx_irq(uint32_t v);
const char *chk_port(uint32_t v);
const char *chk_net_port(uint32_t v);
const char *chk_qlx_id(uint32_t v);
const char *chk_fixed_addr(uint32_t v);
const char *chk_corvel_addr(uint32_t v);
const char *chk_evoice_addr(uint32_t v);
const char *chk_span_addr(uint32_t v);
const char *chk_zkm_slots(uint32_t v);
int CheckForConflict(uint32_t mask, uint32_t value);
const char *AddressCheck(uint32_t mask, uint32_t address);
