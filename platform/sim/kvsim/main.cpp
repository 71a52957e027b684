// kvsim: the simulated board driver as its own process.
//
//   kvsim --devroot DIR --catalogue FILE [--foreground]
//       serves DIR/kvln (and the nodes the board families add) and the
//       control node DIR/kvsimctl. Without --foreground it detaches once the
//       sockets are ready, writes its pid to DIR/kvsim.pid and logs to
//       DIR/kvsim.log; with it, it logs to standard error. SIGTERM or SIGINT
//       (or "stop" on the control node) ends it and removes the sockets.
//   kvsim --devroot DIR --control "COMMAND"
//       sends one command to the running driver's control node and prints
//       its answer (exit status 0 for "ok ...", 1 otherwise).
#include "kvsim_driver.h"
#include "kvsim_control.h"

#include "kvos.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

kvsim::SimDriver *g_driver = nullptr;

void on_signal(int) {
    if (g_driver)
        g_driver->request_stop();
}

int usage() {
    std::fprintf(stderr,
                 "usage: kvsim --devroot DIR --catalogue FILE [--foreground]\n"
                 "       kvsim --devroot DIR --control \"COMMAND\"\n");
    return 2;
}

int control(const std::string &devroot, const std::string &cmd) {
    ::setenv("KVRN_DEVROOT", devroot.c_str(), 1);
    std::string answer = kvsim::control(cmd);
    std::printf("%s\n", answer.c_str());
    return answer.compare(0, 2, "ok") == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string devroot, catalogue, ctl_cmd;
    bool foreground = false, have_ctl = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--devroot" && i + 1 < argc)
            devroot = argv[++i];
        else if (a == "--catalogue" && i + 1 < argc)
            catalogue = argv[++i];
        else if (a == "--control" && i + 1 < argc) {
            ctl_cmd = argv[++i];
            have_ctl = true;
        } else if (a == "--foreground")
            foreground = true;
        else
            return usage();
    }
    if (devroot.empty())
        return usage();
    if (have_ctl)
        return control(devroot, ctl_cmd);
    if (catalogue.empty())
        return usage();

    kvsim::Catalogue cat;
    std::string err;
    if (!kvsim::load_catalogue(catalogue, cat, &err)) {
        std::fprintf(stderr, "kvsim: %s\n", err.c_str());
        return 1;
    }
    struct stat st {};
    if (::stat(devroot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kvsim: %s is not a folder\n", devroot.c_str());
        return 1;
    }

    int ready[2] = {-1, -1};
    if (!foreground) {
        if (::pipe(ready) != 0) {
            std::perror("kvsim: pipe");
            return 1;
        }
        pid_t pid = ::fork();
        if (pid < 0) {
            std::perror("kvsim: fork");
            return 1;
        }
        if (pid > 0) {
            // Parent: wait for the child to report its sockets ready.
            ::close(ready[1]);
            char c = 0;
            ssize_t n = ::read(ready[0], &c, 1);
            return (n == 1 && c == 'R') ? 0 : 1;
        }
        ::close(ready[0]);
        ::setsid();
    }

    std::shared_ptr<std::ofstream> logf;
    if (!foreground)
        logf = std::make_shared<std::ofstream>(devroot + "/kvsim.log", std::ios::app);
    kvsim::SimDriver drv(std::move(cat), devroot, [logf](const std::string &line) {
        if (logf) {
            *logf << "kvsim: " << line << std::endl;
        } else {
            std::fprintf(stderr, "kvsim: %s\n", line.c_str());
        }
    });
    if (!drv.start(&err)) {
        std::fprintf(stderr, "kvsim: %s\n", err.c_str());
        if (ready[1] >= 0) {
            ssize_t w = ::write(ready[1], "E", 1);
            (void)w;
        }
        return 1;
    }
    g_driver = &drv;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    std::string pidfile = devroot + "/kvsim.pid";
    {
        std::ofstream pf(pidfile);
        pf << ::getpid() << "\n";
    }
    drv.log("serving " + devroot + " with " + std::to_string(drv.devices().size()) + " devices");
    if (ready[1] >= 0) {
        ssize_t w = ::write(ready[1], "R", 1);
        (void)w;
        ::close(ready[1]);
        int nul = ::open("/dev/null", O_RDWR);
        if (nul >= 0) {
            ::dup2(nul, 0);
            ::dup2(nul, 1);
            ::dup2(nul, 2);
            ::close(nul);
        }
    }
    drv.run();
    g_driver = nullptr;
    ::unlink(pidfile.c_str());
    return 0;
}
