// Real WAVE files both ways, with a common audio tool: files that sox writes
// play on kvsim and the board gets exactly their samples (or are refused
// with the code of their coding), and a recorded file reads back in soxi
// with the coding, rate and length recorded. Skipped when sox is absent.
#include "sim_media_fixture.h"

namespace vtest {
namespace {

using Bytes = std::vector<unsigned char>;

// The shell's own lookup decides: its output is discarded, and the exit status is 0 only when the
// name resolves to a command.
bool have(const char *tool) {
    std::string cmd = std::string("command -v ") + tool + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

std::string run(const std::string &cmd) { return run_command(cmd); }

// The bytes of a RIFF file's "data" chunk.
Bytes samples_of(const Bytes &f) {
    // Chunks start after the 12 bytes of "RIFF", the file size and "WAVE"; each has a 4-byte name
    // and a 4-byte little-endian length. The loop needs those 8 bytes in full, and a file without
    // a data chunk gives an empty result, which the caller asserts against.
    size_t off = 12;
    while (off + 8 <= f.size()) {
        uint32_t size = kvrn::get_u32le(f.data(), off + 4);
        if (std::memcmp(f.data() + off, "data", 4) == 0)
            return Bytes(f.begin() + static_cast<long>(off + 8),
                         f.begin() + static_cast<long>(std::min<size_t>(f.size(), off + 8 + size)));
        // Chunks are padded to an even length that the size field leaves out: a 5-byte chunk moves
        // off by 8 + 5 + 1 = 14. Without the pad the next name would be read one byte off.
        off += 8 + size + (size & 1);
    }
    return {};
}

class Sox : public SimMedia {
protected:
    void SetUp() override {
        if (!have("sox") || !have("soxi"))
            GTEST_SKIP() << "sox is not installed (scripts/deps.sh installs it)";
        SimMedia::SetUp();
        start();
    }
};

TEST_F(Sox, FilesSoxWritesPlayOrAreRefused) {
    int ch = open_channel("vcxxB1C1");
    ASSERT_GT(ch, 0);
    struct Case {
        const char *what, *args;
        int err;
        uint8_t coding;
    } cases[] = {
        {"8 kHz mu-law", "-r 8000 -c 1 -e mu-law -b 8", 0, 7},
        {"8 kHz A-law", "-r 8000 -c 1 -e a-law -b 8", 0, 3},
        {"8 kHz 8-bit linear", "-r 8000 -c 1 -e unsigned-integer -b 8", 0, 8},
        {"6 kHz mu-law", "-r 6000 -c 1 -e mu-law -b 8", 0, 7},
        {"11025 Hz 8-bit linear", "-r 11025 -c 1 -e unsigned-integer -b 8", 0, 8},
        {"8 kHz 16-bit linear", "-r 8000 -c 1 -e signed-integer -b 16", EVC_NOSUPPORT, 0},
        {"8 kHz IMA ADPCM", "-r 8000 -c 1 -e ima-adpcm", EVC_NOSUPPORT, 0},
        {"44.1 kHz stereo", "-r 44100 -c 2 -e signed-integer -b 16", EVC_NOSUPPORT, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = path("sox.wav");
        // echo puts the exit status of sox last, after any messages, so the final character is
        // what gets tested and the rest explains a failure. At 8000 Hz, 0.3 s gives 2400 samples.
        std::string made = run("sox -n " + std::string(c.args) + " " + p + " synth 0.3 sine 440 2>&1; echo $?");
        ASSERT_EQ(made.substr(made.size() - 1), "0") << made;
        // The cases share this file, so a refused case would otherwise find the bytes played by
        // the case before it.
        std::remove(path("played1.bin").c_str());
        int r = vc_playwav(ch, p.data(), nullptr, 0);
        if (c.err) {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(ATDV_LASTERR(ch), c.err);
            EXPECT_TRUE(slurp(path("played1.bin")).empty()) << "nothing played";
            continue;
        }
        ASSERT_EQ(r, 0) << ATDV_LASTERR(ch);
        Bytes want = samples_of(slurp(p));
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(slurp(path("played1.bin")), want) << "exactly the sample bytes";
    }
}

TEST_F(Sox, RecordedFileReadsBackInSoxi) {
    int ch = open_channel("vcxxB1C2");
    ASSERT_GT(ch, 0);
    struct Case {
        VC_XPB x;
        const char *encoding, *rate;
    } cases[] = {
        {{FILE_FORMAT_WAVE, 7, DRT_8KHZ, 8, 0}, "u-law", "8000"},
        {{FILE_FORMAT_WAVE, 3, DRT_6KHZ, 8, 0}, "A-law", "6000"},
        {{FILE_FORMAT_WAVE, 8, DRT_11KHZ, 8, 0}, "Unsigned Integer PCM", "11025"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        DV_TPT t{IO_EOT, 6, 30, 0, 0, 0, nullptr};  // 0.3 s in units of 10 ms
        std::string p = path("rec.wav");
        ASSERT_EQ(vc_recwav(ch, p.data(), &t, &c.x, 0), 0) << ATDV_LASTERR(ch);
        Bytes f = slurp(p);
        // 46 bytes come before the samples: 12 of RIFF header, 26 of a format chunk with an
        // 18-byte body and 8 of data chunk header. What follows is sound.
        ASSERT_GT(f.size(), 46u);
        EXPECT_EQ(run("soxi -e " + p), c.encoding);
        EXPECT_EQ(run("soxi -r " + p), c.rate);
        EXPECT_EQ(run("soxi -c " + p), "1");
        EXPECT_EQ(run("soxi -s " + p), std::to_string(f.size() - 46)) << "one byte per sample";
    }
}

}  // namespace
}  // namespace vtest
