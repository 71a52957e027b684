// The runtime pass's download of a 1 MB FWL image through the port driver
// into kvsim's boards, in 1536-byte pieces, into 1, 2, 4, 8 and 16 boards
// loading it together; against a plain read of the file with a memcpy, and
// the round trip of one bare driver request measured alongside. The
// port-driver requests of one piece are counted from the driver's journal;
// one piece is set against that many bare requests, the two measured in
// turn against the 16-board driver several times (medians).
//
//   bench_download        prints bytes/s of each, the ratios and the targets
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fp_busset.h"
#include "fp_discovery.h"
#include "fp_fwl.h"
#include "fp_mailbox.h"
#include "fp_passes.h"
#include "fp_run.h"
#include "fwl_files.h"
#include "gpio.h"
#include "kvsim_process.h"
#include "temp_root.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kImage = 1 << 20;
constexpr unsigned kPiece = 1536;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string catalogue(int boards, bool journal) {
    std::ostringstream c;
    for (int i = 0; i < boards; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "device pci%d %d pcibd type=1654 id=%d address=0x%X config=0x%X bus=1 slot=%d irq=11 "
                      "product=0x106001 bufsize=%u%s\n",
                      i, 430 + i, 2 + i, 0xE0000000u + 0x200000u * static_cast<unsigned>(i),
                      0xE0100000u + 0x200000u * static_cast<unsigned>(i), 4 + i, kPiece,
                      journal && i == 0 ? " journal=gpio.journal" : "");
        c << line;
    }
    return c.str();
}

// Finds and boots the boards of a fresh driver; the good boards, ready for
// the runtime download.
std::vector<BoardRecord *> boards_ready(const kvrn::test::TempRoot &root) {
    ResetFirmpushState();
    DetermineConfigFilePath();
    StartTick();
    std::ofstream(root.path("usr/kelvarin/cfg/kelvarin.cfg"))
        << "[Firmpush - All Boards]\n  BusType = TDBUS\n  PCMEncoding = ULAW\n";
    std::ofstream(root.path("usr/kelvarin/cfg/.qlxirq")) << "11\n";
    TurnOffScreenOutput();
    ConfigInit();
    TestAllBoards();
    InitializeSRAMPointers();
    std::vector<BoardRecord *> list;
    for (BoardRecord *b = GetFirstGoodBoard(); b; b = GetNextGoodBoard()) {
        ResetSRAMDevice(b);
        StartBoard(b, 0);
        WaitAckNak(b);
        ReadKindlerStatusArea(b);
        if (b->error_code != 0)
            continue;
        b->download_file = b->firmware_file;
        std::snprintf(b->firmware_file, sizeof b->firmware_file, "%s",
                      root.path("usr/kelvarin/data/image.fwl").c_str());
        b->file_start = 0;
        b->read_fn = ReadFileIntoBuffer;
        b->send_fn = SendDnldMessageToKindler;
        b->check_fn = GetKindlerReply;
        b->download_buffer = b->boot_area + 512;
        list.push_back(b);
    }
    return list;
}

// Downloads the image into the first n booted boards together: bytes/s of
// the whole (n times the image); *loaded the boards that finished.
double download(std::vector<BoardRecord *> boards, int n, int *loaded) {
    boards.resize(static_cast<size_t>(n));
    boards.push_back(nullptr);
    const auto t = Clock::now();
    *loaded = DownloadFWLs(boards.data());
    return static_cast<double>(kImage) * n / seconds_since(t);
}

double plain_read(const std::string &path) {
    std::vector<uint8_t> memory(kImage), buffer(65536);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto t = Clock::now();
        const int fd = ::open(path.c_str(), O_RDONLY);
        size_t at = 0;
        for (ssize_t r; (r = ::read(fd, buffer.data(), buffer.size())) > 0; at += static_cast<size_t>(r))
            std::memcpy(memory.data() + at, buffer.data(), static_cast<size_t>(r));
        ::close(fd);
        const double rate = static_cast<double>(at) / seconds_since(t);
        best = rate > best ? rate : best;
    }
    return best;
}

// The mean round trip of n bare requests (one-byte memory reads of the
// first board) on the driver open now.
double bare_requests_us(int n) {
    uint8_t byte = 0;
    gpio_readmemory(0xE0000000u, &byte, 1);
    const auto t = Clock::now();
    for (int i = 0; i < n; ++i)
        gpio_readmemory(0xE0000000u, &byte, 1);
    return seconds_since(t) * 1e6 / n;
}

