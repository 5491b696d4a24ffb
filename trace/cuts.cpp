/*
 * Cuts fields out of one trace line using 1-based Pos/Copy positions, where a position of 0 means
 * "not found". The free functions make each cut from scratch. LineCuts holds one line and
 * remembers each cut, keyed on the arguments it was asked with, so the several analyses run over a
 * line find each position or field only once. event_name reuses identifier_position's cached
 * result rather than searching again.
 */
#include "trace/cuts.h"

#include "core/text.h"

namespace kavro {

namespace {
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

bool passes_indicator(std::string_view line, std::string_view indicator) {
    return BeginsWith(line, indicator);
}

bool passes_identifier(std::string_view line, std::string_view identifier) {
    return Contains(line, identifier);
}

// Returns the 1-based position of the first occurrence not preceded by a word character, or 0; for
// "cr=" in "c=1,cr=5" the match after ',' gives 5, while in "xcr=" the occurrence is skipped.
int rule_position(std::string_view rule, std::string_view line) {
    if (rule.empty()) return 0;
    // The search starts at the second character: an occurrence at the start
    // of the line never counts.
    for (auto at = find_text(line, rule, 1); at != std::string_view::npos;
         at = find_text(line, rule, at + 1))
        if (!is_word_char(line[at - 1])) return static_cast<int>(at) + 1;
    return 0;
}

// From '#' through the first ':', so "WAIT #3: nam" gives "#3:".
std::string_view cursor_reference(std::string_view line) {
    const int h = Pos("#", line);
    const int c = Pos(":", line);
    return Copy(line, h, c - h + 1);
}

std::string_view drop_front(std::string_view text, long long n) {
    if (n <= 0) return text;
    return Copy(text, n + 1, Length(text));
}

std::string_view cut_before(std::string_view text, int p) {
    if (p < 1) return text;
    return Copy(text, 1, p - 1);
}

std::string_view event_name(std::string_view line, std::string_view identifier,
                            std::string_view container) {
    return event_name_at(line, Pos(identifier, line), identifier, container);
}

// With identifier "nam=" and a quote as container, "WAIT #3: nam='db file' ela=1" gives db file; a
// missing container makes both cuts leave the text unchanged.
std::string_view event_name_at(std::string_view line, int at, std::string_view identifier,
                               std::string_view container) {
    std::string_view e = Copy(line, static_cast<long long>(at) + Length(identifier), Length(line));
    // Through the first character of the first container occurrence, then up
    // to the next occurrence.
    e = drop_front(e, Pos(container, e));
    return cut_before(e, Pos(container, e));
}

std::string_view rule_value(std::string_view line, int position, std::string_view rule,
                            std::string_view separator) {
    // Looks only at the 20 characters after the rule, so "ela= 123 p1=0" with separator " " gives
    // "123".
    std::string_view v = TrimLeft(Copy(line, static_cast<long long>(position) + Length(rule), 20));
    return cut_before(v, Pos(separator, v));
}

std::string_view line_time(std::string_view line) {
    return Copy(line, static_cast<long long>(Pos("tim=", line)) + 4, Length(line));
}

int LineCuts::identifier_position(std::string_view identifier) {
    // Recomputed only when asked about a different identifier; an empty identifier gives 0, so
    // passes_identifier is false for it.
    if (!identifier_known_ || !same_text(identifier, identifier_)) {
        // As passes_identifier and event_name would each find it.
        identifier_pos_ = identifier.empty() ? 0 : Pos(identifier, line_);
        identifier_ = identifier;
        identifier_known_ = true;
    }
    return identifier_pos_;
}

bool LineCuts::passes_identifier(std::string_view identifier) {
    return identifier_position(identifier) > 0;
}

int LineCuts::rule_position(std::string_view rule) {
    // A linear lookup over the rules already asked on this line; a repeated rule returns its
    // stored position.
    for (int i = 0; i < rules_known_; ++i)
        if (same_text(rules_[i], rule)) return rule_positions_[i];
    const int p = kavro::rule_position(rule, line_);
    // Past the last slot the oldest rule makes room; the usual rules are
    // far fewer.
    const int slot = rules_known_ < kRules ? rules_known_++ : 0;
    rules_[slot] = rule;
    rule_positions_[slot] = p;
    return p;
}

std::string_view LineCuts::cursor_reference() {
    if (!cursor_known_) {
        cursor_ = kavro::cursor_reference(line_);
        cursor_known_ = true;
    }
    return cursor_;
}

std::string_view LineCuts::event_name(std::string_view identifier, std::string_view container) {
    // Keyed on both identifier and container; the identifier's position comes from the cache
    // identifier_position shares with passes_identifier.
    if (!event_known_ || !same_text(identifier, event_identifier_) ||
        !same_text(container, event_container_)) {
        event_ = event_name_at(line_, identifier_position(identifier), identifier, container);
        event_identifier_ = identifier;
        event_container_ = container;
        event_known_ = true;
    }
    return event_;
}

std::string_view LineCuts::line_time() {
    if (!time_known_) {
        time_ = kavro::line_time(line_);
        time_known_ = true;
    }
    return time_;
}

} // namespace kavro
