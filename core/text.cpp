/*
 * Carries the out-of-line text operations declared beside the inline ones: the multi-byte search
 * behind find_text, and the Delete, TextAfter, trimming and blank removal helpers. The search
 * scans sixteen candidate starts at once where SSE2 is available and finishes any rest byte by
 * byte.
 */
#include "core/text.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavro {

// Needs m >= 2 and from + m <= n, which find_text checks first; for m == 2, inner is 0 and only
// the first and last bytes decide.
std::size_t find_text_of_two_or_more(std::string_view t, std::string_view x, std::size_t from) {
    const std::size_t n = t.size(), m = x.size();
    const char* s = t.data();
    const char first = x[0], last = x[m - 1];
    const char* middle = x.data() + 1;
    const std::size_t inner = m - 2;
    std::size_t i = from;
#if defined(__SSE2__)
    // Candidates i .. i+15 at once: their first bytes from i, their last
    // bytes from i+m-1; only where both match is the rest compared.
    const __m128i f = _mm_set1_epi8(first), l = _mm_set1_epi8(last);
    // The second load reads s[i+m-1 .. i+m+14], so this bound keeps it inside t; candidates left
    // over go to the byte loop below.
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, f), _mm_cmpeq_epi8(b, l))));
        while (mask != 0) {
            // The lowest set bit is the earliest candidate, so the first match in t is returned;
            // mask &= mask - 1 drops it.
            const auto k = static_cast<std::size_t>(__builtin_ctz(mask));
            if (same_bytes(s + i + k + 1, middle, inner)) return i + k;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + m <= n; ++i)
        if (s[i] == first && s[i + m - 1] == last && same_bytes(s + i + 1, middle, inner)) return i;
    return std::string_view::npos;
}

void Delete(std::string& t, long long p, long long n) {
    const auto size = static_cast<long long>(t.size());
    if (p < 1 || p > size || n <= 0) return;
    // Clamps the count: size 5, p 4, n 10 gives avail 2, erasing two bytes from offset 3.
    const long long avail = size - (p - 1);
    t.erase(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(std::min(n, avail)));
}

std::string_view TextAfter(std::string_view t, std::string_view x) {
    // Pos gives 0 when x is absent, so Copy starts at 1 (all of t); for t "a=b", x "=" Pos is 2
    // and the result is "b".
    return Copy(t, static_cast<long long>(Pos(x, t)) + 1, static_cast<long long>(t.size()));
}

static bool is_space(char c) {
    // The unsigned cast keeps bytes of 128 and above from reading as negative and so counting as
    // blanks.
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view TrimLeft(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && is_space(t[i])) ++i;
    return t.substr(i);
}

std::string_view TrimRight(std::string_view t) {
    std::size_t n = t.size();
    while (n > 0 && is_space(t[n - 1])) --n;
    return t.substr(0, n);
}

std::string_view Trim(std::string_view t) {
    return TrimRight(TrimLeft(t));
}

std::string RemoveBlanks(std::string_view t) {
    std::string out;
    out.reserve(t.size());
    for (char c : t)
        if (c != ' ') out.push_back(c);
    return out;
}

} // namespace kavro
