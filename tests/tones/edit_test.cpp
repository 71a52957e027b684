// Editing and saving: deletes and renumbering, overwrite rules, backups that
// fail or must not clobber, index ranges at both ends, the scratchpad, the
// build marks and the model search.
#include <functional>

#include "tonebank_fixture.h"

namespace tbtest {
namespace {

using Editing = TonebankTest;

// Deleting marks a slot and lowers the count, but moves nothing: B and C stay at 1 and 2, and the
// highest index is still 2. The save is what closes the gap, so an index taken before a save may
// name another set in the saved file.
TEST_F(Editing, DeletedSetIsSkippedAndSaveRenumbersWithoutGaps) {
    const std::string path = at("D/tones.tsf");
    make_file(path, {pbx_dial()});
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 0), 0);
    add("B", pbx_dial());
    add("C", pbx_dial());
    ASSERT_EQ(tsf_DeleteToneset(0), 0);
    int idx = -1;
    TSF_TSETNAME n;
    // tsf_GetTonesetName counts from 1, so 1 asks for slot 0. A deleted slot gives its own result,
    // not the end of the list, so a caller walking the list can step over it and go on.
    EXPECT_EQ(tsf_GetTonesetName(1, &idx, &n), TSF_DELETED);
    EXPECT_EQ(tsf_DeleteToneset(0), TSF_DELETED);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_num_tsets, 2);
    EXPECT_EQ(ActiveFileInfo.lf_lastindex, 2) << "the slot stays until the save";
    ASSERT_EQ(tsf_SaveFile(path.c_str(), 1), 0);
    // The save moves the old file to the same name with .old and removes that backup once the new
    // file is in place.
    EXPECT_FALSE(fs::exists(at("D/tones.old")));
    const Bytes b = read_bytes(path);
    // Sets start at byte 516 and lie 408 apart, but the last one is written with 406 bytes. Two
    // sets therefore give 516 + 408 + 406 = 1330, with the second at 924.
    ASSERT_EQ(b.size(), 516u + 408 + 406);
    EXPECT_EQ(slice(b, 103, 2), (Bytes{2, 0}));
    EXPECT_EQ(slice(b, 516 + 331, 2), (Bytes{'B', 0}));
    EXPECT_EQ(slice(b, 924 + 331, 2), (Bytes{'C', 0}));
    EXPECT_EQ(slice(b, 516 + 8, 2), (Bytes{0, 0}));
}

// The open file has two sets and the one on disk has one, so even a partial write would change the
// bytes compared. Refusing with TSF_EXISTS leaves the choice to the caller, who can call again
// with the overwrite argument set.
TEST_F(Editing, SaveWithoutOverwriteLeavesTheFileAlone) {
    const std::string path = at("D/tones.tsf");
    make_file(path, {pbx_dial()});
    const Bytes before = read_bytes(path);
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("other", pbx_dial());
    add("other2", pbx_dial());
    EXPECT_EQ(tsf_SaveFile(path.c_str(), 0), TSF_EXISTS);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_EQ(tsf_SaveFile(nullptr, 0), TSF_CANTCREATE) << "untitled: no name to save to";
}

TEST_F(Editing, FailedBackupMoveFailsTheSaveBeforeTheTargetIsTouched) {
    const std::string path = at("D/tones.tsf");
    make_file(path, {pbx_dial()});
    const Bytes before = read_bytes(path);
    // A directory that is not empty can neither be replaced by renaming a file onto it nor be
    // removed with a plain rmdir, so the move of the old file has to fail.
    fs::create_directories(at("D/tones.old/inside"));  // the backup name cannot be taken
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 0), 0);
    add("more", pbx_dial());
    EXPECT_EQ(tsf_SaveFile(nullptr, 0), TSF_IOERR);
    EXPECT_EQ(read_bytes(path), before);
    // The same failure is expected when the file's own name is given and overwriting is allowed:
    // that permission covers the target, not whatever stands at the backup's name.
    EXPECT_EQ(tsf_SaveFile(path.c_str(), 1), TSF_IOERR);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_TRUE(fs::is_directory(at("D/tones.old/inside")));
    EXPECT_EQ(std::string(ActiveFileInfo.lf_path), path);
}

