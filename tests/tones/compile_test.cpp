// The consolidation compiler and the report: the exact download record of
// the examples, every error with its text, the ringback moves that resolve a
// conflict, the dial-tone folding, and the report's lines.
#include "tonebank_fixture.h"

namespace tbtest {
namespace {

using Compiler = TonebankTest;

// The ten records are copied out whole and one is returned by value. The array is zeroed first, so
// a failed read yields a record of zeros beside the reported failure, not leftover stack bytes.
// EXPECT is used because an ASSERT macro returns without a value, which does not compile in a
// function that returns one. k is the position, the tone id minus 250 (253 is at 3), and must be 0
// to 9, as it is not checked here.
TN_TMPLT download(int k) {
    TN_TMPLT t[TSF_NUM_DNLD];
    std::memset(t, 0, sizeof t);
    EXPECT_EQ(tsf_GetDownloadData(t), 0);
    return t[k];
}

// The set goes through add, compile and save, and the record is then read as raw bytes from the
// saved file, so both the merge and the layout on disk are held fixed. The merge widens the
// windows: the PBX alone gives 300..400 and 390..490, the record holds 275..525 for both.
TEST_F(Compiler, OnePbxDialToneGivesTheExactRecord) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("PBX", pbx_dial(), true);
    // Starting from 999 proves that tsf_ClearCompcfg writes both fields. It returns its argument,
    // which is what lets other tests nest it inside the call to tsf_CompileGenTset.
    TSF_COMPCFG cfg = {999, 999};
    ASSERT_EQ(tsf_ClearCompcfg(&cfg), &cfg);
    EXPECT_EQ(cfg.cc_dialtone, 0);
    EXPECT_EQ(cfg.cc_nodefaults, 0);
    ASSERT_EQ(tsf_CompileGenTset(&cfg), 0);
    // One set was added, so the second one counted is the set of defaults, which takes part
    // because cc_nodefaults is 0.
    EXPECT_EQ(Total_tone_sets, 2);
    const std::string path = at("D/t.tsf");
    ASSERT_EQ(tsf_SaveFile(path.c_str(), 0), 0);
    const Bytes b = read_bytes(path);
    // Values are stored low byte first: 0x13, 0x01 is 275 and 0x0D, 0x02 is 525, given twice for
    // the two frequency windows. Then come 10, 10 and the id 0xFA (250). The 0x5F at byte 19 is
    // the lowest on time, 95; the PBX's off window of 250..350 does not survive the merge.
    EXPECT_EQ(slice(b, 156, 35), (Bytes{0x01, 0x13, 0x01, 0x0D, 0x02, 0x13, 0x01, 0x0D, 0x02, 0x0A, 0x00, 0x0A,
                                        0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5F, 0x00, 0,    0,    0,
                                        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0}));
    // The summary fields are two bytes each from byte 101 in the order of TSF_FILEINFO: the valid
    // mark is at 101, the number of consolidated sets at 117 and the dial-tone target at 119. The
    // target is 250 although the configuration held 0.
    EXPECT_EQ(slice(b, 101, 2), (Bytes{0x01, 0x00}));
    EXPECT_EQ(slice(b, 117, 2), (Bytes{0x01, 0x00}));
    EXPECT_EQ(b[119], 0xFA);
    // Busy keeps the defaults' cadence, marked as busy-like.
    const TN_TMPLT busy = download(3);
    EXPECT_EQ(busy.tn_id, 253);
    EXPECT_EQ(busy.tn_ascii, 1);
    EXPECT_EQ(busy.tn_rep_cnt, 4);
    EXPECT_EQ(busy.tn1_min, 350);
    EXPECT_EQ(busy.tn1_max, 700);
    EXPECT_EQ(busy.tnon_min, 15);
    EXPECT_EQ(busy.tnoff_max, 95);
    const TN_TMPLT fax = download(8);
    EXPECT_EQ(fax.tn_dflag, 0);
    EXPECT_EQ(fax.tn_ascii, 3);
    EXPECT_EQ(fax.tn1_min, 2000);
    EXPECT_EQ(fax.tn2_max, 0) << "a single tone keeps a 0..0 second window";
}

// One run of the compiler. The sets are added in order, each as a tone set of its own, so the
// length of the list is what the limit of ten is tested against.
struct ErrorCase {
    const char *name;
    std::vector<Tones> sets;  // every one marked for the build
    int result;
    const char *text;  // nullptr: G_caErrMsg unchanged
};

// Each case opens a fresh untitled file, so its download starts out not valid and nothing carries
// over from the case before. The defaults take part in each run, which is why one marked set is
// enough to cause a conflict.
TEST_F(Compiler, ErrorsAndTheirTexts) {
    const Tones cadence_20_5{def(250, 350, 50, 440, 50, 20, 5, 300, 50)};
    const Tones cadence_21_5{def(250, 350, 50, 440, 50, 21, 5, 300, 50)};
    // Both tones have the window 400..500 and on and off times of 40..60. As they are identical,
    // moving a ringback to another id cannot tell them apart, and the run has to fail.
    const Tones same_rb_busy{def(254, 450, 50, 450, 50, 50, 10, 50, 10), def(253, 450, 50, 450, 50, 50, 10, 50, 10)};
    // Several cases come in pairs around a limit. A deviation of 211 spreads over 422 and is
    // refused, 210 spreads over exactly 420 and passes. Eleven sets are refused, ten pass. An on
    // time of 20/5 starts at 15 and is refused against the defaults, 21/5 starts at 16 and passes.
    const ErrorCase cases[] = {
        {"nothing marked", {}, 9, "Tone sets must be selected to consolidate"},
        {"eleven marked", std::vector<Tones>(11, pbx_dial()), 1, "More than 10 PBX's were chosen for consolidation"},
        {"ten marked", std::vector<Tones>(10, pbx_dial()), 0, nullptr},
        {"single against dual",
         {Tones{def(250, 350, 50, 0, 0, 0, 0, 0, 0)}},
         4,
         "Cannot consolidate single and dual tone definitions"},
        {"deviation 211", {Tones{def(258, 2100, 211, 0, 0, 0, 0, 0, 0)}}, 5, "A frequency spread is greater than 420"},
        {"deviation 210", {Tones{def(258, 2100, 210, 0, 0, 0, 0, 0, 0)}}, 0, nullptr},
        {"no frequency",
         {pbx_dial(), Tones{def(250, 0, 0, 440, 50, 0, 0, 0, 0)}},
         10,
         "A toneset has all freq1's and freq2's as 0"},
        {"cadenced on 20/5",
         {cadence_20_5},
         11,
         "Error trying to consolidate cadence and non-cadence tone definitions"},
        {"cadenced on 21/5", {cadence_21_5}, 0, nullptr},
        {"ringback equal to busy", {same_rb_busy}, 2, "Cannot resolve a conflict between ringback and busy"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSF_FILEINFO fi;
        ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
        for (const Tones &t : c.sets)
            add("M", t, true);
        // An unmarked set is present in each case. It must not count: "nothing marked" still gives
        // 9, and "ten marked" still passes with eleven sets in the file.
        add("not marked", pbx_dial());
        std::strcpy(G_caErrMsg, "before");
        // The 350 bytes from 156 are the ten download records. They are read from the working
        // copy, since nothing is saved in this test and a run stores its result there.
        const Bytes work_before = slice(read_bytes(ActiveFileInfo.lf_workpath), 156, 350);
        TSF_COMPCFG cfg;
        EXPECT_EQ(tsf_CompileGenTset(tsf_ClearCompcfg(&cfg)), c.result);
        EXPECT_STREQ(G_caErrMsg, c.text ? c.text : "before");
        const Bytes work_after = slice(read_bytes(ActiveFileInfo.lf_workpath), 156, 350);
        EXPECT_EQ(ActiveFileInfo.lf_info.fi_dnld_valid, c.result == 0 ? 1 : 0);
        if (c.result != 0) {
            EXPECT_EQ(work_after, work_before) << "a failed run stores nothing";
        }
        // A file left open would make the next case's tsf_OpenFile return TSF_ALREADYOPEN.
        ASSERT_EQ(tsf_CloseFile(), 0);
    }
}

// In numbers: busy's off window is 15..95 and the PBX's is 4..12, so these two do not meet. The
// defaults' ringback is off 165..995; merged, the window would run 4..995 and take in all of
// 15..95. The compiler therefore keeps the PBX ringback alone at 254 and puts the defaults' one at
// 256, position 6.
TEST_F(Compiler, ConflictOfTheMergedRingbackMovesTheDefaultsTo256) {
    // The PBX ringback is off 8/4: alone it misses busy's off window, but
    // merged with the defaults' ringback the window covers it.
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("PBX", Tones{def(254, 450, 50, 450, 50, 100, 20, 8, 4)}, true);
    TSF_COMPCFG cfg;
    ASSERT_EQ(tsf_CompileGenTset(tsf_ClearCompcfg(&cfg)), 0) << G_caErrMsg;
    const TN_TMPLT rb = download(4);
    EXPECT_EQ(rb.tn_id, 254);
    EXPECT_EQ(rb.tn_ascii, 2);
    EXPECT_EQ(std::vector<int>({rb.tn1_min, rb.tn1_max, rb.tnon_min, rb.tnon_max, rb.tnoff_min, rb.tnoff_max}),
              std::vector<int>({400, 500, 80, 120, 4, 12}));
    const TN_TMPLT rb2 = download(6);
    EXPECT_EQ(rb2.tn_id, 256);
    EXPECT_EQ(rb2.tn_ascii, 2);
    EXPECT_EQ(std::vector<int>({rb2.tn1_min, rb2.tn1_max, rb2.tnon_min, rb2.tnon_max, rb2.tnoff_min, rb2.tnoff_max}),
              std::vector<int>({325, 575, 25, 235, 165, 995}));
    EXPECT_EQ(Build_tones[0][6].td_freq1, 450) << "the defaults' ringback now sits at 256";
    // Build_tones[0] holds the defaults. Their entry at 254 is emptied by the move but keeps its
    // id, so the position still tells which tone it stands for.
    EXPECT_EQ(Build_tones[0][4].td_freq1, 0);
    EXPECT_EQ(Build_tones[0][4].td_id, 254);
}

// cfg gives the target first and the no-defaults switch second; a target of 0 means 250. The
// windows in want are centre minus and plus deviation, so 350/50 reads 300..400.
struct DialCase {
    const char *name;
    Tones set;
    TSF_COMPCFG cfg;
    int pos;  // record checked
    std::vector<int> want;  // tn1_min, tn1_max, tn2_min, tn2_max, tnon_min, tnon_max, tnoff_min, tnoff_max
};

// A set's dial tones end up in the record of the target, whatever id they came with, and the other
// dial-tone records keep the defaults. In the swapped case the lower frequency is put first and
// each deviation travels with its centre: 1300/20 and 1100/30 become 1070..1130 and 1280..1320.
TEST_F(Compiler, DialTonesFoldIntoTheTarget) {
    const DialCase cases[] = {
        {"251 folds into 250",
         Tones{def(251, 350, 50, 440, 50, 100, 0, 300, 50)},
         {0, 0},
         0,
         {275, 525, 275, 525, 95, 0, 0, 0}},
        {"251 keeps the defaults only",
         Tones{def(251, 350, 50, 440, 50, 100, 0, 300, 50)},
         {0, 0},
         1,
         {277, 527, 275, 525, 400, 0, 0, 0}},
        {"target 252", pbx_dial(), {252, 0}, 2, {276, 526, 275, 525, 95, 0, 0, 0}},
        {"no defaults: cadence stays", pbx_dial(), {0, 1}, 0, {300, 400, 390, 490, 100, 140, 250, 350}},
        {"no defaults: 257 stays empty", pbx_dial(), {0, 1}, 7, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"frequencies swapped",
         Tones{def(259, 1300, 20, 1100, 30, 0, 0, 0, 0), def(258, 2150, 10, 0, 0, 0, 0, 0, 0)},
         {0, 1},
         9,
         {1070, 1130, 1280, 1320, 0, 0, 0, 0}},
    };
    for (const DialCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSF_FILEINFO fi;
        ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
        add("PBX", c.set, true);
        // The compiler works on a copy, so the check of fi_dialtone below compares with the target
        // the case asked for.
        TSF_COMPCFG cfg = c.cfg;
        ASSERT_EQ(tsf_CompileGenTset(&cfg), 0) << G_caErrMsg;
        const TN_TMPLT t = download(c.pos);
        EXPECT_EQ(std::vector<int>(
                      {t.tn1_min, t.tn1_max, t.tn2_min, t.tn2_max, t.tnon_min, t.tnon_max, t.tnoff_min, t.tnoff_max}),
                  c.want);
        // The id and the quality are filled in for a record without a tone too: position 7 has
        // windows of zeros in the run without defaults, yet still carries 257 and 10.
        EXPECT_EQ(t.tn_id, 250 + c.pos);
        EXPECT_EQ(t.tn_quality, 10);
        EXPECT_EQ(ActiveFileInfo.lf_info.fi_dialtone, c.cfg.cc_dialtone ? c.cfg.cc_dialtone : 250);
        ASSERT_EQ(tsf_CloseFile(), 0);
    }
}

// The report takes its name from the open file, with .rpt in place of .tsf, so the file has to be
// saved under a name first. It shows the set's own windows and, with a star, the merged ones. The
// number of tone sets is 1, as the defaults are not counted here.
TEST_F(Compiler, ReportListsSetsAndTheDownload) {
    const std::string path = at("D/t.tsf");
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("PBX", pbx_dial(), true);
    TSF_COMPCFG cfg;
    ASSERT_EQ(tsf_CompileGenTset(tsf_ClearCompcfg(&cfg)), 0);
    ASSERT_EQ(tsf_SaveFile(path.c_str(), 0), 0);
    ASSERT_EQ(tsf_GenerateReport(1), 0);
    const std::string r = text_of(at("D/t.rpt"));
    for (const char *line : {
             "Tone-set file\n",
             "\n                          File Version: 1.01 Alpha 0.00\n",
             "                        Filename: " /* then the name */,
             "\n                        Number of tone sets:           1\n",
             "                        File Contains Valid Download:  Yes\n\n",
             "   Manufacturer Name:     Maker\n",
             "   PBX Model Number :     PBX\n",
             "   Included In Build:     YES\n\n",
             "\n          Dial Tone :  300   400 |  390   490 |  100   140 |  250   350\n",
             "\n*         Dial Tone :  275   525 |  275   525 |   95     0 |    0     0\n",
             "\n               Busy :  350   700 |  350   700 |   15    95 |   15    95\n",
             "\n\n ( * ) Indicates Target of Consolidated Dialtone\n",
         }) {
        EXPECT_NE(r.find(line), std::string::npos) << "no line: " << line << "\nin:\n" << r;
    }
    // The name on this line is that of the report itself, t.rpt, not that of the tone-set file.
    EXPECT_NE(r.find("Filename: " + at("D/t.rpt") + "\n"), std::string::npos);

    // The download line follows the live summary: an edit of the build
    // invalidates it before any save.
    ASSERT_EQ(tsf_RemoveTonesetFromBuild(0), 0);
    // The second report replaces the first under the same name, so the texts that must be gone can
    // be searched for in the whole file.
    ASSERT_EQ(tsf_GenerateReport(1), 0);
    const std::string r2 = text_of(at("D/t.rpt"));
    EXPECT_NE(r2.find("File Contains Valid Download:  No\n"), std::string::npos);
    EXPECT_EQ(r2.find("Downloadable"), std::string::npos);
    EXPECT_NE(r2.find("Included In Build:     NO"), std::string::npos);
}

// Without a file name the report goes to the current folder, so the test moves into D and back
// again. A file without sets still gets its heading lines, but no section about sets.
TEST_F(Compiler, ReportOfAnUntitledFileWithoutSets) {
    const fs::path cwd = fs::current_path();
    fs::current_path(at("D"));
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    // EXPECT lets the test go on after a wrong result, so that the next line still restores the
    // folder.
    EXPECT_EQ(tsf_GenerateReport(1), 0);
    fs::current_path(cwd);
    const std::string r = text_of(at("D/untitled.rpt"));
    EXPECT_NE(r.find("Number of tone sets:           0\n"), std::string::npos);
    EXPECT_EQ(r.find("ToneSet Information"), std::string::npos);
}

// The report's name is made by the library (beside the file, or
// "untitled.rpt" in the current folder): a link planted there is not
// followed, and the file it points to keeps its bytes.
TEST_F(Compiler, ReportDoesNotFollowALinkAtItsName) {
    const std::string victim = at("victim");
    const fs::path cwd = fs::current_path();
    for (const char *file : {"D/t.tsf", ""}) {
        SCOPED_TRACE(*file ? file : "untitled");
        write_bytes(victim, Bytes{'k', 'e', 'e', 'p'});
        const std::string report = at(*file ? "D/t.rpt" : "D/untitled.rpt");
        fs::create_symlink(victim, report);
        if (*file)
            make_file(at(file), {pbx_dial()});
        fs::current_path(at("D"));
        TSF_FILEINFO fi;
        ASSERT_EQ(tsf_OpenFile(*file ? at(file).c_str() : nullptr, &fi, 0), 0);
        // The call must fail outright. The checks below then show that it neither wrote through
        // the link nor replaced the link by a file of its own.
        EXPECT_EQ(tsf_GenerateReport(0), TSF_IOERR);
        fs::current_path(cwd);
        ASSERT_EQ(tsf_CloseFile(), 0);
        EXPECT_EQ(read_bytes(victim), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_TRUE(fs::is_symlink(report));
        fs::remove(report);
    }
}

// Slot 0 is deleted but keeps its place until a save, and the report gives up when it meets it.
// The heading has been written by then, so the file exists and shows the count of 1 left from two
// sets.
TEST_F(Compiler, ReportStopsAtADeletedSet) {
    const std::string path = at("D/t.tsf");
    make_file(path, {pbx_dial(), pbx_dial()});
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 0), 0);
    ASSERT_EQ(tsf_DeleteToneset(0), 0);
    EXPECT_EQ(tsf_GenerateReport(0), TSF_DELETED);
    EXPECT_NE(text_of(at("D/t.rpt")).find("Number of tone sets:           1"), std::string::npos);
}

}  // namespace
}  // namespace tbtest
