// The tone-set file on disk: the exact bytes a save writes, the positions a
// file with other slot sizes is read at, the download-record bound, and the
// private working files (exclusive, unique, never through a planted link,
// never shared by two processes).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "isolated.h"
#include "tonebank_fixture.h"

namespace tbtest {
namespace {

using FileFormat = TonebankTest;

// This pins the layout from the opened summary to the saved bytes. A change in any offset here
// makes files that were written earlier read differently, so the numbers are spelled out and not
// taken from the library's structures.
TEST_F(FileFormat, NewFileWithOneSetSavesItsExactBytes) {
    TSF_FILEINFO fi;
    // The fill of 0xEE shows that tsf_OpenFile sets each field compared below, the zero ones
    // included.
    std::memset(&fi, 0xEE, sizeof fi);
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    const unsigned short want[] = {0, 0, 10, 10, 0, 408, 36, 0, 0};
    const unsigned short got[] = {fi.fi_dnld_valid, fi.fi_num_tsets, fi.fi_rsvd1, fi.fi_num_dnld,        fi.fi_rsvd2,
                                  fi.fi_tset_size,  fi.fi_dnld_size, fi.fi_rsvd3, fi.fi_num_consolidated};
    EXPECT_EQ(std::vector<unsigned short>(std::begin(got), std::end(got)),
              std::vector<unsigned short>(std::begin(want), std::end(want)));
    EXPECT_EQ(fi.fi_dialtone, 0);
    // A new file's working copy: default header and ten zero records, up to byte 505.
    EXPECT_EQ(fs::file_size(ActiveFileInfo.lf_workpath), 506u);

    add("M1", pbx_dial());
    const std::string path = at("D/t.tsf");
    ASSERT_EQ(tsf_SaveFile(path.c_str(), 0), 0);
    const Bytes b = read_bytes(path);
    // 922 is 516 bytes before the first set plus 406 for a last set. A further set would add 408.
    ASSERT_EQ(b.size(), 922u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The saved file, like the working files, can be read and written by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slice(b, 0, 9), (Bytes{'K', 'L', 'V', 'R', 'N', 'S', 'I', 'G', 0}));
    EXPECT_EQ(slice(b, 89, 4), (Bytes{0x00, 0x00, 0x01, 0x21}));
    // 0x9C is 156, the byte at which the ten download records start.
    EXPECT_EQ(slice(b, 95, 2), (Bytes{0x9C, 0x00}));
    EXPECT_EQ(slice(b, 97, 4), (Bytes{0x00, 0x00, 0x00, 0x21}));
    EXPECT_EQ(slice(b, 103, 2), (Bytes{0x01, 0x00}));
    // 0x0198 is 408, the spacing of the sets. The same number stands again at byte 2 of the set
    // itself, in the slice from 516 below.
    EXPECT_EQ(slice(b, 111, 2), (Bytes{0x98, 0x01}));
    EXPECT_EQ(slice(b, 113, 2), (Bytes{0x24, 0x00}));
    // No compile was run, so the last four header bytes and all ten records are zero. Bytes 506 to
    // 515 are a gap of zeros before the first set.
    EXPECT_EQ(slice(b, 152, 354), Bytes(354, 0));
    EXPECT_EQ(slice(b, 506, 10), Bytes(10, 0));
    EXPECT_EQ(slice(b, 516, 10), (Bytes{0x01, 0x00, 0x98, 0x01, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00}));
    // First tone definition: 250, 350/50, 440/50, 120/20, 300/50, 10.
    EXPECT_EQ(slice(b, 526, 20),
              (Bytes{0xFA, 0, 0x5E, 1, 50, 0, 0xB8, 1, 50, 0, 120, 0, 20, 0, 0x2C, 1, 50, 0, 10, 0}));
    // The names come after the tone definitions: the manufacturer at byte 290 of the slot, the
    // model 41 bytes later at 331.
    EXPECT_EQ(slice(b, 516 + 290, 6), (Bytes{'M', 'a', 'k', 'e', 'r', 0}));
    EXPECT_EQ(slice(b, 516 + 331, 3), (Bytes{'M', '1', 0}));
    // Leaving the application with the file still open must also clear away its working copy and
    // its scratchpad file.
    ASSERT_EQ(tsf_ExitApp(), 0);
    EXPECT_TRUE(fs::is_empty(tmp));
}

// A file whose header gives 200-byte slots, two sets written at that spacing.
Bytes file_with_spacing_200() {
    Bytes b(516 + 200 + 406, 0);
    const char sig[] = "KLVRNSIG";
    std::memcpy(b.data(), sig, 9);
    // Stores a value low byte first, whatever the byte order of the machine.
    auto u16 = [&b](std::size_t off, unsigned v) {
        b[off] = static_cast<unsigned char>(v);
        b[off + 1] = static_cast<unsigned char>(v >> 8);
    };
    b[92] = 0x21;
    u16(95, 156);
    b[100] = 0x21;
    u16(103, 2);  // two tone sets
    u16(107, 10);
    u16(111, 200);  // slot size
    u16(113, 36);
    for (int n = 0; n < 2; ++n) {
        const std::size_t s = 516 + 200 * n;
        u16(s, 1);
        u16(s + 2, 200);
        u16(s + 10, 250);
        // The first set gets 300, the second 400, so a read at the wrong position cannot pass for
        // the right one.
        u16(s + 12, 300 + 100 * n);  // centre of frequency 1
    }
    // The second set's names (slot 1 + 290) survive; the first's are overwritten.
    std::memcpy(b.data() + 716 + 290, "Second", 7);
    return b;
}

// Sets are found by the slot size in the file's own header and then kept at the format's spacing.
// At 408 the second set would be looked for at 924, where this file has zeros instead of the 250
// and 400 at 716.
TEST_F(FileFormat, OtherSlotSpacingIsReadThereAndSavedAt408) {
    const std::string src = at("D/old.tsf");
    write_bytes(src, file_with_spacing_200());
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(src.c_str(), &fi, 0), 0);
    EXPECT_EQ(fi.fi_num_tsets, 2);
    EXPECT_EQ(fi.fi_tset_size, 408) << "the working copy has the format's spacing";
    TSF_TONEDEF t[TSF_NUM_TONES];
    ASSERT_EQ(tsf_GetTonesetData(0, t), 0);
    EXPECT_EQ(t[0].td_freq1, 300);
    ASSERT_EQ(tsf_GetTonesetData(1, t), 0);
    EXPECT_EQ(t[0].td_freq1, 400);
    TSF_TSETNAME n;
    ASSERT_EQ(tsf_KGetTonesetName(1, &n), 0);
    EXPECT_STREQ(n.nm_manufacturer, "Second");

