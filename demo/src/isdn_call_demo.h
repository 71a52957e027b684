// The main job's ISDN call step: a call placed from one ISDN line to the
// line looped to it, alerted, answered, dropped and released on both sides
// while the calling line's D channel is traced into a file.
#ifndef KVRN_ISDN_CALL_DEMO_H
#define KVRN_ISDN_CALL_DEMO_H

#include <cstdio>
#include <string>

// Runs the call from calling to called under a trace written to trace_file;
// 0 when every step succeeded and the trace file was completed.
int kvrn_isdn_call_demo_run(const std::string &calling, const std::string &called, const std::string &trace_file,
                            std::FILE *out);

#endif
