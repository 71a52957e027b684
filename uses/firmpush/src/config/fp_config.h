// The configuration file's meaning: the handler state shared by the keyword
// handlers and the section and board-line actions, the option lists, the
// keyword table, the board kinds of the TYPE field, board creation and
// completion, the grammar and its front end; and the two writers of the
// configuration back to a file, which run the keyword table's outputs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "fp_board.h"
#include "fp_parse.h"

// ---- handler state ----
extern BoardRecord *CurrBoard;
extern uint32_t ParameterLevel;
extern unsigned char UsingSections;
extern unsigned char AutomaticDownload;
extern uint16_t ExplicitSettingFlags;
extern unsigned char PortOptionRead;
extern uint16_t LastSkipped;
extern uint16_t LastIoPort;
extern uint16_t IoPortType;
extern uint16_t LastAddress;
extern unsigned char QLX_IrqTerm;
extern unsigned char ForceToSameAddress;
extern unsigned char NOISABUS;
extern unsigned char SortByAddressAndId;
extern unsigned char OnCcmLine;  // the current board line began with CCM
void ResetHandlerState();

// The model-named keywords of the four-channel boards.
extern const char kSegmentAddressKeyword[];
extern const char kResourceKeyword[];

// ---- option lists ----
enum : uint16_t {
    kListModType = 0,
    kListClockSource = 1,
    kListTimeSlots = 2,
    kListSignalling = 3,
    kListEncoding = 4,
    kListIsdn = 5,
    kListBusType = 6,
    kListIsaBus = 7,
    kListXmitAlarm = 8,
    kListSpeakerphone = 9,
    kListYesNo = 10,
    kListFrontEnd = 11,
    kListConf = 12,
    kListArea = 13,
    kListSignallingOut = 14,
    kListTdbusClock = 15,
    kListXlinkMode = 16,
    kListXlinkRef = 17,
    kListIgnore = 18,
    kListDownload4 = 19,
    kListPrimarySource = 20,
    kListSecondarySource = 21,
    kListNetrefSource = 22,
};
const char *const *GetCfgParmList(uint16_t id);
const char *GetBootCommandFieldName(uint16_t id);
const char *GetBootCommandSettingName(uint16_t id, uint32_t value);
const char *GetSectionName(uint32_t device_type);
int GetExtendedOption(uint16_t list, uint8_t *value);

// ---- keyword table ----
using CfgOutGlobal = void (*)();
using CfgOutBoard = void (*)(BoardRecord *);
struct CfgParamEntry {
    const char *keyword;
    uint32_t cls;
    ParseAction global_handler;
    ParseAction board_handler;
    CfgOutGlobal global_output;
    CfgOutBoard board_output;
    const char *help;
};
extern const CfgParamEntry CfgParamTable[];
const CfgParamEntry *FindCfgParameter(const char *keyword);
int RunCfgParamProcFunc(const char *keyword, uint32_t level, int *result);
int RunAllCfgParamOutFuncs(uint32_t level, BoardRecord *board);
void DisplayParameterList();
int do_process_config_param();

// ---- keyword handlers named by the grammar ----
int do_tdbus_hd();
int do_tdbus_addr();
int do_tdbus_irq();
int do_primary_master();
int do_secondary_master();
int do_netref1_provider();
int do_clocksrc();
int do_pmasterclksrc();
int do_smasterclksrc();
int do_netref1provider_source();
int do_isa_bus();
int do_encode();
int do_country();
int do_prm_feature();
int do_download_only();
int do_skip_boards();
int do_opt_sort();
int do_parm();
int do_fwl_feature();
int do_tslot();
int do_modtype();
int do_numts();
int do_sigtype();
int do_frontend();
int do_pass();
int do_dnld();
int do_dbdnld();
int do_autodbdnld();
int do_name();
int do_featmask();
int do_defmask();
int do_dchan_bid();
int do_isdn();
int do_interface_id();
int do_conf();
int do_pid();
int do_dbid();
int do_numvb();
int do_pci_board_id();

