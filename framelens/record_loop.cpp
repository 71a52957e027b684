// The record loop, the protocol table, and the debug and time-stamp records.
#include <ctime>
#include <span>

#include <kvnames.h>

#include "decoders.h"
#include "reader.h"

namespace framelens {

namespace {

// Primary-rate codes below 128, basic-rate codes from 128 on.
const kvrn::Row<int32_t, Protocol> kProtocols[] = {
    {0, {"UNSPECIFIED PROTOCOL", "UNSPECIFIED PROTOCOL", Variant::Unspecified}},
    {2, {"4ESS/5ESS", "4ESS/5ESS", Variant::Ess}},
    {3, {"4ESS/5ESS", "4ESS/5ESS", Variant::Ess}},
    {7, {"DMS100", "DMS100", Variant::Dms100}},
    {9, {"VN3", "VN3", Variant::Vn3}},
    {11, {"NTT", "NTT", Variant::Ntt}},
    {12, {"1TR6", "1TR6", Variant::Tr6}},
    {14, {"UNSPECIFIED PROTOCOL", "UNSPECIFIED PROTOCOL", Variant::Unspecified}},
    {16, {"TPH1856", "TPH1856", Variant::Tph1856}},
    {17, {"NET5", "NET5", Variant::Net5}},
    {20, {"DASS2", "DASS2", Variant::Dass2}},
    {23, {"DPNSS A-End", "DPNSS A-End", Variant::DpnssA}},
    {24, {"DPNSS B-End", "DPNSS B-End", Variant::DpnssB}},
    {25, {"NI2", "NI2", Variant::Ni2}},
    {128, {"INVALID PROTOCOL", "INVALID PROTOCOL", Variant::Unspecified}},
    {129, {"5ESS", "5ESS", Variant::Bri5ess}},
    {130, {"DMS100", "DMS100 ", Variant::BriDms100}},
    {131, {"NTT", "NTT", Variant::BriNtt}},
    {132, {"NET3", "NET3 ", Variant::BriNet3}},
    {133, {"NI1", "NI1", Variant::BriNi1}},
    {134, {"NI2", "NI2", Variant::BriNi2}},
};

void bri_drop_dsl(Session &s) {
    if (s.bri)
        s.input_data();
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
    for (int k = 0; k < length - 4; ++k)
        s.out.put(static_cast<char>(s.input_data()));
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
    if (!localtime_r(&t, &tm))
        tm = {};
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
        if (into->size() > 100)
            into->resize(100);
    } else {
        o.put(line);
    }
}

void time_stamp_record(Session &s) {
    bri_drop_dsl(s);
    const int length = s.input_data();
    uint32_t tick = 0;
    for (int k = 0; k < 4; ++k)
        tick |= static_cast<uint32_t>(s.input_data()) << (8 * k);
    if (!s.first_msg)
        s.base_tick = tick;
    for (int k = 0; k < length - 4; ++k)
        s.out.put(static_cast<char>(s.input_data()));
    if (!s.first_msg) {
        put_time(s, "TRACE START TIME (MM/DD/YYYY) : ", tick - s.base_tick, nullptr);
        s.first_msg = true;
    } else {
        put_time(s, "Time Stamp : ", tick - s.base_tick, &s.time_stamp);
    }
}

// A frame whose decoders asked for more bytes than the record holds.
void frame_overrun(Session &s) {
    if (s.msglen >= 0)
        s.msglen = -1;
    s.out.end_partial_line();
}

void q931_frame(Session &s, unsigned type) {
    layer_2(s, type);
    if (s.msglen > 0)
        layer_3(s);
}

void dass2_frame(Session &s, unsigned type) {
    ds2_layer2(s, type);
    if (s.msglen > 0)
        ds2_layer3(s);
}

void q931_debug(Session &s, unsigned) { debug_record(s); }
void q931_time_stamp(Session &s, unsigned) { time_stamp_record(s); }
void dass2_debug(Session &s, unsigned) { ds2_debug_record(s); }

// What a record's type byte selects, for the rest of the record.
using RecordPass = void (*)(Session &, unsigned type);
struct RecordTable {
    std::span<const kvrn::Row<unsigned, RecordPass>> rows;
    RecordPass otherwise;
};

const kvrn::Row<unsigned, RecordPass> kQ931Records[] = {
    {'R', q931_frame},
    {'T', q931_frame},
    {'D', q931_debug},
    {'P', q931_time_stamp},
};
const kvrn::Row<unsigned, RecordPass> kDass2Records[] = {
    {'R', dass2_frame},
    {'T', dass2_frame},
    {'D', dass2_debug},
};

// One record: its type byte, then the pass that type selects. A record whose
// decoders run past its end is listed as invalid.
void pass_record(Session &s, const RecordTable &table) {
    try {
        const unsigned type = s.input_data();
        kvrn::lookup(table.rows.data(), table.rows.size(), type, table.otherwise)(s, type);
    } catch (const FrameOverrun &) {
        frame_overrun(s);
    }
    if (s.msglen < 0)
        s.out.put("ERROR: Invalid value(s)\n");
    // A frame's error belongs to its own record; the next starts afresh.
    s.msglen = 0;
}

}  // namespace

Protocol protocol_for(int32_t code) {
    return kvrn::lookup(kProtocols, code, Protocol{"UNKNOWN PROTOCOL", "UNKNOWN PROTOCOL", Variant::Unspecified});
}

void record_loop(Session &s) {
    // A type the table lacks: a Q.931 trace lists it as an invalid number and
    // reads the frame on; a DASS2/DPNSS trace stops.
    const RecordTable table =
        s.dass2 ? RecordTable{kDass2Records, ds2_invalid_record} : RecordTable{kQ931Records, q931_frame};
    while (!s.src.ended()) {
        if (!get_block(s)) {
            s.out.put("\n    ERROR ABORT ");
            throw RunStop{1};
        }
        pass_record(s, table);
        // The next pass starts at the next record: bytes of this one that no
        // decoder took are not read as the start of another record.
        while (s.block_size > 0)
            s.record_byte();
        s.out.put('\n');
    }
}

}  // namespace framelens