TEST_F(Editing, NewTargetIsWrittenAfresh) {
    // A file that appears under a new file's name before the save is
    // replaced, not written over in place.
    const std::string path = at("D/new.tsf");
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 0), 0);
    ASSERT_EQ(ActiveFileInfo.lf_newfile, 1);
    add("A", pbx_dial());
    // The 3000 bytes are longer than the 922 (516 + 406) that a file with one set takes. Writing
    // over them in place would leave the size at 3000, so the size alone shows that the file was
    // made anew.
    write_bytes(path, Bytes(3000, 0x77));
    // Saving under the open file's own name needs no overwrite argument, even though something
    // exists there by now.
    ASSERT_EQ(tsf_SaveFile(nullptr, 0), 0);
    EXPECT_EQ(fs::file_size(path), 922u);
    // A second save backs the file up now that it exists, and removes the backup.
    add("B", pbx_dial());
    ASSERT_EQ(tsf_SaveFile(nullptr, 0), 0);
    EXPECT_EQ(fs::file_size(path), 516u + 408 + 406);
    EXPECT_FALSE(fs::exists(at("D/new.old")));
}

// The test sets lf_path and lf_newfile by hand so that they look like those of an opened file. The
// save must notice that no file is open before it moves the target to its backup name, otherwise
// the target would be gone with nothing to replace it.
TEST_F(Editing, SaveWithNothingOpenTouchesNothing) {
    const std::string path = at("D/tones.tsf");
    make_file(path, {pbx_dial()});
    const Bytes before = read_bytes(path);
    ActiveFileInfo.lf_newfile = 0;
    std::strcpy(ActiveFileInfo.lf_path, path.c_str());
    EXPECT_EQ(tsf_SaveFile(nullptr, 1), TSF_IOERR);
    EXPECT_EQ(tsf_SaveFile(at("D/x.tsf").c_str(), 1), TSF_IOERR);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_FALSE(fs::exists(at("D/x.tsf")));
    EXPECT_FALSE(fs::exists(at("D/tones.old")));
    // ActiveFileInfo is global, so the name put in above is taken out again before another test
    // can see it.
    ActiveFileInfo.lf_path[0] = '\0';
}

// The file and the scratchpad hold one entry each, which makes 0 the sole valid index: -1 and 1
// are the nearest wrong values on both sides. tsf_GetTonesetName counts from 1, so for it 0 and 2
// are the nearest ones, and it answers with the end of the list.
TEST_F(Editing, IndexesOutsideTheListAreRefusedAtBothEnds) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("A", pbx_dial());
    ASSERT_EQ(tsf_AddToScratchpad(0, nullptr), 0);
    const std::string work = ActiveFileInfo.lf_workpath;
    const Bytes before = read_bytes(work);
    TSF_TSETNAME n = names("x", "y");
    Tones t = pbx_dial();
    TSF_TONEDEF data[TSF_NUM_TONES];
    int idx = 0;
    // The lambdas refer to the test's variables, so nothing runs until the loop calls them, and
    // the name of the call is kept as text for the failure message.
    struct Case {
        const char *call;
        std::function<int()> run;
        int result;
    };
    const Case cases[] = {
        {"ModifyToneset(-1)", [&] { return tsf_ModifyToneset(-1, &n, t.t); }, TSF_RANGE},
        {"ModifyToneset(1)", [&] { return tsf_ModifyToneset(1, &n, t.t); }, TSF_RANGE},
        {"ModifyToneset(0, none)", [&] { return tsf_ModifyToneset(0, nullptr, nullptr); }, TSF_BADARGS},
        {"DuplicateToneset(-1)", [&] { return tsf_DuplicateToneset(-1, &n, &idx); }, TSF_RANGE},
        {"DeleteToneset(-1)", [&] { return tsf_DeleteToneset(-1); }, TSF_RANGE},
        {"MarkTonesetForBuild(-2)", [&] { return tsf_MarkTonesetForBuild(-2); }, TSF_RANGE},
        {"RemoveTonesetFromBuild(1)", [&] { return tsf_RemoveTonesetFromBuild(1); }, TSF_RANGE},
        {"GetTonesetData(-1)", [&] { return tsf_GetTonesetData(-1, data); }, TSF_RANGE},
        {"KGetTonesetName(-1)", [&] { return tsf_KGetTonesetName(-1, &n); }, TSF_RANGE},
        {"KGetTonesetName(1)", [&] { return tsf_KGetTonesetName(1, &n); }, TSF_RANGE},
        {"GetTonesetName(0)", [&] { return tsf_GetTonesetName(0, &idx, &n); }, TSF_ENDOFLIST},
        {"GetTonesetName(-5)", [&] { return tsf_GetTonesetName(-5, &idx, &n); }, TSF_ENDOFLIST},
        {"GetTonesetName(2)", [&] { return tsf_GetTonesetName(2, &idx, &n); }, TSF_ENDOFLIST},
        {"AddToScratchpad(-1)", [&] { return tsf_AddToScratchpad(-1, &idx); }, TSF_RANGE},
        {"PasteFromScratchpad(-1)", [&] { return tsf_PasteFromScratchpad(-1, &idx); }, TSF_RANGE},
        {"PasteFromScratchpad(1)", [&] { return tsf_PasteFromScratchpad(1, &idx); }, TSF_RANGE},
        {"ReadToneSet(work, -1)",
         [&] {
             TONESET ts;
             return tsf_ReadToneSet(ActiveFileInfo.lf_workfd, -1, &ts);
         },
         TSF_RANGE},
        {"WriteToneSet(work, -1)",
         [&] {
             TONESET ts = {};
             return tsf_WriteToneSet(ActiveFileInfo.lf_workfd, -1, &ts);
         },
         TSF_RANGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.run(), c.result);
        // Comparing the bytes shows that a refusal comes before any write. Slot -1 would start at
        // 516 - 408 = 108, inside the header, so a late check would damage the summary fields
        // there.
        EXPECT_EQ(read_bytes(work), before);
    }
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_num_tsets, 1);
}

