// The simulated time-division bus on its own: one transmitter per slot,
// release, listeners tied to slots, what reaches whom, and the watchers.
#include "kvsim_bus.h"

#include <gtest/gtest.h>

namespace {

using kvsim::Bus;
using kvsim::BusError;
using kvsim::Endpoint;
using kvsim::Side;
using kvsim::Signal;

const Endpoint kA{1, Side::Voice}, kB{2, Side::Voice}, kC{3, Side::Voice};

// Records what each watcher call reports.
struct Heard {
    std::vector<std::pair<Endpoint, Signal>> calls;
    void attach(Bus &bus) {
        bus.watch("test", [this](const Endpoint &ep, const Signal &s) { calls.emplace_back(ep, s); });
    }
};

TEST(Bus, OneTransmitterPerSlot) {
    Bus bus;
    EXPECT_EQ(bus.assign(kA, 5), BusError::None);
    EXPECT_EQ(bus.assign(kB, 5), BusError::SlotTaken);
    EXPECT_EQ(bus.transmitter(5), kA);
    EXPECT_EQ(bus.assign(kA, 5), BusError::None);  // its own slot again
    // Moving to another slot frees the first.
    EXPECT_EQ(bus.assign(kA, 6), BusError::None);
    EXPECT_EQ(bus.transmitter(5), std::nullopt);
    EXPECT_EQ(bus.assign(kB, 5), BusError::None);
    EXPECT_EQ(bus.xmit_slot(kA), 6);
    EXPECT_EQ(bus.xmit_slot(kB), 5);
    // The sides of one device are endpoints of their own.
    const Endpoint a_line{1, Side::Analog};
    EXPECT_EQ(bus.assign(a_line, 6), BusError::SlotTaken);
    EXPECT_EQ(bus.assign(a_line, 7), BusError::None);
    EXPECT_EQ(bus.xmit_slot(kA), 6);
}

TEST(Bus, ReleaseAndRefusals) {
    Bus bus;
    ASSERT_EQ(bus.assign(kA, 9), BusError::None);
    EXPECT_EQ(bus.release(kA), BusError::None);
    EXPECT_EQ(bus.xmit_slot(kA), std::nullopt);
    EXPECT_EQ(bus.transmitter(9), std::nullopt);
    EXPECT_EQ(bus.release(kA), BusError::NotTransmitting);
    EXPECT_EQ(bus.unlisten(kA), BusError::NotListening);
    ASSERT_EQ(bus.listen(kA, 9), BusError::None);
    EXPECT_EQ(bus.unlisten(kA), BusError::None);
    EXPECT_EQ(bus.listen_slot(kA), std::nullopt);
    for (int slot : {-1, kvsim::kBusSlots, 65535}) {
        EXPECT_EQ(bus.assign(kB, slot), BusError::BadSlot) << slot;
        EXPECT_EQ(bus.listen(kB, slot), BusError::BadSlot) << slot;
        EXPECT_EQ(bus.transmitter(slot), std::nullopt) << slot;
    }
    EXPECT_EQ(bus.assign(kB, kvsim::kBusSlots - 1), BusError::None);
    EXPECT_EQ(bus.xmit_slot(kB), kvsim::kBusSlots - 1);
}

TEST(Bus, WhatATransmitterSendsReachesItsListeners) {
    Bus bus;
    Heard h;
    h.attach(bus);
    ASSERT_EQ(bus.assign(kA, 5), BusError::None);
    ASSERT_EQ(bus.listen(kB, 5), BusError::None);
    ASSERT_EQ(bus.listen(kC, 6), BusError::None);
    EXPECT_TRUE(h.calls.empty());  // silence to silence is no change
    bus.transmit(kA, Signal::tone(350, 440));
    EXPECT_EQ(bus.heard(kB), Signal::tone(350, 440));
    EXPECT_EQ(bus.heard(kC), Signal::silence());
    EXPECT_EQ(bus.heard(kA), Signal::silence());  // a transmitter does not hear itself
    ASSERT_EQ(h.calls.size(), 1u);
    EXPECT_EQ(h.calls[0].first, kB);
    // A listener that moves to the slot hears it at once.
    ASSERT_EQ(bus.listen(kC, 5), BusError::None);
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[1], std::make_pair(kC, Signal::tone(350, 440)));
    EXPECT_EQ(bus.listeners(5), (std::vector<Endpoint>{kB, kC}));
    // Unlistening ends what it heard.
    ASSERT_EQ(bus.unlisten(kC), BusError::None);
    ASSERT_EQ(h.calls.size(), 3u);
    EXPECT_EQ(h.calls[2], std::make_pair(kC, Signal::silence()));
    bus.transmit(kA, Signal::silence());
    ASSERT_EQ(h.calls.size(), 4u);
    EXPECT_EQ(h.calls[3], std::make_pair(kB, Signal::silence()));
}

