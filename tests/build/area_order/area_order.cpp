// Reading the includes of every area and resolving them in the tree
// (area_order.h).
#include "area_order.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

namespace kvrn::areas {
namespace fs = std::filesystem;
namespace {

bool is_source(const fs::path &p) {
    static const char *const kExts[] = {".h", ".hpp", ".inc", ".c", ".cc", ".cpp"};
    // The match is case-sensitive. A file with another extension enters neither map of Tree, so
    // includes in it go unread and includes of it resolve to nothing.
    std::string ext = p.extension().string();
    return std::any_of(std::begin(kExts), std::end(kExts), [&](const char *e) { return ext == e; });
}

// The index of the most specific area whose folder holds rel, if any.
std::optional<std::size_t> owner(const std::string &rel, const std::vector<std::string> &areas) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const std::string &a = areas[i];
        // The size test comes first so that rel[a.size()] stays in range. The slash test keeps
        // area "src/net" from claiming "src/network/x.h".
        bool inside = rel.size() > a.size() && rel.compare(0, a.size(), a) == 0 && rel[a.size()] == '/';
        // A nested area beats the one around it, as its name is longer. On a duplicate entry the
        // first index stays.
        if (inside && (!best || a.size() > areas[*best].size()))
            best = i;
    }
    return best;
}

// Both maps must hold the same files, since resolve looks up each path from by_name with at(),
// which throws if area_of lacks it.
struct Tree {
    std::map<std::string, std::size_t> area_of;  // relative path -> area
    std::multimap<std::string, std::string> by_name;  // file name -> relative path
};

Tree read_tree(const fs::path &root, const std::vector<std::string> &areas, Report &report) {
    Tree t;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        fs::path dir = root / areas[i];
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            report.missing.push_back(areas[i]);
            continue;
        }
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || !is_source(it->path()))
                continue;
            std::string rel = it->path().lexically_relative(root).generic_string();
            // The walk of an outer area also passes through areas nested in it. Recording a file
            // only under its owner gives it one entry in by_name.
            if (owner(rel, areas) != i)
                continue;
            t.area_of[rel] = i;
            t.by_name.emplace(it->path().filename().string(), rel);
        }
    }
    return t;
}

// The areas having the header an include of rel names.
std::vector<std::size_t> resolve(const Tree &t, const std::string &rel, const std::string &name) {
    // A file found relative to the including one settles the matter alone: "../b/x.h" in "a/c.cpp"
    // becomes "b/x.h".
    std::string beside = (fs::path(rel).parent_path() / name).lexically_normal().generic_string();
    if (auto it = t.area_of.find(beside); it != t.area_of.end())
        return {it->second};
    std::vector<std::size_t> found;
    std::string base = fs::path(name).filename().string();
    // The leading slash makes the match start at a whole folder name: "net/a.h" fits "src/net/a.h"
    // but not "src/subnet/a.h".
    std::string tail = "/" + fs::path(name).lexically_normal().generic_string();
    auto [from, to] = t.by_name.equal_range(base);
    for (auto it = from; it != to; ++it) {
        const std::string &p = it->second;
        if (p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0)
            found.push_back(t.area_of.at(p));
    }
    return found;
}

}  // namespace

// The position in areas is the rank: a file may include from its own area or from one listed
// earlier.
Report check(const fs::path &root, const std::vector<std::string> &areas) {
    Report report;
    Tree t = read_tree(root, areas, report);
    static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    for (const auto &[rel, area] : t.area_of) {
        std::ifstream in(root / rel);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (!std::regex_search(text, m, kInclude))
                continue;
            std::vector<std::size_t> found = resolve(t, rel, m[1].str());
            // Headers outside the areas, such as <vector>, end here without a report.
            if (found.empty())
                continue;
            // An ambiguous name gets the benefit of the doubt. For a file of area 2, candidates 1
            // and 4 pass, while 3 and 4 are reported against 3.
            std::size_t lowest = *std::min_element(found.begin(), found.end());
            if (lowest > area)
                report.upward.push_back({rel, line, m[1].str(), areas[area], areas[lowest]});
        }
    }
    return report;
}

std::string describe(const Upward &u) {
    return u.file + ":" + std::to_string(u.line) + ": area " + u.area + " includes " + u.header + " of area " +
        u.target + ", listed after it";
}

}  // namespace kvrn::areas
