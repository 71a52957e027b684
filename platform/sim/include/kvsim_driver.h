// The behavioural driver: the catalogue's devices, the binds of every stream,
// the dispatch of inbound messages and ioctls to the registered rows, timers,
// and the control node through which tests and scripts make it emit events.
//
// Everything runs on the thread that calls run_once()/run(); wake() and
// request_stop() may be called from any thread.
#ifndef KVRN_SIM_DRIVER_H
#define KVRN_SIM_DRIVER_H

#include "kvsim_catalogue.h"
#include "kvsim_journal.h"
#include "kvsim_server.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvsim {

inline constexpr const char *kControlNode = "kvsimctl";

class SimDriver : public Driver {
public:
    using LogFn = std::function<void(const std::string &)>;

    SimDriver(Catalogue cat, std::string devroot, LogFn log = nullptr);
    ~SimDriver() override;

    bool start(std::string *err);
    void run_once(int max_wait_ms);
    void run();  // until request_stop() or a "stop" on the control node
    void request_stop();
    bool stopping() const { return stop_.load(); }

    // Driver
    Device *device(uint32_t handle) override;
    Device *find(const std::string &name) override;
    std::vector<Device *> devices() override;
    Bytes reply_ctl(const Msg &cmd, uint16_t ident, const Bytes &reply_area, int match_id) override;
    void reply(const Msg &cmd, uint16_t ident, const Bytes &reply_area, std::optional<Bytes> data,
               int match_id) override;
    void error_reply(const Msg &cmd, uint16_t code) override;
    bool send(StreamId stream, std::optional<Bytes> ctl, std::optional<Bytes> data, int flags) override;
    int event(uint32_t handle, std::optional<Bytes> ctl, std::optional<Bytes> data) override;
    std::vector<StreamId> holders(uint32_t handle) override;
    void after(long delay_ms, std::function<void()> fn) override;
    void log(const std::string &line) override;
    Bus &bus() override { return bus_; }
    Device *node_device(const std::string &node) override;
    std::vector<StreamId> node_streams(const std::string &node) override;

    // The generic driver commands (rows of the "driver" family use these).
    IoctlAnswer bind(const Ioctl &io);
    void unbind(Device *dev, const Msg &m);
    void open_count(Device *dev, const Msg &m);

private:
    struct FlatRow {
        MsgRow row;
        int score;
        size_t order;
    };
    void on_message(Msg &&m);
    void on_ioctl(Ioctl &&io, uint32_t seq);
    void on_close(StreamId s);
    void control(const Msg &m);
    const FlatRow *pick(const Msg &m, const Device *dev);
    bool serves(const char *row_node, const std::string &node);
    void run_timers();

    std::vector<Device> devices_;
    std::map<uint32_t, size_t> by_handle_;
    std::map<std::string, size_t> by_name_;
    std::map<std::string, size_t> by_node_;  // node= of the catalogue
    std::map<StreamId, std::string> stream_nodes_;
    std::string devroot_;
    LogFn log_;
    std::unique_ptr<Server> server_;
    std::vector<FlatRow> rows_;
    std::vector<IoctlRow> ioctls_;
    std::map<StreamId, std::map<uint32_t, int>> binds_;  // per stream: handle -> binds
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
    std::map<std::string, ControlFn> controls_;
    Bus bus_;
    Journal journal_;
    std::atomic<bool> stop_{false};
};

// The rows of the generic driver commands (bind, module push, unbind, open count).
void register_generic_rows();

}  // namespace kvsim

#endif
