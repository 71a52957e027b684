// The one output of the downloader: every text goes to the screen (unless in
// quiet mode) and to the log file. Until the log file opens, texts collect in
// a start-up buffer that is written into the file when it opens.
#include "fp_util.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

unsigned char LogOnly = 0;

namespace {
constexpr size_t kLogBufferSize = 3072;
constexpr size_t kLogBufferMark = 2048;
char LogBuffer[kLogBufferSize];
size_t log_fill = 0;
FILE *LogFileHdl = nullptr;

void add_to_startup_buffer(const std::string &text) {
    if (log_fill >= kLogBufferMark)
        return;
    size_t room = kLogBufferSize - 1 - log_fill;
    size_t n = text.size() < room ? text.size() : room;
    std::memcpy(LogBuffer + log_fill, text.data(), n);
    log_fill += n;
    LogBuffer[log_fill] = '\0';
}
}  // namespace

int Logger(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, ap);
    va_end(ap);
    if (!LogOnly)
        std::fputs(text.c_str(), stdout);
    if (LogFileHdl) {
        std::fputs(text.c_str(), LogFileHdl);
        std::fflush(LogFileHdl);
    } else {
        add_to_startup_buffer(text);
    }
    std::fflush(stdout);
    return n;
}

int OpenLogFile(const char *path) {
    if (LogFileHdl)
        return 0;
    LogFileHdl = std::fopen(path, "w");
    if (!LogFileHdl)
        return -1;
    std::fputs(LogBuffer, LogFileHdl);
    std::fflush(LogFileHdl);
    return 0;
}

void CloseLogFile() {
    if (LogFileHdl)
        std::fclose(LogFileHdl);
    LogFileHdl = nullptr;
    log_fill = 0;
    LogBuffer[0] = '\0';
}

int LogFileIsOpen() { return LogFileHdl != nullptr; }
const char *StartupLogText() { return LogBuffer; }

void TurnOffScreenOutput() { LogOnly = 1; }
void TurnOnScreenOutput() { LogOnly = 0; }

int ReadInputLine(char *buffer, int size) {
    int n = 0;
    for (;;) {
        char c;
        ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;  // the one-second tick
        if (got <= 0 || c == '\n')
            break;
        if (n < size - 1)
            buffer[n++] = c;  // the rest of a long line is dropped
    }
    if (size > 0)
        buffer[n] = '\0';
    return n;
}

void WaitForEnterKey(const char *text) {
    Logger("\nPress <Enter>");
    if (text)
        Logger(" %s", text);
    char line[160];
    ReadInputLine(line, sizeof line);
}
