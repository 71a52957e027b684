// The call-progress tone table and its change calls. Each change call first
// applies the tone-set file (vc_TSFInit), so the file's values come before
// the application's own changes.
#include "cptones.h"

extern "C" {

CP_TONEDEF Tones[CP_NTONES] = {
    {400, 125, 400, 125, 0, 0, 0, 0, 0},  // 250 dial tone
    {402, 125, 402, 125, 0, 0, 0, 0, 0},  // 251 international dial tone
    {401, 125, 0, 0, 0, 0, 0, 0, 0},  // 252 extra dial tone
    {500, 200, 0, 0, 55, 40, 55, 40, 4},  // 253 busy
    {450, 150, 0, 0, 130, 105, 580, 415, 0},  // 254 ringback
    {500, 200, 500, 200, 55, 40, 55, 40, 4},  // 255 reorder
    {450, 150, 450, 150, 130, 105, 580, 415, 0},  // 256 second ringback
    {0, 0, 0, 0, 0, 0, 0, 0, 0},  // 257 disconnect
    {2150, 150, 0, 0, 25, -25, 0, 0, 0},  // 258 fax 1
    {1100, 50, 0, 0, 25, -25, 0, 0, 0},  // 259 fax 2
};
}

namespace {

// The row of a call-progress tone id, after applying the tone-set file;
// NULL for an id outside 250..259.
CP_TONEDEF *tone_row(int toneid) {
    vc_TSFInit();
    if (toneid < CP_FIRST_TONE || toneid >= CP_FIRST_TONE + CP_NTONES)
        return nullptr;
    return &Tones[toneid - CP_FIRST_TONE];
}

}  // namespace

extern "C" {

int vc_chgfreq(int toneid, int freq1, int freq1dev, int freq2, int freq2dev) {
    CP_TONEDEF *t = tone_row(toneid);
    if (t == nullptr)
        return -2;
    t->freq1 = freq1;
    t->freq1dev = freq1dev;
    t->freq2 = freq2;
    t->freq2dev = freq2dev;
    return 0;
}

int vc_chgdur(int toneid, int ontime, int ontdev, int offtime, int offtdev) {
    CP_TONEDEF *t = tone_row(toneid);
    if (t == nullptr)
        return -2;
    t->ontime = ontime;
    t->ontdev = ontdev;
    if (toneid <= 257) {  // the fax tones keep no off time
        t->offtime = offtime;
        t->offtdev = offtdev;
    }
    return 0;
}

int vc_chgrepcnt(int toneid, int repcnt) {
    CP_TONEDEF *t = tone_row(toneid);
    if (t == nullptr)
        return -2;
    t->repcnt = repcnt;
    return 0;
}
}
