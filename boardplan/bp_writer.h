// The configuration-file writer: the logical-line copier of an old file and
// its filters, the lines of the global and board sections, the bus kind,
// the numbered backup, the interrupt files and the vector-list entry.
#pragma once

#include <cstdint>
#include <string>

#include "bp_records.h"

// ---- old text and its copier ----
// The old file's text and the read position in it.
struct OldText {
    std::string text;
    size_t pos = 0;
};
// What decides which old lines are dropped.
struct CopyFilter {
    bool compat;
    uint32_t selected;  // selection bits of the chosen kind tables
};

bool IsLineSectionHeading(const std::string &line, const char *section);
int IsSection(const OldText &old, const char *section);
// Copies logical lines (filtered) up to the first heading naming section
// (none: to the end), leaving the read position at that heading.
void CopyUntilSection(OldText &old, std::string &out, const char *section, const CopyFilter &filter);
void DontCopySection(OldText &old);
// The new file from an old text (none: a new file) and the new sections.
std::string MergeOldText(OldText *old, const std::string &sections, const CopyFilter &filter);

// ---- the vector list ----
// What to append to the list's text so that a line names the locator
// vector: "" when a line already holds "LOCATOR".
std::string VeclistAddition(const std::string &text);

// ---- sections ----
int GetBusType();
// The TD-bus (module type 3) boards by encoding: u mu-law, a A-law.
void CountBusVotes(int &u, int &a);
// The global section and the board sections, as written after the head.
std::string BuildSections();
std::string GetBrdSectionStr(const CfgBoard &b);

// ---- files ----
void backup_cfg();
void MakeNewCFGfile();
int MakeIrqFile(const char *path, uint32_t value);
// Builds the file names under the configuration directory.
void SetConfigPaths();
extern std::string ConfigFile, ConfigBack;
