// libhushline on a first-generation channel over the real voice library and
// the scripted driver: pairing with the csp device, the special parameters,
// stops, refusals, the record wait and the process-wide transfer size.
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "echo_fake.h"

#include "echo.h"
#include "isolated.h"

namespace ectest {
namespace {

using kvfake::Message;
using kvfake::Out;
using vtest::Mt;
using Outs = std::vector<Out>;

// Runs the ec_ calls on a channel and judges them by the commands the scripted driver received,
// the last error and the pair left on the channel. The csp device has a handle of its own, so a
// list of handles tells which of the two was commanded and in what order. Answers must be scripted
// before the call that needs them, and expected messages are discarded afterwards. The
// transfer-size tests use device 0 instead of a channel, and their size cases run in child
// processes because a size can be chosen only once in a process.
constexpr uint8_t kRearm = 33;
constexpr uint8_t kSetRaw = 31;

// The channel commands of one kind the driver received, as their handles.
std::vector<uint32_t> handles_of(const std::vector<Message> &h, uint8_t cmd) {
    // The order of arrival is kept, because the tests compare it: {kChan, kCsp} means that the
    // channel was commanded first.
    std::vector<uint32_t> out;
    for (const Message &m : h)
        if (m.ident() == MC_CHCMD && m.kv_cmd() == cmd)
            out.push_back(m.handle());
    return out;
}

class Echo : public EchoFake {
protected:
    // Every channel command cmd answered, refused (non-zero data word) on
    // handle refuse_on.
    void answer_cmd(uint8_t cmd, uint32_t refuse_on = 0) {
        // The handler runs when a message arrives, after this method has returned, so it captures
        // both values by copy.
        drv.on_message(Mt().type(MT_FWCMD).id(MC_CHCMD).cmd(cmd), [cmd, refuse_on](const Message &m) {
            uint16_t word = m.handle() == refuse_on ? 1 : 0;
            return Outs{kvfake::reply(m, 0, vtest::area(cmd, 0, word))};
        });
    }
    size_t count_opens(const std::vector<Message> &h) {
        size_t n = 0;
        // Each device-info request on the csp handle adds 1 and stands for one open of the csp
        // device.
        for (const Message &m : h)
            n += m.ident() == MC_DEVINFO && m.handle() == kCsp;
        return n;
    }
};

TEST_F(Echo, FirstCallPairsWithTheCspDeviceOnce) {
    answer_cmd(kRearm);
    ASSERT_EQ(paired(), 0);
    EXPECT_EQ(ec_rearm(ch), 0);
    int csp = paired();
    ASSERT_GT(csp, 0);
    EXPECT_NE(csp, ch);
    // The pair is linked both ways: the channel holds the csp descriptor, and the csp holds the
    // channel's under EC_BACK_KEY.
    EXPECT_EQ(reinterpret_cast<intptr_t>(_kq_claim(csp, EC_BACK_KEY)), ch);
    auto h = history(vtest::kChannelOpenMessages + 2);
    EXPECT_EQ(count_opens(h), 1u);
    EXPECT_EQ(handles_of(h, kRearm), (std::vector<uint32_t>{vtest::kChan, kCsp})) << "channel first, then csp";
    drv.discard();
    // The second call finds the pair and opens nothing.
    size_t before = drv.history().size();
    EXPECT_EQ(ec_rearm(ch), 0);
    h = history(before + 2);
    h.erase(h.begin(), h.begin() + static_cast<long>(before));
    EXPECT_EQ(count_opens(h), 0u);
    EXPECT_EQ(handles_of(h, kRearm), (std::vector<uint32_t>{vtest::kChan, kCsp}));
    EXPECT_EQ(paired(), csp);
    drv.discard();
}

TEST_F(Echo, RearmStopsAtAFailingChannel) {
    answer_cmd(kRearm, vtest::kChan);
    EXPECT_EQ(ec_rearm(ch), -1);
    // One message fewer than in a full pairing: the csp is opened, but the refusal of the
    // channel's re-arm ends the call before the csp's is sent.
    auto h = history(vtest::kChannelOpenMessages + 1);
    EXPECT_EQ(handles_of(h, kRearm), (std::vector<uint32_t>{vtest::kChan})) << "csp not re-armed";
    drv.discard();
}

TEST_F(Echo, SpeechParameterGoesToTheCspThenTheChannel) {
    int csp = pair();
    ASSERT_GT(csp, 0);
    answer_cmd(kSetRaw);
    // The value is wider than 16 bits on purpose: 0x12345 loses its top digit, and the remaining
    // 0x2345 goes out as 0x45 and then 0x23.
    unsigned int v = 0x12345;
    EXPECT_EQ(ec_setparm(ch, VCCH_SPEECHSNR, &v), 0);
    auto h = history(2);
    ASSERT_EQ(handles_of(h, kSetRaw), (std::vector<uint32_t>{kCsp, vtest::kChan}));
    for (const Message &m : h) {
        // The byte offsets below hold for the parameter commands alone, so other messages in the
        // history are passed over.
        if (m.ident() != MC_CHCMD || m.kv_cmd() != kSetRaw)
            continue;
        ASSERT_TRUE(m.ctl);
        EXPECT_EQ((*m.ctl)[165], 0x14);
        EXPECT_EQ((*m.ctl)[167], 0x45) << "low 16 bits, low byte first";
        EXPECT_EQ((*m.ctl)[168], 0x23);
    }
    drv.discard();
}

TEST_F(Echo, SpeechParameterRefusedByTheCspLeavesTheChannelAlone) {
    int csp = pair();
    ASSERT_GT(csp, 0);
    answer_cmd(kSetRaw, kCsp);
    unsigned int v = 7;
    EXPECT_EQ(ec_setparm(ch, VCCH_SPEECHTHRESH, &v), -1);
    auto h = history(1);
    EXPECT_EQ(handles_of(h, kSetRaw), (std::vector<uint32_t>{kCsp}));
    // The csp must have an error at all; without this check two zeros would pass the comparison
    // below.
    EXPECT_NE(ATDV_LASTERR(csp), 0);
    EXPECT_EQ(ATDV_LASTERR(ch), ATDV_LASTERR(csp)) << "the csp's last error is copied";
    drv.discard();
}

TEST_F(Echo, RefusalsSendNothing) {
    ASSERT_GT(pair(), 0);
    unsigned int v = 1;
    struct Case {
        const char *what;
        std::function<int()> call;
        long lasterr;
    } cases[] = {
        {"transfer size read", [&] { return ec_getparm(ch, ECCH_XFERBUFFERSIZE, &v); }, EEC_UNSUPPORTED},
        {"transfer size set", [&] { return ec_setparm(ch, ECCH_XFERBUFFERSIZE, &v); }, EEC_UNSUPPORTED},
        {"no value to read into", [&] { return ec_getparm(ch, VCCH_SPEECHSNR, nullptr); }, EVC_BADPARM},
        {"no value to set", [&] { return ec_setparm(ch, VCCH_SPEECHSNR, nullptr); }, EVC_BADPARM},
        {"no time-slot record", [&] { return ec_getxmitslot(ch, nullptr); }, EVC_BADPARM},
        {"no write callback", [&] { return ec_stream(ch, nullptr, nullptr, nullptr, 0); }, EVC_BADPARM},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same code, so the last error is cleared to make sure that this
        // call set it.
        vc_set_lasterr(ch, 0);
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), c.lasterr);
    }
    // One wait after all the cases is enough, since a message sent by any of them would still be
    // queued.
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(100)));
}

