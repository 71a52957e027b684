/*
 * The simulated time-division bus, shared by every board family of one
 * driver: 2048 time slots, each carrying what at most one endpoint transmits
 * to any number of endpoints listening to it.
 *
 * An endpoint is one side of a device: a voice channel has its voice
 * resource, its analog line interface and its echo-cancel reference; trunk
 * time slots, station lines and conference parties are endpoints of their
 * own kinds. What an endpoint transmits (silence, a tone, a digit) reaches
 * every endpoint listening to the slot it transmits on. Listeners are tied to
 * the slot, not to the transmitter: when a slot is released and assigned to
 * another endpoint, its listeners hear the new one.
 *
 * Families watch what their endpoints hear: a watcher is told each time the
 * signal an endpoint hears changes (a transmitter starts or stops a tone, a
 * listener moves, a slot changes hands). The bus runs on the driver's loop
 * thread like the handlers, so it takes no lock.
 */
#ifndef KVRN_KVSIM_BUS_H
#define KVRN_KVSIM_BUS_H

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kvsim {

inline constexpr int kBusSlots = 2048;

/* The side of a device that meets the bus. */
enum class Side : uint8_t { Voice = 1, Analog, EchoRef, Trunk, Station, Conference };

struct Endpoint {
    uint32_t device = 0;  // the device's driver handle
    Side side = Side::Voice;
    auto operator<=>(const Endpoint &) const = default;
};

/* What an endpoint puts on its slot. */
struct Signal {
    enum class Kind : uint8_t { Silence, Tone, Digit };
    Kind kind = Kind::Silence;
    unsigned freq1 = 0;  // tone: first frequency, Hz
    unsigned freq2 = 0;  // tone: second frequency, Hz (0: single tone)
    char digit = 0;  // digit: '0'-'9', '*', '#', 'a'-'d'

    static Signal silence() { return {}; }
    static Signal tone(unsigned f1, unsigned f2 = 0) { return {Kind::Tone, f1, f2, 0}; }
    static Signal dtmf(char d) { return {Kind::Digit, 0, 0, d}; }
    bool operator==(const Signal &) const = default;
};

/* Why a bus operation was refused. */
enum class BusError : uint8_t {
    None = 0,
    BadSlot,  // not below kBusSlots
    SlotTaken,  // another endpoint transmits on the slot
    NotTransmitting,  // release of an endpoint that has no slot
    NotListening,  // unlisten of an endpoint that listens to nothing
};

class Bus {
public:
    using HearFn = std::function<void(const Endpoint &listener, const Signal &now)>;

    /* Makes ep transmit on slot, leaving the slot it transmitted on before. */
    BusError assign(const Endpoint &ep, int slot);
    /* Ends ep's transmission; its slot becomes free. */
    BusError release(const Endpoint &ep);
    /* Connects ep's listen path to slot (replacing an earlier connection). */
    BusError listen(const Endpoint &ep, int slot);
    /* Disconnects ep's listen path. */
    BusError unlisten(const Endpoint &ep);

    std::optional<int> xmit_slot(const Endpoint &ep) const;
    std::optional<int> listen_slot(const Endpoint &ep) const;
    std::optional<Endpoint> transmitter(int slot) const;
    std::vector<Endpoint> listeners(int slot) const;

    /* What ep puts on its slot from now on (kept while it has no slot). */
    void transmit(const Endpoint &ep, const Signal &s);
    Signal sending(const Endpoint &ep) const;
    /* What ep hears: the signal of the transmitter of the slot it listens to. */
    Signal heard(const Endpoint &ep) const;

    /* The next assign of any side of the device is refused as SlotTaken
     * (a scripted failure, "bus refuse NAME"); later ones go through. */
    void refuse_next(uint32_t device) { refused_.insert(device); }

    /* Adds or replaces (by key) a watcher of what listeners hear. */
    void watch(const std::string &key, HearFn fn);

private:
    template <class F> BusError changing(F &&apply);

    std::array<std::optional<Endpoint>, kBusSlots> tx_{};
    std::map<Endpoint, int> xmit_;
    std::map<Endpoint, int> listen_;
    std::map<Endpoint, Signal> sending_;
    std::map<std::string, HearFn> watchers_;
    std::set<uint32_t> refused_;
};

}  // namespace kvsim

#endif
