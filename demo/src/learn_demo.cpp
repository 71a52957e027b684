// Tone learning on a simulated channel: the tone is rendered, written as PCM
// and played on the line through kvsim's control node; libtonestudy learns
// its description and then classifies it.
#include "learn_demo.h"

#include "kql.h"
#include "kvsim_control.h"
#include "say.h"
#include "tonegen.h"
#include "tonestudy.h"
#include "vcxx.h"

namespace {

// Puts a generated two-frequency tone on a channel's line and has the tone library first learn its
// description, then classify it. put_signal() renders the tone into a PCM file and asks kvsim to
// play that file; it must succeed before each of the two library requests, which listen to the
// line. The first failure sets the status and skips what is left, but the channel is closed in
// either case.
bool put_signal(const std::string &channel, const std::string &path, std::FILE *out) {
    if (!tonegen::write_pcm(path, tonegen::render(tonegen::make(480, 620, {0.5, 0.5}, 30, 16)))) {
        kvrn_say(out, "cannot write %s", path.c_str());
        return false;
    }
    std::string answer = kvsim::control("signal " + channel + " " + path);
    kvrn_say(out, "  kvsim signal on %s: %s", channel.c_str(), answer.c_str());
    // The search is tied to position 0, so an answer beginning with "ok" passes, while one that
    // has it further on does not.
    return answer.rfind("ok", 0) == 0;
}

}  // namespace

int kvrn_learn_demo_run(const std::string &channel, const std::string &dir, std::FILE *out) {
    int ch = vc_open(channel.c_str(), 0);
    if (ch < 0) {
        kvrn_say(out, "vc_open(%s) failed", channel.c_str());
        return 1;
    }
    int status = 0;
    std::string path = dir + "/tone.pcm";
    // Every structure goes through its clear call before it is handed over. The same parm and amp
    // serve both requests, so learning and classifying work under equal settings.
    LM_PARM parm;
    lm_clrparm(&parm);
    LM_AMP amp;
    lm_clramp(&amp);
    unsigned short cls = 0;
    LM_DESC d;
    lm_clrdesc(&d);
    if (!put_signal(channel, path, out)) {
        status = 1;
    } else if (lm_learntone(ch, &parm, &amp, &cls, nullptr, &d, nullptr, 0) != 0) {
        kvrn_say(out, "lm_learntone failed, last error %ld", ATDV_LASTERR(ch));
        status = 1;
    } else {
        kvrn_say(out, "  learned: freq1 %u +- %u, freq2 %u +- %u, on %d +- %d, off %d +- %d, qualification %u",
                 d.lm_freq1, d.lm_freq1dev, d.lm_freq2, d.lm_freq2dev, d.lm_ontime, d.lm_ontdev, d.lm_offtime,
                 d.lm_offtdev, d.lm_qualid);
    }
    // The signal is put on the line again for the second request. If that is refused, the else
    // branch below sets the status; its own test keeps it from acting after a failed learning.
    if (status == 0 && put_signal(channel, path, out)) {
        if (lm_classify(ch, &parm, &amp, &cls, 0) != 0) {
            kvrn_say(out, "lm_classify failed, last error %ld", ATDV_LASTERR(ch));
            status = 1;
        } else {
            // The class shown is the one lm_classify has just stored in cls, over the one from
            // learning. Any value other than LM_CLASS_DUAL is printed as single-frequency.
            kvrn_say(out, "  classified: %s", cls == LM_CLASS_DUAL ? "dual-frequency" : "single-frequency");
        }
    } else if (status == 0) {
        status = 1;
    }
    vc_close(ch);
    return status;
}
