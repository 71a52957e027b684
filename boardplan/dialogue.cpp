// The questions of one cycle: every kind of the list in turn, its board
// count and the questions its kind code selects, stage by stage.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fp_util.h"

#include "bp_dialogue.h"

namespace {
// Id of the text question whose valid responses were printed last. It lets GetValue print the list
// once while the same question runs over several boards; number and yes/no questions in between
// leave it unchanged.
uint32_t last_text_question = 0;

std::string first_word(const std::string &line) {
    size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = line.find_first_of(" \t\r", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

CfgBoard &rec(int first, int i) { return Board[first + i]; }
}  // namespace

// Digits at the start are enough: "12abc" gives 12. In hex both "D0000" and "0xD0000" are read.
// Without a number, value is left untouched.
bool ParseNumber(const std::string &answer, bool hex, int64_t &value) {
    const char *s = answer.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    char *end = nullptr;
    // strtoll reports overflow through errno and does not clear it, so an old ERANGE would spoil a
    // good number.
    errno = 0;
    const long long v = std::strtoll(s, &end, hex ? 16 : 10);
    if (end == s)
        return false;
    // Out of every range either way: kept large, never wrapped.
    value = errno == ERANGE ? INT64_MAX : v;
    return true;
}

// Asks one question until the answer is acceptable. The id is a set of kind-code bits that
// GetQuestion looks up; an id with no question gives 0 without a prompt. Board 0 words the prompt
// for all boards of the kind.
uint32_t GetValue(uint32_t id, int board, const KindRow *kind) {
    const Question *q = GetQuestion(id);
    if (!q)
        return 0;
    const uint32_t def = GetIntDefault(kind->code, id);
    const char *dt = GetDefaultString(id, def);
    const std::string deftext = dt ? dt : "";
    const bool has_text = dt != nullptr;
    std::string prompt;
    if (q->format[1] == 'c')
        prompt = fmt("%s%s %s board #%d(y/n) (%s): ", PromptOffset, q->noun, kind->name, board, deftext.c_str());
    else if (!has_text)
        prompt = board ? fmt("%sEnter the %s for %s board #%d: ", PromptOffset, q->noun, kind->name, board)
                       : fmt("%sEnter the %s for all %s boards: ", PromptOffset, q->noun, kind->name);
    else
        prompt = board
            ? fmt("%sEnter the %s for %s board #%d (%s): ", PromptOffset, q->noun, kind->name, board, deftext.c_str())
            : fmt("%sEnter the %s for all %s boards (%s): ", PromptOffset, q->noun, kind->name, deftext.c_str());
    uint32_t value = 0;
    if (q->format[1] == 'c') {
        for (;;) {
            const std::string a = chkstr(prompt);
            // A default above 1, such as kNone, is no yes/no answer, so an empty line then leads
            // to the error text and a new prompt.
            if (a.empty() && def <= 1) {
                value = def;
                break;
            }
            if (!a.empty() && (a[0] == 'y' || a[0] == 'Y')) {
                value = 1;
                break;
            }
            if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) {
                value = 0;
                break;
            }
            std::printf("%s%s\n", PromptOffset, q->error);
        }
    } else if (IsTextQuestion(q)) {
        if (id != last_text_question) {
            std::printf("%sValid responses are:", PromptOffset);
            bool pbx = false;
            for (const TableEntry *e = q->list; e->id != kTableEnd; ++e) {
                if (!pbx && e->text[0] >= '0' && e->text[0] <= '9') {
                    pbx = true;
                    std::printf("\n\n\t%s\n", e->text);
                } else if (pbx)
                    std::printf("\t%s\n", e->text);
                else
                    std::printf("  %s", e->text);
            }
            std::printf("\n");
        }
        last_text_question = id;
        for (;;) {
            std::string word = first_word(chkstr(prompt));
            if (word.empty())
                word = deftext;
            if (!word.empty()) {
                for (char &c : word)
                    if (c >= 'a' && c <= 'z')
                        c = static_cast<char>(c - 'a' + 'A');
                const uint32_t v = GetTableValue(q->list, word.c_str());
                if (v != kTableEnd) {
                    value = v;
                    break;
                }
            }
            std::printf("%s%s\n", PromptOffset, q->error);
        }
    } else {
        const bool hex = q->format[2] == 'x';
        for (;;) {
            const std::string a = chkstr(prompt);
            int64_t v = def;
            // The default goes through ValueCheck like a typed answer, so it can be refused too.
            // Text without a number becomes INT64_MAX, above any 32-bit maximum, and draws the
            // row's error.
            if (first_word(a).empty())
                v = def;
            else if (!ParseNumber(a, hex, v))
                v = INT64_MAX;
            if (ValueCheck(q, v)) {
                value = static_cast<uint32_t>(v);
                break;
            }
        }
    }
    SetIntDefault(id, value);
    return value;
}

int GetBoardCount(const KindRow *kind) {
    const int def = 0;
    // With 40 boards already described, min(20, 48 - 40) allows 8 more; one kind is held to a
    // single board.
    const int most = kind->code == 0x60008258 ? 1 : std::min(20, kMaxBoards - PhysBoards);
    std::printf("\n\n");
    const std::string prompt =
        fmt("%sEnter the number of %s boards in the system (%d): ", PromptOffset, kind->name, def);
    for (;;) {
        const std::string a = chkstr(prompt);
        int64_t n = def;
        // Anything that is not a number counts as 0 boards, which skips the kind; a negative
        // number is asked again without a message.
        if (!ParseNumber(a, false, n))
            n = def;
        if (n > most) {
            std::printf("%sError: Number of boards must be less than or equal to %d\n", PromptOffset, most);
            continue;
        }
        if (n < 0)
            continue;
        std::printf("\n");
        return static_cast<int>(n);
    }
}

// Works in stages, each going through the boards of the kind before the next begins. The order
// matters: the module type settles the bus and decides which of the later slot, encoding and clock
// questions are asked. Question ids are cut out of the kind code by masks.
void FillBoardRecords(const KindRow *kind) {
    const uint32_t code = kind->code;
    clearscrn();
    const std::string title = fmt("CONFIG INFORMATION FOR %s BOARDS\n", kind->name);
    std::fputs(title.c_str(), stdout);
    std::printf("%s\n\n", std::string(title.size(), '_').c_str());
    if (const char *models = IncludedModels(code))
        std::printf("(Includes %s)\n", models);
    std::printf("\nHit RETURN to accept default values, which are listed in () at each prompt...\n");
    CurrentHelpMsg = HelpFor(code);

    const int n = GetBoardCount(kind);
    // Leaves before SelectedBustype is touched, so a kind without boards has no say in the bus.
    if (n == 0)
        return;
    // Kinds with bit 0x8 or 0x4000 keep the bus left by the kind before, unless the switch below
    // sets it.
    if (!(code & 0x8) && !(code & 0x4000))
        SelectedBustype = 1;
    switch (code) {
    case 0x28158:
    case 0x20158:
    case 0x2120058:
    case 0x28258:
    case 0x2A008:
    case 0x60008258: SelectedBustype = 2; break;
    default:
        if (code & 0x80000000)
            SelectedBustype = 2;
    }
    const int first = PhysBoards;
    // Every record gets its code before a question is asked, because the checkers find boards by
    // code bits.
    for (int i = 0; i < n; ++i) {
        CfgBoard &b = rec(first, i);
        b.number = static_cast<uint32_t>(i + 1);
        b.code = code;
        b.name = kind->name;
        b.parm_file = kind->parm_file;
        // Keeps boards that have not been asked yet from matching a real port or locator ID in
        // CheckForConflict.
        b.port_id = kNone;
        b.pbx_type = 0;
        if ((code & 0x100) && !(code & 0x8000))
            b.module_type = 3;
        if ((code & 0x4000) && !(code & 0x8000))
            b.port_id = 0;
    }
    const bool pci = code & 0x2000;
    if (code & 0x8) {
        // 0 means not asked yet: the first kind that needs this interrupt asks, and later kinds of
        // the cycle reuse the answer.
        if (InstallMode && PgmIrq == 0) {
            if (!pci) {
                std::printf("\n");
                PgmIrq = GetValue(code & 0x240, 0, kind);
            } else
                ExistPci = true;
        }
        if (PgmAddr == 0 && (code & 0x10)) {
            std::printf("\n");
            // The id follows from the code bits: 0x28158 asks question 0x110, 0x28258 asks 0x10.
            PgmAddr = GetValue((code & 0x2000100) ? code & 0x2000110 : 0x10, 0, kind);
        }
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            rec(first, i).irq = PgmIrq;
            rec(first, i).port_id = GetValue(code & 0x2000108, i + 1, kind);
            rec(first, i).address = PgmAddr;
        }
    }
    if (code & 0x4000) {
        std::printf("\n");
        for (int i = 0; i < n; ++i)
            rec(first, i).pbx_type = GetValue(0x4000, i + 1, kind);
    }
    // irq refers to the global itself, so the answer also serves later kinds and the interrupt
    // checkers. Each board gets the value, even the 0 left when nothing was asked.
    auto all_boards_irq = [&](uint32_t bit, uint32_t &irq, uint32_t narrow, uint32_t wide) {
        if (!(code & bit))
            return;
        if (InstallMode && irq == 0) {
            if (!pci) {
                std::printf("\n");
                irq = GetValue((code & 0x200) ? narrow : wide, 0, kind);
                std::printf("\n");
            } else
                ExistPci = true;
        }
        for (int i = 0; i < n; ++i)
            rec(first, i).irq = irq;
    };
    all_boards_irq(0x20, HdwIrq, 0x220, 0x20);
    all_boards_irq(0x400, NetIrq, 0x600, 0x400);
    // Each port is stored before the next board is asked, so CheckForConflict already sees the
    // port of board #1 when board #2 is answered.
    if (code & 0x801)
        for (int i = 0; i < n; ++i)
            rec(first, i).port_id = GetValue(code & 0x801, i + 1, kind);
    if (code & 0x82) {
        std::printf("\n");
        for (int i = 0; i < n; ++i)
            rec(first, i).address = GetValue(code & 0x82, i + 1, kind);
    }
    if (Comptb && (code & 0x800000)) {
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            const std::string prompt = fmt("%sEnter number of channels for board #%d: ", PromptOffset, i + 1);
            for (;;) {
                int64_t c = 0;
                if (ParseNumber(chkstr(prompt), false, c) && (c == 2 || c == 4 || c == 8))
                    break;
                std::printf("%sNumber of TTS channels must be 2, 4, or 8.\n", PromptOffset);
            }
        }
    }
    if (code & 0x200000) {
        std::printf("\n");
        for (int i = 0; i < n; ++i)
            if (GetValue(0x200000, i + 1, kind) == 1)
                rec(first, i).front_end = 1;
    }
    uint32_t q = code & 0x3088100;
    if (!q)
        // Nothing to ask; the derivation settles these boards' module type.
        SelectedBustype = 2;
    else {
        std::printf("\n");
        // The first answer steers the rest. With q 0x8100, a question under that id and no bus
        // known, board #1 is asked: answer 3 sets the bus to 2, and the following boards get 3
        // unasked. Another answer sets it to 1, q becomes 0x8008100, and they get 1 unasked.
        for (int i = 0; i < n; ++i) {
            CfgBoard &b = rec(first, i);
            if (SelectedBustype == 2)
                b.module_type = 3;
            else {
                if (SelectedBustype == 1)
                    q |= 0x8000000;
                if ((q & 0x8000000) && (q & 0x100))
                    b.module_type = 1;
                else if (GetQuestion(q)) {
                    b.module_type = GetValue(q, i + 1, kind);
                    b.asked_module_type = true;
                } else
                    b.module_type = 0;
            }
            SelectedBustype = b.module_type == 3 ? 2 : 1;
        }
    }
    if (code & 0x20000000) {
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            XlinkClockMode = GetValue(0x20000000, i + 1, kind);
            if (XlinkClockMode == 1 || XlinkClockMode == 3)
                XlinkClockRef = GetValue(0x40000000, i + 1, kind);
        }
    }
    if (code & 0x4000000) {
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            CfgBoard &b = rec(first, i);
            if (b.module_type != 5 && b.module_type != 3)
                b.bus_slots = GetValue(0x4000000, i + 1, kind);
        }
    }
    const uint32_t enc = code & 0x20000;
    if (SelectedBustype == 2) {
        // The TD bus has one encoding, so it is asked once, for board #1, and kept in
        // TDBusEncoding; a later kind finds it set and does not ask again.
        if (enc && TDBusEncoding == 0) {
            TDBusEncoding = GetValue(enc, 1, kind);
            for (int i = 0; i < n; ++i) {
                rec(first, i).encoding = TDBusEncoding;
                rec(first, i).asked_encoding = true;
            }
        } else {
            rec(first, 0).encoding = TDBusEncoding;
            rec(first, 0).asked_encoding = TDBusEncoding != 0;
        }
    } else if (enc) {
        for (int i = 0; i < n; ++i) {
            CfgBoard &b = rec(first, i);
            if (b.module_type != 5) {
                b.encoding = GetValue(enc, i + 1, kind);
                b.asked_encoding = true;
            }
        }
    }
    if (code & 0x4) {
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            CfgBoard &b = rec(first, i);
            if (b.module_type != 3 && b.module_type != 5)
                b.base_slot = GetValue(0x4, i + 1, kind);
        }
    }
    uint32_t cq = code & 0x2490000;
    if (cq) {
        if (SelectedBustype == 1)
            cq |= 0x8000000;
        std::printf("\n");
        for (int i = 0; i < n; ++i) {
            CfgBoard &b = rec(first, i);
            if (b.module_type != 1 && b.module_type != 3 && b.module_type != 5)
                b.clock_source = GetValue(cq, i + 1, kind);
        }
    }
    // Raised last: first and the limit in GetBoardCount rest on the count of earlier kinds, and
    // the next kind's records start here.
    PhysBoards += n;
}