    const std::string dst = at("D/new.tsf");
    ASSERT_EQ(tsf_SaveFile(dst.c_str(), 0), 0);
    const Bytes b = read_bytes(dst);
    ASSERT_EQ(b.size(), 516u + 408 + 406);
    // The saved file carries the header a new file gets: bytes 89 to 92 are 0, 0, 1, 0x21, where
    // the source had 0, 0, 0, 0x21.
    EXPECT_EQ(slice(b, 89, 12), (Bytes{0, 0, 1, 0x21, 0, 0, 0x9C, 0, 0, 0, 0, 0x21}));
    EXPECT_EQ(slice(b, 111, 4), (Bytes{0x98, 0x01, 0x24, 0x00}));
    // The second set now starts at 516 + 408 = 924, and 0x0190 is its 400.
    EXPECT_EQ(slice(b, 924 + 12, 2), (Bytes{0x90, 0x01}));
    EXPECT_EQ(slice(b, 924 + 290, 7), (Bytes{'S', 'e', 'c', 'o', 'n', 'd', 0}));
}

TEST_F(FileFormat, DownloadRecordsBeyondTenAreNeverRead) {
    // A header that claims 60 download records.
    const std::string path = at("D/many.tsf");
    make_file(path, {pbx_dial()}, true);
    Bytes b = read_bytes(path);
    b[107] = 60;
    write_bytes(path, b);
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 0), 0);
    // The claimed number is kept as it was read. The limit of ten is applied where records are
    // copied, so code that loops over fi_num_dnld has to apply it as well.
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_num_dnld, 60);
    std::vector<TN_TMPLT> ten(TSF_NUM_DNLD);  // on the heap: an overrun is caught
    EXPECT_EQ(tsf_GetDownloadData(ten.data()), 0);
    EXPECT_EQ(ten[0].tn_id, 250);
    EXPECT_EQ(ten[9].tn_id, 259);
    // Writing takes its records from a buffer of the same ten, so it has to stop there too.
    EXPECT_EQ(tsf_PutDownloadData(ten.data(), 1, 250), 0);
}

struct SignatureCase {
    const char *name;
    Bytes head;
    int result;
};

