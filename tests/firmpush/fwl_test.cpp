// The FWL reader on a table of files (record lengths, formats, the module
// walk, the feature table and its limits, malformed modules and names), the
// firmware check of a board's file, the extension-file version rule and the
// Intel-HEX lines of the trunk boards.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "fp_fixture.h"
#include "fp_fwl.h"
#include "fp_passes.h"
#include "fwl_files.h"

using namespace fwlfiles;

namespace {

class FwlTest : public FirmpushTest {
protected:
    // Parses bytes as an FWL file; the result of ParseFWL.
    int parse_bytes(const Bytes &b) {
        const std::string path = root_.path("test.fwl");
        write(path, b);
        const int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        const int r = ParseFWL(fd);
        ::close(fd);
        return r;
    }
};

std::vector<std::string> names(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back("feat" + std::to_string(i));
    return v;
}

TEST_F(FwlTest, FilesOfTheTable) {
    Bytes skipped = header(0x2FF);
    append(skipped, module_header(5, 27 + 10));
    append(skipped, Bytes(10, 0xEE));
    append(skipped, host_config({"Echo_Cancellation", "analog_frontend"}));
    Bytes short_module = header(0x111);
    append(short_module, module_header(5, 20));  // shorter than its own header
    Bytes no_mark = header(0x111);
    Bytes m = module_header(1, 27);
    m[11] = 'X';
    append(no_mark, m);
    Bytes not_module = header(0x111);
    append(not_module, record(3, Bytes(24, 0)));
    // A module length the file cannot hold sizes no buffer beyond the names.
    Bytes huge = header(0x111);
    Bytes huge_module = host_config({"ONE", "TWO"});
    put32(huge_module, 7, 0x7FFFFFF0);
    append(huge, huge_module);
    Bytes no_hostcfg = header(0x111);
    append(no_hostcfg, module_header(5, 27));
    struct Case {
        const char *what;
        Bytes file;
        int error;
        int features;
    };
    const Case cases[] = {
        {"record length 2", record(0, {}, 2), kFwlRecordLength, 0},
        {"record length 257",
         [] {
             Bytes b = record(0, Bytes(254, 0));
             put16(b, 0, 257);
             return b;
         }(),
         kFwlRecordLength, 0},
        {"record length 3 (then the end)", record(0, {}, 3), kFwlNotFwl, 0},
        {"record length 256",
         [] {
             Bytes h = header(0x100);
             h.resize(256);
             put16(h, 0, 256);
             return h;
         }(),
         kFwlOk, 0},
        {"format 0x10F", header(0x10F), kFwlOk, 0},
        {"format 0x2FF walked", skipped, kFwlOk, 2},
        {"format 0x300", header(0x300), kFwlTooNewFormat, 0},
        {"31 names", fwl(names(31)), kFwlOk, 31},
        {"32 names", fwl(names(32)), kFwlMemory, 32},
        {"not FWL (type 1)", header(0x111, 0x01400000, 1, 1), kFwlNotFwl, 0},
        {"module shorter than its header", short_module, kFwlBadModule, 0},
        {"module without M", no_mark, kFwlBadModule, 0},
        {"record after header not a module", not_module, kFwlNotModule, 0},
        {"no host configuration module", no_hostcfg, kFwlEndOfFile, 0},
        {"module length beyond the file", huge, kFwlOk, 2},
        {"header cut short", Bytes{20, 0, 0, 0x11, 0x01}, kFwlEndOfFile, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parse_bytes(c.file), c.error ? -1 : 0) << c.what;
        EXPECT_EQ(GetFwlErrorCode(), c.error) << c.what;
        EXPECT_EQ(GetNumberOfFeatures(), c.features) << c.what;
    }
    EXPECT_STREQ(FwlErrorText(kFwlTooNewFormat), "FWL file format not supported - too new");
    EXPECT_STREQ(FwlErrorText(99), "Unknown FWL file parsing error");
}

TEST_F(FwlTest, FeatureBitsAndVersions) {
    ASSERT_EQ(parse_bytes(fwl(names(31), 0, 0x21400001)), 0);
    EXPECT_EQ(GetFeatureBit("FEAT0"), 1u);
    EXPECT_EQ(GetFeatureBit("Feat30"), 0x40000000u);  // case-blind, names kept in upper case
    EXPECT_EQ(GetFeatureBit("feat31"), 0u);
    EXPECT_EQ(GetFwlFormatVersion(), 0x111);
    EXPECT_EQ(GetFwlFirmwareVersion(), 0x21400001u);
    EXPECT_EQ(GetFwlFirmwareExpVer(), 1);
    ClearFeatureNames();
    EXPECT_EQ(GetNumberOfFeatures(), 0);
    EXPECT_EQ(GetFeatureBit("FEAT0"), 0u);
}

// A name that fills its record without an end is cut at the record, and
// names beyond the module's room are refused, not written past the buffer.
TEST_F(FwlTest, NamesStayInTheirRecordAndTheModule) {
    Bytes f = header(0x111);
    Bytes body = record(1, Bytes{'A', 'B', 'C'});  // no NUL
    append(body, record(1, Bytes{'D', 'E', 0}));
    append(body, record(255, {}));
    Bytes mod = module_header(1, static_cast<uint32_t>(27 + body.size()));
    append(mod, body);
    append(f, mod);
    ASSERT_EQ(parse_bytes(f), 0);
    EXPECT_EQ(GetFeatureBit("ABC"), 1u);
    EXPECT_EQ(GetFeatureBit("DE"), 2u);

    Bytes tight = header(0x111);
    Bytes names_body = record(1, Bytes(200, 'N'));
    append(names_body, record(255, {}));
    append(tight, module_header(1, 27 + 10));  // room for 10 bytes of names
    append(tight, names_body);
    EXPECT_EQ(parse_bytes(tight), -1);
    EXPECT_EQ(GetFwlErrorCode(), kFwlMemory);
}

TEST_F(FwlTest, CheckFileOfABoard) {
    BoardRecord *b = AllocateNewBoard();
    const std::string path = root_.path("board.fwl");
    std::snprintf(b->firmware_file, sizeof b->firmware_file, "%s", path.c_str());
    struct Case {
        Bytes file;
        int result;
    };
    const Case cases[] = {
        {Bytes{'a', 'r', 'i', 'n', 0x00, 0x01, 0x40, 0x01}, kFwlOldFormat},
        {Bytes{'a', 'r'}, kFwlReadError},
        {fwl({"X"}), kFwlOk},
        {header(0x300), kFwlTooNewFormat},
    };
    for (const Case &c : cases) {
        write(path, c.file);
        EXPECT_EQ(CheckFile(b), c.result);
    }
    EXPECT_EQ(b->fwl_format, 0x300);
    EXPECT_STREQ(FwlErrorText(kFwlOldFormat), "Old format FWL file");
}

// The display name: the located file's name without its directory and without
// the text from its last dot, cut to the 63 bytes of the field, with nothing
// of an earlier name left behind it. A trunk CCM board ends its assignment
// right after the name.
TEST_F(FwlTest, DisplayNameOfTheAssignedFile) {
    struct Case {
        std::string file, name;
    };
    const std::string a60(60, 'A'), l70(70, 'L');
    const Case cases[] = {
        {"v2.1.board.fwl", "v2.1.board"},
        {"short.fwl", "short"},
        {l70 + ".fwl", l70.substr(0, 63)},
        // The last dot of the whole name counts, not one the cut brings to
        // the end: "A..A.xB" is kept, not cut back to its A's.
        {a60 + ".xB" + std::string(20, 'B') + ".fwl", a60 + ".xB"},
    };
    BoardRecord *b = AllocateNewBoard();
    b->device_type = kDevTrunkCcm;
    for (const Case &c : cases) {
        const std::string path = root_.path(c.file);
        write(path, fwl({"X"}));
        std::memset(b->firmware_name, 'X', sizeof b->firmware_name);
        ASSERT_EQ(SetGlobalDownloadFile(path.c_str()), 0) << c.file;
        EXPECT_EQ(AssignFirmwareFile(b), 0) << c.file;
        EXPECT_STREQ(b->firmware_file, path.c_str());
        EXPECT_EQ(std::string(b->firmware_name), c.name) << c.file;
        for (size_t i = c.name.size(); i < sizeof b->firmware_name; ++i)
            ASSERT_EQ(b->firmware_name[i], '\0') << c.file << " byte " << i;
    }
}

TEST(ExtensionVersion, ProductionFromOneFortyAndPreReleasesAbove) {
    struct Case {
        uint32_t version;
        int ok;
    };
    const Case cases[] = {{0x01400000, 1}, {0x01390000, 0}, {0x21400000, 0}, {0x21400001, 1}, {0x01410000, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(KindlerFwlVersionOk(c.version), c.ok) << std::hex << c.version;
}

TEST(HexRecords, LinesToPortProtocolMessages) {
    struct Case {
        const char *line;
        int length;
        Bytes message;
        const char *error;
    };
    const Case cases[] = {
        {":0400000001020304F2", 10, {3, 4, 0, 10, 0, 0, 1, 2, 3, 4}, nullptr},
        {":0400000001020304f2", 10, {3, 4, 0, 10, 0, 0, 1, 2, 3, 4}, nullptr},
        {":00000001FF", 0, {}, nullptr},
        {":0400000001020304F3", -10, {}, "Bad checksum! read: F3 calc: F2"},
        {"0400000001020304F2", -1, {}, "Bad record format - no colon"},
        {":04000000010203", -1, {}, "Bad record format - line too short"},
        {":0200FF00FFFF01", 8, {3, 2, 0x02, 0xFD, 0x00, 0xFF, 0xFF, 0xFF}, nullptr},
        {":02000000ZZ00FE", -1, {}, "Bad record format - not hexadecimal"},
    };
    for (const Case &c : cases) {
        uint8_t m[300] = {};
        const char *error = nullptr;
        EXPECT_EQ(str2hex(c.line, m, &error), c.length) << c.line;
        if (c.length > 0) {
            EXPECT_EQ(Bytes(m, m + c.length), c.message) << c.line;
        }
        if (c.error) {
            EXPECT_STREQ(error ? error : "", c.error) << c.line;
        } else {
            EXPECT_EQ(error, nullptr) << c.line;
        }
    }
}

}  // namespace
