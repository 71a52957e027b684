// Conferences on shared-stream boards against the scripted driver: the
// replies that fill the caller's parties, party lists read in parts (and
// the lists too long for the caller's array refused), and the conferencing
// calls of conference boards with their own messages, companion board,
// digit masks and conference table.
#include <cerrno>
#include <cstring>

#include "mxr.h"
#include "station_fixture.h"

namespace ttest {
namespace {

// Driver handles for the four conference-board devices. SetUp binds a name to each, and the
// device-info handler finds its answer by the same handle, so the two tables must stay in step.
constexpr uint32_t kMxr = 20;
constexpr uint32_t kMxrCompanion = 21;
constexpr uint32_t kMxrDsp = 22;
constexpr uint32_t kMxrSlot = 23;

// Builds a 968-byte device-info block. The name goes in from byte 4 and the zero fill ends it; a
// slot block differs from a board block only by the 0x200 put at byte 80.
Bytes named_block(const char *name, bool slot) {
    Bytes b(968, 0);
    for (size_t i = 0; name[i]; ++i)
        b[4 + i] = static_cast<uint8_t>(name[i]);
    if (slot)
        kvsim::put_u32le(b, 80, 0x200);
    return b;
}

// Adds a conference board, its companion, a DSP device and a slot to the station devices, with
// helpers that script list replies and inject table updates.
class Conf : public Station {
protected:
    void SetUp() override {
        Station::SetUp();
        drv.bind_names({{"tkiB1", kBoard},
                        {"tkiB1T1", kSlot1},
                        {"tkiB1T2", kSlot2},
                        {"mxrB1", kMxr},
                        {"mxrBd1", kMxrCompanion},
                        {"mxrB1D2", kMxrDsp},
                        {"mxrB1T1", kMxrSlot}});
        // Handles missing from the map fall back to info_block, so the station devices are still
        // answered while this handler is in place.
        drv.on_message(Mt().type(MT_DRVCMD).id(MC_DEVINFO), [](const kvfake::Message &m) {
            const std::map<uint32_t, std::pair<const char *, bool>> names = {{kMxr, {"mxrB1", false}},
                                                                             {kMxrCompanion, {"mxrBd1", false}},
                                                                             {kMxrDsp, {"mxrB1D2", false}},
                                                                             {kMxrSlot, {"mxrB1T1", true}}};
            auto it = names.find(m.handle());
            Bytes b = it == names.end() ? info_block(m.handle()) : named_block(it->second.first, it->second.second);
            return std::vector<kvfake::Out>{kvfake::reply(m, MC_DEVINFO, {}, b)};
        });
    }

    int open_mxr(const char *name) {
        int d = mxr_open(const_cast<char *>(name), 0);
        // Only a descriptor above zero is recorded in opened; a failed open goes back to the
        // caller, whose ASSERT_GT reports it.
        if (d > 0)
            opened.push_back(d);
        return d;
    }

    // A conference-table update of 192 bytes from the board.
    void table_update(uint32_t handle, const Bytes &tbl) {
        inject(kvfake::Ctl(kvfake::command(handle, MT_EVENT, 0x2002)).reply_area({2, 0, 0, 0, 0, 0, 177, 0}), tbl);
    }

