// The plain-terminal layer: clearing the screen, reading answers and keys,
// the framed pager of the summary and leaving the program.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bp_dialogue.h"

extern char **environ;

const char PromptOffset[] = "     ";
const char *const *CurrentHelpMsg = Interrupt_HelpMsg;

void clearscrn() {
    std::fflush(stdout);
    // tput found on PATH, as the shell would find it, but without a shell.
    char arg0[] = "tput", arg1[] = "clear";
    char *argv[] = {arg0, arg1, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "tput", nullptr, nullptr, argv, environ) != 0)
        return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void cfg_exit(int status) {
    if (InstallMode)
        std::printf(status ? "  Press <return> to abort installation...\n"
                           : "  Press <return> to continue installation...\n");
    clearscrn();
    std::fflush(stdout);
    std::exit(status);
}

int ReadKey() {
    std::fflush(stdout);
    const int c = std::getchar();
    if (c == EOF) {
        std::printf("\n");
        cfg_exit(1);
    }
    return c;
}

namespace {
// One line of standard input, whole (the part past 79 characters dropped).
std::string read_line() {
    std::fflush(stdout);
    std::string line;
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n')
            return line;
        if (line.size() < 79)
            line.push_back(static_cast<char>(c));
    }
    if (!any) {
        // End of input: leave rather than ask forever; nothing is written.
        std::printf("\n");
        cfg_exit(1);
    }
    return line;
}
}  // namespace

std::string chkstr(const std::string &prompt) {
    std::fputs(prompt.c_str(), stdout);
    std::string line = read_line();
    while (!line.empty() && line[0] == '?') {
        clearscrn();
        for (const char *const *l = CurrentHelpMsg; *l; ++l) {
            std::fputs(*l, stdout);
            const size_t n = std::strlen(*l);
            if (n == 0 || (*l)[n - 1] != '\n')
                std::fputc('\n', stdout);
        }
        std::fputs(prompt.c_str(), stdout);
        line = read_line();
    }
    if (!line.empty() && (line[0] == 'q' || line[0] == 'Q'))
        cfg_exit(1);
    return line;
}

namespace {
constexpr int kFrameWidth = 73;
int pager_lines = 0;
int pager_column = 0;

void close_line() {
    std::printf(" |\n");
    pager_column = 0;
    if (++pager_lines > 19) {
        std::printf(" -more- \n");
        ReadKey();
        pager_lines = 0;
        pager_column = 0;
    }
}
}  // namespace

void ResetPager() { pager_lines = pager_column = 0; }

void PrintToScreenWithMore(const std::string &text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const bool ends = nl != std::string::npos;
        std::string piece = text.substr(pos, ends ? nl - pos : std::string::npos);
        pos = ends ? nl + 1 : text.size();
        // Cut at the width as often as the piece does not fit.
        while (static_cast<int>(piece.size()) > kFrameWidth - pager_column) {
            const size_t room = static_cast<size_t>(kFrameWidth - pager_column);
            if (pager_column == 0)
                std::printf("| ");
            std::fwrite(piece.data(), 1, room, stdout);
            piece.erase(0, room);
            close_line();
        }
        if (pager_column == 0)
            std::printf("| ");
        std::fwrite(piece.data(), 1, piece.size(), stdout);
        pager_column += static_cast<int>(piece.size());
        if (ends) {
            std::printf("%*s", kFrameWidth - pager_column, "");
            close_line();
        }
    }
}
