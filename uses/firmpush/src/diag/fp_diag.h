// The boot loader's status messages shown under the debug options, and the
// two diagnostics some of them drive: a DSP memory dump into a file and the
// host-interface test of a DSP with its log.
#pragma once

#include <cstdint>

#include "fp_board.h"

// Kinds of status messages (word 1).
enum : uint16_t {
    kStatusDumpStart = 18,
    kStatusDumpData = 19,
    kStatusDumpEnd = 20,
    kStatusTimeout = 21,
    kStatusHitResult = 22,
    kStatusHitRequest = 23,
    kStatusHitProgress = 24,
};

void gl_dostatus(BoardRecord *board, const uint16_t *message);
// 1 when the kind is a dump or test message (handled), else 0.
int ProcessDspDumpMsgs(BoardRecord *board, const uint16_t *message);
void ProcessStatusMsgs(BoardRecord *board, const uint16_t *message);
void gl_testdsphi(BoardRecord *board);
// The module name at the boot-loader area + W5, 31 characters at most.
void GetModuleName(BoardRecord *board, const uint16_t *message, char *name);
void PrintReasons(const uint16_t *message);
// Closes the dump file and the test log (a new run).
void ResetDiagState();