    // The party-list parts a list request is answered with: continuations
    // of 12 parties, then the last part of n parties.
    void list_parts(int continuations, int last, uint8_t lstat = 0) {
        // k runs on across the parts, so parties are numbered through the whole list. Each takes
        // four bytes: number, zero, k % 3 as selector, 0x10 + k as attribute. With one
        // continuation and a last part of 2, the last part carries parties 12 and 13.
        answer_sub(154, [=](const kvfake::Message &m) {
            std::vector<kvfake::Out> out;
            int k = 0;
            for (int c = 0; c < continuations; ++c) {
                Bytes d;
                for (int i = 0; i < 12; ++i, ++k)
                    d.insert(d.end(), {static_cast<uint8_t>(k), 0, static_cast<uint8_t>(k % 3), uint8_t(0x10 + k)});
                out.push_back(done(m, 157, {}, d, 0, 0x29D));
            }
            Bytes d;
            for (int i = 0; i < last; ++i, ++k)
                d.insert(d.end(), {static_cast<uint8_t>(k), 0, static_cast<uint8_t>(k % 3), uint8_t(0x10 + k)});
            // The first reply byte counts the parties of this last part alone, not of the whole
            // list, and lstat is the status of this part only; the continuations before it
            // succeed.
            out.push_back(done(m, 154, {static_cast<uint8_t>(last)}, d, lstat, 0x29A));
            return out;
        });
    }
};

TEST_F(Conf, EstablishedConferenceFillsItsParties) {
    // The attributes come back as little-endian words in party order from the start of the data,
    // while the conference id sits in bytes 2 and 3 of the reply's arguments: 0x34, 0x12 reads as
    // 0x1234.
    answer_sub(130, [](const kvfake::Message &m) {
        Bytes d(48, 0);
        kvsim::put_u16le(d, 0, 0x0111);
        kvsim::put_u16le(d, 2, 0x0222);
        d[47] = 2;
        return std::vector<kvfake::Out>{done(m, 130, {0, 0, 0x34, 0x12}, d)};
    });
    LQ_CDT p[2] = {{1, 0, 0}, {2, 2, 0}};
    int id = 0;
    ASSERT_EQ(lq_estconf(bd, p, 2, 0, &id), 0);
    EXPECT_EQ(p[0].chan_attr, 0x0111);
    EXPECT_EQ(p[1].chan_attr, 0x0222);
    EXPECT_EQ(id, 0x1234);

    // Here the attribute is the word at data bytes 4 and 5, so 0x21, 0x43 gives 0x4321; the four
    // bytes before it are left zero.
    answer_sub(128, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 128, {}, Bytes{0, 0, 0, 0, 0x21, 0x43})};
    });
    LQ_CDT add = {3, 0, 5};
    ASSERT_EQ(lq_addtoconf(bd, id, &add), 0);
    EXPECT_EQ(add.chan_attr, 0x4321);

    // The attribute is the single byte at 3, the same place it has in a party record of
    // list_parts.
    answer_sub(131, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 131, {}, Bytes{0, 0, 0, 0x77})};
    });
    ASSERT_EQ(lq_getcde(bd, id, &add), 0);
    EXPECT_EQ(add.chan_attr, 0x77);

    answer_sub(132, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 132, {}, Bytes{0, 0, 0, 0, 0x05, 0x01})};
    });
    int lts = -1;
    ASSERT_EQ(lq_monconf(bd, id, &lts), 0);
    EXPECT_EQ(lts, 0x0105);

    // 0xC8 has its top bit set: the count has to be read as unsigned, or 200 would come out as
    // -56.
    answer_sub(149, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 149, {}, Bytes{0xC8})}; });
    int free_count = -1;
    ASSERT_EQ(lq_dsprescount(bd, &free_count), 0);
    EXPECT_EQ(free_count, 200);
}

TEST_F(Conf, RefusedConferenceReturnsTheBoardsError) {
    // The fifth argument of done is the board's status. A non-zero one makes the call return -1
    // and becomes the device's last error unchanged, from which the message text is found.
    answer_sub(130, [](const kvfake::Message &m) { return std::vector<kvfake::Out>{done(m, 130, {}, {}, 207)}; });
    LQ_CDT p[1] = {{1, 0, 0}};
    int id = 0;
    EXPECT_EQ(lq_estconf(bd, p, 1, 0, &id), -1);
    EXPECT_EQ(ATDV_LASTERR(bd), 207);
    EXPECT_STREQ(ATDV_ERRMSGP(bd), "Conference is Full");
}

