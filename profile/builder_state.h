// What the profile builder keeps while it reads: shared by its pass over
// the lines (builder_lines.cpp) and the profile made from the sums
// (builder.cpp).
#pragma once

#include "profile/line_forms.h"
#include "profile/pending_calls.h"
#include "profile/profile.h"

#include "core/hash.h"

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace kavro::profile {

inline constexpr std::size_t kIgnoredKept = 10;
inline constexpr std::size_t kGapsKept = 10;
// In microseconds, like every trace time, so this is one second.
inline constexpr std::int64_t kGapThreshold = 1'000'000;
inline constexpr std::size_t kPlanRowsKept = 2000;
// Marks "no index" for last_event and text_statement.
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// bucket_of returns 0 to 63 for any int64, so 64 buckets cover every ela.
inline constexpr int kBuckets = 64;

// Kept per session and found through session_ids. pending keeps one PendingCalls per depth,
// ordered by depth because it is a std::map.
struct SessionState {
    std::string id;
    bool timed = false;
    std::int64_t first = 0, last = 0;
    std::int64_t latest_end = 0;                             // of the timed lines read so far
    std::unordered_map<std::int64_t, std::uint32_t> cursors; // cursor -> statement
    std::map<std::int64_t, PendingCalls> pending;            // by depth
};

struct EventState {
    std::string name;
    WaitSums sums;
    std::array<Bucket, kBuckets> buckets{};
};

struct StatementState {
    Statement s;
    bool plan_done = false;
    std::int64_t plan_last_id = 0;
};

// session is an index into State::sessions, where Gap holds the id text.
struct GapState {
    std::uint32_t session;
    std::int64_t after, time;
};

// std::hash has no specialisation for pairs. The int64's 8 bytes go through hash_text, and the
// uint32 is multiplied by an odd 64-bit constant to spread it into the high bits before the XOR.
struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::uint32_t>& k) const noexcept {
        return static_cast<std::size_t>(
            hash_text(std::string_view(reinterpret_cast<const char*>(&k.first), 8)) ^
            (std::uint64_t(k.second) * 0x9E3779B97F4A7C15ull));
    }
};

// Bucket n holds ela from 2^(n-1) to 2^n - 1, and anything at or below zero goes to bucket 0. For
// example, 1000 has bit width 10, so it lands in the 512 to 1023 bucket.
inline int bucket_of(std::int64_t ela) {
    return ela <= 0 ? 0 : std::bit_width(static_cast<std::uint64_t>(ela));
}

// Builder keeps all of this behind its pointer. Sessions, statements and events are vectors
// indexed by the uint32 their TextMap gives each text, so the other maps key by those indexes.
struct Builder::State {
    Window window;
    std::uint64_t line_no = 0;
    std::uint64_t ignored = 0;
    std::vector<IgnoredLine> ignored_kept;

    std::vector<SessionState> sessions;
    TextMap<std::uint32_t> session_ids;
    std::uint32_t session = 0;

    std::vector<StatementState> statements;
    TextMap<std::uint32_t> statement_ids;

    std::vector<EventState> events;
    TextMap<std::uint32_t> event_ids;
    std::uint32_t last_event = kNone;

    // For example, statement 2 and event 5 give the key 0x0000000200000005.
    std::unordered_map<std::uint64_t, WaitSums> statement_waits; // statement << 32 | event
    std::unordered_map<std::pair<std::int64_t, std::uint32_t>, WaitSums, PairHash> objects;
    // std::map keeps the error keys ordered, so their iteration order does not depend on hashing.
    std::map<std::tuple<int, std::int64_t, std::optional<std::string>>, std::int64_t> errors;
    std::vector<GapState> gaps;
    Transactions transactions;

    std::int64_t cpu = 0, cpu_calls = 0;

    bool in_text = false;
    std::uint32_t text_statement = kNone; // whose text is being read, when first
    std::string text;

    bool clock_seen = false;
    bool clock_paired = false;
    Clock clock;

    std::uint64_t text_lines = 0; // of the statement text being read

    // Session 0 is the one with the empty id, so lines before any session line still have a
    // session, matching session = 0.
    State() { session_for(""); }

    std::uint32_t session_for(std::string_view id);
    std::uint32_t statement_for(std::string_view key);
    std::uint32_t cursor_statement(std::int64_t cursor);
    std::optional<std::string> cursor_key(std::int64_t cursor);
    std::uint32_t event_for(std::string_view name);
    void ignore(std::string_view line);
    void timed(std::int64_t start, std::int64_t end);
    void trim_gaps();
    void top_level(PendingCalls::Resolved r);
    void call(const forms::CallLine& c, int kind, bool lob);
    void wait(const forms::WaitLine& w);
    void header(const forms::HeaderLine& h);
    void text_line(std::string_view line);
    void error(const forms::ErrorLine& e, bool parse);
    void xctend(const forms::XctendLine& x);
    void stat(const forms::StatLine& st);
    void line(std::string_view line);

    Profile finish();
};

} // namespace kavro::profile
