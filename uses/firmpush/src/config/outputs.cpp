// The output functions of the keyword table, in the order of the table. A
// board value is written when it differs from what the board would take
// from the global section anyway.
#include <cstring>

#include "fp_config.h"
#include "fp_settings.h"
#include "outputs.h"

// Turns the current settings back into keyword lines: functions without a parameter read Global or
// its getters, functions with a BoardRecord read that board, and both hand a keyword and value to
// an AddParam_ primitive. Nothing here changes a record or tells the caller whether a line came
// out. Tests in front of some calls leave values out: a flag that is not set, a reserved id, or a
// value equal to the global one. WrapUpBoardConfigInfo copies global values into unset board
// fields, so an inherited encoding, for instance, compares equal here and is not repeated under
// the board.
void ogl_tdbus_addr() { AddParam_HexAddress("QLXAddress", GetQlxSegment()); }

void ogl_tdbus_master() {
    // 0xFFFF stands for the default and is left out, but 0xFFF0 (NONE) passes this test and is
    // written, unlike in ogl_smaster, where the limit is 0xFFF0.
    if (GetPrimaryMaster() < 0xFFFF)
        AddParam_HexWord("TDbusClockMaster", GetPrimaryMaster());
}

// Writes the same value as ogl_tdbus_master, with the same limit, under a second keyword.
void ogl_primary_master() {
    if (GetPrimaryMaster() < 0xFFFF)
        AddParam_HexWord("PrimaryMaster", GetPrimaryMaster());
}

void ogl_tdbusclksrc() { AddParam_ListElement(kListTdbusClock, Global.clocking); }
void ogl_pmasterclksrc() { AddParam_ListElement(kListPrimarySource, Global.primary_master_source); }
void ogl_smasterclksrc() { AddParam_ListElement(kListSecondarySource, Global.secondary_master_source); }
void ogl_netref1provider_source() { AddParam_ListElement(kListNetrefSource, Global.netref1_source); }

// Written only when a board is named: NONE is what the program starts with.
void ogl_smaster() {
    // An id of 0x12 is written; 0xFFF0 and everything above it are not.
    if (GetSecondaryMaster() < 0xFFF0)
        AddParam_HexWord("SecondaryMaster", GetSecondaryMaster());
}
void ogl_netref1provider() {
    if (GetNetref1Provider() < 0xFFF0)
        AddParam_HexWord("Netref1Provider", GetNetref1Provider());
}

// A read-only value: written as a comment, so that the file reads back.
void obd_fCSP_Enabled(BoardRecord *b) {
    // Either half of a two-part board is enough for a Yes; the second half may be absent, so its
    // pointer is tested first.
    const bool csp = b->csp_channels != 0 || (b->second_base_board && b->second_base_board->csp_channels != 0);
    AddParam_String("# CSP_Enabled", csp ? "Yes" : "No");
}

void ogl_fwl_feature() { AddParam_FwlFeatures(GetGlobalFwlFeatures()); }
void obd_fwl_feature(BoardRecord *b) { AddParam_FwlFeatures(b->fwl_features); }

void ogl_bustype() { AddParam_ListElement(kListBusType, GetGlobalBusType()); }
void obd_bustype(BoardRecord *b) {
    // A board on the global bus type gets no line, which leaves the global section as the single
    // place for that value.
    if (b->bus_type != GetGlobalBusType())
        AddParam_ListElement(kListBusType, b->bus_type);
}

void obd_clocksrc(BoardRecord *b) {
    // The flag decides, not the value: without this bit the clock byte is not written, whatever it
    // holds.
    if (b->flags & 0x20000000)
        AddParam_ListElement(kListClockSource, b->boot_command[bootcmd::kClk]);
}

void ogl_country() { AddParam_String("Country", GetCountryCodeForDisplay(nullptr)); }
void obd_country(BoardRecord *b) { AddParam_String("Country", GetCountryCodeForDisplay(b)); }

