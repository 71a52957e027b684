// One inbound driver message cut from a fuzz input: a control part of clen
// bytes (absent when clen is larger than an inbound control part) and a data
// part of dlen bytes (absent when dlen is 0xFFFF), each cut to what the input
// still holds, the data part also to the library's buffer. The fuzz targets
// of the voice and trunk libraries hand it to their dispatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvdrvcmd.h"
#include "kvos.h"

struct InboundMessage {
    std::vector<char> ctl;
    std::vector<char> dat;
    bool ctl_absent = false;
    bool data_absent = false;
    struct strbuf c {};
    struct strbuf d {};

    InboundMessage(const std::uint8_t *p, std::size_t left, std::size_t clen, std::size_t dlen, std::size_t data_cap) {
        ctl_absent = clen > KV_DRVCMD_INMAX;
        if (ctl_absent)
            clen = 0;
        if (clen > left)
            clen = left;
        ctl.assign(p, p + clen);
        p += clen;
        left -= clen;
        data_absent = dlen == 0xFFFF;
        if (data_absent)
            dlen = 0;
        if (dlen > left)
            dlen = left;
        if (dlen > data_cap)
            dlen = data_cap;
        dat.assign(p, p + dlen);
    }
    // Puts a driver handle in the control part's first word (when it has one).
    void set_handle(std::uint32_t h) {
        if (ctl.size() < 4)
            return;
        ctl[0] = static_cast<char>(h);
        ctl[1] = ctl[2] = ctl[3] = 0;
    }
    // The two STREAMS parts as getmsg would have filled them.
    void parts(int data_maxlen) {
        c = strbuf{KV_DRVCMD_INMAX, ctl_absent ? -1 : static_cast<int>(ctl.size()), ctl.data()};
        d = strbuf{data_maxlen, data_absent ? -1 : static_cast<int>(dat.size()), dat.data()};
    }
};