TEST_F(Conf, PartyListsAreReadInParts) {
    struct Row {
        int continuations;
        int last;
    };
    // Totals of 14, 38, 3 and 72: one and several continuations, none at all, and the longest list
    // that is accepted. The next test shows 73 refused.
    for (Row r : {Row{1, 2}, Row{3, 2}, Row{0, 3}, Row{5, 12}}) {
        SCOPED_TRACE(r.continuations * 12 + r.last);
        list_parts(r.continuations, r.last);
        LQ_CDT list[MAXPTY_CNFLIST];
        // The 0xEE pattern makes an entry the call did not write recognisable afterwards.
        std::memset(list, 0xEE, sizeof list);
        int n = -1;
        // The history length before the call is the index of the first message the call sends,
        // which is looked at below as h[before].
        size_t before = drv.history().size();
        ASSERT_EQ(lq_getcnflist(bd, 9, &n, list), 0);
        const int total = r.continuations * 12 + r.last;
        ASSERT_EQ(n, total);
        for (int k = 0; k < total; ++k) {
            EXPECT_EQ(list[k].chan_num, k);
            // A selector of 1 on the wire is handed to the caller as 0, while 0 and 2 pass
            // unchanged: party 4 is sent with 4 % 3 = 1 and must arrive with 0.
            EXPECT_EQ(list[k].chan_sel, k % 3 == 1 ? 0 : k % 3);
            EXPECT_EQ(list[k].chan_attr, 0x10 + k);
        }
        // The entry after the last party must be untouched. The guard keeps the check inside the
        // array when the list fills it.
        if (total < MAXPTY_CNFLIST) {
            EXPECT_EQ(list[total].chan_num, static_cast<int>(0xEEEEEEEE));
        }
        auto h = history(before + 1);
        const Bytes &c = *h[before].ctl;
        // The request names the replies it expects at 8-byte steps from byte 24: 0x29D and 0x29A
        // are the values list_parts gives its continuations and its last part.
        EXPECT_EQ(kvsim::get_u16le(c, 18), 3);
        EXPECT_EQ(kvsim::get_u16le(c, 20), 4);
        EXPECT_EQ(kvsim::get_u16le(c, 24), 0x29D);
        EXPECT_EQ(kvsim::get_u16le(c, 32), 0x29A);
        EXPECT_EQ(kvsim::get_u16le(c, 40), 0x260);
        // The conference number 9 goes out low byte first, followed by 154, the sub-message that
        // list_parts answers.
        EXPECT_EQ(Bytes(c.begin() + 165, c.begin() + 172), (Bytes{0, 0, 1, 9, 0, 154, 0xFF}));
    }
}

TEST_F(Conf, ListLongerThanTheFormatIsRefusedAndNothingWritten) {
    struct Row {
        const char *what;
        int continuations;
        int last;
    };
    // The first two rows both make 73 parties, one too many, reached once by a further
    // continuation and once by an overlong last part. The third makes 260, which would look like a
    // harmless 4 if the total were kept in one byte.
    for (Row r : {Row{"six continuations", 6, 1}, Row{"a last part past the limit", 5, 13},
                  Row{"a total past one byte", 5, 200}}) {
        SCOPED_TRACE(r.what);
        list_parts(r.continuations, r.last);
        // One entry more than the limit, so that writing a 73rd party would show up in the pattern
        // check instead of running off the array.
        LQ_CDT list[MAXPTY_CNFLIST + 1];
        std::memset(list, 0xEE, sizeof list);
        int n = -1;
        EXPECT_EQ(lq_getcnflist(bd, 9, &n, list), -1);
        // n started at -1, so the zero shows that a refusal sets the count too.
        EXPECT_EQ(n, 0);
        EXPECT_EQ(ATDV_LASTERR(bd), E_LQINVPTYCNT);
        for (const LQ_CDT &p : list)
            ASSERT_EQ(p.chan_num, static_cast<int>(0xEEEEEEEE));
    }
}

