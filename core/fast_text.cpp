#include "core/fast_text.h"

#include "core/convert.h"

#include "core/string_table.h"
#include "core/text.h"

#include <algorithm>

namespace kavro {

std::size_t drop_carriage_returns(char* line, std::size_t len) {
    char* cr = static_cast<char*>(std::memchr(line, '\r', len));
    if (!cr) return len;
    char* out = cr;
    for (const char* in = cr + 1; in < line + len; ++in)
        if (*in != '\r') *out++ = *in;
    return static_cast<std::size_t>(out - line);
}

bool read_plain_decimal_digits(std::string_view t, double& value) {
    if (t.empty() || t.size() > 16) return false;
    int digits = 0;
    bool point = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // The shape StrToFloat reads without its general path, and so its value.
    return digits > 0 && digits <= 15 && TryStrToFloat(t, value);
}

std::string marker_time(std::string_view marker) {
    return RemoveBlanks(Copy(marker, static_cast<long long>(Pos(":", marker)) - 2, 8));
}

std::string_view cut_without_blanks_bytes(std::string_view line, long long start, long long count,
                                          std::string& scratch) {
    const auto size = static_cast<long long>(line.size());
    const char* p = line.data() + (start - 1);
    const long long n = count < size - (start - 1) ? count : size - (start - 1);
    const char* e = p + n;
    while (p < e && *p == ' ') ++p;
    while (e > p && e[-1] == ' ') --e;
    const char* q = p;
    while (q < e && *q != ' ') ++q;
    if (q == e) return std::string_view(p, static_cast<std::size_t>(e - p));
    scratch.assign(p, q);
    for (; q < e; ++q)
        if (*q != ' ') scratch.push_back(*q);
    return scratch;
}

ByteCounts count_bytes(const StringTable& raw, int rows) {
    ByteCounts counts{};
    for (int r = 1; r < raw.RowCount() && r <= rows; ++r)
        for (char c : raw.Cell(0, r)) ++counts[static_cast<unsigned char>(c)];
    return counts;
}

bool KeyBytes::add(unsigned char b) {
    if (is_key_[b]) return true;
    if (size_ == kMax) return false;
    // The new key fills every lane from its own to the last, so the lanes
    // past the last key repeat it and compare as it does.
    for (std::size_t lane = size_; lane < kMax; ++lane)
        for (int i = 0; i < 16; ++i) keys_[lane][i] = b;
    ++size_;
    is_key_[b] = true;
    while (is_key_[pad_]) ++pad_;
    return true;
}

void MultiFind::add(std::string_view text, unsigned tag) {
    if (text.empty()) return;
    texts_.emplace_back(std::string(text), tag);
    keyed_ = false;
}

void MultiFind::choose_keys() {
    groups_.clear();
    loose_.clear();
    group_at_.fill(0);
    keys_ = KeyBytes();
    all_tags_ = 0;
    // A byte may key a text when the lines hold it at most this many times
    // more often than the text's rarest byte: a key costs about a test per
    // sixteen bytes of the file, each line holding its byte a compare of a
    // few dozen instructions.
    std::uint64_t total = 0;
    for (const std::uint32_t c : counts_) total += c;
    const std::uint64_t slack = total / 512;
    // By text: the bytes that may key it, each once.
    std::vector<std::string> usable(texts_.size());
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const std::string& text = texts_[i].first;
        std::uint32_t rarest = counts_[byte(text[0])];
        for (char c : text) rarest = std::min(rarest, counts_[byte(c)]);
        for (char c : text)
            if (counts_[byte(c)] <= rarest + slack && usable[i].find(c) == std::string::npos)
                usable[i] += c;
    }
    const auto file = [&](std::size_t i, char key) {
        const auto& [text, tag] = texts_[i];
        Group& g = groups_[group_at_[byte(key)] - 1];
        g.texts.push_back({text, text.find(key), tag});
        g.tags |= tag;
    };
    // Greedily, the byte that may key the most texts not keyed yet (the
    // rarer of two that key as many), until every text has a key or the
    // keys run out.
    std::vector<bool> keyed(texts_.size(), false);
    std::size_t left = texts_.size();
    while (left > 0 && keys_.size() < KeyBytes::kMax) {
        std::array<std::uint32_t, 256> keys_texts{};
        for (std::size_t i = 0; i < texts_.size(); ++i)
            if (!keyed[i])
                for (char c : usable[i]) ++keys_texts[byte(c)];
        std::size_t best = 0;
        for (std::size_t b = 1; b < 256; ++b)
            if (keys_texts[b] > keys_texts[best] ||
                (keys_texts[b] == keys_texts[best] && counts_[b] < counts_[best]))
                best = b;
        keys_.add(static_cast<unsigned char>(best));
        groups_.push_back({static_cast<char>(best), {}, 0});
        group_at_[best] = static_cast<std::uint8_t>(groups_.size());
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            if (keyed[i] || usable[i].find(static_cast<char>(best)) == std::string::npos) continue;
            file(i, static_cast<char>(best));
            keyed[i] = true;
            --left;
        }
    }
    // Out of keys: a text takes a key in use that it holds, else it is
    // searched for on its own.
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        all_tags_ |= texts_[i].second;
        if (keyed[i]) continue;
        const std::string& text = texts_[i].first;
        const auto held =
            std::find_if(text.begin(), text.end(), [&](char c) { return group_at_[byte(c)] != 0; });
        if (held != text.end())
            file(i, *held);
        else
            loose_.push_back({text, 0, texts_[i].second});
    }
    one_ = loose_.empty() && groups_.size() == 1 && groups_[0].texts.size() == 1;
    keyed_ = true;
}

PrefixList::PrefixList(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        if (t.empty()) continue;
        Text entry{t, static_cast<std::uint32_t>(i), 0, 0};
        const std::size_t n = t.size() < 8 ? t.size() : 8;
        std::memcpy(&entry.head, t.data(), n);
        entry.mask = n == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * n)) - 1;
        groups_[static_cast<unsigned char>(t.front())].push_back(std::move(entry));
    }
}

} // namespace kavro