// With no file open, index 0 gives TSF_IOERR and not TSF_RANGE: whether a file is open is decided
// before the index is looked at.
TEST_F(Editing, ClosedFileRefusesSlotOperations) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("A", pbx_dial());
    ASSERT_EQ(tsf_CloseFile(), 0);
    TSF_TONEDEF data[TSF_NUM_TONES];
    EXPECT_EQ(tsf_GetTonesetData(0, data), TSF_IOERR);
    EXPECT_EQ(tsf_GenerateReport(1), TSF_IOERR);
    TN_TMPLT t[TSF_NUM_DNLD];
    EXPECT_EQ(tsf_GetDownloadData(t), TSF_IOERR);
}

// The scratchpad holds a copy, not a reference: A can be pasted after its slot was deleted. The
// paste goes to slot 2, behind B, since the deleted slot 0 is not used again before a save.
TEST_F(Editing, ScratchpadPastesBehindTheLastSlot) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("A", pbx_dial(), true);
    add("B", pbx_dial());
    int s = -1;
    ASSERT_EQ(tsf_AddToScratchpad(0, &s), 0);
    EXPECT_EQ(s, 0);
    ASSERT_EQ(tsf_DeleteToneset(0), 0);
    int idx = -1;
    ASSERT_EQ(tsf_PasteFromScratchpad(0, &idx), 0);
    EXPECT_EQ(idx, 2);
    TSF_TSETNAME n;
    ASSERT_EQ(tsf_KGetTonesetName(2, &n), 0);
    EXPECT_STREQ(n.nm_model, "A");
    EXPECT_EQ(n.nm_inbuild, 0) << "a copy is never in the build";
    ASSERT_EQ(tsf_KGetTonesetName(1, &n), 0);
    EXPECT_STREQ(n.nm_model, "B");
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_num_tsets, 2);
    // The scratchpad survives closing and opening files.
    ASSERT_EQ(tsf_CloseFile(), 0);
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    ASSERT_EQ(tsf_PasteFromScratchpad(0, &idx), 0);
    // The newly opened file has no sets, so the same scratchpad entry now lands in slot 0.
    EXPECT_EQ(idx, 0);
    ASSERT_EQ(tsf_DeleteScratchpad(), 0);
    EXPECT_EQ(tsf_PasteFromScratchpad(0, &idx), TSF_RANGE);
}

// The stored download depends on the tone data of the sets in the build. The steps change one
// thing at a time, so each check shows which edits keep the download valid and which do not.
TEST_F(Editing, BuildMarksAndTheDownloadStayConsistent) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("A", pbx_dial(), true);
    add("B", pbx_dial());
    TSF_COMPCFG cfg;
    ASSERT_EQ(tsf_CompileGenTset(tsf_ClearCompcfg(&cfg)), 0);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_dnld_valid, 1);
    // Names with another build mark: the slot's mark stays, the caller's is corrected.
    TSF_TSETNAME n = names("New maker", "New model", 0);
    ASSERT_EQ(tsf_ModifyToneset(0, &n, nullptr), 0);
    EXPECT_EQ(n.nm_inbuild, 1);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_dnld_valid, 1) << "names alone keep the download";
    Tones t = pbx_dial();
    ASSERT_EQ(tsf_ModifyToneset(1, nullptr, t.t), 0);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_dnld_valid, 1) << "a set outside the build keeps it";
    // The data written is the same as before, yet the download becomes invalid: the write itself
    // counts, the values are not compared.
    ASSERT_EQ(tsf_ModifyToneset(0, nullptr, t.t), 0);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_dnld_valid, 0);
    EXPECT_EQ(ActiveFileInfo.lf_info.fi_num_consolidated, 0);

    int idx = -1;
    TSF_TSETNAME found;
    // Losing the download does not take the set out of the build. Slot 0 is still found, and slot
    // 1, which was not marked, is passed over.
    ASSERT_EQ(tsf_GetTonesetNameForBuild(0, &idx, &found), 0);
    EXPECT_EQ(idx, 0);
    EXPECT_EQ(tsf_GetTonesetNameForBuild(1, &idx, &found), TSF_ENDOFLIST);
    // The caller asks for a marked copy. A duplicate starts outside the build, and the caller's
    // structure is corrected to say so, as with tsf_ModifyToneset above.
    TSF_TSETNAME dup = names("Dup", "Dup", 1);
    ASSERT_EQ(tsf_DuplicateToneset(0, &dup, &idx), 0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(dup.nm_inbuild, 0);
    ASSERT_EQ(tsf_MarkTonesetForBuild(2), 0);
    ASSERT_EQ(tsf_RemoveTonesetFromBuild(0), 0);
    ASSERT_EQ(tsf_GetTonesetNameForBuild(0, &idx, &found), 0);
    EXPECT_EQ(idx, 2);
}

