// The board kinds of the configuration generator, the kind tables chosen by
// command-line letters or by the firmware files present, the included-models
// and help texts, the question table and the value lists of text answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fp_util.h"

// One row of a kind table: display name, kind code, sample parameter file.
struct KindRow {
    const char *name;  // null ends a table
    uint32_t code;
    const char *parm_file;
    uint32_t reserved;
};

extern const KindRow CCM_Info[], VCXX_Info[], VCX_KTL_Info[], VCXX_KTL_Info[], HD_Info[], PDLX_Info[], RCGX_Info[],
    TTS_Info[], SCCONF_Info[], ISDNCONF_Info[], XLINK_Info[];

// The kind list of the run.
inline constexpr int kMaxKinds = 64;
extern const KindRow *BoardInfo[kMaxKinds];
extern int ConfigTypes;
extern uint32_t BoardsSelected;
void ClearKindList();

void SelectBoardType(uint32_t bit, const KindRow *table);
int SelectBoardsFromFWLs(const char *path);

// Included models and help texts by kind code.
struct ModelsRow {
    uint32_t code;  // 0 ends the table
    const char *text;
};
extern const ModelsRow BNrec[];
const char *IncludedModels(uint32_t code);

struct HelpRow {
    uint32_t code;  // 0xFFFFFFFF ends the table
    const char *const *lines;  // ended by a null line
};
extern const HelpRow HelpMsg[];
extern const char *const Interrupt_HelpMsg[];
// The help lines of a kind: its own text, or the "no help screen" text.
const char *const *HelpFor(uint32_t code);

// ---- value lists (TableEntry rows ended by code 0xFFFF and "") ----
extern const TableEntry EncodingName[], ModtypeName[], ZKMModtypeName[], HdModtypeName[], HdFeModtypeName[],
    ZKMHdFeModtypeName[], ClocksrcName[], LqiModtype[], LqiClocksrc[], EVoiceZkmClocksrc[], FullZkmClocksrc[],
    EVoiceModtype[], ZKMEVoiceModtype[], XLINKClkModetype[], XLINKClkReftype[], PBXTypeName[];

uint32_t GetTableValue(const TableEntry *list, const char *answer);
const char *GetTableString(const TableEntry *list, uint32_t code);

// ---- questions ----
// A checker's verdict: null accepts, kUseRowError rejects with the row's
// error text, any other text rejects with that text.
extern const char kUseRowError[];
using Checker = const char *(*)(uint32_t value);

struct Question {
    uint32_t id;  // 0 ends the table
    const char *noun;
    const char *format;  // "%ld", "%lx", "%s", "%s " or "%c"
    uint32_t min;
    const TableEntry *list;  // for the text questions
    uint32_t max;
    const char *error;
    Checker check;
};
extern const Question Prec[];
const Question *GetQuestion(uint32_t id);
bool IsTextQuestion(const Question *q);

// ---- names shared with the downloader ----
// A firmware-file pattern and the kind table its files choose.
struct FirmwarePattern {
    int pass;  // 1 or 2; 0 ends the table
    const char *product;  // the downloader's product record (type name), or "pbx"
    const KindRow *table;
    uint32_t select;  // the table's selection bit
    uint32_t found;  // the pattern's found bit
};
extern const FirmwarePattern FwlPatterns[];
// The upper-case firmware file names a pattern stands for (a file name
// holding one of them chooses the pattern's kinds).
std::vector<std::string> FirmwarePatternTexts(const FirmwarePattern &p);
extern const char *const PbxFirmwareName[9];  // by PBX type 1 to 9
extern const char kDVoiceAddressKeyword[];
