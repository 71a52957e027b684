// Placeholders of the parameter and service menus until they are built:
// each menu reads nothing and answers ESC; the D-channel dialog sends the
// configuration as it stands.
#include "lc_params.h"

#include "lc_calls.h"

int menu_number2 = 0, menu_number4 = 0, menu_number5 = 0;

void set_call_parameter_menu() { menu_number2 = 27; }
void set_call_parameter_menu_switch() {}
void presentation_indicator_menu() {}
void bearer_capability_ie_menu() {}
void user_info_layer1_proto() {}
void user_info_layer1_proto_switch() {}
void user_rate() {}
void user_rate_switch() {}
void ani_menu() { menu_number4 = 27; }
void ani_switch() {}
void display_information_menu() { menu_number5 = 27; }
void display_information_switch() {}
void set_hold_retrieve_menu() { menu_number2 = 27; }
void set_hold_retrieve_menu_switch() {}
void set_dpnss_menu() { menu_number2 = 27; }
void set_dpnss_menu_switch() {}
void SetDChanCfgOptions() { InitDChanCfg(); }
