// Inside of the consolidation compiler, shared by its steps: the tone
// windows, the cadence rules and the ringback/busy conflict resolution.
#pragma once

#include "tonebank.h"

namespace tonebank {

constexpr int kEntries = 11;  // defaults + ten marked tone sets
constexpr int kMaxBuildSets = 10;
constexpr int kMaxFreqDev = 210;

// Compiler result codes.
enum CompileCode {
    kCompileOk = 0,
    kTooManySets = 1,
    kRingbackConflict = 2,
    kMixedKinds = 4,
    kSpreadTooWide = 5,
    kReadOrStore = 8,
    kNoSets = 9,
    kBlankSet = 10,
    kShortContinuous = 11,
};

inline int pos(int id) { return id - TSF_FIRST_TONE; }

// Step helpers of compile.cpp used by the ringback loop.
void CompileCadence(int id);
void CompileFxs(int id);

// The ringback/busy loop: compiles 253 to 256 and moves ringbacks to 256
// until no conflict is left; 0 or kRingbackConflict.
int CompileRngBsy();

}  // namespace tonebank
