// The utilities that firmpush and the smaller programs built from its sources
// share: id/text tables, debug flags, number and string helpers, the keyword
// closeness score, the version banner, the logger with its start-up buffer and
// quiet mode, the one-second tick with its count-downs and calibrated delays,
// the downloader's error texts and the file search under the fixed directories.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>

// ---- id/text tables ----
struct TableEntry {
    uint32_t id;
    const char *text;
};
inline constexpr uint32_t kTableEnd = 0xFFFF;
inline constexpr uint32_t kLTableEnd = 0xFFFFFFFF;

const char *GetTableEntry(const TableEntry *table, uint16_t id);
const char *GetLTableEntry(const TableEntry *table, uint32_t id);
const char *FindTableEntry(const TableEntry *table, uint16_t id);
const char *GetScopeName(int scope);

// ---- debug flags (bit n is the flag 1 << n) ----
extern uint32_t DebugFlags;
inline constexpr uint32_t DBIT(int n) { return uint32_t(1) << n; }
int DebugEnabled(uint32_t mask);
int AnyDebugEnabled();
void SetDebugFlag(uint32_t mask);
void ResetDebugFlags();

// ---- numbers and strings ----
void DumpBytes(const uint8_t *buffer, unsigned count);
uint32_t asc2hex(const char *text);
uint32_t asc2dec(const char *text);
uint16_t UlongToBrdId(uint32_t value);
int str_howclose(const char *word, const char *keyword);
char *strupr(char *text);
char *strlwr(char *text);
int stricmp(const char *a, const char *b);
int strnicmp(const char *a, const char *b, unsigned n);

// Copies src into dst of size bytes; false (dst untouched) when it does not fit.
bool CopyBounded(char *dst, unsigned size, const char *src);
// The name of path without its directory and without the text from its last
// dot, cut to fit dst (size bytes, cleared whole first). The dot is looked for
// in the whole name, before the cut.
void BaseNameWithoutExtension(char *dst, size_t size, const char *path);
// printf-style formatting into a string (at most 511 characters; the rest is cut).
std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));

// ---- version ----
inline constexpr uint32_t kFirmpushVersion = 0x5510000C;  // type 5, 5.10, build 12
int KelvarinVersion(int kind, uint16_t build, uint32_t version);
void SetKelvarinVersionString(char *destination, uint16_t build, uint32_t version);

// ---- logger ----
extern unsigned char LogOnly;
int Logger(const char *format, ...) __attribute__((format(printf, 1, 2)));
int OpenLogFile(const char *path);
void CloseLogFile();
int LogFileIsOpen();
void TurnOffScreenOutput();
void TurnOnScreenOutput();
void WaitForEnterKey(const char *text);
// Reads one line of standard input (retried when the tick interrupts it).
int ReadInputLine(char *buffer, int size);
// What the start-up buffer holds (before a log file is open).
const char *StartupLogText();

// ---- timer ----
extern volatile sig_atomic_t TimeoutCount;
extern long LoopsPerPeriod;
extern unsigned DisplayTimeout;
void ux_timer(int sig);
int StartTick();
void StopTick();
void SetTimerCount(int seconds);
int GetTimerCount();
int TimerExpired();
int TimerNowEqualTo(int n);
int TimerStillTicking();
void DebugTimerCountdown(const char *text);
void CalculateMilliseconds(int show);
void short_delay(long units);
void SetTimeoutCalcDisplay(int on);
void SetTestTimeoutCalc(int on);
void SetRunningCountdownDisplay(int on);
void SetUnusedTimeoutDisplay(int on);
void BeginProgramTiming();
void EndProgramTiming();

// ---- error texts ----
extern const TableEntry ErrorMessage[];
const char *GetFirmpushErrorString(uint16_t code);
int HandleError(int code, const char *text);

// ---- fixed directories and file search ----
inline constexpr int kFindQuiet = 0x80;
inline constexpr unsigned kFoundPathSize = 140;  // located paths, with the NUL
extern char *ConfigFilePath;
extern char *FirmwareLoadPath;
extern char *LogFilePath;
extern unsigned char FileOpenDebug;
int DetermineConfigFilePath();
// dest_size 0 means kFoundPathSize; name_size is the room of name when the
// ".fwl" of a firmware file may be appended to it in place (0: not written).
int FindFile(int kind, char *destination, char *directory, char *name, size_t dest_size = 0, size_t name_size = 0);
FILE *OpenConfigFile(const char *name, const char *mode);
int CreateNewLogFile(const char *name);
// A file of a fixed name in a folder others may write (the current one),
// opened for writing from its start: created, or an existing regular file
// of ours with one link emptied. A symbolic link in its place is never
// followed, and nothing else is taken: null with errno (ELOOP for a link,
// EPERM for a file that is not ours to empty).
FILE *CreateOwnFile(const char *name);
void EnableFileOpenDebug();
