// Parsing of the core's generic device names, colon-separated fields such
// as ":N_tkiB1T1:P_ISDN": the network device name (N) and the protocol (P).
#include <cstring>
#include <string>

#include "adapter.h"

namespace ucis {

int name_parser(const char *name, char *out, std::size_t outsize) {
    const char *colon = name ? std::strchr(name, ':') : nullptr;
    if (!colon)
        return -1;
    std::size_t n = std::strlen(colon);
    if (n < 1 || n > 80)
        return -1;
    std::string work(colon);
    const char *network = nullptr;
    const char *protocol = nullptr;
    std::size_t pos = 0;
    while (pos < work.size()) {
        std::size_t next = work.find(':', pos + 1);
        if (next == std::string::npos)
            next = work.size();
        work[pos] = '\0';
        const char *field = work.c_str() + pos + 1;
        bool has_value = next > pos + 2 && field[1] == '_';
        switch (field[0]) {
        case 'L': break;
        case 'N':
            if (has_value)
                network = field + 2;
            break;
        case 'P':
            if (has_value)
                protocol = field + 2;
            break;
        default: trace(Label::Error, 0, 0, "name_parser", "Invalid character:%c", field[0]); return -1;
        }
        pos = next;
    }
    // The fields are cut at their colons only now, so the values above end
    // at the next field.
    for (char &c : work)
        if (c == ':')
            c = '\0';
    if (protocol) {
        if (protocol[0] == 'i') {
            if (std::strcmp(protocol, "isdn") != 0) {
                trace(Label::Error, 0, 0, "name_parser", "protocol != isdn");
                return -1;
            }
        } else if (std::strcmp(protocol, "ISDN") != 0) {
            trace(Label::Error, 0, 0, "name_parser", "protocol != ISDN");
            return -1;
        }
    }
    // A name without a network field opens nothing; a network name that does
    // not fit the buffer is refused rather than cut.
    if (!network || !*network)
        return -1;
    if (std::strlen(network) >= outsize)
        return -1;
    std::strcpy(out, network);
    return 0;
}

}  // namespace ucis
