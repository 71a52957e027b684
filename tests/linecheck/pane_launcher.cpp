// The program a test's tmux pane runs: it starts the program under test,
// waits for it and records how it ended, so that the test learns the exit
// status from the launcher rather than from the tmux server (which can show
// a pane dead before, or without ever, collecting its status).
//
//   linecheck_pane_launcher DIR PROGRAM [ARG...]
//
// DIR/pid holds the program's process id once it is started, DIR/status
// "exit N" or "signal N" once it has ended; each file appears complete (it is
// written beside and renamed). The launcher then keeps the pane's terminal
// open until the terminal is hung up (the session ends): tmux drops what a
// pane wrote but it had not read yet when the pane's process ends, so the
// program's last output would otherwise be lost now and then.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Writes text to dir/name through a temporary file renamed into place.
bool publish(const std::string &dir, const char *name, const std::string &text) {
    const std::string tmp = dir + "/." + name + ".tmp";
    const std::string path = dir + "/" + name;
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok && ::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

// Until the terminal hangs up: what is typed meanwhile is read and dropped.
void hold_terminal() {
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR))
            return;
    }
}

// Records how the program ended; the launcher's own exit status mirrors it.
int record(const std::string &dir, int st) {
    if (WIFSIGNALED(st)) {
        publish(dir, "status", "signal " + std::to_string(WTERMSIG(st)) + "\n");
        return 128 + WTERMSIG(st);
    }
    publish(dir, "status", "exit " + std::to_string(WEXITSTATUS(st)) + "\n");
    return WEXITSTATUS(st);
}

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const pid_t pid = ::fork();
    if (pid < 0)
        return 126;
    if (pid == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    // A key typed as an interrupt reaches the terminal's whole foreground
    // group: it is the program's to answer, the launcher waits on.
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGQUIT, SIG_IGN);
    publish(dir, "pid", std::to_string(pid) + "\n");
    int st = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
    }
    int rc = 126;
    if (got == pid)
        rc = record(dir, st);
    else
        publish(dir, "status", "lost\n");
    ::signal(SIGHUP, SIG_DFL);
    hold_terminal();
    return rc;
}
