// The two function tables the adapter hands the core: the library table
// is_cclib_functbl and the per-line-device table isdnfunc. Word 0 is the
// version; an empty word means the adapter does not offer the operation.
#include "adapter.h"
#include "ucis_entries.h"

namespace ucis {
namespace {

// Drops the entry's signature so that all entries fit one array type. The compiler no longer
// checks arguments from here on: whoever calls through a word must use the parameters that the
// entry declares in ucis_entries.h.
template <typename F> UC_FUNC fn(F f) { return reinterpret_cast<UC_FUNC>(f); }

// One table row: word is the index into the target table. Filler writes without a range check, so
// it must lie between 1 and the slot count of that table; 0 would overwrite the version.
struct Slot {
    int word;
    UC_FUNC f;
};

}  // namespace

// The extra element makes room for the version in word 0, so the highest slot number is itself a
// valid index. Static storage starts as zero, which leaves each word without a row null.
UC_FUNC is_cclib_functbl[UCIS_CCLIB_SLOTS + 1];
UC_FUNC isdnfunc[UCIS_ISDN_SLOTS + 1];

namespace {

// Rows for is_cclib_functbl, the table is_Start puts into the core's library record. Numbers
// missing here, such as 4 or 6, stay null.
const Slot kCclibSlots[] = {{1, fn(ucis_CCLibErrorValue)},
                            {2, fn(ucis_CCLibResultValue)},
                            {3, fn(ucis_CRN2LineDev)},
                            {5, fn(ucis_ErrorValue)},
                            {7, fn(ucis_GetCallInfo)},
                            {9, fn(ucis_GetCRN)},
                            {13, fn(ucis_Open)},
                            {15, fn(ucis_ResultMsg)},
                            {16, fn(ucis_ResultValue)},
                            {17, fn(ucis_Stop)},
                            {18, fn(ucis_CRNThunk16to32)},
                            {19, fn(ucis_CRNThunk32to16)},
                            {22, fn(ucis_Linedev2Functbl)},
                            {23, fn(ucis_OpenEx)},
                            {27, fn(ucis_GetExtEvtDatap)},
                            {28, fn(ucis_FreeExtEvtDatap)},
                            {29, fn(ucis_GetConfigData)},
                            {30, fn(ucis_SetConfigData)},
                            {31, fn(ucis_QueryConfigData)}};

// This list, kTranslating and kLineSlots all fill isdnfunc, so a word may stand in just one of
// them; a duplicate would be silently overwritten by the list copied later.
const Slot kForwarders[] = {{1, fn(ucis_AcceptCall)},     {2, fn(ucis_AnswerCall)},       {5, fn(ucis_CallProgress)},
                            {8, fn(ucis_DropCall)},       {9, fn(ucis_GetANI)},           {10, fn(ucis_GetBilling)},
                            {12, fn(ucis_GetDNIS)},       {13, fn(ucis_GetLinedevState)}, {15, fn(ucis_GetParm)},
                            {24, fn(ucis_ReqANI)},        {25, fn(ucis_Restart)},         {26, fn(ucis_SetBilling)},
                            {27, fn(ucis_SetCallingNum)}, {28, fn(ucis_SetChanState)},    {32, fn(ucis_SetInfoElem)},
                            {33, fn(ucis_SetParm)},       {35, fn(ucis_SndMsg)},          {37, fn(ucis_StartTrace)},
                            {38, fn(ucis_StopTrace)},     {39, fn(ucis_WaitCall)},        {41, fn(ucis_GetFrame)},
                            {42, fn(ucis_HoldCall)},      {43, fn(ucis_HoldAck)},         {44, fn(ucis_HoldRej)},
                            {45, fn(ucis_RetrieveCall)},  {46, fn(ucis_RetrieveAck)},     {47, fn(ucis_RetrieveRej)},
                            {48, fn(ucis_SndFrame)},      {49, fn(ucis_GetNetCRV)},       {50, fn(ucis_GetSigInfo)},
                            {51, fn(ucis_GetInfoElem)},   {68, fn(ucis_ReleaseCallEx)}};

// The order of rows has no effect, since each names its own word: 20 and 64 stand after 70 and
// still land in their places.
const Slot kTranslating[] = {{4, fn(ucis_CallAck)},      {23, fn(ucis_ReleaseCall)},  {31, fn(ucis_SetEvtMsk)},
                             {62, fn(ucis_ReqMoreInfo)}, {63, fn(ucis_SendMoreInfo)}, {65, fn(ucis_SetUserInfo)},
                             {66, fn(ucis_GetUserInfo)}, {70, fn(ucis_RespService)},  {20, fn(ucis_MakeCall)},
                             {64, fn(ucis_Extension)}};

const Slot kLineSlots[] = {{6, fn(ucis_Close)},
                           {14, fn(ucis_GetNetworkH)},
                           {16, fn(ucis_GetUsrAttr)},
                           {21, fn(ucis_putevt)},
                           {34, fn(ucis_SetUsrAttr)}};

// Fills both tables from its constructor, so they are complete once this file's static objects are
// built and no caller has to run a setup step.
struct Filler {
    Filler() {
        // The version is a plain number stored in a pointer-sized word. It goes through intptr_t
        // to get the pointer's width, and word 0 must never be called.
        is_cclib_functbl[0] = reinterpret_cast<UC_FUNC>(static_cast<intptr_t>(UC_FUNCTBL_VERSION));
        for (const Slot &s : kCclibSlots)
            is_cclib_functbl[s.word] = s.f;
        isdnfunc[0] = reinterpret_cast<UC_FUNC>(static_cast<intptr_t>(UC_FUNCTBL_VERSION));
        for (const Slot &s : kLineSlots)
            isdnfunc[s.word] = s.f;
        for (const Slot &s : kForwarders)
            isdnfunc[s.word] = s.f;
        for (const Slot &s : kTranslating)
            isdnfunc[s.word] = s.f;
    }
};
// Must stay below the slot lists. Their casts are not constant expressions, so the lists may be
// filled at load time, and objects in one file are initialised in the order of their definition.
// Static initialisers of other files have no such order and must not rely on the tables.
const Filler g_filler;

}  // namespace
}  // namespace ucis