TEST_F(Conf, ListWhoseLastPartFailsIsEmpty) {
    // Twelve parties arrive in a good continuation before the last part fails with 211; the count
    // must still be 0, not 12.
    list_parts(1, 2, 211);
    LQ_CDT list[MAXPTY_CNFLIST];
    int n = -1;
    EXPECT_EQ(lq_getcnflist(bd, 9, &n, list), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ATDV_LASTERR(bd), 211);
}

TEST_F(Conf, BoardParametersGoToTheBoardAndItsCompanion) {
    int mb = open_mxr("mxrB1");
    int dsp = open_mxr("mxrB1D2");
    ASSERT_GT(mb, 0);
    ASSERT_GT(dsp, 0);
    unsigned char v[6] = {0x10, 0x20, 0, 0, 0, 0};
    int rc = 0;
    // A DSP device is turned down before anything reaches the driver, and so is parameter '4' on
    // the board itself below.
    auto sent = sent_by([&] { return mxr_setbrdparm(dsp, '2', v); }, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(ATDV_LASTERR(dsp), ETK_INVBD);
    EXPECT_TRUE(sent.empty());
    sent = sent_by([&] { return mxr_setbrdparm(mb, '4', v); }, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(sent.empty());

    // The driver history is read directly here because the handle each message went to matters as
    // well as its content.
    size_t before = drv.history().size();
    EXPECT_EQ(mxr_setbrdparm(mb, '2', v), 0);
    auto h = history(before + 1);
    std::vector<std::pair<uint32_t, Bytes>> parms;
    bool companion_closed = false;
    for (size_t i = before; i < h.size(); ++i) {
        if (h[i].ident() == 0x2002)
            parms.emplace_back(h[i].handle(), *h[i].data);
        if (h[i].ident() == MC_UNBIND && h[i].handle() == kMxrCompanion)
            companion_closed = true;
    }
    // The parameter character is sent as it is ('2' is 0x32), followed by just the first two of
    // the six value bytes. The board gets it first, then the companion with identical data.
    const std::vector<std::pair<uint32_t, Bytes>> want = {{kMxr, {0x32, 0x10, 0x20}},
                                                          {kMxrCompanion, {0x32, 0x10, 0x20}}};
    EXPECT_EQ(parms, want);
    // The test never opens the companion itself, so its unbind shows that the call released the
    // device after use.
    EXPECT_TRUE(companion_closed);
}

TEST_F(Conf, DigitMasksAndVolume) {
    int mb = open_mxr("mxrB1");
    int ms = open_mxr("mxrB1T1");
    ASSERT_GT(mb, 0);
    ASSERT_GT(ms, 0);
    int rc = 0;
    auto sent = sent_by([&] { return mxr_setdigitmsk(mb, 3, 0x00F0, CBA_SETMSK); }, &rc);
    EXPECT_EQ(rc, 0);
    // Setting a mask takes two messages: 159 with all bits clears the old mask, then 158 puts in
    // the new one. Their order matters, since clearing last would wipe the new bits. Subtracting,
    // checked next, is 159 alone with just the given bits.
    const std::vector<Sent> want = {Sent{159, {0, 0, 1, 3, 0}, Bytes{0xFF, 0xFF}},
                                    Sent{158, {0, 0, 1, 3, 0}, Bytes{0xF0, 0x00}}};
    EXPECT_EQ(sent, want);
    sent = sent_by([&] { return mxr_setdigitmsk(mb, 3, 0x00F0, CBA_SUBMSK); }, &rc);
    EXPECT_EQ(sent, (std::vector<Sent>{Sent{159, {0, 0, 1, 3, 0}, Bytes{0xF0, 0x00}}}));
    // An operation other than the known ones must fail before the clearing message goes out, or
    // the conference would lose its mask.
    sent = sent_by([&] { return mxr_setdigitmsk(mb, 3, 0x00F0, 3); }, &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(ATDV_LASTERR(mb), ETK_BADGLOB);
    EXPECT_TRUE(sent.empty());

    answer_sub(155, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 155, {}, Bytes{0x34, 0x12})};
    });
    unsigned short mask = 0;
    EXPECT_EQ(mxr_getdigitmsk(mb, 3, &mask), 0);
    EXPECT_EQ(mask, 0x1234);

    // The conferencing volume carries steps first; the station volume type first.
    sent = sent_by([&] { return mxr_setvol(ms, 2, 7); }, &rc);
    // Both calls use message 136 and both put their last argument first, so (2, 7) and (7, 2) go
    // out as different bytes although the values match.
    EXPECT_EQ(sent, (std::vector<Sent>{Sent{136, {7, 2, 0, 0, 0}}}));
    sent = sent_by([&] { return lq_setvol(ms, 7, 2); }, &rc);
    EXPECT_EQ(sent, (std::vector<Sent>{Sent{136, {2, 7, 0, 0, 0}}}));
    EXPECT_EQ(mxr_setvol(mb, 2, 7), -1);
    EXPECT_EQ(ATDV_LASTERR(mb), ETK_INVTS);

    answer_sub(180, [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{done(m, 180, {0, 0, 0x08, 0x00})};
    });
    unsigned short need = 0;
    // Only the low byte of the second argument is sent: 0x105 goes out as 5. The answer is read
    // from reply bytes 2 and 3.
    sent = sent_by([&] { return mxr_gettsreq(mb, 0x105, &need); }, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(need, 8);
    EXPECT_EQ(sent, (std::vector<Sent>{Sent{180, {5, 0, 0, 0, 0}}}));
    EXPECT_EQ(mxr_gettsreq(ms, 0, &need), -1);
    EXPECT_EQ(ATDV_LASTERR(ms), ETK_INVBD);
}

TEST_F(Conf, ConferenceTableUpdatesReachTheCaller) {
    int mb = open_mxr("mxrB1");
    ASSERT_GT(mb, 0);
    unsigned char on = 1;
    ASSERT_EQ(mxr_evtstatus('P', 1, &on), 0);
    unsigned char x = 0;
    ASSERT_EQ(mxr_evtstatus('P', 0, &x), 0);
    EXPECT_EQ(x, 1);
    unsigned char off = 0;
    // The table event must stay enabled after this; the event awaited below would not come
    // otherwise.
    EXPECT_EQ(mxr_evtstatus('Q', 1, &off), 0);  // another event: nothing changes
    Bytes tbl(192, 0);
    // Entries 0, 1 and 2 in conference 7 (0 and 2 talking), entry 3 in 0x0102.
    for (int e = 0; e < 3; ++e) {
        kvsim::put_u16le(tbl, 6 * e, 7);
        kvsim::put_u16le(tbl, 6 * e + 2, 10 + e);
        kvsim::put_u16le(tbl, 6 * e + 4, 0x0100 + e);
    }
    // Entries are 6 bytes, three words each, so byte 18 is the conference word of entry 3.
    kvsim::put_u16le(tbl, 18, 0x0102);
    table_update(kMxr, tbl);
    auto ev = next_event(2000);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->type, MXEV_CTBL);
    // Each of the 96 words is widened to a 4-byte integer, giving 384 bytes. Word 9, at byte 18 of
    // the update, is therefore at byte 36 of the event.
    ASSERT_EQ(ev->data.size(), 384u);
    EXPECT_EQ(kvsim::get_u32le(ev->data, 36), 0x0102u);
    // The switch takes no device, so it is turned off again here rather than left on for whatever
    // runs next.
    ASSERT_EQ(mxr_evtstatus('P', 1, &off), 0);

    int restbl[96] = {};
    ASSERT_EQ(mxr_getrestbl(mb, restbl), 0);
    // Entry e starts at index 3 * e: index 9 is the conference of entry 3 (0x0102 = 258), and 4
    // and 5 are the second and third words of entry 1.
    EXPECT_EQ(restbl[9], 258);
    EXPECT_EQ(restbl[4], 11);
    EXPECT_EQ(restbl[5], 0x0101);

    // The bits 5 = 101 binary mark entries 0 and 2 as talking. Entry 1 is in conference 7 too, but
    // its bit is clear, so it must be left out of the result.
    drv.on_message(Mt().id(MC_ATIBITS), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_ATIBITS, {}, kvfake::u32le(5))};
    });
    LQ_CDT talk[32];
    std::memset(talk, 0xEE, sizeof talk);
    int n = -1;
    ASSERT_EQ(mxr_gettalkers(mb, 7, &n, talk), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(talk[0].chan_num, 10);
    EXPECT_EQ(talk[0].chan_sel, 0);
    EXPECT_EQ(talk[1].chan_num, 12);
    // The selector is the low byte of the entry's third word, 0x0102 for entry 2. The attribute is
    // not filled in and keeps the pattern.
    EXPECT_EQ(talk[1].chan_sel, 2);
    EXPECT_EQ(talk[1].chan_attr, static_cast<int>(0xEEEEEEEE));
    // A conference with no entries in the table is not an error: the call succeeds with a count of
    // 0.
    ASSERT_EQ(mxr_gettalkers(mb, 8, &n, talk), 0);
    EXPECT_EQ(n, 0);

    // An update shorter than the table leaves it as it was.
    table_update(kMxr, Bytes(100, 0xFF));
    ASSERT_EQ(mxr_getrestbl(mb, restbl), 0);
    // Byte 18 lies within the 100 bytes injected, so even a partial copy would have changed this
    // value to 65535.
    EXPECT_EQ(restbl[9], 258);
}

