// The driver configuration files of a run: created after the configuration
// parse with their first lines, filled at the end by walking the boards
// (bus list, no-bus list, stand-alone list, each sorted) and their virtual
// boards in pairs, then closed; last the bus time slots the boards need go
// to the time-slot program. Device names are handed out in that walk order.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fp_busset.h"
#include "fp_config.h"
#include "fp_discovery.h"
#include "fp_drvfiles.h"
#include "fp_options.h"
#include "fp_product.h"
#include "fp_publish.h"
#include "fp_seams.h"
#include "fp_settings.h"
#include "hostreg.h"
#include "kvos.h"
#include "tagissuer.h"

namespace {
// Writes a binary record file and two text files from the finished board records.
// CreateDriverConfigurationFiles opens them early, and CloseConfigurationFiles fills them, closes
// them and then reports time slots. The fill step sorts the boards into three lists, totals them
// for the header, and writes each board followed by its virtual boards and features. The functions
// share one State: the current port, blade unit and virtual board address are set by outer steps
// and read by the line writers, so the order of calls matters.
constexpr uint32_t kPFlagConference = 0x400000, kPFlagSpanNames = 0x20000000;
constexpr char kTkiPath[] = "/usr/kelvarin/cfg/tkicfg";

// State for one run, put back to these defaults by ResetDriverFileState. It also carries values
// between the nested writers, so a field may hold the previous board's value until the next board
// sets it.
struct State {
    unsigned char output_enabled = 1;
    // While set, records are dropped and the group header carries zero counts;
    // EnableInfFileBoardData clears it.
    unsigned char header_only = 1;
    FILE *inf = nullptr, *vox = nullptr, *tki = nullptr;
    // The entries are not initialised; only the first n_bus, n_no_bus and n_alone of them are
    // valid.
    BoardRecord *bus[kMaxBoards], *no_bus[kMaxBoards], *alone[kMaxBoards];
    int n_bus = 0, n_no_bus = 0, n_alone = 0;
    InfCounts counts{};
    unsigned unix_vb_count = 0;
    unsigned dsl_num = 0;
    // Numbers the conference DSPs 1 to 3 across a base board and its daughterboard; only the base
    // board resets it.
    unsigned dsp_num = 1;
    unsigned mxr_board_num = 0;
    char mxr_base[64] = "";
    uint32_t global_id = 0;
    // Zero means a virtual board without a memory address, which sends its line to the tki file.
    uint32_t vb_address = 0;
    uint32_t host_unit = 0, blade_unit = 0;
};
State st;

// Both text files count as one: without either of them, no text is written.
bool text_files() { return PrepareUnixConfigFiles && st.vox && st.tki; }

void write_record(const uint8_t *rec, unsigned length) {
    if (st.inf && !st.header_only)
        std::fwrite(rec, 1, length, st.inf);
}

// Adds a board to a list and to the totals for the group header. Each technology brings one
// feature per virtual board, so a chain of 4 virtual boards with 16 channels and 4 with 8 adds 8
// features and 24 devices.
void add_to_list(BoardRecord **list, int &n, BoardRecord *b) {
    list[n++] = b;
    uint8_t *chain[kMaxTechChain];
    const int k = TechChain(b, chain, kMaxTechChain);
    st.counts.vboards = static_cast<uint16_t>(st.counts.vboards + TechVboards(b->technology));
    for (int i = 0; i < k; ++i) {
        if (!TechVboards(chain[i]))
            continue;
        st.counts.features = static_cast<uint16_t>(st.counts.features + TechVboards(chain[i]));
        st.counts.devices = static_cast<uint16_t>(st.counts.devices + TechChannels(chain[i]));
    }
    // Failed boards are left out, matching WriteVoxCfgLine, which writes no lines for them.
    if (b->error_code == 0)
        st.unix_vb_count += TechVboards(b->technology);
    if (DebugEnabled(DBIT(11)))
        Logger("%x ", b->board_id);
}

// The board that stands for a physical board in the device map.
BoardRecord *standing_board(BoardRecord *b) {
    if (isDaughterBoard(b) && b->base_board)
        return b->base_board;
    if (isSecondBaseBoard(b) && b->first_base_board)
        return b->first_base_board;
    return b;
}

// The base board takes a new name from the allocator and the daughterboard derives its own from
// that number, so the base has to be written first.
void write_conference_board(BoardRecord *b) {
    if (!isDaughterBoard(b)) {
        st.dsp_num = 1;
        char name[DND_NAME_SIZE] = "";
        const int rc = dnd_allocateDeviceName("mxrB%d", name);
        if (rc != 0) {
            Logger("Error calling dnd_allocateDeviceName(); it returned: %d\n   when allocating Tagissuer Type:%s\n",
                   rc, "mxrB%d");
            ExitAfterNamingFailure();
        }
        name[DND_NAME_SIZE - 1] = '\0';
        std::snprintf(st.mxr_base, sizeof st.mxr_base, "%s", name);
        // Skips the four letters of the prefix: "mxrB5" gives 5, and the daughterboard then
        // becomes "mxrBd5".
        std::sscanf(name + 4, "%u", &st.mxr_board_num);
    } else {
        std::snprintf(st.mxr_base, sizeof st.mxr_base, "mxrBd%u", st.mxr_board_num);
    }
    const uint32_t unit = RegisterVirtualBoard(st.blade_unit, 514, st.mxr_base);
    std::fprintf(st.vox, "%-8s 0     1       C         %lX      2000       %2X        MXR-TDBA  %u\n", st.mxr_base,
                 static_cast<unsigned long>(BoardMemoryAddress(b)), st.global_id, unit);
}

void WritePhysicalBoardNameToVoxCfg(BoardRecord *b) {
    if (!text_files())
        return;
    // A board without a memory address is described in the tki file, where its virtual board lines
    // go too.
    FILE *out = BoardMemoryAddress(b) ? st.vox : st.tki;
    // Set before the return for a nameless board, because the lines of its virtual boards still
    // print it.
    st.global_id = b->port;
    char name[65];
    DeterminePhysicalBoardName(b, name, sizeof name);
    if (!name[0])
        return;
    std::fprintf(out, "#\n# Board Type - %s%s\n#\n", name,
                 b->error_code != 0 ? " failed download or skipped per user" : "");
    // A daughterboard or second base board is registered under the board it belongs to. The
    // resulting blade unit is kept for the virtual boards that follow.
    BoardRecord *stand = standing_board(b);
    SetDeviceName(stand);
    SetFamilyName(stand);
    if (addBladeToDevMap(stand, st.host_unit, &st.blade_unit) != 0)
        ExitAfterNamingFailure();
    ClassRecordOf(kClassFru)->next_unit = 1;
    if (PFlagIsSet(b, kPFlagConference))
        write_conference_board(b);
}

const char *dsp_type_name(unsigned dsp) {
    static const char *const kNames[] = {"MXR-DSP1", "MXR-DSP2", "MXR-DSP3"};
    // Numbers 1 to 3 pick the names in order, and the remainder keeps the index inside the table.
    return kNames[(dsp - 1) % 3];
}

// Writes the text line for one feature on the current virtual board. It relies on vb_address,
// global_id and blade_unit, which write_vb and WritePhysicalBoardNameToVoxCfg set beforehand.
void WriteVoxCfgLine(const uint8_t *feature, BoardRecord *b, const uint8_t *t) {
    if (!text_files() || b->error_code != 0)
        return;
    uint32_t unit = 0;
    if (st.vb_address == 0) {
        const char *name = GetUnixVBName(feature, b, t, st.blade_unit, &unit);
        std::fprintf(st.tki, "%s\t%s\t%X\t%u\n", name, b->board_name ? b->board_name : "", st.global_id, unit);
        return;
    }
    if (b->device_type == kDevFourChannel)
        st.global_id = 0;
    if (PFlagIsSet(b, kPFlagConference)) {
        const unsigned dsps = b->product_id == 0x4801 ? 2 : 1;
        // Product 0x4801 gets two DSP lines a call, others one, and the number stops at 3: two
        // such calls write D1 and D2, then D3 alone.
        for (unsigned i = 0; i < dsps && st.dsp_num <= 3; ++i, ++st.dsp_num) {
            char name[80];
            std::snprintf(name, sizeof name, "%sD%u", st.mxr_base, st.dsp_num);
            unit = RegisterVirtualBoard(st.blade_unit, 514, name);
            std::fprintf(st.vox, "%-8s 0     1       C         %lX      2000       %2X        %s  %u\n", name,
                         static_cast<unsigned long>(st.vb_address), st.global_id, dsp_type_name(st.dsp_num), unit);
        }
        // Conference boards leave here, before GetUnixVBName is asked for an ordinary unit name.
        return;
    }
    const char *name = GetUnixVBName(feature, b, t, st.blade_unit, &unit);
    // Bytes 6 and 7 of the feature record hold the device count, low byte first: 0x10 and 0x00
    // give 16.
    const unsigned devices = feature[6] | feature[7] << 8;
    const char letter = static_cast<char>(feature[11]);
    if (b->device_type == kDevPci) {
        // Packs the location into one number: bus 2, slot 5, instance 1 gives 0x02050001, printed
        // as 2050001.
        const unsigned long where =
            static_cast<unsigned long>(b->pci_bus) << 24 | static_cast<unsigned long>(b->slot) << 16 | b->pci_instance;
        std::fprintf(st.vox, "%-8s %2u  %7lX   %c         %lX      2000       %2X        %s", name, devices, where,
                     letter, static_cast<unsigned long>(st.vb_address), st.global_id, GetUnixTypeName(b, t));
    } else {
        std::fprintf(st.vox, "%-8s %2u    %X       %c         %lX      2000       %2X        %s", name, devices, 1u,
                     letter, static_cast<unsigned long>(st.vb_address), st.global_id, GetUnixTypeName(b, t));
    }
    const unsigned cls = TechClass(t);
    // The counter moves on only when a number is printed, so the classes left out here leave no
    // gaps.
    if (PFlagIsSet(b, kPFlagSpanNames) && cls != kClassVoice && cls != kClassBriData && cls != kClassCsp)
        std::fprintf(st.vox, "   %2X", st.dsl_num++);
    std::fprintf(st.vox, "  %u\n", unit);
}

// The feature record of t on virtual board n, its line and the record.
void write_feature(BoardRecord *b, const uint8_t *t, unsigned n) {
    uint8_t rec[inf::kFeature];
    // Built before the text line, which takes its device count and class letter from this record.
    CreateInfFeatureRecord(rec, b, t, n);
    WriteVoxCfgLine(rec, b, t);
    write_record(rec, inf::kFeature);
}

void write_vb(uint32_t address, uint16_t records) {
    // Stored for WriteVoxCfgLine, so write_vb has to run before the features of that virtual
    // board.
    st.vb_address = address;
    uint8_t rec[inf::kVb];
    CreateInfVBRecord(rec, address, records);
    write_record(rec, inf::kVb);
}

// Writes the board record, the status, an error record if there is one, and then the virtual
// boards. A failed board still gets its binary records; only its text lines are left out.
void write_board(BoardRecord *b) {
    st.dsl_num = 0;  // the basic-rate line numbers count the lines of one board
    uint8_t rec[inf::kBoard];
    CreateInfBoardRecord(rec, b);
    write_record(rec, inf::kBoard);
    // Comes before the virtual boards because it sets the global id and blade unit that their
    // lines use.
    WritePhysicalBoardNameToVoxCfg(b);
    CreateKlStatusRecord(rec, b);
    write_record(rec, inf::kStatus);
    if (b->error_code != 0) {
        CreateErrorInfoRecord(rec, b);
        write_record(rec, inf::kError);
    }
    if (DebugEnabled(DBIT(11)))
        Logger("(%s %X) ", b->board_name ? b->board_name : "", b->board_id);
    uint8_t *chain[kMaxTechChain];
    const int k = TechChain(b, chain, kMaxTechChain);
    const unsigned vbs = TechVboards(b->technology);
    // Virtual boards go in pairs: 5 of them give 1 and 2, 3 and 4, then 5 alone with in_pair at 1.
    for (unsigned n = 1; n <= vbs; n += 2) {
        const unsigned in_pair = n + 1 <= vbs ? 2 : 1;
        const uint8_t *csp = nullptr;
        for (unsigned m = n; m < n + in_pair; ++m) {
            uint16_t reaching = 0;
            for (int i = 0; i < k; ++i)
                reaching = static_cast<uint16_t>(reaching + (TechVboards(chain[i]) >= m));
            write_vb(VirtualBoardAddress(b, m), reaching);
            for (int i = 0; i < k; ++i) {
                // CSP is held back until both boards of the pair have written their other
                // features, because its own entries follow the pair.
                if (TechClass(chain[i]) == kClassCsp) {
                    csp = chain[i];
                    continue;
                }
                if (TechVboards(chain[i]) >= m)
                    write_feature(b, chain[i], m);
            }
        }
        // Gives the CSP entries the same unit numbers as the pair's voice units: if the next voice
        // unit is 5 after a full pair, CSP starts at 3.
        ClassRecordOf(kClassCsp)->next_unit = static_cast<uint16_t>(ClassRecordOf(kClassVoice)->next_unit - in_pair);
        if (!csp)
            continue;
        for (unsigned m = n; m < n + in_pair; ++m) {
            // The CSP windows lie just past the pair's own: two windows further on for a full
            // pair, one for a single last board.
            write_vb(VirtualBoardAddress(b, m) + inf::kVbWindow * in_pair, 1);
            if (TechVboards(csp) >= m)
                write_feature(b, csp, m);
        }
    }
    ClassRecordOf(kClassFru)->unit_counter = 1;
}

void FillInConfigurationFiles() {
    // Stops if an enabled file is not open. CreateDriverConfigurationFiles switches off a kind of
    // output it could not open, so one failure does not block the other kind.
    if ((ReleaseFiveEnabled && !st.inf) || (PrepareUnixConfigFiles && (!st.vox || !st.tki)))
        return;
    if (DebugEnabled(DBIT(11)))
        Logger("\nBoards in INF file: ");
    st.n_bus = st.n_no_bus = st.n_alone = 0;
    st.counts = InfCounts{};
    st.unix_vb_count = 0;
    // The host unit is needed by addBladeToDevMap as soon as the first board is written.
    const int rc = dm_getHostAU(&st.host_unit);
    if (rc != 0) {
        Logger("Error calling dm_getHostAU(); it returned: %d\n", rc);
        ExitAfterNamingFailure();
    }
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        GetBoardName(b, 1);
        if (b->product_id & 0x30000000) {
            b->segment_list[2] += 0x4000;
            b->segment_list[3] += 0x4000;
        }
        // An ignored board, with error 255, goes to one of the other lists even when it has a bus
        // type.
        if (b->error_code != 255 && b->bus_type > 1)
            add_to_list(st.bus, st.n_bus, b);
        else if (b->device_type == kDevFourChannel)
            add_to_list(st.alone, st.n_alone, b);
        else
            add_to_list(st.no_bus, st.n_no_bus, b);
    }
    // Sorting has to come before writing, since device names and units are handed out as the
    // boards are written.
    InsertionSort(st.bus, st.n_bus);
    InsertionSort(st.no_bus, st.n_no_bus);
    InsertionSort(st.alone, st.n_alone);
    if (DebugEnabled(DBIT(11)))
        Logger("\n       in order: ");
    st.counts.boards = static_cast<uint16_t>(st.n_bus + st.n_no_bus + st.n_alone);
    if (st.inf) {
        uint8_t rec[inf::kGroupHeader];
        // The header stands before the records it counts, so the totals are gathered in full
        // first. With header_only set the counts are zero, as no records will follow.
        CreateInfGroupHeader(rec, st.header_only ? InfCounts{} : st.counts);
        std::fwrite(rec, 1, sizeof rec, st.inf);
    }
    if (text_files())
        std::fprintf(st.vox, "#\n# Total number of virtual boards - %u\n#\n\n", st.unix_vb_count);
    for (int i = 0; i < st.n_bus; ++i)
        write_board(st.bus[i]);
    for (int i = 0; i < st.n_no_bus; ++i)
        write_board(st.no_bus[i]);
    for (int i = 0; i < st.n_alone; ++i)
        write_board(st.alone[i]);
    if (DebugEnabled(DBIT(5)))
        Logger("\n%d records written to KELVARIN.INF file", st.n_bus);
}