TEST_F(Echo, PlayEventFlagReadsBackAsSet) {
    ASSERT_GT(pair(), 0);
    auto *a = static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR));
    ASSERT_TRUE(a);
    // The stored flag is the inverse of the parameter: setting 1 stores 0 and reads back as 1,
    // setting 0 stores 1 and reads back as 0. The value 5 is treated like 0. The last case repeats
    // the first to show that the flag can be turned back.
    struct Case {
        unsigned int set, flag, read;
    } cases[] = {{1, 0, 1}, {0, 1, 0}, {5, 1, 0}, {1, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        unsigned int v = c.set, got = 99;
        EXPECT_EQ(ec_setparm(ch, ECCH_PLAYEVTREPORT, &v), 0);
        EXPECT_EQ(a->txrxplayevt, c.flag);
        EXPECT_EQ(ec_getparm(ch, ECCH_PLAYEVTREPORT, &got), 0);
        EXPECT_EQ(got, c.read);
    }
}

TEST_F(Echo, StopWithoutFlagsStopsNothing) {
    ASSERT_GT(pair(), 0);
    // The channel is already paired, so the silence comes from the missing flags and not from a
    // missing csp device.
    EXPECT_EQ(ec_stopch(ch, 0, 0), 0);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(100)));
}

TEST_F(Echo, ChannelNamesWithoutACspNameAreUnsupported) {
    auto *a = static_cast<VC_EXTATTR *>(_kq_claim(ch, VC_KEY_EXTATTR));
    ASSERT_TRUE(a);
    char saved[sizeof a->devname];
    // The record belongs to the open channel, so its name is saved here and put back after the
    // cases.
    std::memcpy(saved, a->devname, sizeof saved);
    // A csp name has three letters where the channel name has four, as in vcxxB1C1 and cspB1C1.
    // The first two names are shorter than those four letters; the last has 20 characters, which
    // would give 19, or 20 bytes with the NUL.
    const char *names[] = {"vcx", "", "vcxxB1C1abcdefghijkl" /* csp name of 20 */};
    for (const char *n : names) {
        SCOPED_TRACE(n);
        std::snprintf(a->devname, sizeof a->devname, "%s", n);
        vc_set_lasterr(ch, 0);
        EXPECT_EQ(ec_rearm(ch), -1);
        EXPECT_EQ(ATDV_LASTERR(ch), EEC_UNSUPPORTED);
        EXPECT_EQ(paired(), 0) << "the next call tries again";
    }
    std::memcpy(a->devname, saved, sizeof saved);
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(100))) << "nothing opened";
}

