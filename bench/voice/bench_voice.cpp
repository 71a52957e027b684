// Voice play benchmark, both parts in one run.
//
// (a) Throughput: a file played with vc_play on kvsim channels with pacing
//     off, one channel and eight at once, against a plain read+write copy of
//     the same file in the same folder with the same block size; the copy
//     and the one-channel play alternate seven times (medians).
// (b) Scale: channels playing 8 kHz mu-law (coding 7, rate code 64) in real
//     time (KVRN_TIMESCALE 1), each SECONDS long, at once; the count is raised
//     until an underrun or a late completion appears. One kvsim serves at most
//     1983 channels (driver handles 0..2047, boards included); above that
//     several kvsim instances run, each with its own KVRN_DEVROOT and client
//     process. Reports the largest count without either, and the CPU time of
//     the clients and of kvsim per channel-second.
//
//   bench_voice [SECONDS [COUNT...]]   defaults: 60 s; 64 256 1024 2048 4096
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../sim/interleave.h"
#include "child_process.h"
#include "temp_root.h"
#include "vcxx_internal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPerSim = 1983;
constexpr int kPerBoard = 32;
constexpr double kLateSec = 1.0;

std::string g_work;

long field(const std::string &s, const std::string &key) {
    size_t at = s.find(key + "=");
    return at == std::string::npos ? -1 : std::atol(s.c_str() + at + key.size() + 1);
}

