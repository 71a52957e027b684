// The keyword table of the configuration file's sections: for every keyword
// its handlers for the global and the board level, its output functions for
// the configuration-file writer and its help line. The table's order is the
// order in which the writer writes the keywords.
#include <cstring>

#include "fp_config.h"
#include "outputs.h"

namespace {
// Ties each configuration keyword to the functions that read and write it, and dispatches to them.
// For a line in a section, do_process_config_param takes the keyword from the tokenizer,
// RunCfgParamProcFunc finds its row and runs the handler for the current level, and that handler
// reads the value itself. For writing, RunAllCfgParamOutFuncs walks the same table and calls the
// output functions of one level. Level 0 is the global section and level 1 a board section.
constexpr uint32_t C0 = 0, C1 = 0x10000, C2 = 0x20000, C4 = 0x40000, C8 = 0x80000, C12 = 0x120000;
}  // namespace

// Row for a firmware feature switch: the same handler serves both levels, and all such rows share
// one pair of output functions. The shared board output function is what RunAllCfgParamOutFuncs
// compares against, so a feature row given another one would be run at its own place in the table.
#define FWL(name, cls, help)                                                                                           \
    { name, cls, do_fwl_feature, do_fwl_feature, ogl_fwl_feature, obd_fwl_feature, help }

