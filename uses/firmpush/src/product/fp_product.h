// What a board is: its product id, the product record chosen by scoring the
// rows of a product table against the board, the board's technology records
// (class, virtual boards, channels, feature ids) and the feature queries to
// its runtime firmware that fill them.
#pragma once

#include <cstdint>

#include "fp_board.h"

// A technology record: the first is embedded in the board record (its
// fields in BoardRecord::technology, its next link in tech_next); the others
// are allocated, copies of static templates among them.
struct TechRecord {
    uint8_t fields[16];  // tech:: offsets
    TechRecord *next;
    const TechRecord *origin;  // the template this record copies, or null
};

// The product record of one product.
struct ProductInfo {
    const char *type_name = nullptr;  // board-type name, used in names and files
    const char *firmware = nullptr;  // default firmware file
    const char *parm_file = nullptr;  // default parameter file
    const char *name_format = nullptr;  // board name pattern
    const char *class_name = nullptr;  // board class text (the TYPE word)
    const char *driver_type1 = nullptr;
    const char *driver_type2 = nullptr;
    const TechRecord *tech_template = nullptr;  // appended to the board's chain, or null
    uint32_t flags = 0;  // product flags (PFlagIsSet)
    uint32_t second_flags = 0;  // tested with a bit that has kSecondFlag set
};
inline constexpr uint32_t kSecondFlag = 0x80000000;
inline constexpr int kNumProducts = 78;
extern const ProductInfo ProductInfoTable[kNumProducts];
extern const ProductInfo UnknownProductInfo;

// -1 when the board's product has the bit (second flags when the bit has
// kSecondFlag), 0 when not or when the board has no product.
int PFlagIsSet(const BoardRecord *board, uint32_t bit);
const ProductInfo *ProductOf(const BoardRecord *board);
const char *ProductClassName(const BoardRecord *board);
// The family text for the device map: the product's board-type name.
const char *ProductFamily(const BoardRecord *board);

// One row of a product table.
struct ProdListEntry {
    uint32_t product_id;  // 0xFFFFFFFF ends a table
    uint8_t flags;  // hardware bits 0x04, 0x40, 0x80
    uint8_t daughterboard_id;  // 255: none
    uint8_t channels;
    uint8_t spare;
    const char *model_name;
    const ProductInfo *info;
    const char *description;
};
struct ProdTable {
    const ProdListEntry *rows;
    const char *name;
};
extern const ProdTable MainProdTable, McProdTable, SpanProdTable, PT_QuasarNoNetDb, PT_QuasarVoiceNetDb,
    PT_QuasarNoVoiceDb;
// Rows of a table before its end row.
int ProdTableRows(const ProdTable &table);

uint16_t CalculateScore(const BoardRecord *board, const ProdListEntry *row);
// The row of a table that fits the board best (the later of equal non-zero
// scores), or null when no row scores.
const ProdListEntry *BestProductRow(const BoardRecord *board, const ProdListEntry *table);
// The best row's model name, or "Board %x" with the board id.
const char *ProductRowName(const BoardRecord *board, const ProdListEntry *table);

// Feature id to technology class (255 ends the table).
struct FeatClassRow {
    uint8_t feature;
    uint8_t cls;
};
extern const FeatClassRow FeatClass[];
uint16_t FeatureClass(uint8_t feature);

// The suffix (with the extension) that marks echo-cancelling firmware files.
extern const char kCspSuffix[];
// 1 when name ends in kCspSuffix (case-blind).
int IsCspFirmwareName(const char *name);
// The firmware file a board runs: a second base board's is its first base
// board's second-board file, others their own.
const char *BoardFirmwareName(const BoardRecord *board);

void SetProductId(BoardRecord *board);
const char *GetBoardName(BoardRecord *board, int mode);
// The product id and model row of every board.
void NameThoseBoards();

// ---- technology records ----
TechRecord *CreateNewTechRec();
// Frees every allocated technology record (a new run).
void ResetTechRecords();
// The fields of the board's records in chain order (the embedded one
// first); count records at most.
int TechChain(const BoardRecord *board, uint8_t **fields, int count);
inline constexpr int kMaxTechChain = 16;
// Appends a record at the end of the board's chain.
void AppendTechRec(BoardRecord *board, TechRecord *rec);
// Appends a copy of a template unless the chain holds one already; 0 or 1
// when allocation failed.
int AppendTechTemplate(BoardRecord *board, const TechRecord *tmpl);
// 1 when a feature id is among the board's first record's features.
int HasFeature(const BoardRecord *board, uint8_t feature);
extern const TechRecord RecognitionDbTemplate;

// ---- feature queries to the runtime firmware ----
void GetSRAMFeatures(BoardRecord *board);
void GetNetFeatures(BoardRecord *board);
void ReadAttachedDaughterboard(BoardRecord *board);
void ReadRecognitionDaughterboards(BoardRecord *board);