// A kvsim instance on its own root with n channels.
struct Sim {
    std::string root;
    int pid = -1;
    bool start(int n, bool paced, const std::string &tag) {
        root = g_work + "/" + tag;
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        if (ec)
            return false;
        std::ofstream cat(root + "/bench.cat");
        int handle = 1;
        for (int b = 0; b * kPerBoard < n; ++b) {
            int chans = std::min(kPerBoard, n - b * kPerBoard);
            cat << "device vcxxB" << b + 1 << " " << handle++ << " vcbd infosize=968 channels=" << chans << "\n";
            for (int c = 0; c < chans; ++c)
                cat << "device vcxxB" << b + 1 << "C" << c + 1 << " " << handle++ << " vcch infosize=968 board=vcxxB"
                    << b + 1 << " channel=" << c + 1 << (paced ? "" : " pacing=off") << "\n";
        }
        cat.close();
        // kvsim answers once its node is up and goes on in the background.
        const kvrn::test::ChildResult r =
            kvrn::test::run_with_env({KVSIM_PATH, "--devroot", root, "--catalogue", root + "/bench.cat"}, {});
        if (!r.passed) {
            std::fprintf(stderr, "%s", r.describe().c_str());
            return false;
        }
        std::ifstream p(root + "/kvsim.pid");
        p >> pid;
        setenv("KVRN_DEVROOT", root.c_str(), 1);
        return true;
    }
    double cpu_sec() const {
        std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
        std::string s((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
        size_t close = s.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::vector<std::string> f;
        size_t i = close + 2;
        while (i < s.size()) {
            size_t j = s.find(' ', i);
            f.push_back(s.substr(i, j - i));
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        if (f.size() < 13)
            return 0;
        return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / sysconf(_SC_CLK_TCK);
    }
    std::string control(const std::string &c) const {
        return kvrn::test::run_with_env({KVSIM_PATH, "--devroot", root, "--control", c}, {}).output;
    }
    void stop() const { control("stop"); }
};

std::vector<std::string> channel_names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("vcxxB" + std::to_string(i / kPerBoard + 1) + "C" + std::to_string(i % kPerBoard + 1));
    return v;
}

double self_cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Waits for n play completions; the time each channel's came, by descriptor.
std::map<int, Clock::time_point> completions(int n, long timeout_ms) {
    std::map<int, Clock::time_point> done;
    while (static_cast<int>(done.size()) < n) {
        if (kq_waitevt(timeout_ms) == -1)
            break;
        if (kq_getevttype() == VCEV_PLAY || kq_getevttype() == VCEV_PLAYTERM)
            done[static_cast<int>(kq_getevtdev())] = Clock::now();
    }
    return done;
}

// ---- (a) throughput ----

constexpr int kThroughputPairs = 7;
using kvbench::median_of;

struct Throughput {
    double copy_bps = 0, one_bps = 0, eight_bps = 0, ratio = 0;
    char pairs[96] = {};  // each pair's ratio, in order (the struct crosses a pipe as bytes)
    unsigned block = 0;
};

double copy_loop(const std::string &src, const std::string &dst, unsigned block) {
    std::vector<char> buf(block);
    // Every copy writes a new file, as the first one does: truncating the
    // last copy's pages inside the timed loop would slow the copy down.
    ::unlink(dst.c_str());
    auto t0 = Clock::now();
    int in = ::open(src.c_str(), O_RDONLY), out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    long total = 0;
    ssize_t n;
    while ((n = ::read(in, buf.data(), block)) > 0) {
        if (::write(out, buf.data(), static_cast<size_t>(n)) != n)
            break;
        total += n;
    }
    ::close(in);
    ::close(out);
    return total / std::chrono::duration<double>(Clock::now() - t0).count();
}

Throughput throughput(long size) {
    Throughput r;
    Sim sim;
    if (!sim.start(8, false, "throughput"))
        return r;
    std::string file = sim.root + "/play.vox";
    {
        std::vector<char> b(static_cast<size_t>(size));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 13);
        std::ofstream f(file, std::ios::binary);
        f.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    std::vector<int> devs;
    for (const std::string &n : channel_names(8))
        devs.push_back(vc_open(n.c_str(), 0));
    r.block = _vc_playbuf_sz;
    // The copy and the one-channel play alternate, the order swapped from
    // one pair to the next; the ratio is the median of the pairs' ratios.
    std::vector<double> copies, plays, ratios;
    for (int pair = 0; pair < kThroughputPairs; ++pair) {
        double copy = 0, play = 0;
        auto play_once = [&] {
            auto t0 = Clock::now();
            if (vc_playf(devs[0], file.data(), nullptr, MD_RATE8K | MD_PCM_MULAW) == 0)
                play = size / std::chrono::duration<double>(Clock::now() - t0).count();
        };
        if (pair % 2 == 0) {
            copy = copy_loop(file, sim.root + "/copy.vox", r.block);
            play_once();
        } else {
            play_once();
            copy = copy_loop(file, sim.root + "/copy.vox", r.block);
        }
        if (copy <= 0 || play <= 0)
            return r;
        copies.push_back(copy);
        plays.push_back(play);
        ratios.push_back(play / copy);
        size_t at = std::strlen(r.pairs);
        std::snprintf(r.pairs + at, sizeof r.pairs - at, "%s%.2f", pair ? " " : "", play / copy);
    }
    r.copy_bps = median_of(copies);
    r.one_bps = median_of(plays);
    r.ratio = median_of(ratios);
    std::vector<int> fds;
    std::vector<VC_IOTT> ios(8);
    auto t0 = Clock::now();
    for (int i = 0; i < 8; ++i) {
        fds.push_back(::open(file.c_str(), O_RDONLY));
        ios[i] = VC_IOTT{IO_CHAIN_LAST, 0, fds.back(), nullptr, 0, -1, nullptr, nullptr};
        vc_play(devs[i], &ios[i], nullptr, MD_RATE8K | MD_PCM_MULAW | EV_ASYNC);
    }
    if (completions(8, 600000).size() == 8)
        r.eight_bps = 8.0 * size / std::chrono::duration<double>(Clock::now() - t0).count();
    for (int fd : fds)
        ::close(fd);
    for (int d : devs)
        vc_close(d);
    sim.stop();
    return r;
}

// ---- (b) scale ----

struct Level {
    int channels = 0, started = 0, completed = 0, late = 0;
    long underruns = 0, sim_late = 0;
    double client_cpu = 0, sim_cpu = 0, worst_late = 0;
};

// One client process with its own kvsim: n channels, each playing secs of audio.
Level scale_instance(int n, int secs, int index) {
    Level r;
    r.channels = n;
    Sim sim;
    if (!sim.start(n, true, "scale" + std::to_string(n) + "_" + std::to_string(index)))
        return r;
    std::vector<unsigned char> audio(static_cast<size_t>(8000) * secs, 0xFF);
    std::vector<int> devs;
    for (const std::string &name : channel_names(n))
        devs.push_back(vc_open(name.c_str(), 0));
    double cpu0 = self_cpu(), sim0 = sim.cpu_sec();
    std::vector<VC_IOTT> ios(static_cast<size_t>(n));
    std::map<int, Clock::time_point> started;
    for (int i = 0; i < n; ++i) {
        ios[i] = VC_IOTT{IO_MEM | IO_CHAIN_LAST,         0,       -1,     reinterpret_cast<char *>(audio.data()), 0,
                         static_cast<int>(audio.size()), nullptr, nullptr};
        if (devs[i] > 0 && vc_play(devs[i], &ios[i], nullptr, MD_RATE8K | MD_PCM_MULAW | EV_ASYNC) == 0) {
            started[devs[i]] = Clock::now();
            ++r.started;
        }
    }
    auto done = completions(r.started, (secs + 30) * 1000L);
    r.completed = static_cast<int>(done.size());
    for (auto &[dev, t] : done) {
        double took = std::chrono::duration<double>(t - started[dev]).count();
        double late = took - secs;
        r.worst_late = std::max(r.worst_late, late);
        if (late > kLateSec)
            ++r.late;
    }
    r.client_cpu = self_cpu() - cpu0;
    r.sim_cpu = sim.cpu_sec() - sim0;
    std::string totals = sim.control("media");
    r.underruns = field(totals, "underruns");
    r.sim_late = field(totals, "late");
    for (int d : devs)
        if (d > 0)
            vc_close(d);
    sim.stop();
    return r;
}

// Runs fn in a child process (each client has its own library state) and
// returns what it wrote back.
template <class T, class F> T in_child(F fn) {
    int p[2];
    if (pipe(p) != 0)
        return T{};
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        T r = fn();
        ssize_t w = write(p[1], &r, sizeof r);
        (void)w;
        _exit(0);
    }
    close(p[1]);
    T r{};
    ssize_t got = read(p[0], &r, sizeof r);
    close(p[0]);
    waitpid(pid, nullptr, 0);
    return got == static_cast<ssize_t>(sizeof r) ? r : T{};
}

Level scale_level(int n, int secs) {
    int instances = (n + kPerSim - 1) / kPerSim;
    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (int i = 0; i < instances; ++i) {
        int share = n / instances + (i < n % instances ? 1 : 0);
        int p[2];
        if (pipe(p) != 0)
            break;
        pid_t pid = fork();
        if (pid == 0) {
            close(p[0]);
            Level r = scale_instance(share, secs, i);
            ssize_t w = write(p[1], &r, sizeof r);
            (void)w;
            _exit(0);
        }
        close(p[1]);
        fds.push_back(p[0]);
        pids.push_back(pid);
    }
    Level total;
    total.channels = n;
    for (size_t i = 0; i < fds.size(); ++i) {
        Level r{};
        if (read(fds[i], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
            total.started += r.started;
            total.completed += r.completed;
            total.late += r.late;
            total.underruns += r.underruns < 0 ? 1 : r.underruns;
            total.sim_late += r.sim_late < 0 ? 0 : r.sim_late;
            total.client_cpu += r.client_cpu;
            total.sim_cpu += r.sim_cpu;
            total.worst_late = std::max(total.worst_late, r.worst_late);
        }
        close(fds[i]);
        waitpid(pids[i], nullptr, 0);
    }
    return total;
}

}  // namespace

int main(int argc, char **argv) {
    int secs = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {64, 256, 1024, 2048, 4096};
    const kvrn::test::TempRoot work{"bench-voice", kvrn::test::TempRoot::Plain};
    g_work = work.str();
    setenv("KVRN_TIMESCALE", "1", 1);

    Throughput t = in_child<Throughput>([] { return throughput(64L << 20); });
    std::printf("(a) play throughput, 64 MiB file, block %u bytes, pacing off\n", t.block);
    std::printf("    copy loop (read+write)   %10.1f MB/s\n", t.copy_bps / 1e6);
    std::printf("    vc_play, one channel     %10.1f MB/s  (%.2f x the copy, median of %d alternating pairs; "
                "target 0.6 x)\n",
                t.one_bps / 1e6, t.ratio, kThroughputPairs);
    std::printf("    ratios of the pairs: %s\n", t.pairs);
    std::printf("ratio play_one_channel %.2f (median of %d alternating pairs; goal 0.6 or more)\n", t.ratio,
                kThroughputPairs);
    std::printf("    vc_play, 8 channels, sum %10.1f MB/s\n", t.eight_bps / 1e6);
    std::fflush(stdout);

    std::printf("(b) scale: 8 kHz mu-law in real time, %d s per channel\n", secs);
    int best = 0;
    for (int n : counts) {
        Level l = scale_level(n, secs);
        double chsec = static_cast<double>(l.completed) * secs;
        bool clean = l.started == n && l.completed == n && l.late == 0 && l.underruns == 0;
        std::printf("    %5d channels: started %d, completed %d, underruns %ld, late %d (worst %.2f s, driver "
                    "behind %ld), CPU per channel-second: clients %.1f us, kvsim %.1f us  %s\n",
                    n, l.started, l.completed, l.underruns, l.late, l.worst_late, l.sim_late,
                    chsec > 0 ? l.client_cpu / chsec * 1e6 : 0, chsec > 0 ? l.sim_cpu / chsec * 1e6 : 0,
                    clean ? "clean" : "NOT CLEAN");
        std::fflush(stdout);
        if (!clean)
            break;
        best = n;
    }
    std::printf("    largest count without underrun or late completion: %d (target 1000, aim 4096)\n", best);
    return 0;
}
