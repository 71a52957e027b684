// linecheck's program-wide state: the command-line choices, the device
// handles, the per-line tables and the call defaults. One thread touches it;
// event handlers run only inside kq_waitevt, never beside menu code.
#pragma once

#include <cclib.h>
#include <ccbri.h>
#include <vcxx.h>

#include <csignal>
#include <cstdint>

inline constexpr int kMaxLines = 32;  // size of every per-line table
inline constexpr int kMakeCallDefaults = 30;  // mkcall entries given defaults

// Hold and retrieve bookkeeping of one line.
inline constexpr uint32_t kHoldPending = 0x01;
inline constexpr uint32_t kRetrievePending = 0x10;
struct CrnHold {
    uint32_t active_crn;
    uint32_t held_crn[2];
    uint32_t pending;
};

struct LineState {
    // Command line.
    int brd = 0;
    int chan = 0;
    int maxtki = 0;
    int maxvox = 0;
    const char *bdtype = "tkiB";
    int bdtype_id = 1;
    int bri_flag = 0;
    int skip_dchan_cfg_flag = 0;
    int tki_flag = 1;  // 1: no voice channels
    char bustype = 'P';

    // Devices and screen.
    int win_flag = 0;
    int tkidev = 0;
    uint32_t cur_crn = 0;

    // Per-line tables, index = line number - 1; entries past maxtki stay 0.
    int isdndev[kMaxLines] = {};
    int voxdev[kMaxLines] = {};
    CRN CallRefNum[kMaxLines] = {};
    CrnHold crnhold[kMaxLines] = {};
    unsigned char wtcall[kMaxLines][8] = {};
    MAKECALL_BLK mkcall[kMaxLines] = {};

    // Call data. The number buffers hold the call control's 32-byte numbers.
    char ani[MAKECALL_NUM_SZ + 1] = {};
    char dnis[MAKECALL_NUM_SZ + 1] = {};
    char called_num[MAKECALL_NUM_SZ + 1] = {};
    char uui[50] = "Kelvarin Corporation";
    UUI_BLK uui_blk = {};

    // Trunk alarm flags, 1 while the condition is present.
    int oofflag = 0, losflag = 0, raiflag = 0, aisflag = 0, redflag = 0, ferrflag = 0;

    DCHAN_CFG dchan_cfg = {};
    int anykey = 0;

    // Details of the latest incoming call.
    unsigned char uui_buf[512] = {};  // length, protocol discriminator, text
    unsigned char called_sub_buf[80] = {};  // called-party subaddress

    // Call handling, set by the parameter and service menus.
    int hold_flag = 0;  // 1: the network's hold requests are acknowledged
    int retrieve_flag = 1;  // 1: the network's retrieve requests are acknowledged
    int ani_flag = 0;  // 1: ask for the calling number before answering
    int req_type = 0;  // the kind of that request, 1 to 4 once chosen

    // DPNSS services: at most one flag is 1; its blocks go out with the
    // matching messages of the next call.
    int intrusion_flag = 0, SdiversionL_flag = 0, SdiversionR_flag = 0;
    int Ovirtual_flag = 0, Ivirtual_flag = 0, transfer_flag = 0;
    IE_BLK intru_iebuf[2] = {};
    IE_BLK divertL_iebuf[1] = {};
    IE_BLK divertR_iebuf[1] = {};
    IE_BLK virtualO_iebuf[2] = {};
    IE_BLK virtualI_iebuf[1] = {};
    IE_BLK transfer_iebuf[2] = {};
    int trans_index[2] = {};  // lines of the transfer test's two calls, held first
    int transfer_cnt = 0;  // transfer acknowledgements received

    // Parameter menus: the last calling number typed on the calling-number
    // screen and the last choices of the three bearer screens.
    char calling_num[MAKECALL_NUM_SZ] = {};
    unsigned char info_transfer_cap_num = 0, usr_info_layer1_proto = 0, usr_rate = 0;

    // Automatic call handling: the transfer table of each voice channel's
    // play (only the first entry is used; a handle above 0 is an open file,
    // -1 or 0 none).
    VC_IOTT voxiott[kMaxLines][10] = {};
};

LineState &lc_state();

// Set by the signal handler; the key readers and the main loop end the
// program through cleanupRoutine when they see it.
extern volatile sig_atomic_t lc_quit_flag;

// Index of the first of the first count entries equal to dev, or -1.
int findDevice(int dev, const int *table, int count);
int findVox(int dev, int count);

// Fills blk with the outgoing-call defaults of a line.
void InitMakeCallBlk(MAKECALL_BLK *blk);
// Fills the state's user-user block from its text and returns it.
UUI_BLK *InitUUI_BLK();
