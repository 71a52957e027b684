// The output functions of the keyword table: each writes its keyword's
// global value, or one board's value, through the writer primitives.
#pragma once

#include "fp_board.h"

// Declares two shapes of output function: those beginning with ogl_ take no argument and read
// global state, those beginning with obd_ receive the board whose value is to be written. Many
// keywords have one of each, others just one of the two. They return nothing, so a caller cannot
// tell a written value from one that was left out.
void ogl_tdbus_addr();
void ogl_tdbus_master();
void ogl_primary_master();
void ogl_tdbusclksrc();
void ogl_pmasterclksrc();
void ogl_smaster();
void ogl_smasterclksrc();
void ogl_netref1provider();
void ogl_netref1provider_source();
void obd_fCSP_Enabled(BoardRecord *b);
void ogl_fwl_feature();
void obd_fwl_feature(BoardRecord *b);
void ogl_bustype();
void obd_bustype(BoardRecord *b);
void obd_clocksrc(BoardRecord *b);
void ogl_country();
void obd_country(BoardRecord *b);
void ogl_SegmentBoardAddress();
void obd_SegmentBoardAddress(BoardRecord *b);
void ogl_prm_features();
void obd_prm_features(BoardRecord *b);
void obd_dnld(BoardRecord *b);
// Takes the first board, not the second: the function follows second_base_board itself and does
// nothing when there is none.
void obd_dnld2(BoardRecord *b);
void ogl_frontend();
void obd_frontend(BoardRecord *b);
void ogl_ignore();
void obd_ignore(BoardRecord *b);
void ogl_isa_bus();
void ogl_parm();
void obd_parm(BoardRecord *b);
void ogl_encode();
void obd_encode(BoardRecord *b);
void obd_tslot(BoardRecord *b);
void obd_modtype(BoardRecord *b);
void ogl_sigtype();
void obd_sigtype(BoardRecord *b);
void ogl_numts();
void obd_numts(BoardRecord *b);
void obd_name(BoardRecord *b);
void obd_pci_board_id(BoardRecord *b);
void obd_pci_brd_type(BoardRecord *b);
void obd_pci_bus_num(BoardRecord *b);
void obd_pci_slot_num(BoardRecord *b);
void ogl_isdn_protocol();
void obd_isdn_protocol(BoardRecord *b);
// Also called with the first board, whose protocol is one of those compared.
void obd_isdn_prot2(BoardRecord *b);
void obd_dbdnld(BoardRecord *b);
void obd_PBXswdnld(BoardRecord *b);
void ogl_autodbdnld();
void obd_autodbdnld(BoardRecord *b);
void ogl_spmode();
void ogl_CQAddress();
void ogl_CQPorts();
void ogl_CCMPorts();
void obd_conf(BoardRecord *b);
void ogl_xmit_net_alarm();
void obd_xmit_net_alarm(BoardRecord *b);
