// The program's course: command line, intro screen, the configuration-file
// probe, the cycles of questions, the backup and the new file.
#include <cstdio>

#include "bp_dialogue.h"
#include "bp_writer.h"

// The steps hand results on through globals: SetConfigPaths fills ConfigFile, the probe sets
// NewFile, and both, with needBackupFile, steer the backup and the writing. InstallMode skips the
// start screen. On that screen Q or q ends the run with status 1, and another key goes on.
void ShowInitialScreen() {
    std::printf("%sKelvarin Configuration File Generator\n", PromptOffset);
    std::printf("%s", PromptOffset);
    KelvarinVersion(1, 0, 0x05000006);
    std::printf("%sCopyright Kelvarin Systems. All rights reserved.\n\n\n\n\n", PromptOffset);
    std::printf("%s[Type 'Q' at any prompt to exit]\n", PromptOffset);
    std::printf("%s[Type '?' at any prompt for help]\n\n\n\n", PromptOffset);
    std::printf("%sPress <return> to begin...\n", PromptOffset);
    const int c = ReadKey();
    if (c == 'Q' || c == 'q') {
        std::fflush(stdout);
        std::exit(1);
    }
}

int boardplan_main(int argc, char **argv) {
    if (chkargs(argc, argv)) {
        PrintUsage();
        return 1;
    }
    SetConfigPaths();
    if (!InstallMode)
        ShowInitialScreen();
    clearscrn();
    char dir[] = "";
    std::string name = ConfigFile;
    NewFile = FindFile(0, nullptr, dir[0] ? dir : nullptr, name.data()) != 0;
    QueryUser();
    // The backup must come first: MakeNewCFGfile then reads the old text from ConfigBack and
    // renames the new file over ConfigFile.
    if (!NewFile && needBackupFile)
        backup_cfg();
    MakeNewCFGfile();
    cfg_exit(0);
}
