// The configuration readers on files of a temporary root: the rows they
// keep, each refusal with its message (and nothing kept), the counts of
// boards and logical devices, the module table they fill, and the module
// count checked without the driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "gnctl.h"
#include "kvbytes.h"
#include "temp_root.h"

namespace {

// Feeds small configuration files to the cf_ readers and compares the parsed rows, return codes
// and printed messages exactly. Each test writes its files first, because the readers open them by
// path, and cf_scanmaster's list must exist before the counting functions, which walk it to find a
// module's device files. Those counts land as little-endian words in a caller-supplied byte table.
// Returned lists are freed with std::free, hence this deleter.
struct Free {
    void operator()(void *p) const { std::free(p); }
};

// Members are destroyed in reverse order, so env_ goes before the folder that its variables point
// into.
class CfReaders : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("KVRN_ROOT", root_.str());
        env_.set("KVRN_DEVROOT", root_.devroot());
    }
    std::string cfg(const std::string &name) const { return root_.path("usr/kelvarin/cfg/" + name); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // reader opens it. Earlier content is replaced, which lets a test rewrite one name repeatedly.
    void write(const std::string &name, const std::string &text) const { std::ofstream(cfg(name)) << text; }
    // Results leave fn through its captures, since only the printed text is returned. Calls must
    // not nest: googletest allows one stdout capture at a time.
    template <class Fn> std::string out(Fn fn) {
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }
    std::unique_ptr<cf_mentry, Free> master(const std::string &text) {
        write(".mastercfg", text);
        return std::unique_ptr<cf_mentry, Free>(cf_scanmaster(cfg(".mastercfg").c_str()));
    }

    kvrn::test::TempRoot root_;
    kvrn::test::EnvGuard env_;
};

// No row count is returned, so the row with an empty file name is the only end mark. The parameter
// 70000 checks that a row keeps more than 16 bits.
TEST_F(CfReaders, MasterRowsInFileOrderEndedByAnEmptyRow) {
    auto list = master("# modules\n\n1 vox sram 1 7\n0 tki tkim 1 70000\n1 x;y sram 0 0\n");
    ASSERT_TRUE(list);
    const cf_mentry *r = list.get();
    EXPECT_STREQ(r[0].file, "vox");
    EXPECT_STREQ(r[0].module, "sram");
    EXPECT_EQ(r[0].fflag, 1);
    EXPECT_EQ(r[0].mflag, 1);
    EXPECT_EQ(r[0].param, 7);
    EXPECT_STREQ(r[1].file, "tki");
    EXPECT_EQ(r[1].fflag, 0);
    EXPECT_EQ(r[1].param, 70000);
    EXPECT_STREQ(r[2].file, "x;y");
    EXPECT_EQ(r[3].file[0], 0);
    // With a last argument of 0 all rows of the module count, whatever their fflag; with 1 only
    // those whose fflag is set.
    EXPECT_EQ(cf_cntsys(r, "sram", 0), 2);
    EXPECT_EQ(cf_cntsys(r, "tkim", 1), 0);  // its files are not in use
    EXPECT_EQ(cf_cntsys(r, "tkim", 0), 1);
}

// One bad line discards the whole list, even after a good one. Names of 8 characters are refused.
// The echoed line keeps its own newline and the message adds another, hence the double line end.
TEST_F(CfReaders, MasterFilesThatGiveNoList) {
    const std::string path = cfg(".mastercfg");
    const std::string long_line = "1 vox sram 1 7 " + std::string(120, 'x') + "\n";
    struct Case {
        const char *what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"only comments and empty lines", "# none\n\n#\n", "cf_scanmaster: no entries found in " + path + "\n"},
        {"four fields, after a good line", "1 vox sram 1 7\n1 tki tkim 1\n",
         "cf_scanmaster: " + path + ": invalid line:\n\t1 tki tkim 1\n\n"},
        {"a device-file name of 8 characters", "1 voxvoxvo sram 1 7\n",
         "cf_scanmaster: " + path + ": invalid line:\n\t1 voxvoxvo sram 1 7\n\n"},
        {"a module name of 8 characters", "1 vox sramsram 1 7\n",
         "cf_scanmaster: " + path + ": invalid line:\n\t1 vox sramsram 1 7\n\n"},
        {"a line over 127 characters", long_line, "cf_scanmaster: " + path + ": invalid line:\n\t" + long_line + "\n"},
    };
    for (const Case &c : cases) {
        write(".mastercfg", c.text);
        cf_mentry *list = nullptr;
        EXPECT_EQ(out([&] { list = cf_scanmaster(path.c_str()); }), c.message) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
        // Normally frees null, which does nothing; it matters only if a list was returned against
        // expectation.
        std::free(list);
    }
    std::remove(path.c_str());
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_scanmaster(path.c_str()), nullptr); }),
              "cf_scanmaster: cannot open " + path + "\n");
}

