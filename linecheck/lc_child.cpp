// Running a child program from the console. The child ends curses mode on
// the shared terminal and executes the program with its argument list; the
// parent waits and then sets the screen up again, since the child left the
// terminal in its ordinary mode. The child leaves through _exit so that no
// exit handler of this process (the line devices' among them) runs twice.
#include "lc_child.h"

#include "lc_console.h"

#include <curses.h>

#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

std::string lc_program_path(const char *path) {
    const char *root = std::getenv("KVRN_ROOT");
    if (root != nullptr && *root != '\0') {
        const std::string under = std::string(root) + path;
        if (::access(under.c_str(), X_OK) == 0)
            return under;
    }
    return path;
}

void lc_run_child(const std::string &file, const std::vector<std::string> &argv) {
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        endwin();
        ::execv(file.c_str(), args.data());
        ::_exit(0);
    }
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The child's end of curses reset the terminal: enter curses again.
    reset_prog_mode();
    if (w != nullptr && w != stdscr)
        delwin(w);
    w = nullptr;
    lc_screen_start();
}
