// The keyword help of option "-??": the configuration help screen, then the
// keywords that have a help line, sorted case-blind, a page at a time.
#include <cstring>

#include "fp_config.h"

namespace {
// Prints the help screen, then the keyword table's help lines in sorted pages, pausing for the
// enter key between them. Sorting works on an array of row pointers because the table's own order
// is the writer's output order and must not change.
constexpr int kPageLines = 23;
// Bounds the pointer array on the stack; the sort stops at this many rows and would leave later
// ones out.
constexpr int kMaxSorted = 200;

const char kHelpScreen[] = "\n                         CONFIGURATION FILE HELP SCREEN\n"
                           "                        --------------------------------\n\n"
                           "A configuration file is a sectionalized file.  It contains two types of\n"
                           "sections - a global section:\n\n[Firmpush - All Boards]\n\n"
                           "and optional sections for individual boards:\n\n"
                           "[Firmpush - ID #]\n[Firmpush - Port ###]\n[Firmpush - Address #####]\n\n"
                           "   NOTE: the #'s stand for one, three or five digit numbers.\n\n"
                           "Underneath each section header are parameter lines with the following format:\n\n"
                           "{parameter} = {setting}\n\n"
                           "Some parameters can be placed in both the global and the individual board\n"
                           "sections and some can appear in either.\n";

// Insertion sort of row pointers by keyword, stable for equal keywords.
int SortCfgParameterTable(const CfgParamEntry **rows) {
    int n = 0;
    for (const CfgParamEntry *e = CfgParamTable; e->keyword && n < kMaxSorted; ++e) {
        int i = n++;
        while (i > 0 && stricmp(rows[i - 1]->keyword, e->keyword) > 0) {
            rows[i] = rows[i - 1];
            --i;
        }
        rows[i] = e;
    }
    return n;
}
}  // namespace

void DisplayParameterList() {
    Logger("%s", kHelpScreen);
    const CfgParamEntry *rows[kMaxSorted];
    const int n = SortCfgParameterTable(rows);
    WaitForEnterKey("for more information... ");
    int lines = 0;
    for (int i = 0; i < n; ++i) {
        // Skipped before the page logic, so a row without help never causes a heading.
        if (!rows[i]->help)
            continue;
        if (lines == 0) {
            Logger("\n PARAMETERS            DESCRIPTIONS AND SETTINGS\n------------          "
                   "---------------------------\n");
            // The heading takes three lines: a blank one, the titles and the dashes.
            lines = 3;
        }
        // The keyword column is 19 wide, so a keyword of 20 or more characters gets a line of its
        // own with its help beneath.
        if (std::strlen(rows[i]->keyword) < 20)
            Logger(" %-19s %s\n", rows[i]->keyword, rows[i]->help);
        else
            Logger(" %s\n                     %s\n", rows[i]->keyword, rows[i]->help);
        if (++lines >= kPageLines) {
            WaitForEnterKey(nullptr);
            // Zero makes the next row with help print a new heading; after the last one none
            // follows.
            lines = 0;
        }
    }
}
