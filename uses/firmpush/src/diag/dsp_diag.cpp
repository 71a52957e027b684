// The DSP diagnostics the boot loader asks for through its status
// messages: a DSP memory dump written as triples into "DSP<letter><id>.DMP",
// and the host-interface test, whose test id and delays are read from
// standard input and written into the boot-loader area, with its log
// "DSPHIT.LOG". Both names are fixed and in the current folder: the files
// are made without following a link planted there.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fp_diag.h"
#include "fp_mailbox.h"
#include "kvbytes.h"

namespace {
// Answers the boot loader's DSP status messages. ProcessDspDumpMsgs picks the action from the
// message: a start opens the dump file, data messages append triples and an end closes it, while a
// test request runs gl_testdsphi, which asks the user and writes the choice into board memory. The
// open files and the triple count live here between messages, so a dump spans several calls.
// ResetDiagState returns everything to the start.
FILE *dump_file = nullptr;
// Opened by the first test and kept open across later ones, so that timeouts and results arriving
// afterwards reach the same log.
FILE *hit_log = nullptr;
unsigned long triples = 0;  // of the current dump

constexpr uint32_t kWindow = 0x2000, kHitArea = 0x1EA0;
constexpr unsigned kHitHostDelay = 13, kHitTestId = 23, kHitDspDelay = 24;
constexpr unsigned kTriplesPerLine = 8, kProgressLines = 7;

const TableEntry TimeoutTexts[] = {
    {1, "waiting for CVR acknowledge"},
    {2, "waiting for HWX buffer to empty"},
    {3, "waiting for HRX buffer to fill"},
    {kTableEnd, "unknown"},
};

// Joins two message words, low word first: 0x5678 followed by 0x1234 gives 0x12345678. The cast
// comes before the shift, as a 16-bit value would otherwise be shifted as a signed int.
unsigned long L(const uint16_t *m, int i) {
    return static_cast<unsigned long>(m[i]) | static_cast<unsigned long>(m[i + 1]) << 16;
}

// To the screen and into the open file.
template <class... A> void both(FILE *f, const char *format, A... args) {
    Logger(format, args...);
    if (f)
        std::fprintf(f, format, args...);
}

// Ends the whole program, so callers may use the file afterwards without another test. It must be
// called straight after the failure, while errno still holds the cause.
[[noreturn]] void cannot_create(const char *name) {
    Logger("  failed to create %s file, errno = %d\n", name, errno);
    std::exit(1);
}

// One line of standard input; false at its end with nothing read.
bool read_line(char *buffer, unsigned size) {
    // Reads single bytes, so nothing after the newline is taken from the input. Characters beyond
    // the buffer are dropped up to the end of the line, and a blank line still returns true.
    unsigned n = 0;
    bool any = false;
    for (;;) {
        char c;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        if (n + 1 < size)
            buffer[n++] = c;
    }
    buffer[n] = '\0';
    return any;
}

void dump_data(BoardRecord *b, const uint16_t *m) {
    // The bytes are read only inside the boot loader's window.
    const uint32_t offset = b->download_buffer - b->boot_area;
    unsigned count = m[2];
    // A buffer below boot_area wraps to a large offset and is refused here too. At offset 0x1F00 a
    // count of 0x200 is cut to 0x100, which also keeps the read within data.
    if (offset >= kWindow)
        count = 0;
    else if (offset + count > kWindow)
        count = kWindow - offset;
    uint8_t data[kWindow];
    if (count)
        memread_str(b, data, b->download_buffer, count);
    // Only whole triples are written: a count of 8 gives two, and the last two bytes are dropped.
    for (unsigned i = 0; i + 3 <= count; i += 3) {
        // The count runs on from message to message, so lines of eight continue across them. The
        // number at the start of a line counts triples, not bytes: the second line begins with
        // 0008.
        if (triples % kTriplesPerLine == 0) {
            if (dump_file)
                std::fprintf(dump_file, "\n%04lX : ", triples);
            if ((triples / kTriplesPerLine) % kProgressLines == 0)
                Logger("\r%04lX", triples);
        }
        // The lowest byte comes first in memory, so 01 02 03 is written as 030201.
        if (dump_file)
            std::fprintf(dump_file, "%02X%02X%02X ", data[i + 2], data[i + 1], data[i]);
        ++triples;
    }
    Logger("\r%04lX", triples);
}
}  // namespace