void ogl_SegmentBoardAddress() { AddParam_AddressList(kSegmentAddressKeyword, kDevFourChannel); }
void obd_SegmentBoardAddress(BoardRecord *b) {
    // Other device types also use segment_address but have their own keywords, so the type has to
    // be tested before this one is written.
    if (b->device_type == kDevFourChannel)
        AddParam_HexAddress(kSegmentAddressKeyword, b->segment_address);
}

void ogl_prm_features() { AddParam_LinkedList("Features", GetGlobalParmFeatures()); }
void obd_prm_features(BoardRecord *b) { AddParam_LinkedList("Features", b->parm_features); }

void obd_dnld(BoardRecord *b) {
    if (b->flags & 0x20000)
        AddParam_String("FirmwareFile", b->firmware_file);
}

// The second half has no entry of its own under this keyword: its file is written through the
// first board, and the flag tested is that of the second half.
void obd_dnld2(BoardRecord *b) {
    const BoardRecord *s = b->second_base_board;
    if (s && (s->flags & 0x20000))
        AddParam_String("FirmwareFile2", s->firmware_file);
}

namespace {
// Bit 0x2000 is tested first, so flags holding 0x3000 give DIGITAL. With neither bit set the
// result is null, which the callers pass on as the value.
const char *front_end(uint32_t flags) {
    if (flags & 0x2000)
        return "DIGITAL";
    if (flags & 0x1000)
        return "ANALOG";
    return nullptr;
}
// Maps the tri-state of the ignore setting: 1 is YES, 2 is NO, and anything else, such as 0 for
// not set, gives null.
const char *yes_no(int v) { return v == 1 ? "YES" : (v == 2 ? "NO" : nullptr); }
}  // namespace

void ogl_frontend() { AddParam_String("FrontEnd", front_end(Global.flags)); }
void obd_frontend(BoardRecord *b) { AddParam_String("FrontEnd", front_end(b->flags)); }

void ogl_ignore() { AddParam_String("IgnoreMissingBoards", yes_no(GetIgnoreMissingBoards(nullptr))); }
void obd_ignore(BoardRecord *b) {
    // Brings the two board flags to the same 1, 2 or 0 coding that yes_no takes, so that it can be
    // compared with the global value; the yes flag wins if both are set.
    const int own = (b->cfg_flags & kCfgIgnoreYes) ? 1 : ((b->cfg_flags & kCfgIgnoreNo) ? 2 : 0);
    // With a global value of 1, a board holding 2 writes NO, while a board holding 1 or 0 writes
    // nothing.
    if (own != 0 && own != GetIgnoreMissingBoards(nullptr))
        AddParam_String("IgnoreMissingBoards", yes_no(own));
}

void ogl_isa_bus() { AddParam_ListElement(kListIsaBus, Global.bus_width); }

void ogl_parm() { AddParam_LinkedList("ParameterFile", GetGlobalParmFileList()); }
void obd_parm(BoardRecord *b) { AddParam_LinkedList("ParameterFile", b->parm_files); }

void ogl_encode() {
    // Bit 0x2 marks the encoding as set explicitly; ogl_numts tests bit 0x4 for the time slots in
    // the same way.
    if (ExplicitSettingFlags & 0x2)
        AddParam_ListElement(kListEncoding, Global.encoding);
}
void obd_encode(BoardRecord *b) {
    if (b->boot_command[bootcmd::kEnc] != Global.encoding)
        AddParam_ListElement(kListEncoding, b->boot_command[bootcmd::kEnc]);
}

void obd_tslot(BoardRecord *b) {
    // Slot 1 counts as the default and is left out; a base slot of 25 would be written.
    if (b->base_time_slot != 1)
        AddParam_DecimalWord("ZKMBaseTimeslot", b->base_time_slot);
}

void obd_modtype(BoardRecord *b) {
    if (b->flags & 0x40000000)
        AddParam_ListElement(kListModType, b->boot_command[bootcmd::kMod]);
}

void ogl_sigtype() { AddParam_ListElement(kListSignallingOut, Global.signalling); }
void obd_sigtype(BoardRecord *b) {
    if (b->boot_command[bootcmd::kSig] != Global.signalling)
        AddParam_ListElement(kListSignallingOut, b->boot_command[bootcmd::kSig]);
}

