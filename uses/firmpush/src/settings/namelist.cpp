// Singly linked lists of names (parameter files, features, FWL features).
// Each entry carries flags: enabled, given by the configuration, internal
// (never written back), borrowed text, second trunk, written, removed.
#include <cstdlib>
#include <cstring>

#include "fp_settings.h"

// Keeps names in insertion order on linked entries that either own a copy of their text or borrow
// the caller's. ExtendNameList builds every entry, the two copy functions included, and the flags
// it stores decide later whether FreeNameList releases the text. Removal only marks an entry, so
// pointers to it stay valid until the whole list is freed. The searches do not look at the removed
// mark; a caller that cares must test the flags itself.
unsigned char NL_Debug = 0;

NameListEntry *ExtendNameList(NameListEntry **list, const char *name, uint32_t flags) {
    // The zeroed block leaves next null, so an entry appended below is already a proper tail.
    auto *e = static_cast<NameListEntry *>(std::calloc(1, sizeof(NameListEntry)));
    if (!e)
        return nullptr;
    if (flags & NL_NOCOPY) {
        // Only the pointer is stored, so the caller's text must outlive the entry.
        e->name = const_cast<char *>(name);
    } else {
        const char *src = name ? name : "";
        e->name = static_cast<char *>(std::malloc(std::strlen(src) + 1));
        if (!e->name) {
            std::free(e);
            return nullptr;
        }
        std::strcpy(e->name, src);
        if (NL_Debug)
            Logger("\nAllocated %d bytes to hold: \"%s\"", static_cast<int>(std::strlen(src) + 1 + 12), src);
    }
    e->flags = flags;
    // On an empty list both ways of inserting come to the same thing; otherwise appending walks to
    // the tail, so its cost grows with the list.
    if (!*list || (flags & NL_HEAD)) {
        e->next = *list;
        *list = e;
    } else {
        NameListEntry *p = *list;
        while (p->next)
            p = p->next;
        p->next = e;
    }
    return e;
}

void FreeNameList(NameListEntry **list) {
    // Every entry is freed, however long the list.
    NameListEntry *e = *list;
    while (e) {
        // The link must be read before the entry is freed.
        NameListEntry *next = e->next;
        if (NL_Debug)
            Logger("\nFreeing name element for \"%s\"", e->name ? e->name : "");
        if (!(e->flags & NL_NOCOPY))
            std::free(e->name);
        std::free(e);
        e = next;
    }
    *list = nullptr;
}

NameListEntry *NameListCopy(const NameListEntry *list, uint32_t extra) {
    NameListEntry *out = nullptr;
    // NL_HEAD is masked out because it would make each insertion a prepend and turn A, B, C into
    // C, B, A. NL_NOCOPY is masked out so that the copy owns its texts and can outlive the source
    // list.
    for (const NameListEntry *e = list; e; e = e->next)
        ExtendNameList(&out, e->name, ((e->flags | extra) & ~(NL_NOCOPY | NL_HEAD)));
    return out;
}

NameListEntry *NL_SelectiveCopy(const NameListEntry *list, uint32_t mask) {
    NameListEntry *out = nullptr;
    for (const NameListEntry *e = list; e; e = e->next)
        if (e->flags & mask)
            ExtendNameList(&out, e->name, e->flags & ~(NL_NOCOPY | NL_HEAD));
    return out;
}

// Returns how many entries match the mask, counting those that were marked before.
int NL_SelectiveRemove(NameListEntry *list, uint32_t mask) {
    int n = 0;
    for (NameListEntry *e = list; e; e = e->next)
        if (e->flags & mask) {
            e->flags |= NL_REMOVED;
            ++n;
        }
    return n;
}

const char *NL_GetName(const NameListEntry *e) { return e ? e->name : nullptr; }

NameListEntry *NL_FindFlag(NameListEntry *list, uint32_t mask) {
    for (NameListEntry *e = list; e; e = e->next)
        if (e->flags & mask)
            return e;
    return nullptr;
}

NameListEntry *NL_FindName(NameListEntry *list, const char *name) {
    for (NameListEntry *e = list; e; e = e->next)
        if (stricmp(e->name, name) == 0)
            return e;
    return nullptr;
}

NameListEntry *NL_FindString(NameListEntry *list, const char *text, unsigned n) {
    // A zero length would match the first entry whatever its name.
    if (n == 0)
        return nullptr;
    for (NameListEntry *e = list; e; e = e->next)
        if (std::strlen(e->name) >= n && strnicmp(e->name, text, n) == 0)
            return e;
    return nullptr;
}

void NL_DisplayNameList(const NameListEntry *list) {
    for (const NameListEntry *e = list; e; e = e->next) {
        Logger("%s", e->name);
        // Looking two entries ahead puts the ampersand before the last name: "a, b & c".
        if (e->next)
            Logger("%s", e->next->next ? ", " : " & ");
    }
}

void NL_EnableDebugging() { NL_Debug = 1; }
