// portpoke run as a program against kvsim's port and memory driver: the
// memory dump, enter, fill, search and compare commands on a board window
// holding 0x41..0x50 at 0x1000, the caret messages of broken arguments
// (with nothing sent to the driver), failed reads that stop their command,
// over-long lines and the end of input.
#include "tool_fixture.h"

namespace {

using tooltest::run_tool;
using tooltest::slurp;
using tooltest::ToolRun;

class Portpoke : public tooltest::ToolSim {
protected:
    Portpoke() : ToolSim(PORTPOKE_CATALOGUE) {}
    ToolRun poke(const std::string &input) { return run_tool(PORTPOKE_BIN, {}, input); }
    std::string journal() { return slurp(root.path("dev/gpio.journal")); }
    // The output of one command line: what follows its prompt.
    std::string one(const std::string &line) {
        ToolRun r = poke(line + "\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, 1), "-");
        // The first prompt, the command's output, then the prompt before the end of input.
        return r.out.size() >= 2 ? r.out.substr(1, r.out.size() - 2) : r.out;
    }
};

TEST_F(Portpoke, DumpShowsBytesAndCharacters) {
    EXPECT_EQ(one("d 1000 10"), "00001000  41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\n");
    // A length that is not a multiple of 16 pads the hex columns.
    EXPECT_EQ(one("d 1000 12"),
              "00001000  41 42 43 44 45 46 47 48-49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP\n"
              "00001010  00 00                                             ..\n");
    // Without a length: 128 bytes in 8 lines.
    const std::string d = one("D 1000");
    EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), 8);
    EXPECT_EQ(d.substr(d.rfind("00001070"), 10), "00001070  ");
    EXPECT_EQ(journal(),
              "4 00001000 16 4142434445464748494A4B4C4D4E4F50\n"
              "4 00001000 18 4142434445464748494A4B4C4D4E4F500000\n"
              "4 00001000 128 4142434445464748494A4B4C4D4E4F50" +
                  std::string(224, '0') + "\n");
}

TEST_F(Portpoke, BrokenArgumentsGetTheCaretAndTouchNothing) {
    struct Case {
        const char *line, *out;
    } cases[] = {
        {"x", "x\n^ Syntax Error\n"},
        {"DUMP", "DUMP\n^ Syntax Error\n"},
        {"D", "D\n ^ Too Few Arguments\n"},
        {"  d 1000 10000", "d 1000 10000\n           ^ Specified Value Too Large\n"},
        {"d 10G0", "d 10G0\n    ^ Non-Hex Digit Specified\n"},
        {"e 2000 1FF", nullptr},  // checked below: the read happens, no write
        {"f 2000 3 A", "f 2000 3 A\n         ^ Non-Hex Digit Specified\n"},
        {"c 1000 12345 2000", "c 1000 12345 2000\n           ^ Specified Length Too Large\n"},
        {"h 5", "h 5\n   ^ Too Few Arguments\n"},
        {"i 60 61", "i 60 61\n     ^ Too Many Arguments\n"},
        {"m 1 2 3 4", "m 1 2 3 4\n         ^ Too Many Arguments\n"},
        {"f 1 2 3 4 5 6 7 8 9 a b c d e f 10",
         "f 1 2 3 4 5 6 7 8 9 a b c d e f 10\n                              ^ Too Many Arguments\n"},
    };
    for (const Case &c : cases) {
        if (!c.out)
            continue;
        SCOPED_TRACE(c.line);
        EXPECT_EQ(one(c.line), c.out);
    }
    EXPECT_EQ(journal(), "") << "no request for a broken argument";
}

TEST_F(Portpoke, EnterChecksTheValueAndWrites) {
    EXPECT_EQ(one("e 2000 1FF"), "1FF\n  ^ Specified Value Too Large\n");
    EXPECT_EQ(journal(), "4 00002000 1 00\n") << "the byte is read, nothing is written";
    // A reply line gives the value; an empty reply leaves the byte.
    ToolRun r = poke("e 1004\n7a\ne 1005\n\nd 1004 2\n");
    EXPECT_EQ(r.out, "-00001004  45.-00001005  46.-00001004  7A 46" + std::string(45, ' ') + "zF\n-");
}

TEST_F(Portpoke, FillSearchCompareAndHex) {
    EXPECT_EQ(one("f 2000 10 AA 55"), "");
    EXPECT_EQ(one("d 2000 10"), "00002000  AA 55 AA 55 AA 55 AA 55-AA 55 AA 55 AA 55 AA 55   .U.U.U.U.U.U.U.U\n");
    EXPECT_EQ(one("s 2000 10 55 AA"),
              "00002001  \n00002003  \n00002005  \n00002007  \n00002009  \n0000200B  \n"
              "0000200D  \n");
    EXPECT_EQ(one("c 1000 2 2000"), "00001000  41  AA  00002000  \n00001001  42  55  00002001  \n");
    EXPECT_EQ(one("h 5 3"), "0008  0002\n");
    EXPECT_EQ(one("h 3 5"), "0008  FFFFFFFE\n");
    EXPECT_EQ(one("d 0"), "gpio_readmemory() : Address Value is NULL!\n");
    EXPECT_EQ(one("g"), "GO Command Currently NOT Implemented\n");
}

TEST_F(Portpoke, FailedReadsStopTheirCommand) {
    control("gpio fail 1003");
    ToolRun r = poke("e 1003\n");
    EXPECT_EQ(r.out, "--");
    EXPECT_TRUE(r.err.ends_with("Memory Read Failed: System Error.\nInput/output error\n")) << r.err;
    // A compare and a search stop at the failing byte instead of using 255.
    r = poke("c 1002 3 1000\ns 1000 8 44\n");
    EXPECT_EQ(r.out, "-00001002  43  41  00001000  \n--");
    // A block read covering the address fails as a whole.
    r = poke("d 1000 10\n");
    EXPECT_EQ(r.out, "--");
    EXPECT_NE(r.err.find("Memory Read Failed"), std::string::npos);
}

TEST_F(Portpoke, LinesAndTheEndOfInput) {
    // A line past 127 characters: the rest is dropped, nothing overruns.
    ToolRun r = poke("h 1 1 " + std::string(200, '1') + "\nh 2 1\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-0002  0000\n-0003  0001\n-");
    // Quit, an option, the end of input inside an enter reply.
    EXPECT_EQ(poke("q\nh 1 1\n").out, "-");
    r = run_tool(PORTPOKE_BIN, {"-D"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              std::string("\nUsage: ") + PORTPOKE_BIN + " [options]\n\tOptions:\n\t\t-?: Display this HELP menu\n");
    r = poke("e 1000");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "-00001000  41.");
}

}  // namespace
