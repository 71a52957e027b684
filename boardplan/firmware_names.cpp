// The names this program shares with the downloader: the firmware-file
// patterns that choose the kinds of a run, the firmware files of the PBX
// types and the address keyword of the fixed-address D-type voice boards.
// The downloader loads the files these patterns name; a test holds the two
// programs to the same words.
#include "bp_tables.h"

const FirmwarePattern FwlPatterns[] = {{1, "KHDSPAN", HD_Info, 0x20, 0x20},
                                       {1, "KTK1CCM", CCM_Info, 0x10, 0x10},
                                       {1, "KTK2CCM", CCM_Info, 0x10, 0x10},
                                       {1, "KSICCM", CCM_Info, 0x10, 0x10},
                                       {1, "KSWCCM", CCM_Info, 0x10, 0x10},
                                       {1, "KTKHEX", CCM_Info, 0x10, 0x10},
                                       {1, "KPD4", PDLX_Info, 0x4, 0x4},
                                       {1, "KTS8", TTS_Info, 0x8, 0x8},
                                       {1, "KVR4A", RCGX_Info, 0x2, 0x2},
                                       {1, "KVR4B", RCGX_Info, 0x2, 0x2},
                                       {1, "KV4VR", VCXX_Info, 0x1, 0x2},
                                       {1, "KCF24", SCCONF_Info, 0x40, 0x40},
                                       {1, "KST24", SCCONF_Info, 0x40, 0x40},
                                       {1, "KBR8TD", ISDNCONF_Info, 0x100, 0x100},
                                       {1, "KBR8PCI", ISDNCONF_Info, 0x100, 0x100},
                                       {1, "KXL1", XLINK_Info, 0x80, 0x80},
                                       {1, "PBXAV", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXNT", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXMT", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXSI", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXNE", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXRO", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXLU", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXTO", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "PBXPA", VCX_KTL_Info, 0x200, 0x200},
                                       {1, "KV4LS", VCXX_KTL_Info, 0x400, 0x400},
                                       {1, "KV8LS", VCXX_KTL_Info, 0x400, 0x400},
                                       {2, "KV4D", VCXX_Info, 0x1, 0x1},
                                       {2, "KV4E", VCXX_Info, 0x1, 0x1},
                                       {2, "KV4EPCI", VCXX_Info, 0x1, 0x1},
                                       {2, "KV4DX", VCXX_Info, 0x1, 0x1},
                                       {2, "KV4FAX", VCXX_Info, 0x1, 0x1},
                                       {2, "KV4EFAX", VCXX_Info, 0x1, 0x1},
                                       {0, nullptr, nullptr, 0, 0}};

// By PBX type 1 to 9; the PBX-type list shows them upper-cased.
const char *const PbxFirmwareName[9] = {"pbxav.fwl", "pbxnt.fwl", "pbxmt.fwl", "pbxsi.fwl", "pbxne.fwl",
                                        "pbxro.fwl", "pbxlu.fwl", "pbxto.fwl", "pbxpa.fwl"};

const char kDVoiceAddressKeyword[] = "Kx8DAddress";