// The mean round trip of one bare request on a driver of one board.
double bare_round_trip_us() {
    KvsimProcess sim(KVSIM_PATH, catalogue(1, false));
    gpio_closedriver();
    const double us = bare_requests_us(20000);
    gpio_closedriver();
    return us;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One piece against its requests as bare round trips, the two measured in
// turn on the same driver (a download into the first board, then as many
// bare requests as it made), so that both see the machine alike: the
// median ratio of the rounds, *piece_us and *bare_us the medians of each.
double piece_ratio(const std::vector<BoardRecord *> &boards, double requests, double *piece_us, double *bare_us) {
    constexpr int kRounds = 7;
    const int pieces = static_cast<int>((kImage + kPiece - 1) / kPiece);
    std::vector<double> ratios, piece, bare;
    for (int round = 0; round < kRounds; ++round) {
        int loaded = 0;
        const double p = kPiece / download(boards, 1, &loaded) * 1e6;
        const double b = bare_requests_us(static_cast<int>(requests * pieces));
        piece.push_back(p);
        bare.push_back(b);
        ratios.push_back(p / (requests * b));
    }
    *piece_us = median(piece);
    *bare_us = median(bare);
    return median(ratios);
}

// Requests per piece: the journal lines of a one-board download over its pieces.
double requests_per_piece(const kvrn::test::TempRoot &root, double *piece_us) {
    int loaded = 0;
    KvsimProcess sim(KVSIM_PATH, catalogue(1, true));
    gpio_closedriver();
    std::vector<BoardRecord *> list = boards_ready(root);
    const std::string journal = sim.dir() + "/gpio.journal";
    auto lines = [&] {
        std::ifstream in(journal);
        size_t n = 0;
        for (std::string l; std::getline(in, l);)
            ++n;
        return n;
    };
    const size_t before = lines();
    list.push_back(nullptr);
    const auto t = Clock::now();
    loaded = DownloadFWLs(list.data());
    *piece_us = seconds_since(t) * 1e6 / ((kImage + kPiece - 1) / kPiece);
    StopTick();
    gpio_closedriver();
    const size_t after = lines();
    return loaded ? static_cast<double>(after - before) / ((kImage + kPiece - 1) / kPiece) : 0;
}

}  // namespace

int main() {
    kvrn::test::TempRoot root("kvrn-bench-dl");
    kvrn::test::RootEnv env(root);
    const std::string image = root.path("usr/kelvarin/data/image.fwl");
    fwlfiles::write(image, fwlfiles::fwl_of_size(kImage));

    const double read_rate = plain_read(image);
    const double bare_us = bare_round_trip_us();
    double piece_journal_us = 0;
    const double requests = requests_per_piece(root, &piece_journal_us);
    std::printf("plain read + memcpy of 1 MB       %10.1f MB/s\n", read_rate / 1e6);
    std::printf("bare request round trip           %10.2f us\n", bare_us);
    std::printf("port-driver requests per piece    %10.2f\n", requests);

    double one = 0, piece_us = 0, ratio = 0, same_bare_us = 0;
    bool all_loaded = true;
    {
        KvsimProcess sim(KVSIM_PATH, catalogue(16, false));
        gpio_closedriver();
        const std::vector<BoardRecord *> boards = boards_ready(root);
        if (boards.size() != 16) {
            std::fprintf(stderr, "only %zu of 16 boards started\n", boards.size());
            return 1;
        }
        for (int n : {1, 2, 4, 8, 16}) {
            int loaded = 0;
            const double rate = download(boards, n, &loaded);
            all_loaded = all_loaded && loaded == n;
            if (n == 1)
                one = rate;
            std::printf("download into %2d board(s)          %10.3f MB/s aggregate (%d loaded), %.5fx the plain read\n",
                        n, rate / 1e6, loaded, rate / read_rate);
            if (n == 16) {
                const double ratio = rate / one;
                std::printf("16 boards against one              %10.2fx (target 0.8x: %s)\n", ratio,
                            ratio >= 0.8 ? "met" : "not met");
            }
        }
        ratio = piece_ratio(boards, requests, &piece_us, &same_bare_us);
        StopTick();
        gpio_closedriver();
    }
    std::printf(
        "one piece                          %10.2f us against %.2f us of bare requests: %.2fx (target 1.3x: %s)\n",
        piece_us, requests * same_bare_us, ratio, ratio <= 1.3 ? "met" : "not met");
    std::printf("ratio firmware_piece %.2f (goal 1.3 or less)\n", ratio);
    ResetFirmpushState();
    return all_loaded ? 0 : 1;
}