TEST_F(Conf, TalkersOfAFailedReadAndOfADeviceWithoutTable) {
    int mb = open_mxr("mxrB1");
    ASSERT_GT(mb, 0);
    // Two bytes cannot hold the 32-bit talker mask, so the call has to fail and set the count to 0
    // rather than use half a value.
    drv.on_message(Mt().id(MC_ATIBITS), [](const kvfake::Message &m) {
        return std::vector<kvfake::Out>{kvfake::reply(m, MC_ATIBITS, {}, Bytes{1, 2})};
    });
    LQ_CDT talk[32];
    int n = -1;
    EXPECT_EQ(mxr_gettalkers(mb, 7, &n, talk), -1);
    EXPECT_EQ(n, 0);
    // The station board was opened as a trunk device: it has no table.
    errno = 0;
    EXPECT_EQ(mxr_gettalkers(bd, 7, &n, talk), -1);
    EXPECT_EQ(errno, EINVAL);
    int restbl[96];
    // errno is cleared again so that the EINVAL below comes from this call and not from the one
    // before.
    errno = 0;
    EXPECT_EQ(mxr_getrestbl(bd, restbl), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(Conf, SecondGenerationOnlyCallsOnAFirstGenerationBoard) {
    int mb = open_mxr("mxrB1");
    ASSERT_GT(mb, 0);
    // Each of these calls fails on this board, and ETK_INVMSG is the error left on the device. The
    // null pointers and the unset count and bits are passed only because no result is expected;
    // the test does not read them.
    EXPECT_EQ(mxr_DeleteAllConferences(mb, 0, nullptr), -1);
    EXPECT_EQ(ATDV_LASTERR(mb), ETK_INVMSG);
    int count;
    unsigned bits;
    EXPECT_EQ(mxr_getatibitsEx(mb, &count, &bits, nullptr), -1);
    EXPECT_EQ(lq_genringex(mb, 1, 0, 0), -1);
    EXPECT_EQ(lq_SetMsgWaitInd(mb, 1, nullptr, nullptr), -1);
    EXPECT_EQ(ATDV_LASTERR(mb), ETK_INVMSG);  // left as it was
}

}  // namespace
}  // namespace ttest