// The call returns 0 whether or not a set matches; the answer is in found. "Gone" is not found
// because its slot is deleted, "Maker" because it is the manufacturer and not a model, and an
// empty model matches nothing.
TEST_F(Editing, FindTonesetComparesModelsWithoutCase) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    add("Gone", pbx_dial());
    add("Kelvarin Exchange 1", pbx_dial());
    add("Kvline Office", pbx_dial());
    ASSERT_EQ(tsf_DeleteToneset(0), 0);
    struct Case {
        const char *model;
        unsigned char found;
        int index;
    };
    const Case cases[] = {
        {"kelvarin exchange 1", 1, 1}, {"KVLINE OFFICE", 1, 2}, {"Gone", 0, -1}, {"Maker", 0, -1}, {"", 0, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        // Starting from 9 shows that found is written in both outcomes, including 0 when there is
        // no match.
        unsigned char found = 9;
        int idx = -1;
        TSF_TSETNAME n;
        EXPECT_EQ(tsf_FindToneset(c.model, &idx, &found, &n), 0);
        EXPECT_EQ(found, c.found);
        // idx means something after a match, so the -1 in the other rows is not compared.
        if (c.found) {
            EXPECT_EQ(idx, c.index);
        }
    }
}

}  // namespace
}  // namespace tbtest

namespace tbtest {
namespace {

// With the last argument 1 the sets are loaded but the name is dropped, so the source serves as a
// template. Saving without a name then fails even with overwriting allowed, and the template
// cannot be overwritten by accident.
TEST_F(Editing, UntitledCopyOfAFileNeedsANameToSave) {
    const std::string path = at("D/template.tsf");
    make_file(path, {pbx_dial(), pbx_dial()});
    const Bytes before = read_bytes(path);
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(path.c_str(), &fi, 1), 0);
    EXPECT_EQ(fi.fi_num_tsets, 2);
    EXPECT_STREQ(ActiveFileInfo.lf_path, "");
    add("third", pbx_dial());
    EXPECT_EQ(tsf_SaveFile(nullptr, 1), TSF_CANTCREATE);
    ASSERT_EQ(tsf_SaveFile(at("D/copy.tsf").c_str(), 0), 0);
    EXPECT_EQ(read_bytes(path), before) << "the template stays as it was";
    EXPECT_EQ(fs::file_size(at("D/copy.tsf")), 516u + 2 * 408 + 406);
}

// TSF_IOERR from a header write does not prove that the file is unchanged. With -1 as its
// semaphore id the call reports failure, while the new text is already in the working copy.
TEST_F(Editing, FailedSemaphoreReleaseFailsADoneWrite) {
    TSF_FILEINFO fi;
    ASSERT_EQ(tsf_OpenFile(nullptr, &fi, 0), 0);
    const int semid = ActiveFileInfo.lf_semid;
    ActiveFileInfo.lf_semid = -1;
    TSF_HEADER h;
    std::memset(&h, 0, sizeof h);
    // Nine bytes take the signature with its closing zero. The text follows directly, which is why
    // the check below reads it at byte 9.
    std::memcpy(h.th_signature, "KLVRNSIG", 9);
    std::memcpy(h.th_text, "changed", 8);
    EXPECT_EQ(tsf_WriteLmHeader(ActiveFileInfo.lf_workfd, &h), TSF_IOERR);
    // The real id is put back before anything else uses the open file, so that closing it works on
    // its own semaphore.
    ActiveFileInfo.lf_semid = semid;
    EXPECT_EQ(slice(read_bytes(ActiveFileInfo.lf_workpath), 9, 8), (Bytes{'c', 'h', 'a', 'n', 'g', 'e', 'd', 0}));
}

}  // namespace
}  // namespace tbtest
