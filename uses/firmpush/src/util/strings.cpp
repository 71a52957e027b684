// Case-blind string helpers (ASCII letters only), bounded copies and the
// closeness score that picks the keyword an unknown word most resembles.
#include "fp_util.h"

#include <cstring>
#include <string>

namespace {
// The explicit range test leaves bytes above 127 unchanged and does not depend on the locale.
char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char down(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

// Changes the text in place, so it must be writable; a string literal must not be passed.
char *strupr(char *text) {
    for (char *p = text; *p; ++p)
        *p = up(*p);
    return text;
}

char *strlwr(char *text) {
    for (char *p = text; *p; ++p)
        *p = down(*p);
    return text;
}

int stricmp(const char *a, const char *b) {
    while (*a && *b && up(*a) == up(*b))
        ++a, ++b;
    // The loop also stops when either text ends. Both at their NUL means equal; "ab" against "abc"
    // compares NUL with 'c' and gives -99.
    if (up(*a) == up(*b))
        return 0;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int strnicmp(const char *a, const char *b, unsigned n) {
    for (; n > 0; --n, ++a, ++b) {
        // Texts that both end before n characters count as equal, and nothing is read past either
        // NUL.
        if (!*a || !*b || up(*a) != up(*b))
            return up(*a) == up(*b) ? 0 : static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
    }
    return 0;
}

bool CopyBounded(char *dst, unsigned size, const char *src) {
    size_t n = std::strlen(src);
    // The NUL needs a byte too, so a size of 5 takes at most four characters.
    if (size == 0 || n >= size)
        return false;
    std::memcpy(dst, src, n + 1);
    return true;
}

void BaseNameWithoutExtension(char *dst, size_t size, const char *path) {
    if (size == 0)
        return;
    const char *slash = std::strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    // Searching after the slash keeps a dot in a directory name from counting: "/cfg.d/board"
    // gives "board". Only the last extension goes, so "b.tar.gz" gives "b.tar", and ".profile"
    // gives an empty name.
    const char *dot = std::strrchr(base, '.');
    size_t n = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
    if (n > size - 1)
        n = size - 1;
    std::memset(dst, 0, size);
    std::memcpy(dst, base, n);
}

// Scores letters of the word that stand at the same place in the keyword, with a bonus that grows
// along an unbroken run. "abcd" against "ABCD" scores 6 + 7 + 8 + 9 = 30. "axcd" scores 12: 6 for
// the a, nothing for the x, nothing for the c that restarts the run, and 6 for the d.
int str_howclose(const char *word, const char *keyword) {
    std::string key(keyword);
    for (char &c : key)
        c = up(c);
    const size_t klen = key.size();
    int score = 0, last = 0, bonus = 2;
    size_t kpos = 0;
    for (const char *w = word; *w && kpos < klen; ++w, ++kpos) {
        const char c = up(*w);
        for (size_t d = 0; d <= 3 && kpos + d < klen; ++d) {
            int dist;
            if (key[kpos + d] == c)
                dist = static_cast<int>(d);
            else if (d <= kpos && key[kpos - d] == c)
                dist = -static_cast<int>(d);
            else {
                // No earlier distance can equal -10, so the next letter found cannot continue a
                // run.
                last = -10;
                bonus = 2;
                continue;
            }
            if (dist == last) {
                score += 4 - dist + bonus;
                ++bonus;
            } else {
                bonus = 2;
            }
            last = dist;
            break;
        }
    }
    return score;
}
