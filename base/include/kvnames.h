// Tables of {key, value} rows with one look-up: names of codes, error texts,
// code conversions. Printing a state, a message type or an error is a table
// look-up with a fallback, never a switch of strings.
//
//   const kvrn::NameRow kErrTexts[] = {{0, "No error"}, {1, "Bad argument"}};
//   kvrn::name_of(kErrTexts, code, "Unknown error");
//
//   const kvrn::CodeRow kConv[] = {{1, EVC_BADPARM}, {2, EVC_TIMEOUT}};
//   kvrn::lookup(kConv, drvcode, EVC_BADDEV);
#pragma once

#include <cstddef>

namespace kvrn {

template <class K, class V> struct Row {
    K key;
    V value;
};

// A code and its text.
using NameRow = Row<long, const char *>;
// A code and the code it converts to.
using CodeRow = Row<int, int>;

// The value of the first row whose key equals key, or fallback.
template <class K, class V, class Q> V lookup(const Row<K, V> *rows, std::size_t n, const Q &key, V fallback) {
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i].key == key)
            return rows[i].value;
    return fallback;
}

template <class K, class V, std::size_t N, class Q> V lookup(const Row<K, V> (&rows)[N], const Q &key, V fallback) {
    return lookup(rows, N, key, fallback);
}

// The row whose key equals key, or null.
template <class K, class V, std::size_t N, class Q>
const Row<K, V> *find_row(const Row<K, V> (&rows)[N], const Q &key) {
    for (const Row<K, V> &r : rows)
        if (r.key == key)
            return &r;
    return nullptr;
}

// The text of a code, or fallback.
template <std::size_t N> const char *name_of(const NameRow (&rows)[N], long code, const char *fallback) {
    return lookup(rows, N, code, fallback);
}

}  // namespace kvrn