TEST_F(Echo, UnknownCspDeviceIsUnsupported) {
    // This list lacks cspB1C1, so the open fails although the csp name itself can be formed.
    drv.bind_names({{"vcxxB1", vtest::kBoard}, {"vcxxB1C1", vtest::kChan}});
    EXPECT_EQ(ec_rearm(ch), -1);
    EXPECT_EQ(ATDV_LASTERR(ch), EEC_UNSUPPORTED);
    EXPECT_EQ(paired(), 0);
    drv.discard();
}

TEST_F(Echo, StreamRefusesDevicesWithoutAChannelRecord) {
    // Registered devices whose driver handles index no channel record of the
    // device table: one past its end, one inside it without a record.
    for (int handle : {VC_MAX_DEVICES, VC_MAX_DEVICES + 100, 100}) {
        SCOPED_TRACE(handle);
        int dev = _kq_regdev(handle);
        ASSERT_GT(dev, 0);
        // With a descriptor deposited the device counts as paired, so the refusal is not that of a
        // failed csp open.
        _kq_deposit(dev, VC_KEY_ECPAIR, reinterpret_cast<void *>(static_cast<intptr_t>(ch)));
        // The plus turns the lambda into a plain function pointer. A callback is given because a
        // null one is refused on its own account.
        auto cb = +[](int, char *, unsigned) { return 0; };
        EXPECT_EQ(ec_stream(dev, nullptr, nullptr, cb, 0), -1);
        _kq_deregdev(dev);
    }
    EXPECT_FALSE(drv.next_message(std::chrono::milliseconds(100)));
}

TEST_F(Echo, NegativeDescriptorIsABadDevice) {
    unsigned int v = 0;
    EXPECT_EQ(ec_getparm(-3, VCCH_SPEECHSNR, &v), -1);
    EXPECT_EQ(ec_rearm(-3), -1);
    // Flags are passed because a stop without them returns 0 on a paired channel.
    EXPECT_EQ(ec_stopch(-3, 3, 0), -1);
}

