// tsf_GetTSF over the settings file: what it fills for the voice library,
// when it answers 16, 15 or 5, that it touches nothing on the early answers
// and leaves no working file behind.
#include "tonebank_fixture.h"

namespace tbtest {
namespace {

using GetTsf = TonebankTest;

// The 35 bytes of record 250 as the examples' consolidation stores it.
TN_TMPLT record_250(unsigned char ampflg) {
    // The record is built to be compared byte for byte, so the expected value needs a known
    // content in each field and in every gap between fields.
    TN_TMPLT t;
    // Clearing the whole struct first gives the fields not set below a fixed zero. Without it the
    // memcmp in the test would compare stack leftovers.
    std::memset(&t, 0, sizeof t);
    t.tn_dflag = 1;
    // Passed in because the test expects the byte that was in the caller's buffer before the call,
    // not a value of the library's own.
    t.tn_ampflg = ampflg;
    t.tn1_min = 275;
    t.tn1_max = 525;
    t.tn2_min = 275;
    t.tn2_max = 525;
    t.tn_quality = 10;
    t.tn_pquality = 10;
    t.tn_id = 250;
    t.tnon_min = 95;
    return t;
}

// Valid and NoDownload are built from the same tone and differ only in the last argument of
// make_file. BadSignature is a copy of Valid with one byte changed, and Missing names a path where
// nothing was written.
enum class Tsf { Valid, Missing, BadSignature, NoDownload };
// CfgPath leaves the fixture's environment alone, Root removes KVRNCFGPATH, TooLong points it at
// an overlong path, and NoFile leaves the settings file unwritten.
enum class Where { CfgPath, Root, TooLong, NoFile };

// One run of tsf_GetTSF: the settings text, which tone-set file it names, how the settings are
// reached, and the three things checked afterwards.
struct Row {
    const char *name;
    const char *settings;  // "@" stands for the tone-set file's name
    Tsf file;
    Where where;
    int result;
    int disconnect;  // -1: untouched
    // When false, both the template array and the VC_CAP must still hold the test's fill bytes,
    // whatever the result code is.
    bool filled;
};

// Result and disconnect value are independent. Lower-case "yes" answers 16 yet still delivers
// disconnect 1, while results 1, 15 and 5 leave the caller's variable alone. In the long-line row
// KVRNTSFSUPPORT stands on the third line of the file, but the comment above it uses up two lines
// of the count, so it falls to fourth place and is ignored as in the row before.
const Row kRows[] = {
    {"support, file and disconnect", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\nKVRNDISCONNECTTONE YES\n", Tsf::Valid,
     Where::CfgPath, 0, 1, true},
    {"found through KVRN_ROOT", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\n", Tsf::Valid, Where::Root, 0, 0, true},
    {"blanks around =", "KVRNTSFSUPPORT = YES\nKVRNTSFFILEPATH=@\nKVRNDISCONNECTTONE\tYES\n", Tsf::Valid,
     Where::CfgPath, 0, 1, true},
    {"lower-case yes", "KVRNTSFSUPPORT yes\nKVRNTSFFILEPATH @\nKVRNDISCONNECTTONE YES\n", Tsf::Valid, Where::CfgPath,
     16, 1, false},
    {"support as fourth line", "# a\n# b\nKVRNTSFFILEPATH @\nKVRNTSFSUPPORT YES\n", Tsf::Valid, Where::CfgPath, 16, 0,
     false},
    {"a long line counts as two",
     "# "
     "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789\nKVRNTSFFILEP"
     "ATH @\nKVRNTSFSUPPORT YES\n",
     Tsf::Valid, Where::CfgPath, 16, 0, false},
    {"path line missing", "KVRNTSFSUPPORT YES\nKVRNDISCONNECTTONE YES\n", Tsf::Valid, Where::CfgPath, 1, -1, false},
    {"key without value", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH\n", Tsf::Valid, Where::CfgPath, 1, -1, false},
    {"missing tone-set file", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\nKVRNDISCONNECTTONE YES\n", Tsf::Missing,
     Where::CfgPath, 15, -1, false},
    {"no valid download", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\n", Tsf::NoDownload, Where::CfgPath, 15, -1, false},
    {"KLVRNSIX", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\nKVRNDISCONNECTTONE YES\n", Tsf::BadSignature, Where::CfgPath,
     5, -1, false},
    {"no settings file", "", Tsf::Valid, Where::NoFile, 16, 0, false},
    {"settings path too long", "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH @\n", Tsf::Valid, Where::TooLong, 16, 0, false},
};

// Only the first "@" is replaced, which is enough because no row has more than one. Text without
// "@" comes back unchanged, as the rows with no path value need.
std::string replace_at(std::string s, const std::string &path) {
    const std::size_t p = s.find('@');
    if (p != std::string::npos)
        s.replace(p, 1, path);
    return s;
}

// The tone-set files are built once, and each row then writes its own settings file, calls
// tsf_GetTSF on pattern-filled buffers and checks result, outputs, directory content and
// descriptors.
TEST_F(GetTsf, SettingsDecideWhatTheVoiceLibraryGets) {
    const std::string valid = at("D/t.tsf");
    make_file(valid, {pbx_dial()}, true);
    const std::string nodnld = at("D/plain.tsf");
    make_file(nodnld, {pbx_dial()});
    const std::string badsig = at("D/bad.tsf");
    Bytes b = read_bytes(valid);
    // Offset 7 is the last letter of the eight-letter signature, so the file stays valid in every
    // other byte and answer 5 can only come from the signature.
    b[7] = 'X';
    write_bytes(badsig, b);
    ASSERT_EQ(tsf_ExitApp(), 0);

    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        const std::string tsf = r.file == Tsf::Valid ? valid
            : r.file == Tsf::NoDownload              ? nodnld
            : r.file == Tsf::BadSignature            ? badsig
                                                     : at("D/absent.tsf");
        kvrn::test::EnvGuard g;
        const std::string cfg = root.cfgdir() + "/pbxsetting.txt";
        // Removing the previous row's file is what makes the NoFile row real. On the first pass
        // there may be nothing to remove, which fs::remove reports without throwing.
        fs::remove(cfg);
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before tsf_GetTSF reads the file.
        if (r.where != Where::NoFile)
            std::ofstream(cfg) << replace_at(r.settings, tsf);
        if (r.where == Where::Root)
            g.unset("KVRNCFGPATH");
        // The 250 dots alone make the path longer than 250 characters. The row expects the same
        // answer as a missing settings file: 16 with disconnect 0.
        if (r.where == Where::TooLong)
            g.set("KVRNCFGPATH", root.cfgdir() + "/" + std::string(250, '.'));
        // Names are sorted because directory iteration has no guaranteed order, and two unsorted
        // lists of the same files could differ. Only names are compared, so changed contents would
        // not show here.
        const auto listing = [&] {
            std::vector<std::string> names;
            for (const auto &e : fs::recursive_directory_iterator(root.dir()))
                names.push_back(e.path().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        // Taken after the settings file is written, so that file is in both lists and only what
        // the call itself creates or removes makes a difference.
        const std::vector<std::string> before = listing();

        TN_TMPLT t[TSF_NUM_DNLD];
        // 0xA5 is a pattern that differs from both zero and the expected values, so even a buffer
        // that was merely cleared counts as touched.
        std::memset(t, 0xA5, sizeof t);
        VC_CAP cap;
        std::memset(&cap, 0xA5, sizeof cap);
        // No row expects 7, so finding it afterwards proves that the call did not write the
        // variable.
        int disconnect = 7;
        EXPECT_EQ(tsf_GetTSF(t, &disconnect, &cap), r.result);
        EXPECT_EQ(disconnect, r.disconnect == -1 ? 7 : r.disconnect);
        EXPECT_EQ(listing(), before) << "nothing is created or left behind";
        unsigned char capb[sizeof cap];
        std::memcpy(capb, &cap, sizeof cap);
        if (r.filled) {
            // The flag byte is expected to be the fill pattern 0xA5, so the comparison passes only
            // when the library leaves that byte of the caller's record as it was.
            const TN_TMPLT want = record_250(0xA5);
            EXPECT_EQ(std::memcmp(&t[0], &want, sizeof want), 0);
            // Entry i holds id 250 + i, checked here at the second and the tenth entry.
            EXPECT_EQ(t[1].tn_id, 251);
            EXPECT_EQ(t[9].tn_id, 259);
            Bytes expect(sizeof cap, 0);
            // Low byte first, 0x5E 0x01 is 0x015E, or 350: the drop-out value that the next test
            // expects for the same dial tone. All other bytes of VC_CAP must be zero.
            expect[100] = 0x5E;
            expect[101] = 0x01;
            EXPECT_EQ(Bytes(capb, capb + sizeof cap), expect);
        } else {
            EXPECT_EQ(Bytes(capb, capb + sizeof cap), Bytes(sizeof cap, 0xA5)) << "VC_CAP untouched";
            const unsigned char *tb = reinterpret_cast<const unsigned char *>(t);
            EXPECT_EQ(Bytes(tb, tb + sizeof t), Bytes(sizeof t, 0xA5)) << "templates untouched";
        }
        // Checked on every row, since the early answers must also leave both descriptors closed.
        EXPECT_EQ(ActiveFileInfo.lf_workfd, -1);
        EXPECT_EQ(ActiveFileInfo.lf_scratchfd, -1);
    }
}

struct DropCase {
    const char *name;
    Tones set;
    int deboff;
};

// The debounce is off-time plus its deviation, stored only when the sum is above ten: 8 + 2 = 10
// leaves 0, 9 + 2 = 11 is stored. In the last case id 252 counts with 100 + 30 = 130, while id 253
// with 900 + 50 = 950 is ignored because it is no dial tone.
TEST_F(GetTsf, DialToneDropOutSetsTheDebounceAboveTen) {
    const DropCase cases[] = {
        {"off 300/50", pbx_dial(), 350},
        {"off 8/2 stays 0", Tones{def(250, 350, 50, 440, 50, 120, 20, 8, 2)}, 0},
        {"off 9/2 is stored", Tones{def(250, 350, 50, 440, 50, 120, 20, 9, 2)}, 11},
        {"other dial ids count",
         Tones{def(252, 350, 50, 440, 50, 120, 20, 100, 30), def(253, 350, 50, 440, 50, 50, 10, 900, 50)}, 130},
    };
    for (const DropCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSF_FILEINFO fi;
        // Each case opens its own set and closes it at the end, so tones added for one case cannot
        // raise the result of the next.
        ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
        add("M", c.set, true);
        // This dial tone would give 2000 + 50 = 2050 and outdo every expected value. It is added
        // without the last argument, so it must not count.
        add("not in build", Tones{def(250, 350, 50, 440, 50, 120, 20, 2000, 50)});
        VC_CAP cap;
        TN_TMPLT t[TSF_NUM_DNLD];
        EXPECT_EQ(tsf_SetCAP(t, &cap), 0);
        EXPECT_EQ(cap.ca_dtn_deboff, c.deboff);
        ASSERT_EQ(tsf_CloseFile(), 0);
    }
}

}  // namespace
}  // namespace tbtest
