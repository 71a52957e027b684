// A port and memory driver for firmpush tests, on the scriptable fake: every
// request is recorded with its command and exact bytes; memory reads and
// writes go to a sparse memory, port reads to a script the test sets, and a
// test may replace the answer of any command.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "gpio.h"
#include "kvbytes.h"
#include "kvfake.h"

struct GpioCall {
    int cmd = 0;
    kvsim::Bytes bytes;
    uint32_t address() const { return bytes.size() >= 8 ? kvrn::get_u32le(bytes.data(), 0) : 0; }
    uint32_t count() const { return bytes.size() >= 8 ? kvrn::get_u32le(bytes.data(), 4) : 0; }
    kvsim::Bytes data() const {
        return bytes.size() > 8 ? kvsim::Bytes(bytes.begin() + 8, bytes.end()) : kvsim::Bytes{};
    }
};

class GpioFake {
public:
    // Answers one request; nullopt leaves it to the memory and port model.
    using Override = std::function<std::optional<kvsim::IoctlAnswer>(const GpioCall &)>;
    // The byte a port read gives (called under the fake's lock).
    using PortReader = std::function<uint8_t(uint32_t port)>;

    GpioFake() {
        gpio_closedriver();
        for (int cmd = 1; cmd <= 18; ++cmd)
            drv_.on_ioctl(cmd, [this](const kvfake::Ioctl &io) { return answer(io); });
    }
    ~GpioFake() { gpio_closedriver(); }

    void set_override(Override o) {
        std::lock_guard<std::mutex> l(m_);
        override_ = std::move(o);
    }
    // Called after each memory write has been stored, with the memory: the
    // board's reaction to what the host wrote.
    using Memory = std::map<uint32_t, uint8_t>;
    using AfterWrite = std::function<void(const GpioCall &, Memory &)>;
    void set_after_write(AfterWrite f) {
        std::lock_guard<std::mutex> l(m_);
        after_write_ = std::move(f);
    }
    void set_port_reader(PortReader r) {
        std::lock_guard<std::mutex> l(m_);
        port_reader_ = std::move(r);
    }
    void poke(uint32_t address, const kvsim::Bytes &b) {
        std::lock_guard<std::mutex> l(m_);
        for (size_t i = 0; i < b.size(); ++i)
            memory_[address + static_cast<uint32_t>(i)] = b[i];
    }
    kvsim::Bytes peek(uint32_t address, size_t n) {
        std::lock_guard<std::mutex> l(m_);
        kvsim::Bytes b(n);
        for (size_t i = 0; i < n; ++i)
            b[i] = byte_at(address + static_cast<uint32_t>(i));
        return b;
    }
    bool written(uint32_t address) {
        std::lock_guard<std::mutex> l(m_);
        return memory_.count(address) != 0;
    }
    std::vector<GpioCall> calls() {
        std::lock_guard<std::mutex> l(m_);
        return calls_;
    }
    // The port writes in order, as (port, byte).
    std::vector<std::pair<uint32_t, uint8_t>> port_writes() {
        std::vector<std::pair<uint32_t, uint8_t>> w;
        for (const auto &c : calls())
            if (c.cmd == kGpioWritePort)
                w.emplace_back(c.address(), c.data().at(0));
        return w;
    }
    void clear() {
        std::lock_guard<std::mutex> l(m_);
        calls_.clear();
    }

private:
    uint8_t byte_at(uint32_t a) const {
        auto it = memory_.find(a);
        return it == memory_.end() ? 0 : it->second;
    }

    kvsim::IoctlAnswer answer(const kvfake::Ioctl &io) {
        std::lock_guard<std::mutex> l(m_);
        GpioCall c{io.cmd, io.bytes};
        calls_.push_back(c);
        if (override_)
            if (auto a = override_(c))
                return *a;
        kvsim::IoctlAnswer a;
        a.bytes = io.bytes;
        if (c.cmd == kGpioReadMemory) {
            for (uint32_t i = 0; i < c.count() && 8 + i < a.bytes.size(); ++i)
                a.bytes[8 + i] = byte_at(c.address() + i);
        } else if (c.cmd == kGpioWriteMemory) {
            const auto d = c.data();
            for (uint32_t i = 0; i < c.count() && i < d.size(); ++i)
                memory_[c.address() + i] = d[i];
            if (after_write_)
                after_write_(c, memory_);
        } else if (c.cmd == kGpioReadPort && a.bytes.size() > 8) {
            a.bytes[8] = port_reader_ ? port_reader_(c.address()) : 0xFF;
        }
        return a;
    }

    std::mutex m_;
    std::vector<GpioCall> calls_;
    std::map<uint32_t, uint8_t> memory_;
    Override override_;
    AfterWrite after_write_;
    PortReader port_reader_;
    kvfake::FakeDriver drv_{{"gpioDRV"}};  // last: its thread stops before the state goes
};
