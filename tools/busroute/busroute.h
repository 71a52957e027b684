// busroute: gives the boards of the voice configuration file their bus
// transmit time slots. The program's code; main.cpp only calls
// busroute_main, which the tests call too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace busroute {

// Work bits of the request.
inline constexpr uint32_t kModeDigital = 0x01;  // -d: trunk spans, station and conferencing boards
inline constexpr uint32_t kModeVoice = 0x02;  // -v: voice channels
inline constexpr uint32_t kModeAnalog = 0x04;  // -a (and -l): analog front ends
inline constexpr uint32_t kModeListen = 0x08;  // -l: join voice channels and their front ends

inline constexpr int kBusSlots = 2048;
// The tool's time-slot password, passed by every assignment and release.
inline constexpr unsigned short kPassword = 0x5B17;

// The assignment request: work bits, the next free slot and the last slot
// that may be taken (it grows by one for each echo-cancel reference slot).
struct AssignTx {
    uint32_t mode = 0;
    int base = 0;
    int top = -1;
};

// One line of .voxcfg as busroute reads it; one record serves the whole
// file, each line overwriting only the fields it supplies.
struct VoxCfgInf {
    char vox_name[32];
    uint16_t vox_nchn;
    uint16_t vox_prot;
    char vox_subdev[32];
    uint32_t vox_physaddr;
    uint32_t vox_smemlen;
    int32_t vox_port;
    char vox_type[32];
};

// What reading a line gave: the number of fields read (0: none, the line
// is skipped), or -1 when a text field is longer than 31 characters.
inline constexpr int kFieldTooLong = -1;
int read_voxline(const char *line, VoxCfgInf &rec);
// True for a comment line (first character '#', a blank or a line feed).
bool is_comment(const char *line);

// A run's stop with an exit status (thrown below busroute_main).
struct Exit {
    int status;
};

// The state of one run.
struct Run {
    AssignTx req;
    unsigned error = 0;  // errors written to the error log
    char voxcfg[512] = {};
    char errlog[512] = {};
    char sctsbase[512] = {};
};

// The command line into req; 0, or -1 (a message already written for a bad
// value, the caller writes the usage text).
int parse_args(int argc, char **argv, AssignTx &req);
void usage(const char *program);

// Reports.
bool isTraceOn();
void open_failed(const char *name);
void logerr(Run &run, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Reads .voxcfg and dispatches each line.
void assigntx(Run &run);
// The assigners of one board line.
void assigntxdt(Run &run, const VoxCfgInf &rec);
void assigntxdx(Run &run, const VoxCfgInf &rec);
void assigntxag(Run &run, const VoxCfgInf &rec);
void alloctsmsi(Run &run, const VoxCfgInf &rec);
void alloctsdcb(Run &run, const VoxCfgInf &rec);
int prCSPoptions(Run &run, const VoxCfgInf &rec);
// Adds extra to the count in .sctsbase (exits on an error).
void add_sctsbase(Run &run, int extra);

// Builds channel c's device name (c counted from 1) into out (16 bytes);
// false when it would be longer than 15 characters.
inline constexpr size_t kChanNameSize = 16;
bool channel_name(const VoxCfgInf &rec, int c, char *out);

// The whole program: exit status.
int busroute_main(int argc, char **argv);

}  // namespace busroute