TEST_F(Echo, RecordWaitEndsOnCompletionOrErrorElseTimesOut) {
    struct Case {
        // An evt of 0 means that no event is put at all, which leaves the wait to time out with
        // -1; either of the two real events ends it with 0.
        long evt;
        int result;
    } cases[] = {{224, 0}, {137, 0}, {0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.evt);
        // The wait blocks, so it runs in a second thread while this one puts the event; get then
        // holds this thread until the wait is over.
        auto fut = std::async(std::launch::async, [this] { return ec::await_record(ch); });
        if (c.evt)
            _kq_putevt(ch, c.evt, 0, nullptr, 0);
        EXPECT_EQ(fut.get(), c.result);
    }
}

TEST_F(Echo, TraceLinesOfAPairingCall) {
    answer_cmd(kRearm);
    TlgTestClear();
    EXPECT_EQ(ec_rearm(ch), 0);
    auto t = trace_texts();
    std::string d = std::to_string(ch);
    // Looks for the whole text at any position, so the test fixes the wording of the lines but not
    // their order.
    auto has = [&](const std::string &s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    EXPECT_TRUE(has("ec_rearm() Enter"));
    EXPECT_TRUE(has("ddd: " + d));
    EXPECT_TRUE(has("_ec_open() Enter"));
    // The csp descriptor is known only after the call, from the pair it left on the channel.
    EXPECT_TRUE(has("_ec_open() Return csp: " + std::to_string(paired())));
    EXPECT_TRUE(has("_ec_is_valid_device() Return _ec_open(): " + std::to_string(paired())));
    EXPECT_TRUE(has("ec_rearm() Return rc: 0"));
    history(vtest::kChannelOpenMessages + 2);
    drv.discard();
}

// Device 0 holds the process-wide transfer size; each case in a process
// forked from a fresh one, where no size has been chosen yet.
TEST(EchoTransferSize, DeviceZeroChoosesTheSizeOnce) {
    KVRN_REEXEC_WITH_ENV({"KVRN_HUSHLINE_FRESH=1"});
    // The chosen size can differ from the one asked for: 3000 gives 2048 and 33000 gives 32768,
    // while 512 and 1024 are taken as they are. This is no general rounding, as 3 * 1024 is
    // refused in the next test.
    struct Case {
        int size;
        unsigned int chosen;
    } cases[] = {{3000, 2048}, {512, 512}, {1024, 1024}, {33000, 32768}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // Each case has its own child, since a size chosen by one case would make the set of the
        // next one fail.
        KVRN_IN_CHILD({
            unsigned int got = 99;
            EXPECT_EQ(ec_getparm(0, 1, &got), 0);
            EXPECT_EQ(got, 0u);
            int v = c.size;
            EXPECT_EQ(ec_setparm(0, 1, &v), 0);
            EXPECT_EQ(ec_getparm(0, 1, &got), 0);
            EXPECT_EQ(got, c.chosen);
            EXPECT_EQ(_vc_max_udata_sz, c.chosen);
            EXPECT_EQ(_vc_playbuf_sz, c.chosen);
            EXPECT_NE(vc_udata, nullptr) << "the sizes come with their buffer";
            EXPECT_EQ(ec_setparm(0, 1, &v), -1) << "chosen once";
            EXPECT_EQ(_vc_max_databuf_sz, c.chosen);
        });
    }
}

TEST(EchoTransferSize, SizesWithoutARowAreRefused) {
    KVRN_REEXEC_WITH_ENV({"KVRN_HUSHLINE_FRESH=1"});
    // 511 and 513 lie on either side of 512, which is accepted, so a near miss must not pass; -512
    // checks that the sign counts.
    for (int size : {0, 100, 511, 513, 3 * 1024, 64 * 1024, -512}) {
        SCOPED_TRACE(size);
        KVRN_IN_CHILD({
            int v = size;
            EXPECT_EQ(ec_setparm(0, 1, &v), -1);
            EXPECT_EQ(_vc_max_databuf_sz, 0u) << "nothing chosen";
            EXPECT_EQ(vc_udata, nullptr);
        });
    }
}

TEST(EchoTransferSize, NullValueOnDeviceZeroIsRefused) {
    // No child is needed here: both calls are expected to fail, so there is no chosen size to keep
    // from other tests.
    EXPECT_EQ(ec_getparm(0, 1, nullptr), -1);
    EXPECT_EQ(ec_setparm(0, 1, nullptr), -1);
}

}  // namespace
}  // namespace ectest
