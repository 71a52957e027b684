// Inside libtlg: the name tables, the client table and the line sinks that the
// trace entry points share.
#ifndef KVRN_TLG_INTERNAL_H
#define KVRN_TLG_INTERNAL_H

#include "tlg.h"

#include <atomic>
#include <string>
#include <string_view>

namespace tlg {

// ---- Sinks (sink.cpp) ----------------------------------------------------
// Bits of the mode: where lines go. 0 means off; -1 means not yet decided
// (KVRN_TRACE is read at the first use of the facility).
enum : int { kToFile = 1, kToCapture = 2 };
extern std::atomic<int> g_mode;
int decide_mode();

// The current mode: one relaxed load when already decided.
inline int mode() {
    int m = g_mode.load(std::memory_order_relaxed);
    return m >= 0 ? m : decide_mode();
}

// Which call wrote a line.
enum class Form { Client, NoClient, Message };

// One trace call, ready to be written.
struct Line {
    Form form;
    TLG_HANDLE module;
    TLG_HANDLE label;
    int dev;
    std::string_view text;
};

// Writes the line to every sink of mode m. Never throws.
void emit(int m, const Line &line) noexcept;

void capture(bool on);

// ---- Names (names.cpp) ----------------------------------------------------
enum class Kind { Module, Label };
// The handle of name, issued on first request: 1, 2, 3 ... per kind.
TLG_HANDLE handle_of(Kind kind, const char *name);
// The name of a handle, or "#<handle>" for one never issued.
std::string name_of(Kind kind, TLG_HANDLE handle);
bool issued(Kind kind, TLG_HANDLE handle);

// ---- Clients (clients.cpp) -------------------------------------------------
// The registered device name of (module, dev); empty when not registered.
std::string client_name(TLG_HANDLE module, int dev);

}  // namespace tlg

#endif
