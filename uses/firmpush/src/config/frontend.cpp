// The configuration front end: finds the configuration file, runs the
// engine over it with the configuration grammar and completes the board
// records afterwards.
#include <cstdio>
#include <cstring>

#include "fp_config.h"
#include "handler_util.h"
#include "fp_util.h"

// Both entry points, GetConfigurationInformation and ParseMicroChannelConfigFile, lead to
// ParseConfigFile, which returns 0 only when the file was found, parsed and verified. They share
// ConfigFile as the name and InitialConfigState as the grammar's starting state, so a new name has
// to be set before either one is called.
int32_t InitialConfigState = 0;
unsigned char InputFromConfigFileOnly = 0;
unsigned char NewConfigFile = 0;
char ConfigFile[kConfigFileSize] = "kelvarin.cfg";

void ForceConfigFileInput() { InputFromConfigFileOnly = 1; }

int OverrideDefaultConfigFile(const char *name) {
    if (!CopyBounded(ConfigFile, sizeof ConfigFile, name)) {
        Logger("\nERROR: configuration file name longer than %u characters: %s\n", kConfigFileSize - 1, name);
        return 1;
    }
    NewConfigFile = 1;
    return 0;
}

int ParseConfigFile() {
    // ConfigFile is both the name to look for and the result buffer, so the open and the messages
    // below use what the search left there.
    if (FindFile(0, ConfigFile, nullptr, ConfigFile, sizeof ConfigFile) != 0)
        return 1;
    FILE *f = std::fopen(ConfigFile, "r");
    if (!f)
        return cfg_fail_str("Unable to open configuration file", ConfigFile);
    Logger("\nUsing %s to configure Kelvarin Boards\n", ConfigFile);
    RecognizeColon(1);
    RecognizeDash(1);
    int result = ParseFile(f, ConfigStateList, ConfigTokList, InitialConfigState);
    if (result == 0)
        result = VerifyConfigFileInfo();
    std::fclose(f);
    if (DebugEnabled(DBIT(5)))
        Logger("\nfinished config - %d board lines read", GetNumBoards());
    return result;
}

int GetConfigurationInformation() {
    if (DebugEnabled(DBIT(2)))
        SetParsingDebug(1);
    return ParseConfigFile();
}

int ParseMicroChannelConfigFile() {
    if (!NewConfigFile)
        return 0;
    // State 7 expects SLOT lines; going back to 0 afterwards keeps a later ordinary parse on the
    // normal layout.
    InitialConfigState = 7;
    const int r = ParseConfigFile();
    InitialConfigState = 0;
    return r;
}

void ResetFrontEnd() {
    InitialConfigState = 0;
    InputFromConfigFileOnly = 0;
    NewConfigFile = 0;
    std::strcpy(ConfigFile, "kelvarin.cfg");
}
