// The names this program shares with the downloader: the firmware files
// that choose the kinds of a run are the default firmware files of the
// downloader's product records (named here by product), the firmware files
// of the PBX types, and the address keyword of the fixed-address D-type
// voice boards (a test holds it to the downloader's grammar).
#include <cstring>

#include "bp_tables.h"
#include "fp_product.h"

const FirmwarePattern FwlPatterns[] = {
    {1, "ZT1", HD_Info, 0x20, 0x20},  // span firmware of the high-density boards
    {1, "TK1", CCM_Info, 0x10, 0x10},  // the two trunk board models on the control module
    {1, "TK2", CCM_Info, 0x10, 0x10},
    {1, "ST1", CCM_Info, 0x10, 0x10},  // station interface on the control module
    {1, "CT1", CCM_Info, 0x10, 0x10},  // switching board
    {1, "TKE", CCM_Info, 0x10, 0x10},  // older trunk board
    {1, "DB4", PDLX_Info, 0x4, 0x4},
    {1, "TX8", TTS_Info, 0x8, 0x8},
    {1, "QR4", RCGX_Info, 0x2, 0x2},  // the two voice-recognition models
    {1, "MR4", RCGX_Info, 0x2, 0x2},
    {1, "QV4", VCXX_Info, 0x1, 0x2},  // recognition on the four-channel voice boards
    {1, "QC32", SCCONF_Info, 0x40, 0x40},  // conferencing
    {1, "PST", SCCONF_Info, 0x40, 0x40},  // TD station interface
    {1, "QB8", ISDNCONF_Info, 0x100, 0x100},  // basic rate, TD and PCI
    {1, "PB8", ISDNCONF_Info, 0x100, 0x100},
    {1, "QX1", XLINK_Info, 0x80, 0x80},
    {1, "pbx", VCX_KTL_Info, 0x200, 0x200},  // the nine PBX firmware files
    {1, "PV4S", VCXX_KTL_Info, 0x400, 0x400},  // the two loop-start KTL files
    {1, "PV48", VCXX_KTL_Info, 0x400, 0x400},
    {2, "VX4", VCXX_Info, 0x1, 0x1},  // voice firmware of the D-type and E-type boards
    {2, "VX12", VCXX_Info, 0x1, 0x1},
    {2, "MV4", VCXX_Info, 0x1, 0x1},
    {2, "PV4", VCXX_Info, 0x1, 0x1},
    {2, "QF4", VCXX_Info, 0x1, 0x1},  // fax firmware of the same boards
    {2, "PFX", VCXX_Info, 0x1, 0x1},
    {0, nullptr, nullptr, 0, 0}};

// By PBX type 1 to 9; the PBX-type list shows them upper-cased.
const char *const PbxFirmwareName[9] = {"pbxav.fwl", "pbxnt.fwl", "pbxmt.fwl", "pbxsi.fwl", "pbxne.fwl",
                                        "pbxro.fwl", "pbxlu.fwl", "pbxto.fwl", "pbxpa.fwl"};

const char kDVoiceAddressKeyword[] = "Kx8DAddress";

std::vector<std::string> FirmwarePatternTexts(const FirmwarePattern &p) {
    std::vector<std::string> out;
    auto upper = [](const char *s) {
        std::string t = s;
        for (char &c : t)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return t;
    };
    if (std::strcmp(p.product, "pbx") == 0) {
        for (const char *name : PbxFirmwareName)
            out.push_back(upper(name));
        return out;
    }
    for (const ProductInfo &info : ProductInfoTable)
        if (info.type_name && std::strcmp(info.type_name, p.product) == 0 && info.firmware)
            out.push_back(upper(info.firmware));
    return out;
}