// The four function columns are global handler, board handler, global output and board output. A
// null handler together with a null output makes the keyword an error at that level, as for PASS
// in the global section. A null handler with an output function makes the keyword accepted but
// without effect, as for CSP_Enabled in a board section. A null help text keeps the keyword off
// the help screen. Searches stop at the row with the null keyword, so it must stay last.
const CfgParamEntry CfgParamTable[] = {
    {"QLXAddress", C1, do_tdbus_addr, nullptr, ogl_tdbus_addr, nullptr, "Address of QLX boards, e.g. D0000"},
    {"Tessel/HD", C0, do_tdbus_hd, nullptr, nullptr, nullptr,
     "YES = check for TESSEL/HD boards (default); N = no check"},
    {"Check_32K_Memory", C0, do_tdbus_hd, nullptr, nullptr, nullptr, nullptr},
    {"TDbusClockMaster", C2, do_primary_master, nullptr, ogl_tdbus_master, nullptr,
     "ID number of board providing clock for TDbus, may be NONE"},
    {"TDbusClockMasterSource", C0, do_clocksrc, nullptr, ogl_tdbusclksrc, nullptr,
     "TDbus clock source - NONE, INDEPENDENT, LOOP or EXPANSION"},
    {"XlinkClockMode", C0, do_xlinkclockmode, do_xlinkclockmode, nullptr, nullptr,
     "Xlink board clock mode - MASTER, SLAVE or FALLBACK_MASTER"},
    {"XlinkClockReference", C0, do_xlinkclockref, do_xlinkclockref, nullptr, nullptr,
     "Xlink board clock reference - INTERNAL, TDBUS, XLINKBUS_CLOCK or EXTERNAL_CLOCK"},
    {"PrimaryMaster", C2, do_primary_master, nullptr, ogl_primary_master, nullptr,
     "Primary Master <Board Id>, AUTOMATIC, NONE"},
    {"PrimaryMasterClockSource", C0, do_pmasterclksrc, nullptr, ogl_pmasterclksrc, nullptr,
     "Primary Master Clock Source - INTERNAL, EXTERNAL1 or NETREF1"},
    {"SecondaryMaster", C2, do_secondary_master, nullptr, ogl_smaster, nullptr, "Secondary Master <Board Id>, NONE"},
    {"SecondaryMasterClockSource", C0, do_smasterclksrc, nullptr, ogl_smasterclksrc, nullptr,
     "Secondary Master Clock Source - INTERNAL, EXTERNAL1 or NETREF1"},
    {"Netref1Provider", C2, do_netref1_provider, nullptr, ogl_netref1provider, nullptr,
     "Network reference signal provider - <Board Id>, NONE"},
    {"Netref1ProviderSource", C0, do_netref1provider_source, nullptr, ogl_netref1provider_source, nullptr,
     "Source where Network reference signal provider derives the signal from - INTERNAL or EXTERNAL1"},
    {"CSP_Enabled", C2, nullptr, nullptr, nullptr, obd_fCSP_Enabled,
     "Read-only field that indicates whether board is CSP-enabled"},
    {"CSPExtraTimeSlot", C2, nullptr, do_fwl_feature, nullptr, obd_fwl_feature,
     "Indicates whether CSP TD bus time slots will be assigned"},
    FWL("EC_Resource", C2, "ON = Configure board as an Echo Cancellation resource"),
    {"BusType", C0, do_bustype, do_bustype, ogl_bustype, obd_bustype, "NONE ZKM TDBUS H100"},
    {"ClockSource", C0, nullptr, do_clocksrc, nullptr, obd_clocksrc,
     "Valid settings: NONE, INDEPENDENT, LOOP or EXPANSION"},
    {"CommandLine", C2, do_command_line, nullptr, nullptr, nullptr, "Specifies command line options"},
    {"Country", C2, do_country, do_country, ogl_country, obd_country,
     "2 character international country code, e.g., DE, JP, US"},
    {kSegmentAddressKeyword, C1, do_SegmentBoardAddress, do_SegmentBoardAddress, ogl_SegmentBoardAddress,
     obd_SegmentBoardAddress, "Address of Kx8D four channel boards, e.g. D0000"},
    FWL(kResourceKeyword, C2, "ON = route data to TDbus; OFF = route data to front end"),
    {"DebugOptions", C2, do_debug_options, nullptr, nullptr, nullptr, "Specifies debugging option letters"},
    {"Defmask", C4, nullptr, do_defmask, nullptr, nullptr, nullptr},
    {"DownloadOnly", C1, do_download_only, nullptr, nullptr, nullptr, "Used to select a subset of boards to download"},
    {"Featmask", C4, nullptr, do_featmask, nullptr, nullptr, nullptr},
    {"Feature", C2, do_prm_feature, do_prm_feature, nullptr, nullptr, nullptr},
    {"Features", C2, do_prm_feature, do_prm_feature, ogl_prm_features, obd_prm_features,
     "Feature strings separated by commas"},
    {"FirmwareFile", C12, nullptr, do_dnld, nullptr, obd_dnld,
     "Used to specify a firmware file other than the default"},
    {"FirmwareFile2", C12, nullptr, do_dnld2, nullptr, obd_dnld2,
     "Used to specify a firmware file other than the default for second span"},
    {"FrontEnd", C0, do_frontend, do_frontend, ogl_frontend, obd_frontend, "Analog or Digital"},
    FWL("g726_std", C2, "ON = Enable the G.726 voice coder"),
    FWL("Halvex", C0, "Set to ON to enable Halvex echo cancellation"),
    {"IgnoreMissingBoards", C0, do_ignore, do_ignore, ogl_ignore, obd_ignore,
     "YES or NO; YES will supress errors for uninstalled boards"},
    {"ISABusWidth", C0, do_isa_bus, nullptr, ogl_isa_bus, nullptr,
     "8-BIT = 8 bit data access (default); 16-BIT = 16 bit access; NONE = no ISA bus"},
    FWL("KATAKANA", C2, "ON = use the Katakana fonts of the Kx8D display boards"),
    {"LogFile", C12, do_logfile, nullptr, nullptr, nullptr, "Logs screen output to specified file"},
    {"PASS", C2, nullptr, do_pass, nullptr, nullptr, nullptr},
    {"ParameterFile", C12, do_parm, do_parm, ogl_parm, obd_parm,
     "Name of parameter file for all boards; e.g., SPANTKI.PRM"},
    {"ParameterFile2", C12, nullptr, do_parm2, nullptr, nullptr,
     "parameter file for the second trunk of a two trunk board"},
    {"PCMEncoding", C0, do_encode, do_encode, ogl_encode, obd_encode,
     "Encoding for TDbus or ZKM: AUTOMATIC, ULAW or ALAW"},
    {"ZKMBaseTimeslot", C2, nullptr, do_tslot, nullptr, obd_tslot,
     "Starting timeslot for an individual ZKM board, e.g. 9"},
    {"ZKMModuleType", C0, nullptr, do_modtype, nullptr, obd_modtype,
     "RESOURCE, NETWORK or TDBUS (valid in board sections only)"},
    {"ZKMSignalling", C0, do_sigtype, do_sigtype, ogl_sigtype, obd_sigtype, "CEPT, ESF, SEPARATE or D4"},
    {"SkipBoards", C1, do_skip_boards, nullptr, nullptr, nullptr, "Used to exclude one or more boards from a download"},
    {"SortByFilePosition", C0, do_opt_sort, nullptr, nullptr, nullptr,
     "YES or NO; if YES, boards are named by file order"},
    {"TotalBusTimeSlots", C0, do_numts, do_numts, ogl_numts, obd_numts,
     "24, 32, 512, 1024 or 2048;  used to select bus speed"},
    {"VoiceResourceName", C2, nullptr, do_name, nullptr, obd_name,
     "Overrides board's base voice name (i.e., \"vcxx\" or \"VOX\")"},
    {"PciID", C1, nullptr, do_pci_board_id, nullptr, obd_pci_board_id, nullptr},
    {"PciBoardType", C4, nullptr, do_pci_brd_type, nullptr, obd_pci_brd_type, nullptr},
    {"PciBusNumber", C8, nullptr, do_pci_bus_num, nullptr, obd_pci_bus_num, nullptr},
    {"PciSlotNumber", C8, nullptr, do_pci_slot_num, nullptr, obd_pci_slot_num, nullptr},
    {"DChannelBoardId", C4, nullptr, do_dchan_bid, nullptr, nullptr,
     "For ISDN boards.  Valid value: ID number of another board"},
    {"ISDNInterfaceId", C4, nullptr, do_interface_id, nullptr, nullptr, "Interface identifier (For ISDN board only)"},
    {"ISDNProtocol", C2, do_isdn_protocol, do_isdn_protocol, ogl_isdn_protocol, obd_isdn_protocol,
     "Name of an installed ISDN protocol"},
    {"ISDNProtocol2", C2, nullptr, do_isdn_prot2, nullptr, obd_isdn_prot2,
     "ISDN protocol for the second trunk of a two trunk board"},
    {"BriLayer2Access", C0, do_bri_L2_access, do_bri_L2_access, nullptr, nullptr,
     "YES: Enable Layer 2 Access; NO: Call Control (default)"},
    {"BriNetworkStations", C2, do_bri_net_sta, do_bri_net_sta, nullptr, nullptr,
     "Comma-separated list of station numbers, or ALL, or NONE"},
    {"DbFirmwareFile", C12, nullptr, do_dbdnld, nullptr, obd_dbdnld,
     "Specifies 4-chan Daughterboard firmware other than default"},
    {"PBXSwitch", C12, nullptr, do_dbdnld, nullptr, obd_PBXswdnld, "Specifies PBX switch name other than default"},
    {"Download4ChanDb", C0, do_autodbdnld, do_autodbdnld, ogl_autodbdnld, obd_autodbdnld,
     "YES or NO: download the Kx8D four channel daughterboards"},
    {"SpeakerphoneMode", C0, do_spmode, nullptr, ogl_spmode, nullptr,
     "ON or OFF: speakerphone mode of the Kx8D daughterboards"},
    {"CorvelCardAddress", C1, do_CQAddress, do_CQAddress, ogl_CQAddress, nullptr,
     "Shared memory address of CorvelCards, e.g. D0000"},
    {"CorvelCardInterrupt", C8, do_VHWInterrupt, nullptr, nullptr, nullptr, "Interrupt for CorvelCards, e.g. 5"},
    {"CorvelCardPorts", C1, do_CQPorts, nullptr, ogl_CQPorts, nullptr,
     "I/O ports of CorvelCards, e.g. 300 - 318 or 300, 310"},
    {"CCMPorts", C1, do_CCMPorts, nullptr, ogl_CCMPorts, nullptr, "I/O ports of CCM boards, e.g. 340, 350"},
    {"Conf", C0, nullptr, do_conf, nullptr, obd_conf, nullptr},
    FWL("DUMP8K", C2, nullptr),
    FWL("DUMP32K", C2, nullptr),
    FWL("DUMP64K", C2, nullptr),
    FWL("DUMP_X_MEM", C2, nullptr),
    FWL("DUMP_Y_MEM", C2, nullptr),
    {"TransmitNetAlarm", C0, do_xmit_net_alarm, do_xmit_net_alarm, ogl_xmit_net_alarm, obd_xmit_net_alarm,
     "Specifies an alarm type to transmit after download"},
    {"PID", C1, nullptr, do_pid, nullptr, nullptr, nullptr},
    {"DBID", C4, nullptr, do_dbid, nullptr, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};
#undef FWL
// Adding or removing a row stops the build here until the count is adjusted. The help display
// sorts at most 200 rows, so a table grown beyond that needs its limit raised as well.
static_assert(sizeof CfgParamTable / sizeof CfgParamTable[0] == 76, "75 keywords and the end row");

// The comparison ignores case and the first match wins, so a second row with the same keyword
// would never be reached. Returns null for an unknown keyword.
const CfgParamEntry *FindCfgParameter(const char *keyword) {
    for (const CfgParamEntry *e = CfgParamTable; e->keyword; ++e)
        if (stricmp(e->keyword, keyword) == 0)
            return e;
    return nullptr;
}

// Gives two separate answers: the return value says whether the keyword exists (1 = unknown), and
// *result says how its handler fared. The caller needs them apart, since only an unknown keyword
// gets a suggestion of the closest one.
int RunCfgParamProcFunc(const char *keyword, uint32_t level, int *result) {
    const CfgParamEntry *e = FindCfgParameter(keyword);
    *result = 0;
    // *result is still 0 here, so it means nothing until the return value has been checked.
    if (!e)
        return 1;
    if (level == 0) {
        if (e->global_handler)
            *result = e->global_handler();
        else if (!e->global_output) {
            // Reached only if the row has neither a handler nor an output function for the global
            // level. ClockSource is such a case: it belongs in board sections, and a global line
            // with it ends here.
            cfg_error_str(0, "Parameter not valid in global section", keyword);
            *result = 1;
        }
    } else if (level == 1) {
        if (e->board_handler)
            *result = e->board_handler();
        else if (!e->board_output) {
            // CSP_Enabled does not come here although it has no board handler: its output function
            // shows that the writer can put it in a board section. Such a line is passed over with
            // result 0, so a written file can be read back without an error.
            cfg_error_str(0, "Parameter not valid in board level section", keyword);
            *result = 1;
        }
    } else {
        // The keyword itself was found, so the function still returns 0 and reports the bad level
        // through *result alone.
        cfg_error(0, "INTERNAL FIRMPUSH ERROR! - bad level type");
        *result = 1;
    }
    return 0;
}

// Level 0 ignores board; level 1 hands it to each output function unchecked, so the caller must
// supply the board to be written. Returns 1 only for a level other than these two.
int RunAllCfgParamOutFuncs(uint32_t level, BoardRecord *board) {
    if (level == 0) {
        for (const CfgParamEntry *e = CfgParamTable; e->keyword; ++e)
            if (e->global_output)
                e->global_output();
        return 0;
    }
    if (level == 1) {
        // obd_fwl_feature stands in many rows but receives only the board, not the keyword, so
        // calling it row by row would repeat the same call. It is left out of the walk.
        for (const CfgParamEntry *e = CfgParamTable; e->keyword; ++e)
            if (e->board_output && e->board_output != obd_fwl_feature)
                e->board_output(board);
        // One call covers all the feature rows. The firmware features therefore come after the
        // other board keywords, wherever their rows stand in the table.
        obd_fwl_feature(board);
        return 0;
    }
    Logger("\nINTERNAL FIRMPUSH ERROR! - bad level type\n");
    return 1;
}

// Expects the keyword to be the token read last and its value still unread, because the handler
// fetches the value itself. ParameterLevel must already match the section the line is in.
int do_process_config_param() {
    char word[kTokenMax + 1];
    // The keyword is copied before the handler runs, as the handler moves the tokenizer on and the
    // messages below still need the word.
    std::strcpy(word, GetPreviousToken());
    int result = 0;
    if (RunCfgParamProcFunc(word, ParameterLevel, &result) != 0) {
        cfg_error_str(0, "Invalid parameter name", word);
        DisplayClosestKeyword(word);
        return 1;
    }
    // Handlers fail with different nonzero codes, for instance 1 or 2 from read_irq; callers here
    // see just 0 or 1.
    return result != 0 ? 1 : 0;
}
