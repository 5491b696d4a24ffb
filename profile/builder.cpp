// The profile builder: one pass over the lines, sums only; the profile is
// made from the sums at the end.
#include "profile/builder_state.h"

#include <algorithm>
#include <tuple>

namespace kavro::profile {

// Builds the profile from the sums alone. It moves the kept ignored lines, the statement texts and
// the statements out of the state.
Profile Builder::State::finish() {
    Profile p;
    p.lines = line_no;
    p.ignored_lines = ignored;
    p.ignored = std::move(ignored_kept);
    // A statement whose text was still being gathered when the lines ran out keeps what had been
    // gathered so far.
    if (in_text && text_statement != kNone) statements[text_statement].s.text = std::move(text);

    // Calls no smaller depth claimed are top-level.
    for (SessionState& ss : sessions)
        for (auto& [depth, list] : ss.pending) top_level(list.release());
    // Read only after every pending list has gone through top_level, which adds their top-level
    // CPU and call count to cpu and cpu_calls.
    p.cpu = cpu;
    p.cpu_calls = cpu_calls;

    // Only sessions with at least one timed line count. Response time adds each session's last
    // minus first, so overlapping sessions both count in full: [0,10] and [5,20] give 25, with
    // first 0 and last 20.
    for (const SessionState& ss : sessions) {
        if (!ss.timed) continue;
        p.sessions.push_back({ss.id, ss.first, ss.last});
        p.response_time = sum(p.response_time, difference(ss.last, ss.first));
        p.first = p.first ? std::min(*p.first, ss.first) : ss.first;
        p.last = p.last ? std::max(*p.last, ss.last) : ss.last;
    }
    if (clock_seen) p.clock = clock;

    p.components.push_back({"CPU", cpu, cpu_calls, std::nullopt, std::nullopt});
    for (const EventState& e : events) {
        p.wait_time = sum(p.wait_time, e.sums.time);
        p.components.push_back(
            {e.name, e.sums.time, e.sums.count, e.sums.max, is_idle_event(e.name)});
    }
    // Response time minus CPU minus waits. With response 100, CPU 30 and waits 50, the result is
    // 20.
    p.unaccounted = difference(difference(p.response_time, cpu), p.wait_time);
    p.components.push_back(
        {"unaccounted-for", p.unaccounted, std::nullopt, std::nullopt, std::nullopt});
    // Largest time first; equal times are ordered by name.
    std::sort(p.components.begin(), p.components.end(), [](const Component& a, const Component& b) {
        return a.time != b.time ? a.time > b.time : a.name < b.name;
    });

    // The key holds the statement index in its high 32 bits and the event index in its low 32
    // bits, as wait() builds it. Statement 2 and event 5 give (2 << 32) | 5.
    for (auto& [k, w] : statement_waits) {
        Statement& s = statements[static_cast<std::size_t>(k >> 32)].s;
        s.waits.push_back({events[static_cast<std::size_t>(k & 0xFFFFFFFFu)].name, w});
    }
    statement_waits.clear();
    p.statements.reserve(statements.size());
    for (StatementState& st : statements) {
        Statement& s = st.s;
        // A statement counts as used if it had a parse, a wait or a call with a nonzero count.
        bool used = s.parses > 0 || !s.waits.empty();
        for (const CallSums& c : s.calls) used = used || c.count > 0;
        // Outside a window every statement met is listed; inside one, those
        // with something in it.
        if (!used && !window.empty()) continue;
        std::sort(s.waits.begin(), s.waits.end(), [](const EventWaits& a, const EventWaits& b) {
            return a.sums.time != b.sums.time ? a.sums.time > b.sums.time : a.event < b.event;
        });
        p.statements.push_back(std::move(s));
    }
    // Most elapsed first, then by key.
    std::sort(p.statements.begin(), p.statements.end(), [](const Statement& a, const Statement& b) {
        return a.elapsed != b.elapsed ? a.elapsed > b.elapsed : a.key < b.key;
    });

    for (const auto& [k, w] : objects)
        p.objects.push_back({k.first, events[k.second].name, w.count, w.time});
    std::sort(p.objects.begin(), p.objects.end(), [](const ObjectWaits& a, const ObjectWaits& b) {
        // Comparing b.time with a.time puts the largest time first; ties go by object, then by
        // event, both ascending.
        return std::tie(b.time, a.obj, a.event) < std::tie(a.time, b.obj, b.event);
    });

    for (const EventState& e : events) {
        Histogram h{e.name, {}};
        for (int i = 0; i < kBuckets; ++i) {
            const Bucket& b = e.buckets[static_cast<std::size_t>(i)];
            if (b.count == 0) continue;
            // Bucket 0 is reported as [0, 1) and bucket i as [2^(i-1), 2^i), so bucket 4 is [8,
            // 16). Bucket 63 ends at INT64_MAX, since shifting 1 by 63 would overflow.
            const std::int64_t lo = i == 0 ? 0 : std::int64_t(1) << (i - 1);
            const std::int64_t hi = i == 0 ? 1 : (i == 63 ? INT64_MAX : std::int64_t(1) << i);
            h.buckets.push_back({lo, hi, b.count, b.time});
        }
        p.histograms.push_back(std::move(h));
    }
    std::sort(p.histograms.begin(), p.histograms.end(),
              [](const Histogram& a, const Histogram& b) { return a.event < b.event; });

    p.transactions = transactions;
    for (auto& [k, n] : errors)
        p.errors.push_back(
            {std::get<0>(k) ? "PARSE ERROR" : "ERROR", std::get<1>(k), std::get<2>(k), n});
    // Most frequent first; ties go by kind, error number and key.
    std::stable_sort(p.errors.begin(), p.errors.end(),
                     [](const ErrorCount& a, const ErrorCount& b) {
                         if (a.count != b.count) return a.count > b.count;
                         return std::tie(a.kind, a.err, a.key) < std::tie(b.kind, b.err, b.key);
                     });

    // Sorts the gaps and keeps the largest kGapsKept.
    trim_gaps();
    // Each gap stores a session index, which becomes the session's ID here.
    for (const GapState& g : gaps) p.gaps.push_back({sessions[g.session].id, g.after, g.time});
    return p;
}

// The state sits behind a unique_ptr. The destructor is defaulted in this file, where State is a
// complete type.
Builder::Builder(Window window) : s_(std::make_unique<State>()) {
    s_->window = window;
}
Builder::~Builder() = default;

void Builder::add_line(std::string_view line) {
    s_->line(line);
}

Profile Builder::finish() {
    return s_->finish();
}

} // namespace kavro::profile