// A file too short to hold the signature counts as one with a wrong signature, not as a read
// error. Once the signature matches, a short header is accepted.
TEST_F(FileFormat, HeaderReadChecksTheSignatureFirst) {
    const SignatureCase cases[] = {
        {"wrong last letter", {'K', 'L', 'V', 'R', 'N', 'S', 'I', 'X', 0}, TSF_BADSIG},
        {"empty file", {}, TSF_BADSIG},
        {"signature only", {'K', 'L', 'V', 'R', 'N', 'S', 'I', 'G', 0}, TSF_SUCCESS},
    };
    for (const SignatureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = at("D/sig.tsf");
        write_bytes(path, c.head);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        TSF_HEADER h;
        // The fill makes fields that were not read recognisable: the four bytes of th_version then
        // read 0x5A5A5A5A.
        std::memset(&h, 0x5A, sizeof h);
        EXPECT_EQ(tsf_ReadLmHeader(fd, &h), c.result);
        if (c.result == TSF_SUCCESS) {
            EXPECT_EQ(h.th_version, 0x5A5A5A5Au) << "fields beyond the end keep the caller's values";
        }
        close(fd);
    }
    // A descriptor that cannot be read gives TSF_IOERR, and the null header is not touched on the
    // way.
    EXPECT_EQ(tsf_ReadLmHeader(-1, nullptr), TSF_IOERR);
}

// ---- the private working files ----

using WorkFiles = TonebankTest;

std::string base_of(const char *path) { return fs::path(path).filename().string(); }