void QueryUser() {
    CurrentHelpMsg = Interrupt_HelpMsg;
    // Each pass starts from nothing: when VerifyConfiguration returns false, the answers of the
    // whole cycle are dropped. The zeros mark interrupts, the shared address and the TD encoding
    // as not asked yet.
    for (;;) {
        ClearBoardRecords();
        HdwIrq = NetIrq = PgmIrq = PgmAddr = 0;
        PhysBoards = 0;
        ResetIntDefaults();
        SelectedBustype = 0;
        TDBusEncoding = 0;
        for (int k = 0; k < ConfigTypes; ++k) {
            const KindRow *kind = BoardInfo[k];
            const uint32_t c = kind->code;
            const bool td_only = c == 0x28158 || c == 0x28258 || c == 0x28358 || c == 0x2A008 || c == 0x2A108 ||
                c == 0x60008258 || (c & 0x80000000);
            // Once a kind leaves the bus at 1, the TD-only kinds are passed over without a prompt.
            // Kinds are taken in list order, so an earlier one can rule out a later one; after bus
            // type 2 no kind is skipped.
            if (SelectedBustype == 1 && td_only)
                continue;
            FillBoardRecords(kind);
        }
        SetBoardRecordData();
        if (VerifyConfiguration())
            return;
    }
}
