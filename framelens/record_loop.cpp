// The record loop, the protocol table, and the debug and time-stamp records.
#include <ctime>

#include <kvnames.h>

#include "decoders.h"
#include "reader.h"

namespace framelens {

namespace {

// Primary-rate codes below 128, basic-rate codes from 128 on.
const kvrn::Row<int32_t, Protocol> kProtocols[] = {
    {0, {"UNSPECIFIED PROTOCOL", "UNSPECIFIED PROTOCOL", 0}},
    {2, {"4ESS/5ESS", "4ESS/5ESS", 2}},
    {3, {"4ESS/5ESS", "4ESS/5ESS", 2}},
    {7, {"DMS100", "DMS100", 7}},
    {9, {"VN3", "VN3", 9}},
    {11, {"NTT", "NTT", 11}},
    {12, {"1TR6", "1TR6", 12}},
    {14, {"UNSPECIFIED PROTOCOL", "UNSPECIFIED PROTOCOL", 0}},
    {16, {"TPH1856", "TPH1856", 16}},
    {17, {"NET5", "NET5", 17}},
    {20, {"DASS2", "DASS2", 20}},
    {23, {"DPNSS A-End", "DPNSS A-End", 23}},
    {24, {"DPNSS B-End", "DPNSS B-End", 24}},
    {25, {"NI2", "NI2", 25}},
    {128, {"INVALID PROTOCOL", "INVALID PROTOCOL", 0}},
    {129, {"5ESS", "5ESS", 129}},
    {130, {"DMS100", "DMS100 ", 130}},
    {131, {"NTT", "NTT", 131}},
    {132, {"NET3", "NET3 ", 132}},
    {133, {"NI1", "NI1", 133}},
    {134, {"NI2", "NI2", 134}},
};

void bri_drop_dsl(Session &s) {
    if (s.bri) s.input_data();
}

void debug_record(Session &s) {
    bri_drop_dsl(s);
    const int length = s.input_data();
    unsigned w1 = s.input_data();
    w1 |= static_cast<unsigned>(s.input_data()) << 8;
    unsigned w2 = s.input_data();
    w2 |= static_cast<unsigned>(s.input_data()) << 8;
    s.out.put("****** DEBUG MESSAGE (length:");
    s.out.dec(length - 4);
    s.out.put(")******\n  ");
    for (int k = 0; k < length - 4; ++k) s.out.put(static_cast<char>(s.input_data()));
    s.out.put(" 0x");
    s.out.dec(w1);
    s.out.put(" 0x");
    s.out.dec(w2);
    s.out.put('\n');
}

void put_time(Session &s, const char *lead, uint32_t elapsed_ticks, std::string *into) {
    // Milliseconds since the first time stamp, in 32 bits, taken as signed.
    const uint32_t product = static_cast<uint32_t>(s.ticks_resolution) * elapsed_ticks * 5u;
    const int32_t p = static_cast<int32_t>(product);
    long seconds = p / 1000;
    long ms = p % 1000;
    ms += s.header_ms;
    if (ms > 999) {
        ms -= 1000;
        seconds += 1;
    }
    time_t t = static_cast<time_t>(s.header_seconds) + seconds;
    struct tm tm {};
    if (!localtime_r(&t, &tm)) tm = {};
    Listing &o = s.out;
    std::string line;
    auto num = [&](long v) { line += std::to_string(v); };
    line = lead;
    num(tm.tm_mon + 1);
    line += '/';
    num(tm.tm_mday);
    line += '/';
    num(tm.tm_year + 1900L);
    line += ", ";
    num(tm.tm_hour);
    line += ':';
    num(tm.tm_min);
    line += ':';
    num(tm.tm_sec);
    line += '.';
    num(ms);
    if (into) {
        *into = line + "\n";
        if (into->size() > 100) into->resize(100);
    } else {
        o.put(line);
    }
}

void time_stamp_record(Session &s) {
    bri_drop_dsl(s);
    const int length = s.input_data();
    uint32_t tick = 0;
    for (int k = 0; k < 4; ++k) tick |= static_cast<uint32_t>(s.input_data()) << (8 * k);
    if (!s.first_msg) s.base_tick = tick;
    for (int k = 0; k < length - 4; ++k) s.out.put(static_cast<char>(s.input_data()));
    if (!s.first_msg) {
        put_time(s, "TRACE START TIME (MM/DD/YYYY) : ", tick - s.base_tick, nullptr);
        s.first_msg = true;
    } else {
        put_time(s, "Time Stamp : ", tick - s.base_tick, &s.time_stamp);
    }
}

// A frame whose decoders asked for more bytes than the record holds.
void frame_overrun(Session &s) {
    if (s.msglen >= 0) s.msglen = -1;
    s.out.end_partial_line();
}

void pass_q931(Session &s) {
    try {
        layer_2(s);
        if (s.msglen > 0) layer_3(s);
    } catch (const FrameOverrun &) {
        frame_overrun(s);
    }
    if (s.msglen < 0) s.out.put("ERROR: Invalid value(s)\n");
    if (s.debug_msg) {
        debug_record(s);
        s.debug_msg = false;
    }
    if (s.time_stamp_msg) {
        time_stamp_record(s);
        s.time_stamp_msg = false;
    }
    // A frame's error belongs to its own record; the next starts afresh.
    s.msglen = 0;
}

void pass_dass2(Session &s) {
    try {
        ds2_layer2(s);
        if (s.msglen > 0) ds2_layer3(s);
    } catch (const FrameOverrun &) {
        frame_overrun(s);
    }
    if (s.msglen < 0) s.out.put("ERROR: Invalid value(s)\n");
    s.msglen = 0;
}

} // namespace

Protocol protocol_for(int32_t code) {
    return kvrn::lookup(kProtocols, code, Protocol{"UNKNOWN PROTOCOL", "UNKNOWN PROTOCOL", 0});
}

void record_loop(Session &s) {
    while (!s.src.ended()) {
        if (!get_block(s)) {
            s.out.put("\n    ERROR ABORT ");
            throw RunStop{1};
        }
        if (s.dass2)
            pass_dass2(s);
        else
            pass_q931(s);
        // The next pass starts at the next record: bytes of this one that no
        // decoder took are not read as the start of another record.
        while (s.block_size > 0) s.record_byte();
        s.out.put('\n');
    }
}

} // namespace framelens
