// The registered device families of the frame (family.h) and the look-ups
// the retriever, the error text and the basic-rate calls go through. The
// table is filled while the library is loaded and only read afterwards. It
// is never destroyed: the event runtime's thread may still be reading a
// message through it while the process exits.
#include "family.h"

#include <vector>

#include "tki_ntk.h"

namespace tki {
namespace {

std::vector<Family> &table() {
    static std::vector<Family> &families = *new std::vector<Family>;
    return families;
}

}  // namespace

void register_family(const Family &f) { table().push_back(f); }

const Family *family_taking(const kvrn::drvmsg::View &v) {
    for (const Family &f : table())
        if (f.takes && f.retriever && f.takes(v))
            return &f;
    return nullptr;
}

const char *family_result_text(int dev, int code) {
    for (const Family &f : table()) {
        char *text = nullptr;
        if (f.result_text && f.result_text(dev, code, &text) == 0 && text)
            return text;
    }
    return nullptr;
}

const BasicRateOps *basic_rate(int dev) {
    if (!isbri(dev))
        return nullptr;
    for (const Family &f : table())
        if (f.basic_rate)
            return f.basic_rate;
    return nullptr;
}

}  // namespace tki
