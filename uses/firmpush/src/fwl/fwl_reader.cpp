// The FWL record reader: records of 3 to 256 bytes, the file header with
// its format and firmware versions, the walk over the modules to the host
// configuration module and the feature names it lists. Every field is read
// inside the record that holds it, and a name inside the buffer sized for
// the module.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fp_fwl.h"
#include "kvbytes.h"

namespace {
// Walks a firmware load file record by record and keeps the outcome in file-level state that the
// getters read. ParseFWL checks the file header, stores the versions, then steps from module
// header to module header until it meets the host configuration module, whose name records
// ExtractFeatureNames turns into a table. A name's position in that table decides its feature bit.
// Failures are recorded in FwlErrNo and returned as -1. Each parse first drops the previous names,
// so one file's features are held at a time.
int FwlErrNo = 0;
int ParseDebug = 0;
uint16_t FormatVersion = 0, ExpVersion = 0;
uint32_t FirmwareVersion = 0;

// Names are packed end to end here and FeatureName points into the block, so it must not be moved
// or freed while NumFeatures is above zero.
char *FeatureBuffer = nullptr;
unsigned FeatureBufferSize = 0, FeatureBufferUsed = 0;
const char *FeatureName[kMaxFeatures + 1] = {};
int NumFeatures = 0;

const TableEntry FwlErr[] = {
    {0, ""},
    {1, "read() error"},
    {2, "Record length too long"},
    {3, "Unexpected end of file - HOSTCFG module not found"},
    {4, "Input file is not FWL format"},
    {5, "Record is not a module header"},
    {6, "Invalid module header"},
    {7, "Failed to seek next module"},
    {8, "Unknown record type in HOSTCFG module"},
    {9, "Memory allocation error"},
    {10, "Old format FWL file"},
    {11, "FWL file format not supported - too new"},
    {kTableEnd, nullptr},
};

// Reads exactly n bytes unless the file ends or fails: the count, or -1.
long read_full(int fd, uint8_t *p, unsigned n) {
    unsigned got = 0;
    while (got < n) {
        // read may deliver less than asked, so it is repeated; a count below n tells the caller
        // that the file ended inside a record.
        const ssize_t r = ::read(fd, p + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<unsigned>(r);
    }
    return got;
}

int fail(int code) {
    FwlErrNo = code;
    return -1;
}

// Appends a name of at most room bytes (without its end) to the table.
int add_feature(const uint8_t *text, unsigned room) {
    unsigned n = 0;
    while (n < room && text[n])
        ++n;
    if (FeatureBufferUsed + n + 1 > FeatureBufferSize) {
        Logger("\nFATAL ERROR: Could not allocate %u bytes of memory for feature strings!!!\n", n + 1);
        return fail(kFwlMemory);
    }
    char *name = FeatureBuffer + FeatureBufferUsed;
    std::memcpy(name, text, n);
    name[n] = '\0';
    strupr(name);
    FeatureBufferUsed += n + 1;
    FeatureName[NumFeatures] = name;
    if (ParseDebug & 2)
        Logger("\n\t0x%08lx %s", static_cast<unsigned long>(uint32_t(1) << NumFeatures), name);
    ++NumFeatures;
    FeatureName[NumFeatures] = nullptr;
    if (NumFeatures == kMaxFeatures)
        return fail(kFwlMemory);
    return 0;
}
}  // namespace

int ReadFwlRecord(int fd, uint8_t *buffer) {
    // Clearing the whole buffer makes fields past the end of a short record read as zero instead
    // of leftovers from the record before.
    std::memset(buffer, 0, kFwlMaxRecord);
    long r = read_full(fd, buffer, 2);
    if (r < 0)
        return fail(kFwlReadError);
    if (r < 2)
        return fail(kFwlEndOfFile);
    // The length counts its own two bytes, so a value of 5 leaves 3 to read. The lower limit
    // guarantees a type byte and keeps length - 2 from wrapping; the upper one keeps the read
    // inside the buffer.
    const unsigned length = kvrn::get_u16le(buffer, 0);
    if (length < kFwlMinRecord || length > kFwlMaxRecord)
        return fail(kFwlRecordLength);
    r = read_full(fd, buffer + 2, length - 2);
    if (r < 0)
        return fail(kFwlReadError);
    if (static_cast<unsigned>(r) < length - 2)
        return fail(kFwlEndOfFile);
    FwlErrNo = 0;
    return static_cast<int>(length);
}

int ParseFWL(int fd) {
    FwlErrNo = 0;
    ClearFeatureNames();
    FormatVersion = 0;
    uint8_t rec[kFwlMaxRecord];
    const int length = ReadFwlRecord(fd, rec);
    if (length < 0)
        return -1;
    if (rec[fwlhdr::kType] != 0 || static_cast<unsigned>(length) < fwlhdr::kSignature + 4 ||
        std::memcmp(rec + fwlhdr::kSignature, "arin", 4) != 0)
        return fail(kFwlNotFwl);
    FormatVersion = kvrn::get_u16le(rec, fwlhdr::kFormat);
    // Two 16-bit halves form the version: high 0x0002 and low 0x0103 give 0x00020103.
    FirmwareVersion = static_cast<uint32_t>(kvrn::get_u16le(rec, fwlhdr::kVersionHigh)) << 16 |
        kvrn::get_u16le(rec, fwlhdr::kVersionLow);
    ExpVersion = kvrn::get_u16le(rec, fwlhdr::kBuild);
    if (ParseDebug & 2)
        Logger("\nFWL format rev. %x.%02x", FormatVersion >> 8, FormatVersion & 0xFF);
    // Formats below 0x110 succeed here with an empty feature table, so GetFeatureBit then returns
    // 0 for any name.
    if (FormatVersion < kFwlFeatureFormat)
        return 0;
    if (FormatVersion >= kFwlTooNew)
        return fail(kFwlTooNewFormat);
    for (;;) {
        const int n = ReadFwlRecord(fd, rec);
        if (n < 0)
            return -1;
        if (rec[2] != fwlmod::kRecordType)
            return fail(kFwlNotModule);
        // The module type occupies bytes 25 and 26, hence the minimum of 27 bytes.
        if (static_cast<unsigned>(n) < fwlmod::kSize || rec[fwlmod::kMark] != 'M')
            return fail(kFwlBadModule);
        // A module shorter than its own header record is malformed.
        const uint32_t module_length = kvrn::get_u32le(rec, fwlmod::kLength);
        if (module_length < static_cast<uint32_t>(n))
            return fail(kFwlBadModule);
        if (kvrn::get_u16le(rec, fwlmod::kModuleType) == fwlmod::kHostConfig)
            return ExtractFeatureNames(fd, rec) != 0 || FwlErrNo ? -1 : 0;
        // The header record is already consumed and counts towards the module length: with 1000
        // and a 27-byte header, 973 bytes are skipped. Seeking beyond the end of a regular file
        // does not fail; the next record read then reports the end of the file.
        if (::lseek(fd, static_cast<off_t>(module_length - static_cast<uint32_t>(n)), SEEK_CUR) < 0)
            return fail(kFwlSeek);
    }
}

// Expects fd to stand just after the record held in module_header. Reading stops at the end
// record, at a read failure or at a name that add_feature refuses; other record types are passed
// over.
int ExtractFeatureNames(int fd, const uint8_t *module_header) {
    ClearFeatureNames();
    const unsigned header_length = kvrn::get_u16le(module_header, 0);
    const uint32_t module_length = kvrn::get_u32le(module_header, fwlmod::kLength);
    if (module_length < header_length)
        return fail(kFwlBadModule);
    // The module length comes from the file: the buffer is never larger
    // than the table's names can fill (32 records of 253 characters and
    // their ends).
    constexpr uint32_t kMostNames = kMaxFeatures * (kFwlMaxRecord - 3);
    FeatureBufferSize = module_length - header_length < kMostNames ? module_length - header_length : kMostNames;
    // malloc(0) may return null, which would look like a failed allocation, so at least one byte
    // is requested.
    FeatureBuffer = static_cast<char *>(std::malloc(FeatureBufferSize ? FeatureBufferSize : 1));
    if (ParseDebug & 1)
        Logger("\nAllocated %u byte buffer for feature strings\n", FeatureBufferSize);
    if (!FeatureBuffer) {
        Logger("\nFATAL ERROR: Could not allocate %u bytes of memory for feature strings!!!\n", FeatureBufferSize);
        return fail(kFwlMemory);
    }
    uint8_t rec[kFwlMaxRecord];
    for (;;) {
        const int n = ReadFwlRecord(fd, rec);
        if (n < 0 || rec[2] == kFwlTableEnd)
            break;
        // Three bytes hold length and type, so the text has at most n - 3; the minimum record
        // length keeps this from going below zero.
        if (rec[2] == kFwlFeatureRecord && add_feature(rec + 3, static_cast<unsigned>(n) - 3) != 0)
            break;
    }
    FeatureName[NumFeatures] = nullptr;
    return FwlErrNo ? -1 : 0;
}

int GetFwlErrorCode() { return FwlErrNo; }
const char *FwlErrorText(int code) {
    // The range test comes before the narrowing to 16 bits; without it 65537 would be looked up as
    // code 1.
    const char *text =
        code >= 0 && code < static_cast<int>(kTableEnd) ? FindTableEntry(FwlErr, static_cast<uint16_t>(code)) : nullptr;
    return text ? text : "Unknown FWL file parsing error";
}
const char *GetFwlErrorString() { return FwlErrorText(FwlErrNo); }
void SetFwlParsingDebug(int level) { ParseDebug = level; }
uint16_t GetFwlFormatVersion() { return FormatVersion; }
uint32_t GetFwlFirmwareVersion() { return FirmwareVersion; }
uint16_t GetFwlFirmwareExpVer() { return ExpVersion; }

void ClearFeatureNames() {
    std::free(FeatureBuffer);
    FeatureBuffer = nullptr;
    FeatureBufferSize = FeatureBufferUsed = 0;
    NumFeatures = 0;
    FeatureName[0] = nullptr;
}

// Ignores case and returns one bit by table position: the third name yields 0x4. Zero means the
// name is absent.
uint32_t GetFeatureBit(const char *name) {
    for (int i = 0; i < NumFeatures; ++i)
        if (stricmp(FeatureName[i], name) == 0)
            return uint32_t(1) << i;
    return 0;
}

int GetNumberOfFeatures() { return NumFeatures; }

void DumpFeatures() {
    if (NumFeatures == 0) {
        Logger("\nThis FWL file contains no features\n");
        return;
    }
    Logger("\nValid Features for this FWL file are:\n");
    for (int i = 0; i < NumFeatures; ++i)
        Logger("\t%s\n", FeatureName[i]);
}

void ResetFwlReader() {
    ClearFeatureNames();
    FwlErrNo = 0;
    ParseDebug = 0;
    FormatVersion = ExpVersion = 0;
    FirmwareVersion = 0;
}
