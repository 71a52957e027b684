// The main menu: its screen and the command cycle.
#pragma once

void dspMainMenu();
// One command cycle: reads a choice and carries it out.
void get_user_command();
// Carries out the main-menu choice n.
void menu_switch(int n);
