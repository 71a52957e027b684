// The copier of an old configuration file: logical lines (up to four
// physical lines joined by a trailing backslash), section headings, the
// filters that drop old driver lines and comment out module lines, and the
// merge of the old text with the new sections. Lines are copied whole.
#include <cstring>
#include <string>
#include <vector>

#include "bp_writer.h"
#include "fp_util.h"

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next physical line from pos, its line end included.
std::string physical_line(const OldText &old, size_t pos) {
    const size_t nl = old.text.find('\n', pos);
    return old.text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos + 1);
}

// The line end and trailing blanks are skipped before the backslash is looked for, and the
// backslash needs white space before it: "a \" continues, "a\" does not, nor does a line holding
// only a backslash.
bool continues(const std::string &line) {
    size_t n = line.size();
    while (n && is_space(line[n - 1]))
        --n;
    return n >= 2 && line[n - 1] == '\\' && is_space(line[n - 2]);
}

// Moves the read position past what it returns; an empty result means the end of the text. The
// fourth line ends the group even with a backslash, and a fifth starts the next one.
std::vector<std::string> logical_line(OldText &old) {
    std::vector<std::string> lines;
    while (old.pos < old.text.size() && lines.size() < 4) {
        lines.push_back(physical_line(old, old.pos));
        old.pos += lines.back().size();
        if (!continues(lines.back()))
            break;
    }
    return lines;
}

bool begins_nocase(const std::string &line, const char *word) {
    const size_t n = std::strlen(word);
    return line.size() >= n && strnicmp(line.c_str(), word, static_cast<unsigned>(n)) == 0;
}
bool has(const std::string &line, const char *word) { return line.find(word) != std::string::npos; }

// Judges a logical line by its first physical line. In compatibility mode a word anywhere in the
// line, in exact case, drops it only if its table was selected; otherwise three driver names at
// the very start drop it, whatever their case. With only 0x10 selected, a TKIDRV line holding TD-
// stays.
bool dropped(const std::string &first, const CopyFilter &f) {
    if (f.compat)
        return ((f.selected & 0x21) && (has(first, "VOXB") || has(first, "TD-"))) ||
            ((f.selected & 0x2) && has(first, "RCGXB")) || ((f.selected & 0x4) && has(first, "PDLXB")) ||
            ((f.selected & 0x8) && has(first, "TTSB")) ||
            ((f.selected & 0x10) && has(first, "TKIDRV") && !has(first, "TD-"));
    return begins_nocase(first, "TKIDRV") || begins_nocase(first, "VCXXDRV") || begins_nocase(first, "TTSDRV");
}
}  // namespace

// The name matches as a prefix, so "[ firmpush 2]" counts as a FIRMPUSH heading. A null section
// accepts any heading. Only spaces are skipped, so a leading tab rules the line out.
bool IsLineSectionHeading(const std::string &line, const char *section) {
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '[')
        return false;
    if (!section)
        return true;
    ++i;
    while (i < line.size() && line[i] == ' ')
        ++i;
    const size_t n = std::strlen(section);
    return line.size() - i >= n && strnicmp(line.c_str() + i, section, static_cast<unsigned>(n)) == 0;
}

int IsSection(const OldText &old, const char *section) {
    if (old.pos >= old.text.size())
        return 0;
    return IsLineSectionHeading(physical_line(old, old.pos), section) ? 1 : 0;
}

void CopyUntilSection(OldText &old, std::string &out, const char *section, const CopyFilter &filter) {
    for (;;) {
        const size_t mark = old.pos;
        std::vector<std::string> lines = logical_line(old);
        if (lines.empty())
            return;
        if (dropped(lines[0], filter))
            continue;
        // Each physical line gets its own mark; the continuation lines would otherwise stay
        // uncommented.
        if (begins_nocase(lines[0], "CCM:") || begins_nocase(lines[0], "SRB:"))
            for (std::string &l : lines)
                l.insert(0, "#  ");
        if (section && IsLineSectionHeading(lines[0], section)) {
            // Goes back to the heading so that the caller can test it with IsSection.
            old.pos = mark;
            return;
        }
        for (const std::string &l : lines) {
            out += l;
            // Closes a last line that has no line end, so text added later starts on a line of its
            // own.
            if (l.empty() || l.back() != '\n')
                out += '\n';
        }
    }
}

void DontCopySection(OldText &old) {
    // Steps over the heading first; the loop below would stop on it at once.
    if (old.pos < old.text.size())
        old.pos += physical_line(old, old.pos).size();
    while (old.pos < old.text.size() && !IsSection(old, nullptr))
        old.pos += physical_line(old, old.pos).size();
}

// The new sections take the place of the first run of FIRMPUSH sections. An old text without one
// is copied to its end by the first call, and the sections follow there.
std::string MergeOldText(OldText *old, const std::string &sections, const CopyFilter &filter) {
    static const char *const kBanner[] = {"###################################", "#                                 #",
                                          "#   KELVARIN CONFIGURATION FILE   #", "#                                 #",
                                          "###################################"};
    std::string out;
    if (!old) {
        for (const char *l : kBanner)
            out += std::string(16, ' ') + l + "\n";
        out += "\n";
    } else
        CopyUntilSection(*old, out, "FIRMPUSH", filter);
    out += sections;
    if (old) {
        while (IsSection(*old, "FIRMPUSH"))
            DontCopySection(*old);
        out += "\n";
        CopyUntilSection(*old, out, nullptr, filter);
    }
    return out;
}

// The search is case-sensitive and accepts the word anywhere in a line.
std::string VeclistAddition(const std::string &text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (line.find("LOCATOR") != std::string::npos)
            return "";
        pos = nl == std::string::npos ? text.size() : nl + 1;
    }
    // A last line without its line end is closed first, so the entry stands alone.
    return (!text.empty() && text.back() != '\n' ? "\n" : "") + std::string("sram 8 LOCATOR\n");
}
