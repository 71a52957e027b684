// Synchronous requests through the event hook. Once the adapter's hook is
// installed every call-control event reaches the adapter instead of the
// event runtime, so an ISDN request that waits for its completion in the
// runtime would never see it: while a synchronous request of a line device
// runs, the line device is marked (mode 0) with the completion and failure
// events the request waits for, and the hook hands exactly those to the
// runtime. The mark is taken off when the request returns, whatever its
// result, so later asynchronous completions reach the core.
#pragma once

#include "adapter.h"

namespace ucis {

// The events a synchronous ISDN request waits for (0: none besides the
// completions the hook always hands to a waiting line device).
struct Awaited {
    unsigned done = 0;
    unsigned failed = 0;
};
constexpr unsigned kTaskFail = 0x801;  // CCEV_TASKFAIL
constexpr Awaited kAcceptAwaited{0x804, kTaskFail};  // CCEV_ACCEPT
constexpr Awaited kAnswerAwaited{0x802, kTaskFail};  // CCEV_ANSWERED
constexpr Awaited kDropCallAwaited{0x805, kTaskFail};  // CCEV_DROPCALL
constexpr Awaited kHoldAwaited{0x842, kTaskFail};  // CCEV_HOLDCALL
constexpr Awaited kRetrieveAwaited{0x845, kTaskFail};  // CCEV_RETRIEVECALL
constexpr Awaited kReleaseAwaited{0x859, 0x85A};  // CCEV_RELEASECALL, CCEV_RELEASECALLFAIL
constexpr Awaited kRestartAwaited{0x806, 0x84B};  // CCEV_RESTART, CCEV_RESTARTFAIL
constexpr Awaited kChanStateAwaited{0x809, kTaskFail};  // CCEV_SETCHANSTATE

// Marks a line device as waiting synchronously while a request runs; a null
// record marks nothing.
class SyncMark {
public:
    explicit SyncMark(UcisAttr *a, Awaited w = {}) : a_(a) {
        if (!a_)
            return;
        __atomic_store_n(&a_->awaited_done, w.done, __ATOMIC_RELAXED);
        __atomic_store_n(&a_->awaited_failed, w.failed, __ATOMIC_RELAXED);
        __atomic_store_n(&a_->mode, static_cast<uint16_t>(0), __ATOMIC_RELEASE);
    }
    ~SyncMark() {
        if (!a_)
            return;
        __atomic_store_n(&a_->mode, static_cast<uint16_t>(0x8000), __ATOMIC_RELEASE);
        __atomic_store_n(&a_->awaited_done, 0u, __ATOMIC_RELAXED);
        __atomic_store_n(&a_->awaited_failed, 0u, __ATOMIC_RELAXED);
    }
    SyncMark(const SyncMark &) = delete;
    SyncMark &operator=(const SyncMark &) = delete;

private:
    UcisAttr *a_;
};

// True when the line device waits synchronously (its mode then back to
// 0x8000): the event at hand goes to the waiting request.
inline bool take_waiting(UcisAttr *a) {
    if (!a || __atomic_load_n(&a->mode, __ATOMIC_ACQUIRE) != 0)
        return false;
    __atomic_store_n(&a->mode, static_cast<uint16_t>(0x8000), __ATOMIC_RELEASE);
    return true;
}

// take_waiting, for an event that the waiting request named.
inline bool take_awaited(UcisAttr *a, unsigned evt) {
    if (!a || evt == 0)
        return false;
    if (evt != __atomic_load_n(&a->awaited_done, __ATOMIC_RELAXED) &&
        evt != __atomic_load_n(&a->awaited_failed, __ATOMIC_RELAXED))
        return false;
    return take_waiting(a);
}

}  // namespace ucis
