#pragma once

// The text operations every parser of the program shares. Positions count
// from 1 and the clamping rules are those of the desktop tool this program's
// users know: a start below 1 counts as 1, a start past the end or a
// non-positive count gives the empty text. Parsers use these and never
// re-derive a cut with raw substr arithmetic.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kavro {

namespace detail {
// The eight, or four, bytes at p as one word.
inline std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint64_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace detail

// Whether the n bytes at a and at b are the same: memcmp(a, b, n) == 0,
// compared in place for the few bytes of a rule, a marker or a time of day,
// where a call of memcmp costs more than the comparing: up to sixteen bytes
// as two words that overlap when n is not twice their size.
inline bool same_bytes(const char* a, const char* b, std::size_t n) {
    using detail::load32;
    using detail::load64;
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// a == b for texts that are often the very same bytes (the rule texts the
// line analyses ask for): the same place answers without comparing.
inline bool same_text(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           (a.data() == b.data() || same_bytes(a.data(), b.data(), a.size()));
}

// The offset of the first occurrence of x in t at or after offset `from`, or
// std::string_view::npos: t.find(x, from), for a non-empty x. Pos and the
// trace scan's rule searches run on it. Sixteen bytes of t are tested at a
// time for x's first and last byte together, so a line full of blanks or of
// x's first byte costs no more than any other.
std::size_t find_text(std::string_view t, std::string_view x, std::size_t from = 0);
// find_text for an x of two bytes or more, at a `from` where x fits in t.
std::size_t find_text_of_two_or_more(std::string_view t, std::string_view x, std::size_t from);
inline std::size_t find_text(std::string_view t, std::string_view x, std::size_t from) {
    const std::size_t n = t.size(), m = x.size();
    if (m == 0 || from > n || m > n - from) return std::string_view::npos;
    if (m > 1) return find_text_of_two_or_more(t, x, from);
    // One byte (a "#", a ":", a quote, a blank): memchr, without the setup
    // of the search for longer texts.
    const void* at = std::memchr(t.data() + from, x[0], n - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - t.data())
              : std::string_view::npos;
}

// Position of the first occurrence of x in t, 0 when absent; an empty x or an
// empty t is never found.
inline int Pos(std::string_view x, std::string_view t) {
    if (x.empty() || t.empty() || x.size() > t.size()) return 0;
    const std::size_t at = find_text(t, x);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

inline bool Contains(std::string_view t, std::string_view x) {
    return Pos(x, t) > 0;
}
inline bool BeginsWith(std::string_view t, std::string_view x) {
    return !x.empty() && t.size() >= x.size() && same_bytes(t.data(), x.data(), x.size());
}

// n characters of t from position p (see the clamping rules above).
inline std::string_view Copy(std::string_view t, long long p, long long n) {
    const auto size = static_cast<long long>(t.size());
    if (p < 1) p = 1;
    if (n <= 0 || p > size) return {};
    const long long avail = size - (p - 1);
    return t.substr(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(std::min(n, avail)));
}

// Deletes n characters of t from position p; nothing when p is below 1 or past
// the end or n is not positive; an n past the end deletes to the end.
void Delete(std::string& t, long long p, long long n);

// The substring from (position of x) + 1 to the end: the whole of t when x
// does not occur.
std::string_view TextAfter(std::string_view t, std::string_view x);

// Trim-left / trim: characters with code 32 or less.
std::string_view TrimLeft(std::string_view t);
std::string_view TrimRight(std::string_view t);
std::string_view Trim(std::string_view t);

// The text with every blank (code 32) removed.
std::string RemoveBlanks(std::string_view t);

inline int Length(std::string_view t) {
    return static_cast<int>(t.size());
}

} // namespace kavro