TEST_F(CfReaders, VectorRowsOfOneModuleWithTwoStoredAsNine) {
    write(".veclist", "# vectors\nsram 2 DEFAULT\ntkim 11 DEFAULT\nsram 5 LOCATOR\n");
    int count = 0;
    std::unique_ptr<cf_ventry, Free> rows(cf_getveclist(cfg(".veclist").c_str(), "sram", &count));
    ASSERT_TRUE(rows);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(rows.get()[0].module, "sram");
    EXPECT_STREQ(rows.get()[0].type, "DEFAULT");
    EXPECT_EQ(rows.get()[0].vector, 9);
    EXPECT_STREQ(rows.get()[1].type, "LOCATOR");
    EXPECT_EQ(rows.get()[1].vector, 5);
}

// A malformed line is refused even when it comes after a good row or its first word is not the
// requested module. The count starts at -1 to show that a failure leaves it unwritten.
TEST_F(CfReaders, VectorListsThatGiveNoRows) {
    const std::string path = cfg(".veclist");
    const std::string word32(32, 'w');
    struct Case {
        const char *what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"no line of the module", "tkim 11 DEFAULT\n", "cf_getveclist: no entries found in " + path + "\n"},
        {"a line of two fields", "sram 5 LOCATOR\nsram 5\n",
         "cf_getveclist: " + path + ": invalid line:\n\tsram 5\n\n"},
        {"a first word of 32 characters", word32 + " 5 DEFAULT\n",
         "cf_getveclist: " + path + ": invalid line:\n\t" + word32 + " 5 DEFAULT\n\n"},
        {"a vector type of 8 characters", "sram 5 LOCATORS\n",
         "cf_getveclist: " + path + ": invalid line:\n\tsram 5 LOCATORS\n\n"},
    };
    for (const Case &c : cases) {
        write(".veclist", c.text);
        int count = -1;
        cf_ventry *rows = nullptr;
        EXPECT_EQ(out([&] { rows = cf_getveclist(path.c_str(), "sram", &count); }), c.message) << c.what;
        EXPECT_EQ(rows, nullptr) << c.what;
        EXPECT_EQ(count, -1) << c.what;
        std::free(rows);
    }
}

// A row's file name gives the path: vox is read from .voxcfg. A missing file is only noted, while
// a bad line makes the result 2.
TEST_F(CfReaders, DeviceCountsOfAModuleFromItsFiles) {
    auto list = master("1 vox sram 1 7\n1 vox2 sram 0 0\n0 vox3 sram 0 0\n1 gone sram 0 0\n");
    ASSERT_TRUE(list);
    write(".voxcfg", "# boards\ntkiB1 24 0 T d0000 1000 0 SPAN\nvcxxB1 4\n");
    write(".vox2cfg", "tkiB1 30\n");
    write(".vox3cfg", "not counted: its files are not in use\n");
    uint8_t entry[32] = {};
    std::memcpy(entry, "sram", 4);
    // The old value 99 shows that the count is replaced, not added to.
    kvrn::put_u32le(entry + 8, 99);
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntpmdevs(list.get(), entry, 1), 0); }),
              "cf_cntpmdevs: NOTE: cannot open " + cfg(".gonecfg") + " (ignored)\n");
    EXPECT_EQ(kvrn::get_u32le(entry + 8), 3u);
    // Each board counts its channels plus one for itself: 24, 4 and 30 channels give 25 + 5 + 31 =
    // 61.
    EXPECT_EQ(kvrn::get_u32le(entry + 12), 25u + 5u + 31u);

    // A line over 127 characters is a bad line, not two lines.
    const std::string long_line = "tkiB1 30 " + std::string(119, 'x') + "\n";
    // 9 characters plus 119 make 128, the shortest length refused.
    write(".vox2cfg", long_line);
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntpmdevs(list.get(), entry, 1), 2); }),
              "cf_cntpmdevs: " + cfg(".vox2cfg") + ": bad line:\n\t" + long_line + "\n");
    write(".vox2cfg", "tkiB1 thirty\n");
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntpmdevs(list.get(), entry, 1), 2); }),
              "cf_cntpmdevs: " + cfg(".vox2cfg") + ": bad line:\n\ttkiB1 thirty\n\n");
}

