// The generation mark of a device that a second-generation library opened:
// a pointer to one library-wide word 129 deposited under key 129.
#include "gen.h"

#include "kql.h"
#include "lqi.h"

namespace tki::gen {

namespace {
int g_word = LQ_GENERATION;
}

bool second(int dev) {
    const int *p = static_cast<const int *>(_kq_claim(dev, LQ_GENERATION));
    return p && *p == LQ_GENERATION;
}

int mark(int dev) { return _kq_deposit(dev, LQ_GENERATION, &g_word); }

}  // namespace tki::gen
