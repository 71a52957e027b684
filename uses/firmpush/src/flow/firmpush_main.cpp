// The phases of a firmpush run, from the banner to the report, and the
// set-up and close of the configuration and of the system resources. Every
// failing phase ends the run with status 1; a help text ends it with 0; the
// report adds 1 when a board failed.
#include "fp_boardio.h"
#include "fp_config.h"
#include "fp_display.h"
#include "fp_mailbox.h"
#include "fp_flow.h"
#include "fp_passes.h"
#include "fp_publish.h"
#include "fp_resets.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "gpio.h"

namespace {
// Drives one run from the first scan of the command line to the exit status; a set-up phase that
// fails stops the ones after it. FirmpushMain scans the arguments before the configuration is
// read, because they can limit the run to parsing, and ConfigInit replays them through this
// function after the file's own options. The boards are then tested, loaded and reported.
// FirmpushMain does not release the system resources itself, so its caller follows it with
// SysClose, or with ResetFirmpushState before another run in the same process.
int apply_command_lines() {
    // The file's CommandLine words first, then the program's own arguments,
    // so that the command line wins over the file.
    if (GetNumCmdLineOptions() > 1)
        CheckArguments(GetNumCmdLineOptions(), GetCommandLineOption(0));
    return CheckArguments(GetNumProgramArguments(), GetProgramArguments());
}
}  // namespace

int SysInit() {
    if (StartTick() != 0) {
        Logger("\nERROR: cannot start the one second timer\n");
        return 1;
    }
    if (DebugEnabled(DBIT(5))) {
        Logger("\nTimer signal handler setup to receive SIGALRM.");
        Logger("\nUnix Process Alarm Clock started.");
    }
    return 0;
}

int ConfigOnlyInit() {
    InitializeBoardRecords();
    InitializeFileBlocks();
    return GetConfigurationInformation();
}

int ConfigInit() {
    InitializeBoardRecords();
    InitializeFileBlocks();
    QLX_ReInitializeAllSettings();
    if (chkps2()) {
        MicroChannelMachine = 1;
        if (FindMicroChannelBoards() == 0) {
            Logger("\nNo CorvelCard-MC boards found\n");
            return 1;
        }
        if (ParseMicroChannelConfigFile() != 0)
            return 1;
        ConfigureMicroChannelBoards();
    } else {
        const int r = GetConfigurationInformation();
        if (r != 0) {
            // The result 32768 still has the driver files written, but it is returned like the
            // other errors, so FirmpushMain ends with status 1.
            if (r == 32768)
                CreateDriverConfigurationFiles();
            return r;
        }
        if (GetDebugOptions()[0])
            ProcessDebugOptions(GetDebugOptions());
        apply_command_lines();
    }
    CreateDriverConfigurationFiles();
    CalculateMilliseconds(DebugEnabled(DBIT(5)));
    const int passed = TestAllBoards();
    if (passed == 0) {
        Logger("\n\nWCQ0010:Warning No Corvel Board(s) found - check system configuration\n");
        return 1;
    }
    if (passed < 0)
        return 1;
    if (!MicroChannelMachine)
        CreatePortList();
    InitializeSRAMPointers();
    InitializeBriScRecords();
    return 0;
}

int ConfigClose(int status) {
    if (DebugEnabled(DBIT(4)))
        Logger("\nOutputting Configuration data");
    // A failed close only raises the status; both writers below still run.
    if (CloseConfigurationFiles() != 0)
        status = 1;
    MakeOldStyleCFGfile();
    OutputKelvarinConfigFile();
    return status;
}

int SysClose(int status) {
    StopTick();
    DisplayNumberOnBriBrackets();
    ClearFeatureNames();
    DisableFbamBoards();
    for (BoardRecord &b : BoardData)
        FreeBoardNameLists(&b);
    ResetGlobalVariables();
    CfgData_ResetGlobalVariables();
    CloseLogFile();
    EndProgramTiming();
    return status;
}

int FirmpushMain(int argc, char **argv) {
    const int saved = SetCommandLineOptions(argc, argv);
    DetermineQuietStatus(argc, argv);
    DisplayProgramName();
    if (saved != 0) {
        Logger("\nERROR: Too many command line arguments (at most %d)\n", kMaxCmdArgs - 1);
        return 1;
    }
    if (DetermineConfigFilePath() != 0)
        return 1;
    const int args = CheckArguments(argc, argv);
    // Only the lowest bit becomes the exit status: a result of 1 ends the run with 1, a result of
    // 2 ends it with 0.
    if (args > 0)
        return args & 1;
    if (OnlyDoConfigParsing)
        return ConfigOnlyInit() != 0 ? 1 : 0;
    CreateStorageDataTypes();
    if (SysInit() != 0)
        return 1;
    if (ReadBoardFile() != 0)
        return 1;
    if (ConfigInit() != 0)
        return 1;
    LoadBoards(0, 7);
    int status = ConfigClose(0);
    AddPrivateInfoToCoffer();
    CollectUsedIdsData();
    VerifySerialNumberOfLEDBoards();
    AssignIdsToLEDBoards();
    // Option -Gd sets this flag to stop after the boot file, and the board file is then not
    // written.
    if (!DebugEnabled(DBIT(28)))
        WriteBoardFile();
    // The bitwise or evaluates both sides, so the report is printed even when ConfigClose returned
    // 1.
    return status | ReportStatus();
}

void ResetFirmpushState() {
    // SysClose goes first because it still walks BoardData to free the name lists, and the first
    // reset in the table initializes those records.
    SysClose(0);
    for (const ModuleReset *m = kModuleResets; m->reset; ++m)
        m->reset();
}
