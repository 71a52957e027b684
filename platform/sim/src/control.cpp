// The control node "kvsimctl": a client puts one text command as the data
// part and gets one text answer back ("ok ..." or "error: ...").
//   event HANDLE CTLHEX|- [DATAHEX|-]   sends the message to every stream holding HANDLE
//   stop                                ends the driver
// and the commands the board families register (register_controls), each
// given the words after its name.
#include "kvsim_driver.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace kvsim {

namespace {
bool parse_hex_part(const std::string &w, std::optional<Bytes> &out) {
    if (w == "-") {
        out.reset();
        return true;
    }
    Bytes b;
    if (w != "empty") {
        if (w.size() % 2)
            return false;
        for (size_t i = 0; i < w.size(); i += 2) {
            unsigned v = 0;
            for (int k = 0; k < 2; ++k) {
                char c = w[i + static_cast<size_t>(k)];
                int d = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f')   ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F')   ? c - 'A' + 10
                                               : -1;
                if (d < 0)
                    return false;
                v = v * 16 + static_cast<unsigned>(d);
            }
            b.push_back(static_cast<uint8_t>(v));
        }
    }
    out = std::move(b);
    return true;
}
}  // namespace

Device *device_arg(Driver &drv, const std::string &word) {
    if (Device *d = drv.find(word))
        return d;
    char *end = nullptr;
    errno = 0;
    unsigned long h = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || !end || *end || errno || h > 0xFFFFFFFFul)
        return nullptr;
    return drv.device(static_cast<uint32_t>(h));
}

void SimDriver::control(const Msg &m) {
    std::string text = m.data ? std::string(m.data->begin(), m.data->end()) : std::string();
    std::istringstream is(text);
    std::vector<std::string> w;
    for (std::string x; is >> x;)
        w.push_back(x);
    std::string answer;
    if (w.size() >= 3 && w.size() <= 4 && w[0] == "event") {
        char *end = nullptr;
        unsigned long h = std::strtoul(w[1].c_str(), &end, 0);
        std::optional<Bytes> ctl, data;
        if (!end || *end || h > 0xFFFFFFFFul)
            answer = "error: bad handle";
        else if (!parse_hex_part(w[2], ctl) || (w.size() == 4 && !parse_hex_part(w[3], data)))
            answer = "error: bad hex bytes";
        else if (ctl && ctl->size() > 65536)
            answer = "error: control part too long";
        else
            answer = "ok " + std::to_string(event(static_cast<uint32_t>(h), ctl, data));
    } else if (w.size() == 1 && w[0] == "stop") {
        answer = "ok";
        request_stop();
    } else if (!w.empty() && controls_.count(w[0])) {
        answer = controls_.at(w[0])(*this, std::vector<std::string>(w.begin() + 1, w.end()));
    } else {
        answer = "error: unknown command";
    }
    send(m.stream, std::nullopt, Bytes(answer.begin(), answer.end()), 0);
}

}  // namespace kvsim
