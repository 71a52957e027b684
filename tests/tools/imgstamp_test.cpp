// imgstamp: the header kinds and versions, the single-file layout with the
// format-version line, the listing of a firmware directory, the name
// search under KVRNFWLPATH and the refusals of names that are not there or
// do not fit.
#include "tool_fixture.h"

#include <cstring>

#include "imgstamp.h"

namespace {

using tooltest::run_tool;
using tooltest::spit;
using tooltest::ToolRun;

const char kBanner[] =
    "Firmware Version Number Display Utility\nKelvarin telephony boards\nVersion 3.00 Build 0001\n\n";

std::string bytes(std::initializer_list<std::pair<size_t, std::string>> at, size_t n = 20) {
    std::string b(n, '\0');
    for (const auto &[off, text] : at)
        b.replace(off, text.size(), text);
    return b;
}

// The FWL first record: kind byte 2, format version 0x0102 at 3, "arin" at
// 5, version word 0x01020000 at 9.
const std::string kFwl =
    bytes({{2, std::string(1, '\0')}, {3, "\x02\x01"}, {5, "arin"}, {9, std::string("\0\0\x02\x01", 4)}});

TEST(ImgstampHeader, KindsAndVersions) {
    struct Case {
        const char *what;
        std::string header;
        const char *kind;
        uint32_t version;
        uint16_t build;
        const char *format;
    } cases[] = {
        {"FWL firmware", kFwl, "FIRMPUSH downloadable firmware", 0x01020000, 0, "1.02 \n"},
        {"FWL boot loader with build",
         bytes({{2, "\x03"},
                {3, "\x34\x12"},
                {5, "arin"},
                {9, std::string("\x01\x00\x10\x02", 4)},
                {13, std::string("\x07\x00", 2)}}),
         "KINDLER file", 0x02100001, 7, "12.34 \n"},
        {"FWL vocabulary", bytes({{2, "\x01"}, {5, "arin"}, {9, "\x01"}}), "Kelvarin Vocabulary file", 1, 0, "0.00 \n"},
        {"older loader", bytes({{0, "arin"}, {4, std::string("\0\0\x05\x03", 4)}}), "CQLOAD FWL Format", 0x03050000, 0,
         ""},
        {"daughterboard", bytes({{0, "arin"}, {5, "76"}, {11, "1020000"}}), "TKI Daughterboard Firmware", 0x1020000, 0,
         ""},
        // Hexadecimal text to the end of the header: scanned within it.
        {"daughterboard text to the end", bytes({{0, "arin"}, {5, "76"}, {11, "abcdef012"}}),
         "TKI Daughterboard Firmware", static_cast<uint32_t>(0xabcdef012UL), 0, ""},
        {"zeros", std::string(20, '\0'), "", 0, 0, ""},
        {"short", "arin", "CQLOAD FWL Format", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        imgstamp::Stamp s = imgstamp::read_header(reinterpret_cast<const uint8_t *>(c.header.data()), c.header.size());
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.version, c.version);
        EXPECT_EQ(s.build, c.build);
        EXPECT_EQ(s.format, c.format);
    }
}

TEST(ImgstampHeader, BootBinaryVersionBlock) {
    std::string b(4 + 8196, '\0');
    b.replace(0, 4, std::string("\0\0\x30\xFE", 4));
    bool missing = false;
    auto version = [&] {
        return imgstamp::kindler_version(reinterpret_cast<const uint8_t *>(b.data()), b.size(), &missing);
    };
    EXPECT_EQ(version(), 0u);
    EXPECT_TRUE(missing);
    // Signature at position 100 after the first word: low half at +4, high half at +10.
    b.replace(4 + 100, 4, "\xC7\x06\xC0\x1E");
    b.replace(4 + 104, 2, "\x34\x12");
    b.replace(4 + 110, 2, std::string("\x00\x03", 2));
    EXPECT_EQ(version(), 0x03001234u);
    EXPECT_FALSE(missing);
    // A signature whose version words were not read does not count.
    EXPECT_EQ(imgstamp::kindler_version(reinterpret_cast<const uint8_t *>(b.data()), 4 + 108, &missing), 0u);
}

class Imgstamp : public ::testing::Test {
protected:
    kvrn::test::TempRoot root;
    kvrn::test::EnvGuard env{{"KVRNFWLPATH"}};
    std::string dir = root.path("usr/kelvarin/data");
    std::string file(const std::string &name, const std::string &content) {
        spit(dir + "/" + name, content);
        return dir + "/" + name;
    }
    ToolRun imgstamp(const std::vector<std::string> &args) { return run_tool(IMGSTAMP_BIN, args); }
};

TEST_F(Imgstamp, OneFileInFullWithTheFormatVersion) {
    const std::string path = file("a.fwl", kFwl);
    ToolRun r = imgstamp({"-v", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              std::string(kBanner) + "Filename: " + path +
                  "\nType    : FIRMPUSH downloadable firmware\nVersion : 1.02 Production\nType Ver: 1.02 \n\n");
    r = imgstamp({path});
    EXPECT_EQ(r.out.find("Type Ver"), std::string::npos);
}

TEST_F(Imgstamp, FilesOfNoKind) {
    std::string kindler(40, '\0');
    kindler.replace(0, 4, std::string("\0\0\x30\xFE", 4));
    struct Case {
        const char *name;
        std::string content;
        const char *tail;
    } cases[] = {
        {"zero.fwl", std::string(20, '\0'), "ERROR -  Not a valid .FWL file\n"},
        {"empty.fwl", "", "ERROR -  Not a valid .FWL file\n"},
        {"kindler.bin", kindler, "(not KINDLER.BIN, didn't find version number)\nERROR -  Not a valid .FWL file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = imgstamp({file(c.name, c.content)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(kBanner) + c.tail);
    }
}

TEST_F(Imgstamp, NamesNotThereOrTooLong) {
    const std::string invalid = std::string(kBanner) + "ERROR: Invalid path or filename \n";
    for (const std::string &name : {std::string("/no/such.fwl"), std::string("nosuch.fwl"), std::string(220, 'x')}) {
        ToolRun r = imgstamp({name});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.out, invalid);
    }
    // A relative name found under the firmware directory (its trailing '/' not doubled).
    file("b.fwl", kFwl);
    kvrn::test::EnvGuard g{{"KVRNFWLPATH=" + dir + "/"}};
    ToolRun r = imgstamp({"b.fwl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Filename: " + dir + "/b.fwl\n"), std::string::npos) << r.out;
    // Joined, the name would not fit its field.
    EXPECT_EQ(imgstamp({std::string(219, 'y')}).status, 1);
}

TEST_F(Imgstamp, DirectoryListing) {
    file("a.FWL.bak", kFwl);
    file("notes.txt", kFwl);
    kvrn::test::EnvGuard g{{"KVRNFWLPATH=" + dir}};
    ToolRun r = imgstamp({"-v"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              std::string(kBanner) + "Firmware files in directory " + dir +
                  "\n\n   Filename             Version Number\n---------------        ----------------\n"
                  "a.FWL.bak           \t1.02 Production\n");
}

TEST_F(Imgstamp, OptionsAndMissingDirectory) {
    ToolRun r = imgstamp({});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("WARNING: The environment variable KVRNFWLPATH has not been set\n\nUSAGE:\n"),
              std::string::npos);
    // The help asked for ends with status 0; an illegal option, alone or
    // after a good one, prints the same help and ends with status 1.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string illegal = std::string(IMGSTAMP_BIN) + ": illegal option -- x\n";
    for (const Case &c : {Case{{"-?"}, 0, ""}, Case{{"-x"}, 1, illegal}, Case{{"-vx", "a.fwl"}, 1, illegal}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        r = imgstamp(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find("USAGE:\n"), std::string::npos);
    }
}

}  // namespace
