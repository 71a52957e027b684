// A synchronous request marks its line device (mode 0) while it runs, so
// that the completion the call control posts for it goes to the event
// runtime where the request waits for it; the mark is taken off when the
// request returns, whatever its result, so later asynchronous completions
// reach the core again.
#pragma once

#include "adapter.h"

namespace ucis {

class SyncMark {
public:
    explicit SyncMark(UcisAttr *a) : a_(a) {
        if (a_)
            a_->mode = 0;
    }
    ~SyncMark() {
        if (a_)
            a_->mode = 0x8000;
    }
    SyncMark(const SyncMark &) = delete;
    SyncMark &operator=(const SyncMark &) = delete;

private:
    UcisAttr *a_;
};

}  // namespace ucis