// Takes the handle by reference and clears it, so a second call does nothing and later null checks
// see the file as closed.
void close_one(FILE *&f, const char *name) {
    if (!f)
        return;
    if (DebugEnabled(DBIT(5)))
        Logger("\nClosing %s file", name);
    if (std::fclose(f) != 0)
        Logger("\nfclose() failed! error code = %d\n", errno);
    f = nullptr;
}
}  // namespace

// Opens what is enabled and not yet open, so a repeated call does not open a file twice. It
// returns 0 even when opening fails; the failure shows in the cleared enable flag.
int CreateDriverConfigurationFiles() {
    if (!st.output_enabled)
        return 0;
    if (ReleaseFiveEnabled && !st.inf) {
        st.inf = OpenConfigFile("kelvarin.inf", "wb");
        if (st.inf) {
            uint8_t rec[inf::kFileHeader];
            CreateInfFileHeader(rec);
            std::fwrite(rec, 1, sizeof rec, st.inf);
        } else {
            ReleaseFiveEnabled = 0;
        }
    }
    if (PrepareUnixConfigFiles && !st.vox) {
        char tki[512];
        st.vox = OpenConfigFile(".voxcfg", "w");
        st.tki = kvrn_path(kTkiPath, tki, sizeof tki) ? OpenConfigFile(tki, "w") : nullptr;
        // The two text files are used together, so if one cannot be opened the other is closed and
        // text output is switched off.
        if (st.vox && st.tki) {
            std::fputs("#\n# Kelvarin Generic Configuration File\n#\n", st.vox);
            std::fputs("#\n# Kelvarin CCM Configuration File\n#\n", st.tki);
        } else {
            close_one(st.vox, "voxcfg");
            close_one(st.tki, "tkicfg");
            PrepareUnixConfigFiles = 0;
        }
    }
    return 0;
}