// The table is a 16-byte header starting with the expected module count, then 32-byte entries:
// name at 0, boards at 8, logical devices at 12, parameter word at 16. Only rows with mflag set
// make an entry, but tki2 still adds its board to tkim.
TEST_F(CfReaders, TheModuleTableOfEveryModuleRow) {
    auto list = master("1 vox sram 1 7\n1 tki tkim 1 3\n1 tki2 tkim 0 0\n1 isdn isdn 1 65539\n");
    ASSERT_TRUE(list);
    write(".voxcfg", "tkiB1 24 0 T d0000 1000 0 SPAN\n");
    write(".tkicfg", "tkiB2 24\n");
    write(".tki2cfg", "tkiB3 30\n");
    write(".isdncfg", "");

    uint8_t table[16 + 3 * 32] = {};
    kvrn::put_u32le(table, 2);
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntalldevs(list.get(), table, 1), 3); }),
              "cf_cntalldevs: ERROR: bad PM count: 3, expected: 2\n");
    // The count mismatch is found before any entry is filled.
    EXPECT_EQ(kvrn::get_u32le(table + 16 + 8), 0u);

    kvrn::put_u32le(table, 3);
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntalldevs(list.get(), table, 1), 0); }), "");
    struct Entry {
        const char *name;
        uint32_t boards, logdevs, word;
    };
    // For tkim, 24 and 30 channels give 25 + 31 = 56. The isdn parameter keeps its low 16 bits:
    // 65539 - 65536 = 3. Its empty file is valid and counts nothing.
    const Entry want[] = {{"sram", 1, 25, 7}, {"tkim", 2, 56, 3}, {"isdn", 0, 0, 3}};
    for (int i = 0; i < 3; ++i) {
        const uint8_t *e = table + 16 + 32 * i;
        EXPECT_STREQ(reinterpret_cast<const char *>(e), want[i].name);
        EXPECT_EQ(kvrn::get_u32le(e + 8), want[i].boards) << want[i].name;
        EXPECT_EQ(kvrn::get_u32le(e + 12), want[i].logdevs) << want[i].name;
        EXPECT_EQ(kvrn::get_u32le(e + 16), want[i].word) << want[i].name;
    }

    // A line without a channel count fails inside cf_cntpmdevs; cf_cntalldevs passes on the 2 and
    // adds the module's name.
    write(".tkicfg", "tkiB2\n");
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntalldevs(list.get(), table, 1), 2); }),
              "cf_cntpmdevs: " + cfg(".tkicfg") + ": bad line:\n\ttkiB2\n\n" +
                  "cf_cntalldevs: ERROR:2 bad count on tkim\n");
}

// Flag 1 counts the rows with mflag set, here two of three. Flag 0 tries to open the driver, and
// the failure leaves count untouched.
TEST_F(CfReaders, ModuleCountWithFlagOneNeverAsksTheDriver) {
    auto list = master("1 vox sram 1 7\n1 tki tkim 1 3\n0 x y 0 0\n");
    ASSERT_TRUE(list);
    int count = 0;
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntpms(list.get(), &count, 1), 0); }), "");
    EXPECT_EQ(count, 2);
    count = 0;
    EXPECT_EQ(out([&] { EXPECT_EQ(cf_cntpms(list.get(), &count, 0), 1); }),
              "cf_cntpms: cannot open /dev/d_gn_cnfg - errno 2\n");
    EXPECT_EQ(count, 0);
}

}  // namespace
