// The simulated time-division bus (see kvsim_bus.h).
#include "kvsim_bus.h"

namespace kvsim {

namespace {
// Indexes into tx_ depend on this check: 0 to 2047 pass, while -1 and 2048 do not.
bool valid_slot(int slot) { return slot >= 0 && slot < kBusSlots; }
}  // namespace

// Applies a change and tells the watchers about every listener whose signal
// it changed. The listeners are compared before and after, so a change that
// touches several slots (a transmitter moving) is reported once per listener.
template <class F> BusError Bus::changing(F &&apply) {
    // The snapshot has to come first, because apply() overwrites the maps that heard() reads.
    std::map<Endpoint, Signal> before;
    for (const auto &[ep, slot] : listen_)
        before[ep] = heard(ep);
    // A refusal returns before any watcher is told, so apply() must make its checks before it
    // modifies anything.
    BusError e = apply();
    if (e != BusError::None)
        return e;
    std::vector<std::pair<Endpoint, Signal>> changed;
    for (const auto &[ep, slot] : listen_) {
        Signal now = heard(ep);
        // A listener absent from the snapshot counts as having heard silence, so connecting to a
        // silent or free slot reports nothing.
        auto it = before.find(ep);
        if (now != (it == before.end() ? Signal::silence() : it->second))
            changed.emplace_back(ep, now);
    }
    // Endpoints that just lost their listen path are no longer in listen_, so the loop above
    // misses them.
    for (const auto &[ep, was] : before)
        if (!listen_.count(ep) && was != Signal::silence())
            changed.emplace_back(ep, Signal::silence());
    // Watchers may change the bus again; they see the state after this change.
    auto watchers = watchers_;
    // Iterating over a copy lets a callback call watch() without disturbing this loop.
    for (const auto &[ep, now] : changed)
        for (const auto &[key, fn] : watchers)
            fn(ep, now);
    return BusError::None;
}

BusError Bus::assign(const Endpoint &ep, int slot) {
    if (!valid_slot(slot))
        return BusError::BadSlot;
    // Erasing uses up the scripted refusal. A bad slot returns earlier and leaves it pending.
    if (refused_.erase(ep.device))
        return BusError::SlotTaken;
    return changing([&] {
        auto &owner = tx_[static_cast<size_t>(slot)];
        if (owner && *owner != ep)
            return BusError::SlotTaken;
        // The old slot is emptied before the new one is set. Moving from 5 to 9 frees 5; assigning
        // 5 again clears it and refills it, whereas the reverse order would leave it empty.
        auto old = xmit_.find(ep);
        if (old != xmit_.end())
            tx_[static_cast<size_t>(old->second)].reset();
        owner = ep;
        xmit_[ep] = slot;
        return BusError::None;
    });
}

BusError Bus::release(const Endpoint &ep) {
    return changing([&] {
        auto it = xmit_.find(ep);
        if (it == xmit_.end())
            return BusError::NotTransmitting;
        tx_[static_cast<size_t>(it->second)].reset();
        // The entry in sending_ stays, so a later assign puts the same signal on the new slot.
        xmit_.erase(it);
        return BusError::None;
    });
}

BusError Bus::listen(const Endpoint &ep, int slot) {
    if (!valid_slot(slot))
        return BusError::BadSlot;
    return changing([&] {
        listen_[ep] = slot;
        return BusError::None;
    });
}

BusError Bus::unlisten(const Endpoint &ep) {
    return changing([&] { return listen_.erase(ep) ? BusError::None : BusError::NotListening; });
}

std::optional<int> Bus::xmit_slot(const Endpoint &ep) const {
    auto it = xmit_.find(ep);
    return it == xmit_.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<int> Bus::listen_slot(const Endpoint &ep) const {
    auto it = listen_.find(ep);
    return it == listen_.end() ? std::nullopt : std::optional<int>(it->second);
}

std::optional<Endpoint> Bus::transmitter(int slot) const {
    return valid_slot(slot) ? tx_[static_cast<size_t>(slot)] : std::nullopt;
}

// Scans every connection; an invalid slot yields an empty list, since listen() stores valid slots
// only.
std::vector<Endpoint> Bus::listeners(int slot) const {
    std::vector<Endpoint> out;
    for (const auto &[ep, s] : listen_)
        if (s == slot)
            out.push_back(ep);
    return out;
}

void Bus::transmit(const Endpoint &ep, const Signal &s) {
    changing([&] {
        sending_[ep] = s;
        return BusError::None;
    });
}

Signal Bus::sending(const Endpoint &ep) const {
    auto it = sending_.find(ep);
    return it == sending_.end() ? Signal::silence() : it->second;
}

// Worked out afresh on each call, from listen slot to transmitter to its signal; a gap at any step
// gives silence.
Signal Bus::heard(const Endpoint &ep) const {
    auto slot = listen_slot(ep);
    if (!slot)
        return Signal::silence();
    auto from = transmitter(*slot);
    return from ? sending(*from) : Signal::silence();
}

// The current state is not replayed to a new watcher; it hears of later changes only.
void Bus::watch(const std::string &key, HearFn fn) { watchers_[key] = std::move(fn); }

}  // namespace kvsim
