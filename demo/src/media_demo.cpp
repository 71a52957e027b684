// The play and record step of the main job (see media_demo.h).
#include "media_demo.h"

#include <cmath>
#include <cstdarg>
#include <fstream>
#include <vector>

#include "kvbytes.h"
#include "vcxx.h"

namespace {

using Bytes = std::vector<unsigned char>;

void report(std::FILE *out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Every line carries the "kvrn_demo:   " prefix and is flushed at once, so the text stays in order
// with what other code prints to the same stream.
void report(std::FILE *out, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::fprintf(out, "kvrn_demo:   ");
    std::vfprintf(out, fmt, ap);
    std::fprintf(out, "\n");
    va_end(ap);
    std::fflush(out);
}

// A quarter second of a 440 Hz tone as 8 kHz mu-law in a RIFF/WAVE file.
Bytes wave_file() {
    // 2000 one-byte samples at 8000 a second last 0.25 s. The same n sizes the buffer, both length
    // fields and the sample loop, so these stay in step.
    const unsigned n = 2000;
    Bytes b(44 + n, 0);
    std::memcpy(&b[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + 2000 is 2044 bytes in all, so
    // 2036 is stored.
    kvrn::put_u32le(b.data(), 4, 36 + n);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    kvrn::put_u32le(b.data(), 16, 16);
    // Format tag 7 is mu-law. With one channel of 8 bits the byte rate equals the sample rate,
    // 8000, and a block is one byte.
    kvrn::put_u16le(b.data(), 20, 7);
    kvrn::put_u16le(b.data(), 22, 1);
    kvrn::put_u32le(b.data(), 24, 8000);
    kvrn::put_u32le(b.data(), 28, 8000);
    kvrn::put_u16le(b.data(), 32, 1);
    kvrn::put_u16le(b.data(), 34, 8);
    std::memcpy(&b[36], "data", 4);
    kvrn::put_u32le(b.data(), 40, n);
    for (unsigned i = 0; i < n; ++i)
        b[44 + i] = static_cast<unsigned char>(128 + 60 * std::sin(2 * M_PI * 440 * i / 8000.0));
    return b;
}

bool spill(const std::string &p, const Bytes &b) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    // A failed open leaves the stream in a bad state and the write then does nothing, so this one
    // test covers both.
    return static_cast<bool>(f);
}

Bytes slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the caller's size check turns into
    // a failure.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns one call's result into a printed line and a flag. The termination mask and byte count are
// read from the device, so this must run before another play or record on it.
bool done(std::FILE *out, int dev, const char *what, int r) {
    if (r != 0) {
        report(out, "%s failed: last error %ld (%s)", what, ATDV_LASTERR(dev), ATDV_ERRMSGP(dev));
        return false;
    }
    report(out, "%s: complete, termination 0x%lx, %ld bytes", what, ATVC_TERMMSK(dev), ATVC_TRCOUNT(dev));
    return true;
}

}  // namespace

int kvrn_media_demo_run(const std::string &channel, const std::string &dir, std::FILE *out) {
    std::string wav = dir + "/tone.wav", vox = dir + "/prompt.vox", rec = dir + "/recorded.wav";
    Bytes voxdata(3000);
    for (size_t i = 0; i < voxdata.size(); ++i)
        voxdata[i] = static_cast<unsigned char>(i * 7);
    if (!spill(wav, wave_file()) || !spill(vox, voxdata)) {
        report(out, "cannot write the files in %s", dir.c_str());
        return 1;
    }
    int dev = vc_open(channel.c_str(), 0);
    if (dev < 0) {
        report(out, "vc_open(%s) failed", channel.c_str());
        return 1;
    }
    // C++ evaluates the call before done() is entered, so done() reads the state that this play
    // left behind.
    bool ok = done(out, dev, "vc_playwav(tone.wav, 8 kHz mu-law)", vc_playwav(dev, wav.data(), nullptr, 0));
    VC_XPB adpcm{FILE_FORMAT_VOX, DATA_FORMAT_ADPCM_4BIT, DRT_6KHZ, 4, 0};
    // The call stands left of "&& ok", so it runs even after an earlier failure, and one failed
    // play does not hide the results of the later steps.
    ok = done(out, dev, "vc_playvox(prompt.vox, 6 kHz ADPCM)", vc_playvox(dev, vox.data(), nullptr, &adpcm, 0)) && ok;
    DV_TPT maxtime{IO_EOT, 6, 50, 0, 0, 0, nullptr};  // half a second in units of 10 ms
    VC_XPB mulaw{FILE_FORMAT_WAVE, DATA_FORMAT_MULAW, DRT_8KHZ, 8, 0};
    ok = done(out, dev, "vc_recwav(recorded.wav, 8 kHz mu-law, maximum time 50 x 10 ms)",
              vc_recwav(dev, rec.data(), &maxtime, &mulaw, 0)) &&
        ok;
    vc_close(dev);
    Bytes f = slurp(rec);
    // 46 bytes is the length of a header with an 18-byte format chunk: 12 + 8 + 18 + 8. The check
    // also keeps the header reads below inside the buffer.
    if (f.size() < 46) {
        report(out, "recorded file too short (%zu bytes)", f.size());
        return 1;
    }
    // The data size sits at offset 42 here, not at 40 as in wave_file(), because this format chunk
    // is two bytes longer.
    unsigned riff = kvrn::get_u32le(f.data(), 4), data = kvrn::get_u32le(f.data(), 42);
    report(out, "recorded file: %zu bytes, RIFF size %u, format tag 0x%04x, %u channel, %u Hz, data size %u", f.size(),
           riff, kvrn::get_u16le(f.data(), 20), kvrn::get_u16le(f.data(), 22), kvrn::get_u32le(f.data(), 24), data);
    // Half a second would be 4000 samples: a file of 4046 bytes, RIFF size 4038 and data size
    // 4000.
    ok = ok && riff == f.size() - 8 && data == f.size() - 46;
    report(out, "play and record step %s", ok ? "done" : "FAILED");
    return ok ? 0 : 1;
}
