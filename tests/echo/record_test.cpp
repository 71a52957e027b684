// Echo-cancelled recording against the scripted driver: the record command
// goes to the csp device (an asynchronous record there) with the user I/O
// installed on it, the data reaches the caller's functions, and the
// completion is event 224 on the channel.
#include <algorithm>
#include <future>
#include <mutex>

#include "echo_fake.h"

#include "echo.h"

namespace ectest {
namespace {

using kvfake::Message;
using vtest::Bytes;

constexpr uint8_t kTerms = 20;  // the termination records come first
constexpr uint8_t kRecordCmd = 1;

// What the user I/O functions saw: the descriptors written to and the bytes.
std::mutex g_mu;
std::vector<int> g_fds;
Bytes g_written;

int uread(int, char *, unsigned) { return 0; }
int uwrite(int fd, char *b, unsigned n) {
    std::lock_guard<std::mutex> g(g_mu);
    g_fds.push_back(fd);
    g_written.insert(g_written.end(), b, b + n);
    return static_cast<int>(n);
}
long useek(int, long off, int) { return off; }

class EchoRecord : public EchoFake {
protected:
    int csp = -1;
    VC_UIO saved_uio{};
    void SetUp() override {
        EchoFake::SetUp();
        saved_uio = vcuio;
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_fds.clear();
            g_written.clear();
        }
        csp = pair();
        ASSERT_GT(csp, 0);
    }
    void TearDown() override {
        vcuio = saved_uio;
        EchoFake::TearDown();
    }
    // The csp device's start of a record: its claim for the record state,
    // its terminations, then the record command (returned).
    std::optional<Message> record_started() {
        auto m = drv.expect_message();
        if (!m || m->handle() != kCsp || m->ident() != MC_STATE)
            return std::nullopt;
        EXPECT_EQ(kvsim::get_u16le(*m->data, 2), CS_RECORD);
        Bytes found(8, 0);
        kvsim::put_u16le(found, 4, CS_IDLE);
        drv.send(m->conn, kvfake::reply(*m, MC_STATE, {}, found));
        m = drv.expect_message();
        if (!m || m->handle() != kCsp || m->kv_cmd() != kTerms)
            return std::nullopt;
        return drv.expect_message();
    }
    void csp_data(const Bytes &b, uint16_t ident = MC_MOREDATA) {
        drv.send(kvfake::event(kCsp, MT_BULK, ident, {}, b));
    }
    void complete(const Message &cmd, uint16_t term) {
        Bytes a = vtest::area(KV_RECORD, 0, 0, 0, term);
        a.resize(16, 0);
        drv.send(cmd.conn, kvfake::reply(cmd, MC_RECORD, a, std::nullopt, KV_RECORD));
    }
    VC_EXTATTR *csp_attr() { return static_cast<VC_EXTATTR *>(_kq_claim(csp, VC_KEY_EXTATTR)); }
};

TEST_F(EchoRecord, RecordRunsOnTheCspWithTheProcessUserIo) {
    ASSERT_EQ(vc_setuio(VC_UIO{uread, uwrite, useek}), 0);
    for (unsigned short mode : {static_cast<unsigned short>(0), static_cast<unsigned short>(EV_ASYNC)}) {
        SCOPED_TRACE(mode);
        {
            std::lock_guard<std::mutex> g(g_mu);
            g_written.clear();
            g_fds.clear();
        }
        VC_IOTT io{IO_USERIO | IO_CHAIN_LAST, 0, 77, nullptr, 0, 300, nullptr, nullptr};
        VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
        auto fut = std::async(std::launch::async, [&] { return ec_reciottdata(ch, &io, nullptr, &x, mode); });
        auto m = record_started();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->handle(), kCsp);
        EXPECT_EQ(m->ident(), MC_RECORD);
        EXPECT_EQ(kvsim::get_u32le(*m->ctl, 148), 300u) << "the entry's budget";
        // The record command as any record sends it: command 1, the mode word
        // (the EV_ASYNC the csp record starts with stays in the library),
        // then 1, coding and rate.
        EXPECT_EQ(Bytes(m->ctl->begin() + 164, m->ctl->begin() + 170), (Bytes{kRecordCmd, 0, 0, 1, 7, DRT_8KHZ}));
        // The process's user I/O is the csp device's now.
        ASSERT_TRUE(csp_attr());
        EXPECT_EQ(csp_attr()->lpDeviceIOFunctions, &csp_attr()->devuio);
        EXPECT_EQ(csp_attr()->devuio.u_write, &uwrite);
        EXPECT_EQ(csp_attr()->devuio.u_seek, &useek);
        if (mode == EV_ASYNC) {
            EXPECT_EQ(fut.get(), 0) << "returns while the record runs";
        }
        csp_data(Bytes(200, 0x11));
        csp_data(Bytes(100, 0x22), MC_LASTDATA);
        complete(*m, 0x200);
        if (mode == EV_ASYNC) {
            auto e = next_event(5000);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->dev, ch);
            EXPECT_EQ(e->type, VCEV_RECPAIR);
        } else {
            EXPECT_EQ(fut.get(), 0) << "woken by 224 on the channel";
        }
        std::lock_guard<std::mutex> g(g_mu);
        Bytes want(200, 0x11);
        want.insert(want.end(), 100, 0x22);
        EXPECT_EQ(g_written, want);
        EXPECT_TRUE(std::all_of(g_fds.begin(), g_fds.end(), [](int fd) { return fd == 77; }));
        EXPECT_EQ(ATVC_TRCOUNT(csp), 300);
    }
    drv.discard();
}

TEST_F(EchoRecord, StreamRecordsThroughTheChannelsEntry) {
    VC_XPB x{FILE_FORMAT_VOX, 7, DRT_8KHZ, 8, 0};
    auto cb = +[](int fd, char *b, unsigned n) { return uwrite(fd, b, n); };
    auto fut = std::async(std::launch::async, [&] { return ec_stream(ch, nullptr, &x, cb, 0); });
    auto m = record_started();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ident(), MC_RECORD);
    EXPECT_EQ(kvsim::get_u32le(*m->ctl, 148), static_cast<uint32_t>(VC_MAXRECLEN)) << "to the end";
    EXPECT_EQ(Bytes(m->ctl->begin() + 164, m->ctl->begin() + 170), (Bytes{kRecordCmd, 0, 0, 1, 7, DRT_8KHZ}));
    const VC_IOTT &e = vc_handle[vtest::kChan].vc_devp->dv_iott;
    EXPECT_EQ(e.io_type, IO_USERIO | IO_CHAIN_LAST);
    EXPECT_EQ(e.io_fhandle, ch);
    EXPECT_EQ(e.io_offset, 0u);
    EXPECT_EQ(e.io_length, -1);
    ASSERT_TRUE(csp_attr());
    EXPECT_EQ(csp_attr()->devuio.u_read, nullptr);
    EXPECT_EQ(csp_attr()->devuio.u_write, cb);
    EXPECT_EQ(csp_attr()->devuio.u_seek, &_ec_dummy_seek);
    csp_data(Bytes(64, 0x5A), MC_LASTDATA);
    complete(*m, 0x20);
    EXPECT_EQ(fut.get(), 0);
    std::lock_guard<std::mutex> g(g_mu);
    EXPECT_EQ(g_written, Bytes(64, 0x5A));
    EXPECT_EQ(g_fds, std::vector<int>{ch}) << "the callback gets the channel";
    drv.discard();
}

}  // namespace
}  // namespace ectest
