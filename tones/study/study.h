// Inside view of libtonestudy: the one request of the process, the sample
// tables shared by the learning and classification steps, and the template
// helpers they use on the channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tonestudy.h"
#include "vcxx.h"

namespace lmx {

constexpr int kSamples = LM_MAXSAMPLES;
constexpr int kDefaultMinOn = 400;
constexpr int kDefaultQual = 8;
constexpr int kClassifyQual = 7;
constexpr int kFollowUpMinOn = 10;
constexpr int kCstToneOn = 17;
constexpr int kCstToneOff = 18;
constexpr long kToneReportLen = 16;  // VC_CST + TN_INFO
constexpr int kMaskToneOff = 2;  // the only report mask the library enables

enum Mode : int16_t { kIdle = 0, kLearning = 1, kClassifying = 2 };

// The request of the process (one at a time, one thread).
struct Master {
    LM_DESC *seed = nullptr;  // the library's copy: seed in, result out
    TN_INFO *samples = nullptr;
    LM_LEARN *learn = nullptr;
    unsigned short *tnclass = nullptr;
    LM_DESC *result = nullptr;
    int16_t mode = kIdle;
    int16_t owned = 0;  // 1 when the library allocated samples
    unsigned short seed_class = 0;  // the seed's class word
};
extern Master tn_master;
extern int lmchan;

// How the sample area is allocated (a test can make it fail).
extern void *(*sample_alloc)(std::size_t n, std::size_t size);

// The tables the steps share.
struct Table {
    uint32_t f1[kSamples], f2[kSamples], on[kSamples], off[kSamples];
};
extern Table cadence, continuous;
extern uint32_t tn_freq1[kSamples], tn_freq2[kSamples], on[kSamples], off[kSamples];
extern int cdens_tone, cont_tone, tone_count, total;

// The current event's tone report (VC_CST + TN_INFO), or nullptr when the
// event carries fewer than 16 bytes.
const unsigned char *tone_report();
// The template id (cst_data) of the current report; 0 without one.
unsigned report_template();

// The broad templates by id (1..4), and the follow-up of a continuous tone.
TN_TMPLT broad_template(int id, int minon, int qual, bool classify);
// Creates t on dev and, when enable, enables its reports with mask 2.
// 0, 156 when the creation fails, -1 when the enabling fails; every failure
// removes all templates of dev.
int put_template(int dev, TN_TMPLT &t, bool enable);

// Checks a learning seed and turns its pairs into (low, high); 0 or 156.
int check_seed(LM_DESC *seed, unsigned short tnclass, LM_LEARN *learn);

// Waits for the request's reports up to t and hands them to its step;
// returns the time left (0 or less: none).
long lm_waitevt(long t);

// Frees an owned sample area and goes idle.
void release_request();

// Ends the request: frees an owned sample area, goes idle and posts event.
void cleanup(int dev, long event, long code);

}  // namespace lmx
