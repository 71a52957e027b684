// The run: arguments, the error log reset, one pass over .voxcfg with each
// board line sent to the assigner its board kind and the work bits ask for,
// and the exit status.
#include "busroute.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kql.h"
#include "kvos.h"

namespace busroute {

namespace {

// .voxcfg lines are read in pieces of at most 1023 characters.
constexpr int kLineSize = 1024;

bool is(const char *a, const char *b) { return std::strcmp(a, b) == 0; }
bool starts(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Board-kind keywords the downloader writes into .voxcfg for the
// conferencing boards' DSPs and for the four-channel voice board.
const char *const kConferenceKinds[] = {"MXR-DSP1", "MXR-DSP2", "MXR-DSP3"};
constexpr const char *kFourChannelVoice = "VOX";

bool is_conference(const char *type) {
    for (const char *k : kConferenceKinds)
        if (is(type, k))
            return true;
    return false;
}

void trace_line(const char *line) {
    if (isTraceOn())
        std::printf("\n%s", line);
}

// Takes the record for the board and the raw line just for the trace. The board kind picks the
// branch and the mode bits decide whether anything is done, so a line whose bit is not set passes
// without a message.
void dispatch(Run &run, const VoxCfgInf &rec, const char *line) {
    const uint32_t mode = run.req.mode;
    if (is(rec.vox_type, "T1SPAN") || is(rec.vox_type, "E1SPAN")) {
        if (!(mode & kModeDigital))
            return;
        trace_line(line);
        // On a span board the subdevice letter "C" alone selects alloctsmsi; any other text there
        // goes to assigntxdt.
        if (is(rec.vox_subdev, "C"))
            alloctsmsi(run, rec);
        else
            assigntxdt(run, rec);
    } else if (is_conference(rec.vox_type)) {
        if (mode & kModeDigital)
            alloctsdcb(run, rec);
    } else if (is(rec.vox_type, "SPAN") || is(rec.vox_type, kFourChannelVoice)) {
        if (starts(rec.vox_name, "vcxx")) {
            if (mode & kModeVoice) {
                trace_line(line);
                assigntxdx(run, rec);
            }
            // Tested apart from the voice bit, not as its alternative: with both bits set the same
            // board goes through assigntxdx first and assigntxag after it.
            if (mode & kModeAnalog) {
                trace_line(line);
                assigntxag(run, rec);
            }
        } else if (starts(rec.vox_name, "csp") && isTraceOn()) {
            trace_line(line);
            prCSPoptions(run, rec);
        }
    }
}

}  // namespace

void assigntx(Run &run) {
    FILE *f = std::fopen(run.voxcfg, "r");
    if (!f) {
        open_failed(run.voxcfg);
        throw Exit{1};
    }
    // Lives outside the loop because read_voxline leaves fields it does not reach untouched; a
    // short line therefore works with the values of an earlier one.
    VoxCfgInf rec{};
    char line[kLineSize];
    int number = 0;
    try {
        while (std::fgets(line, sizeof line, f)) {
            // Counted before the comment test, so the number in a message includes comment lines.
            ++number;
            if (is_comment(line))
                continue;
            const int got = read_voxline(line, rec);
            if (got == kFieldTooLong) {
                logerr(run, "%s: line %d: a field is longer than 31 characters -- Line Ignored\n", run.voxcfg, number);
                continue;
            }
            // A line without a single field gives 0 and is passed over; otherwise the stale record
            // would be dispatched again.
            if (got > 0)
                dispatch(run, rec, line);
        }
    } catch (...) {
        // The assigners end the run by throwing Exit, as add_sctsbase does, so the file is closed
        // here before the exception goes on to busroute_main.
        std::fclose(f);
        throw;
    }
    std::fclose(f);
}

int busroute_main(int argc, char **argv) {
    Run run;
    try {
        int poll = 0;
        if (kq_setparm(0, 2, &poll) == -1) {
            std::fprintf(stderr, "Error setting KQL to poll mode\n");
            return 1;
        }
        if (parse_args(argc, argv, run.req) == -1) {
            usage(argv[0]);
            return 1;
        }
        if (!kvrn_path("/usr/kelvarin/cfg/.voxcfg", run.voxcfg, sizeof run.voxcfg) ||
            !kvrn_path("/usr/kelvarin/log/voxcfg.err", run.errlog, sizeof run.errlog) ||
            !kvrn_path("/usr/kelvarin/cfg/.sctsbase", run.sctsbase, sizeof run.sctsbase)) {
            // The paths are too long, but no system call has failed, so errno is set by hand for
            // the message.
            errno = ENAMETOOLONG;
            open_failed("/usr/kelvarin");
            return 1;
        }
        // Done before the pass so that the log holds this run's errors alone. The result is
        // ignored because a log that is not there is no error.
        std::remove(run.errlog);
        assigntx(run);
    } catch (const Exit &e) {
        std::fflush(stdout);
        return e.status;
    }
    std::fflush(stdout);
    // Logged errors do not stop the pass; they show up here, where a run that reached the end of
    // .voxcfg still returns 1.
    if (run.error != 0) {
        std::fprintf(stderr, "ERROR: Look in %s\n", run.errlog);
        return 1;
    }
    return 0;
}

}  // namespace busroute