void ogl_numts() {
    if (ExplicitSettingFlags & 0x4)
        AddParam_ListElement(kListTimeSlots, Global.time_slots);
}
void obd_numts(BoardRecord *b) {
    // Both conditions are needed: a differing time slot value is still left out when the board's
    // bus type is not 2.
    if (b->boot_command[bootcmd::kNts] != Global.time_slots && b->bus_type == 2)
        AddParam_ListElement(kListTimeSlots, b->boot_command[bootcmd::kNts]);
}

void obd_name(BoardRecord *b) { AddParam_String("VoiceResourceName", b->resource_name); }

// The identity of a PCI board is its section header; these never write in
// the file writer's mode.
void obd_pci_board_id(BoardRecord *) {}
void obd_pci_brd_type(BoardRecord *) {}
void obd_pci_bus_num(BoardRecord *) {}
void obd_pci_slot_num(BoardRecord *) {}

void ogl_isdn_protocol() { AddParam_String("ISDNProtocol", GetGlobalIsdnProtocol()); }
void obd_isdn_protocol(BoardRecord *b) {
    // The comparison ignores case, so a protocol that differs from the global one only in its
    // letter case is not written.
    if (stricmp(b->isdn_protocol, GetGlobalIsdnProtocol()) != 0)
        AddParam_String("ISDNProtocol", b->isdn_protocol);
}
void obd_isdn_prot2(BoardRecord *b) {
    const BoardRecord *s = b->second_base_board;
    // The second half gets a line when its protocol is not empty and differs from both the global
    // one and that of the first half. If both halves use the same protocol, the line from
    // obd_isdn_protocol is the one that carries it.
    if (s && s->isdn_protocol[0] && stricmp(s->isdn_protocol, GetGlobalIsdnProtocol()) != 0 &&
        stricmp(s->isdn_protocol, b->isdn_protocol) != 0)
        AddParam_String("ISDNProtocol2", s->isdn_protocol);
}

void obd_dbdnld(BoardRecord *b) {
    if (b->flags & 0x800000)
        AddParam_String("DbFirmwareFile", b->daughterboard_file);
}
// Reads the same flag and the same field as obd_dbdnld; the two differ in the keyword alone.
void obd_PBXswdnld(BoardRecord *b) {
    if (b->flags & 0x800000)
        AddParam_String("PBXSwitch", b->daughterboard_file);
}

void ogl_autodbdnld() {
    AddParam_String("Download4ChanDb",
                    (Global.flags & 0x2000000) ? "YES" : ((Global.flags & 0x1000000) ? "NO" : nullptr));
}
void obd_autodbdnld(BoardRecord *b) {
    // YES has to be tested first: WrapUpBoardConfigInfo adds the global 0x1000000 bit to a board,
    // so a board with its own YES can hold 0x3000000 and must still come out as YES.
    AddParam_String("Download4ChanDb", (b->flags & 0x2000000) ? "YES" : ((b->flags & 0x1000000) ? "NO" : nullptr));
}

void ogl_spmode() { AddParam_ListElement(kListSpeakerphone, GetSpeakerphoneMode()); }

void ogl_CQAddress() { AddParam_AddressList("CorvelCardAddress", kDevPortMapped); }
void ogl_CQPorts() { AddParam_PortList("CorvelCardPorts", kDevPortMapped); }
void ogl_CCMPorts() { AddParam_PortList("CCMPorts", kDevCcm); }

void obd_conf(BoardRecord *b) {
    // LOWEND wins if both bits are set; with neither, the value passed on is null.
    AddParam_String("Conf", (b->flags & 0x4000) ? "LOWEND" : ((b->flags & 0x8000) ? "HIGHEND" : nullptr));
}

void ogl_xmit_net_alarm() { AddParam_ListElement(kListXmitAlarm, Global.xmit_net_alarm); }
void obd_xmit_net_alarm(BoardRecord *b) {
    // WrapUpBoardConfigInfo fills a zero alarm_kind from the global value, so a board that took it
    // from there is left out here.
    if (b->alarm_kind != Global.xmit_net_alarm)
        AddParam_ListElement(kListXmitAlarm, b->alarm_kind);
}