TEST(Bus, ListenersFollowAReassignedSlot) {
    Bus bus;
    Heard h;
    ASSERT_EQ(bus.assign(kA, 5), BusError::None);
    bus.transmit(kA, Signal::tone(1000));
    bus.transmit(kC, Signal::dtmf('7'));  // kept until it has a slot
    ASSERT_EQ(bus.listen(kB, 5), BusError::None);
    h.attach(bus);
    // The transmitter moves away: its old listeners hear nothing.
    ASSERT_EQ(bus.assign(kA, 8), BusError::None);
    EXPECT_EQ(bus.heard(kB), Signal::silence());
    ASSERT_EQ(bus.assign(kC, 5), BusError::None);
    EXPECT_EQ(bus.heard(kB), Signal::dtmf('7'));
    ASSERT_EQ(bus.release(kC), BusError::None);
    EXPECT_EQ(bus.heard(kB), Signal::silence());
    ASSERT_EQ(h.calls.size(), 3u);
    EXPECT_EQ(h.calls[0], std::make_pair(kB, Signal::silence()));
    EXPECT_EQ(h.calls[1], std::make_pair(kB, Signal::dtmf('7')));
    EXPECT_EQ(h.calls[2], std::make_pair(kB, Signal::silence()));
}

TEST(Bus, EndpointsOfTwoFamiliesShareTheBus) {
    Bus bus;
    const Endpoint trunk{0x100, Side::Trunk}, line{1, Side::Analog};
    ASSERT_EQ(bus.assign(trunk, 100), BusError::None);
    ASSERT_EQ(bus.assign(line, 101), BusError::None);
    ASSERT_EQ(bus.listen(line, 100), BusError::None);
    ASSERT_EQ(bus.listen(trunk, 101), BusError::None);
    EXPECT_EQ(bus.assign(kA, 100), BusError::SlotTaken);  // the voice side of another family's slot
    bus.transmit(trunk, Signal::tone(425));
    bus.transmit(line, Signal::dtmf('#'));
    EXPECT_EQ(bus.heard(line), Signal::tone(425));
    EXPECT_EQ(bus.heard(trunk), Signal::dtmf('#'));
}

TEST(Bus, AWatcherMayChangeTheBus) {
    Bus bus;
    // B repeats on slot 6 what it hears on slot 5; C listens to 6.
    ASSERT_EQ(bus.assign(kA, 5), BusError::None);
    ASSERT_EQ(bus.assign(kB, 6), BusError::None);
    ASSERT_EQ(bus.listen(kB, 5), BusError::None);
    ASSERT_EQ(bus.listen(kC, 6), BusError::None);
    bus.watch("repeat", [&bus](const Endpoint &ep, const Signal &s) {
        if (ep == kB)
            bus.transmit(kB, s);
    });
    bus.transmit(kA, Signal::tone(2100));
    EXPECT_EQ(bus.heard(kC), Signal::tone(2100));
    bus.transmit(kA, Signal::silence());
    EXPECT_EQ(bus.heard(kC), Signal::silence());
}

}  // namespace
