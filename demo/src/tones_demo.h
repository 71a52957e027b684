// The main job's tone-set step: a tone-set file with a consolidated
// download, named in pbxsetting.txt, applied by the first voice open.
#ifndef KVRN_TONES_DEMO_H
#define KVRN_TONES_DEMO_H

#include <cstdio>
#include <string>

// Writes the tone-set file (one PBX dial tone, consolidated) under the data
// folder of the fixed paths, names it in pbxsetting.txt of the configuration
// folder ($KVRNCFGPATH or the fixed one), then opens the voice channel: that
// first open applies the file. Prints the outcome; 0 when the file was
// applied (vc_TSFStatus 0) with the expected dial-tone debounce and switch.
// Must run in a process whose voice library has not opened a device yet.
int kvrn_tones_demo_run(const std::string &channel, std::FILE *out);

#endif
