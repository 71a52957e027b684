// The catalogue: the devices a simulated driver knows (see README.md for the
// grammar). Parsing never throws; errors come back as "FILE:LINE: text".
#ifndef KVRN_SIM_CATALOGUE_H
#define KVRN_SIM_CATALOGUE_H

#include "kvsim_board.h"

#include <string>
#include <vector>

namespace kvsim {

inline constexpr size_t kMaxNameLen = 31;  // the bind carries 32 bytes with the NUL
inline constexpr size_t kMaxInfoSize = 65536;

struct Catalogue {
    std::vector<Device> devices;
};

// Parses text; base_dir resolves relative info files. false and *err on error.
bool parse_catalogue(const std::string &text, const std::string &origin, const std::string &base_dir, Catalogue &out,
                     std::string *err);
bool load_catalogue(const std::string &path, Catalogue &out, std::string *err);

}  // namespace kvsim

#endif
