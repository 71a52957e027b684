// The parameter and service menus: call parameters, calling-number
// request, display information, hold and retrieve, DPNSS services, and the
// basic-rate D-channel dialog.
#pragma once

// The choices the menus read (27 is ESC).
extern int menu_number2, menu_number4, menu_number5;

void set_call_parameter_menu();
void set_call_parameter_menu_switch();
void presentation_indicator_menu();
void bearer_capability_ie_menu();
void user_info_layer1_proto();
void user_info_layer1_proto_switch();
void user_rate();
void user_rate_switch();
void ani_menu();
void ani_switch();
void display_information_menu();
void display_information_switch();
void set_hold_retrieve_menu();
void set_hold_retrieve_menu_switch();
void set_dpnss_menu();
void set_dpnss_menu_switch();
// The D-channel dialog of a basic-rate board, then InitDChanCfg.
void SetDChanCfgOptions();