int CloseConfigurationFiles() {
    // The handles are null after closing, so a second call does not write the boards again, though
    // it does register the time slots again.
    if (st.inf || st.vox || st.tki) {
        FillInConfigurationFiles();
        close_one(st.inf, "KELVARIN.INF");
        close_one(st.vox, "voxcfg");
        close_one(st.tki, "tkicfg");
    }
    return RegisterTDbusTimeslotReq();
}

// Adds up the channels needed by class group for error-free boards on the TD or CT bus and passes
// six counts to update_scts. Entry 4 stays at 1, and entry 5 tells whether a bus link board was
// seen.
int RegisterTDbusTimeslotReq() {
    if (!st.output_enabled)
        return 0;
    if (DebugEnabled(DBIT(8)))
        Logger("\nDetermining timeslot requirements");
    long counts[6] = {0, 0, 0, 0, 1, 0};
    bool bus_link = false;
    for (int i = 0; i < NumBoards; ++i) {
        BoardRecord *b = &BoardData[i];
        if (b->error_code != 0 || !IsEitherTDBusOrCTBus(b))
            continue;
        // A board with this flag only marks the link; its own channels are not counted.
        if (PFlagIsSet(b, 0x200)) {
            bus_link = true;
            continue;
        }
        uint8_t *chain[kMaxTechChain];
        const int k = TechChain(b, chain, kMaxTechChain);
        for (int r = 0; r < k; ++r) {
            const unsigned cls = TechClass(chain[r]), channels = TechChannels(chain[r]);
            if (DebugEnabled(DBIT(8)))
                Logger("\nBoard ID %x: trp = %lX; num_chan = %d; brd_type = %d; next_rec = %x", b->board_id,
                       static_cast<unsigned long>(reinterpret_cast<uintptr_t>(chain[r])), channels, cls,
                       r + 1 < k ? 1 : 0);
            // A trunk record of 30 channels and a BRI one of 16 both go to entry 1, making 46;
            // voice channels go to entry 2.
            switch (cls) {
            case kClassBriData: counts[0] += channels; break;
            case kClassTrunk:
            case kClassLqi:
            case kClassMxr:
            case kClassBri: counts[1] += channels; break;
            case kClassVoice: counts[2] += channels; break;
            case 9: counts[3] += channels; break;
            default: break;
            }
        }
    }
    counts[5] = bus_link ? 1 : 0;
    return update_scts(counts);
}

int EnableInfFileBoardData() {
    st.header_only = 0;
    return 0;
}

// Also stops the time-slot registration, and stays in force until ResetDriverFileState.
void InhibitDriverConfigFileCreation() { st.output_enabled = 0; }

void ResetDriverFileState() {
    // The files are closed before the state is replaced, as the new state would lose their
    // handles. Nothing more is written to them here.
    close_one(st.inf, "KELVARIN.INF");
    close_one(st.vox, "voxcfg");
    close_one(st.tki, "tkicfg");
    st = State{};
    // The unit counters belong to the run as well; without this, the next run would go on
    // numbering from the old values.
    ResetClassRecords();
}