TEST_F(WorkFiles, NamesShowTheFileAndAreUniqueAndPrivate) {
    struct Case {
        const char *file;  // relative to the root; nullptr: untitled
        const char *prefix;  // of the working copy's base name
    };
    // The prefix is the base name cut at its first dot, so two.dots.tsf gives "two". A name that
    // does not exist yet has nothing to copy and gets "default", just like an untitled file.
    const Case cases[] = {
        {"D/tones.tsf", "tones.tmp."}, {"D/noext", "noext.tmp."},          {"D/two.dots.tsf", "two.tmp."},
        {nullptr, "default.tmp."},     {"D/brandnew.tsf", "default.tmp."},  // nothing to copy yet
    };
    make_file(at("D/tones.tsf"), {pbx_dial()});
    make_file(at("D/noext"), {pbx_dial()});
    make_file(at("D/two.dots.tsf"), {pbx_dial()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file ? c.file : "untitled");
        TSF_FILEINFO fi;
        const std::string name = c.file ? at(c.file) : std::string();
        ASSERT_EQ(tsf_OpenFile(c.file ? name.c_str() : nullptr, &fi, 0), 0);
        const std::string work = ActiveFileInfo.lf_workpath;
        EXPECT_EQ(fs::path(work).parent_path(), fs::path(tmp));
        // rfind with position 0 tests for a prefix: it can match at the start or not at all.
        EXPECT_EQ(base_of(work.c_str()).rfind(c.prefix, 0), 0u) << work;
        // Six characters follow the prefix and make the name unique, so two working copies of one
        // file do not meet.
        EXPECT_EQ(base_of(work.c_str()).size(), std::strlen(c.prefix) + 6);
        struct stat st;
        // lstat looks at the name itself. With stat, a link standing there would show the mode of
        // the file it points to.
        ASSERT_EQ(lstat(work.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(lstat(ActiveFileInfo.lf_scratchpath, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(base_of(ActiveFileInfo.lf_scratchpath).rfind("SP", 0), 0u);
        EXPECT_EQ(std::string(ActiveFileInfo.lf_path), name) << "the stored name stays whole";
        // One file can be open at a time; the refused call must leave the first one as it is, so
        // that it still closes properly below.
        EXPECT_EQ(tsf_OpenFile(nullptr, &fi, 0), TSF_ALREADYOPEN);
        ASSERT_EQ(tsf_CloseFile(), 0);
        EXPECT_FALSE(fs::exists(work));
    }
}

TEST_F(WorkFiles, PlantedLinksAtTheOldNamesAreNotFollowed) {
    const std::string victim = at("victim");
    write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
    for (const char *old : {"tones.tmp", "default.tmp", "SPXXXXXX"})
        fs::create_symlink(victim, tmp + "/" + old);
    make_file(at("D/tones.tsf"), {pbx_dial()});
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(at("D/tones.tsf").c_str(), &fi, 0), 0);
    // An edit is written to the working copy, so a link followed at one of these names would show
    // up as changed bytes in the victim.
    add("more", pbx_dial());
    ASSERT_EQ(tsf_CloseFile(), 0);
    EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
    for (const char *old : {"tones.tmp", "default.tmp", "SPXXXXXX"}) {
        EXPECT_TRUE(fs::is_symlink(tmp + "/" + old));
        fs::remove(tmp + "/" + old);
    }
}

// The two files share the base name tones.tsf but have different contents, one set against two, so
// a mix-up of the working copies shows in the count as well as in the bytes.
TEST_F(WorkFiles, TwoProcessesWithOneBaseNameKeepTheirOwnWorkingCopies) {
    make_file(at("D/tones.tsf"), {pbx_dial()});
    fs::create_directories(at("E"));
    make_file(at("E/tones.tsf"), {pbx_dial(), pbx_dial()}, true);
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the child process reads the path from it.
    std::ofstream(at("usr/kelvarin/cfg/pbxsetting.txt"))
        << "KVRNTSFSUPPORT YES\nKVRNTSFFILEPATH " << at("E/tones.tsf") << "\n";

    // The operator's unsaved edit.
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(at("D/tones.tsf").c_str(), &fi, 0), 0);
    add("unsaved", pbx_dial());
    const std::string mine = ActiveFileInfo.lf_workpath;
    const Bytes before = read_bytes(mine);

    // Another process: an application loading the other tones.tsf, then an
    // editor of it.
    KVRN_IN_CHILD({
        TN_TMPLT t[TSF_NUM_DNLD] = {};
        int disc = 0;
        VC_CAP cap;
        EXPECT_EQ(tsf_GetTSF(t, &disc, &cap), 0);
        EXPECT_EQ(tsf_InitApp(), 0);
        TSF_FILEINFO other;
        EXPECT_EQ(tsf_OpenFile(at("E/tones.tsf").c_str(), &other, 0), 0);
        EXPECT_NE(std::string(ActiveFileInfo.lf_workpath), mine);
        EXPECT_EQ(other.fi_num_tsets, 2);
        tsf_ExitApp();
    });

    // The child opened its own file and then left the application, which removes working files.
    // The parent's copy must have survived that, unsaved edit included.
    ASSERT_TRUE(fs::exists(mine));
    EXPECT_EQ(read_bytes(mine), before);
    EXPECT_EQ(tsf_SaveFile(nullptr, 0), 0);
    ASSERT_EQ(tsf_CloseFile(), 0);
    ASSERT_EQ(tsf_OpenFile(at("D/tones.tsf").c_str(), &fi, 0), 0);
    // One set from the start plus the one added before the other process ran.
    EXPECT_EQ(fi.fi_num_tsets, 2) << "the edit reached the file";
}

// Whether a new name can be created is found out by creating it and removing it again. A link to a
// missing file must not count as a free name, or the probe would create the file it points to.
TEST_F(WorkFiles, CreateProbeTouchesOnlyWhatItMade) {
    const std::string target = at("D/elsewhere");
    fs::create_symlink(target, at("D/dangling.tsf"));
    TSF_FILEINFO fi;
    EXPECT_EQ(tsf_OpenFile(at("D/dangling.tsf").c_str(), &fi, 0), TSF_CANTCREATE);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(at("D/dangling.tsf")));
    EXPECT_EQ(tsf_OpenFile(at("nodir/x.tsf").c_str(), &fi, 0), TSF_CANTCREATE);
    // A name that can be created: opened as a new file, the probe removed.
    EXPECT_EQ(tsf_OpenFile(at("D/fresh.tsf").c_str(), &fi, 0), 0);
    EXPECT_EQ(ActiveFileInfo.lf_newfile, 1);
    EXPECT_FALSE(fs::exists(at("D/fresh.tsf")));
    // An open file is reported before the name is looked at: the directory gives TSF_ALREADYOPEN
    // here and TSF_IOERR once the file is closed.
    EXPECT_EQ(tsf_OpenFile(at("D").c_str(), &fi, 0), TSF_ALREADYOPEN);
    ASSERT_EQ(tsf_CloseFile(), 0);
    EXPECT_EQ(tsf_OpenFile(at("D").c_str(), &fi, 0), TSF_IOERR) << "not a regular file";
}

TEST_F(WorkFiles, NamesThatDoNotFitAreRefused) {
    const std::string longname = at("D/") + std::string(1100, 'n');
    TSF_FILEINFO fi;
    EXPECT_EQ(tsf_OpenFile(longname.c_str(), &fi, 0), TSF_BADARGS);
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    // The save is refused, but the file stays open and can still be closed in the usual way below.
    EXPECT_EQ(tsf_SaveFile(longname.c_str(), 1), TSF_CANTCREATE);
    // A temporary folder whose name leaves no room for the working copy.
    ASSERT_EQ(tsf_CloseFile(), 0);
    // Repeated slashes count as one, so this 1023-character name still means /tmp, a folder that
    // exists. It is the length alone, with the working copy's name added, that makes the open
    // fail.
    env.set("TMPDIR", std::string(1020, '/') + "tmp");
    EXPECT_EQ(tsf_OpenFile(nullptr, &fi, 0), TSF_BADARGS);
    tsf_CloseFile();
}

}  // namespace
}  // namespace tbtest