// ---- board kinds, creation and completion ----
struct BoardKind {
    uint32_t device_type, flags, extension_pass, runtime_pass;
};
struct AtBoardRow {
    const char *name;
    const char *alt_name;
    uint32_t class_code;
    const BoardKind *kind;
    uint8_t segment_count;
};
extern const AtBoardRow AtBoardInfo[];
const AtBoardRow *FindBoardKind(const char *value);

const char *CheckAddress(uint16_t segment, uint32_t device_type, uint32_t check32k);
BoardRecord *CreateKx8DBoard(uint16_t segment);
void InitializeKx8DBoard(BoardRecord *board, uint16_t segment);
BoardRecord *CreateQlxBoard(uint16_t id);
BoardRecord *CreateIoPortBoard(uint16_t port, uint16_t kind);
void SetIoPortBoardType(uint16_t port, uint16_t kind);
void SetLastSramAddress(uint16_t segment);
int PortRange();
int AddressRange();
int WrapUpBoardConfigInfo(BoardRecord *board);
int VerifyConfigFileInfo();

// Section and board-line actions and fields.
int do_FirmpushGlobal();
int do_initial_addr();
int do_initial_id();
int do_initial_port();
int do_initial_pci();
int do_srb();
int do_ccm();
int do_slot();
int do_end_of_line();
int do_end_of_id_line();
int do_type();
int do_addr();
int do_irq();
int do_id();
int do_port();

// ---- grammar and front end ----
extern const ParseState ConfigStateList[];
extern const char *const ConfigTokList[];
int RecognizeColon(int on);
int RecognizeDash(int on);
extern int32_t InitialConfigState;
extern unsigned char InputFromConfigFileOnly;
extern unsigned char NewConfigFile;
inline constexpr unsigned kConfigFileSize = 100;
extern char ConfigFile[kConfigFileSize];
int GetConfigurationInformation();
int ParseMicroChannelConfigFile();
int ParseConfigFile();
void ForceConfigFileInput();
// 0, or 1 (reported) when the name does not fit.
int OverrideDefaultConfigFile(const char *name);
void ResetFrontEnd();

// Handlers reached only through the keyword table.
int do_xlinkclockmode();
int do_xlinkclockref();
int do_bustype();
int do_command_line();
int do_debug_options();
int do_logfile();
int do_dnld2();
int do_parm2();
int do_xmit_net_alarm();
int do_spmode();
int do_ignore();
int do_bri_L2_access();
int do_bri_net_sta();
int do_isdn_protocol();
int do_isdn_prot2();
int do_CQAddress();
int do_CQPorts();
int do_CCMPorts();
int do_SegmentBoardAddress();
int do_VHWInterrupt();
int do_pci_brd_type();
int do_pci_bus_num();
int do_pci_slot_num();

// ---- configuration-file writers ----
int SetKelvarinCfgOutputName(const char *text);
int EnableOldStyleConfigFile(const char *text);
void MakeOldStyleCFGfile();
void OutputKelvarinConfigFile();
void SetFamilyName(BoardRecord *board);
void SetDeviceName(BoardRecord *board);
int cfg_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writer primitives, used by the output functions of the keyword table.
void AddParam_String(const char *keyword, const char *text);
void AddParam_HexWord(const char *keyword, uint32_t v);
void AddParam_Hex_x_Word(const char *keyword, uint32_t v);
void AddParam_DecimalWord(const char *keyword, int v);
void AddParam_PosDecimalWord(const char *keyword, int v);
void AddParam_HexAddress(const char *keyword, uint32_t segment);
void AddParam_ListElement(uint16_t list_id, uint32_t value);
void AddParam_PortList(const char *keyword, uint32_t device_type);
void AddParam_AddressList(const char *keyword, uint32_t device_type);
void AddParam_LinkedList(const char *keyword, const NameListEntry *list);
void AddParam_FwlFeatures(NameListEntry *list);
void ResetWriterState();
// Shared by the two writers.
FILE *OpenNewConfigFile(const char *name);
void WriteNewHeader();
const char *OldStyleConfigFileName();
void SetConfigOutputStream(FILE *stream);