// Returns 1 for a message it has dealt with and 0 for one it does not know. Word 1 selects the
// action and the values start at word 2.
int ProcessDspDumpMsgs(BoardRecord *b, const uint16_t *m) {
    switch (m[1]) {
    case kStatusDumpStart: {
        const char letter = m[2] == 1 ? 'X' : m[2] == 2 ? 'Z' : '_';
        char name[32];
        std::snprintf(name, sizeof name, "DSP%c%x.DMP", letter, b->board_id);
        Logger("\nBoard %x: Dumping DSP %c to %s...\n", b->board_id, letter, name);
        // A start without an end of the previous dump closes that file first, so its handle is not
        // lost.
        if (dump_file)
            std::fclose(dump_file);
        dump_file = CreateOwnFile(name);
        if (!dump_file)
            cannot_create(name);
        triples = 0;
        return 1;
    }
    case kStatusDumpData: dump_data(b, m); return 1;
    case kStatusDumpEnd:
        if (dump_file) {
            std::fputc('\n', dump_file);
            std::fclose(dump_file);
            dump_file = nullptr;
        }
        Logger("\nDump completed\n");
        return 1;
    case kStatusTimeout: both(hit_log, " - timeout %s\n", GetTableEntry(TimeoutTexts, m[2])); return 1;
    case kStatusHitResult:
        both(hit_log, "\rH.I.T. status: expected 0x%06lx, got 0x%06lx\n", L(m, 2), L(m, 4));
        return 1;
    case kStatusHitRequest: gl_testdsphi(b); return 1;
    case kStatusHitProgress: Logger("\rH.I.T. status: expected 0x%06lx", L(m, 2)); return 1;
    default: return 0;
    }
}

// Waits on standard input until a valid command or the end of input; in the latter case the board
// is left untouched.
void gl_testdsphi(BoardRecord *b) {
    if (!hit_log) {
        hit_log = CreateOwnFile("DSPHIT.LOG");
        if (!hit_log)
            cannot_create("DSPHIT.LOG");
    }
    Logger("DSP Host interface test ready\nEnter test ID and delay/count:\n"
           "   seq <dspdelay> <186 delay> ;HTX sequence test with delay between writes\n"
           "   cvr <count>                ;CVR handshake test repeated count times\n");
    // Laid out like the area on the board, so one set of offsets serves both the copy and the
    // writes below.
    uint8_t area[32] = {};
    bool host_delay = false;
    for (;;) {
        Logger("TEST: ");
        char line[160];
        // The end of standard input ends the test: nobody is left to answer.
        if (!read_line(line, sizeof line)) {
            Logger("\n");
            return;
        }
        unsigned long dsp = 0, host = 0, count = 0;
        // The 0x is part of the pattern and must be typed: "seq 0x10 0x20" gives a DSP delay of
        // 0x10 and a host delay of 0x20, while "seq 10 20" is asked for again.
        if (std::sscanf(line, " seq 0x%lx 0x%lx", &dsp, &host) == 2) {
            both(hit_log, "Running HTX sequence test with dsp delay 0x%lx, 186 delay 0x%lx...\n", dsp, host);
            kvrn::put_u32le(area, kHitHostDelay, static_cast<uint32_t>(host));
            kvrn::put_u32le(area, kHitDspDelay, static_cast<uint32_t>(dsp));
            area[kHitTestId] = 2;
            host_delay = true;
            break;
        }
        if (std::sscanf(line, " cvr 0x%lx", &count) == 1) {
            if (count)
                both(hit_log, "Running CVR test 0x%lx times...\n", count);
            else
                both(hit_log, "Running CVR test continuously\n");
            // The repeat count travels in the field that a sequence test uses for its DSP delay; 0
            // is the continuous run.
            kvrn::put_u32le(area, kHitDspDelay, static_cast<uint32_t>(count));
            area[kHitTestId] = 1;
            break;
        }
        Logger("Invalid command - re-enter \"seq 0xnnnnnn 0xnnnnnnnn\" or \"cvr 0xnnnnnnnn\"\n");
    }
    // The CVR test has no host delay, so that field on the board is not overwritten.
    if (host_delay)
        memmov(b, b->boot_area + kHitArea + kHitHostDelay, area + kHitHostDelay, 4);
    memmov(b, b->boot_area + kHitArea + kHitDspDelay, area + kHitDspDelay, 4);
    // Written last, so the delay or count is already on the board when the test id appears.
    memmov(b, b->boot_area + kHitArea + kHitTestId, area + kHitTestId, 1);
}

void ResetDiagState() {
    if (dump_file)
        std::fclose(dump_file);
    if (hit_log)
        std::fclose(hit_log);
    // Cleared so that a second reset does not close the files again and the next test opens its
    // log anew.
    dump_file = hit_log = nullptr;
    triples = 0;
}
