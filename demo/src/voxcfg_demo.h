// The main job's step after firmpush: every voice board that the driver
// configuration file .voxcfg names, and each of its channels, opened with
// vc_open and closed again.
#ifndef KVRN_DEMO_VOXCFG_DEMO_H
#define KVRN_DEMO_VOXCFG_DEMO_H

#include <cstdio>

// 0 when the file names at least one voice board and every board and
// channel opened; 1 otherwise.
int kvrn_voxcfg_demo_run(const char *voxcfg_path, std::FILE *out);

#endif
