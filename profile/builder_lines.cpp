// The profile builder's one pass over the lines: what each line form adds
// to the sums.
#include "profile/builder_state.h"

#include <algorithm>

namespace kavro::profile {

using forms::Form;

// Interns a session ID. Indexes only ever grow, so one stays valid for the whole pass. The map
// owns its own copy of the ID text.
std::uint32_t Builder::State::session_for(std::string_view id) {
    if (auto it = session_ids.find(id); it != session_ids.end()) return it->second;
    const auto n = static_cast<std::uint32_t>(sessions.size());
    sessions.emplace_back().id = std::string(id);
    session_ids.emplace(std::string(id), n);
    return n;
}

// Same interning for statement keys. Each key maps to exactly one statement for the whole pass.
std::uint32_t Builder::State::statement_for(std::string_view key) {
    if (auto it = statement_ids.find(key); it != statement_ids.end()) return it->second;
    const auto n = static_cast<std::uint32_t>(statements.size());
    statements.emplace_back().s.key = std::string(key);
    statement_ids.emplace(std::string(key), n);
    return n;
}

// The statement cursor #N of this session belongs to; kNone for #0.
std::uint32_t Builder::State::cursor_statement(std::int64_t cursor) {
    // A cursor met before any header gets a placeholder statement keyed "#N", for example "#7".
    // That key is global, so cursor 7 in two sessions shares one such statement.
    if (cursor == 0) return kNone;
    auto& map = sessions[session].cursors;
    if (auto it = map.find(cursor); it != map.end()) return it->second;
    const std::uint32_t st = statement_for("#" + std::to_string(cursor));
    map.emplace(cursor, st);
    return st;
}

// The statement of the cursor without making one for it.
std::optional<std::string> Builder::State::cursor_key(std::int64_t cursor) {
    // Gives the key an error would be filed under, without adding a statement for an unknown
    // cursor.
    if (cursor == 0) return std::nullopt;
    auto& map = sessions[session].cursors;
    if (auto it = map.find(cursor); it != map.end()) return statements[it->second].s.key;
    return "#" + std::to_string(cursor);
}

std::uint32_t Builder::State::event_for(std::string_view name) {
    // Consecutive waits often name the same event, so the last event is checked before the map.
    if (last_event != kNone && events[last_event].name == name) return last_event;
    auto it = event_ids.find(name);
    if (it == event_ids.end()) {
        const auto n = static_cast<std::uint32_t>(events.size());
        events.emplace_back().name = std::string(name);
        it = event_ids.emplace(std::string(name), n).first;
    }
    return last_event = it->second;
}

void Builder::State::ignore(std::string_view line) {
    ++ignored;
    // Every failed line is counted, but only the first kIgnoredKept are kept, each cut to 200
    // characters.
    if (ignored_kept.size() < kIgnoredKept)
        ignored_kept.push_back({line_no, std::string(line.substr(0, 200))});
}

// A line that spans [start, end] of the current session.
void Builder::State::timed(std::int64_t start, std::int64_t end) {
    SessionState& ss = sessions[session];
    if (!ss.timed) {
        ss.timed = true;
        ss.first = start;
        ss.last = end;
        ss.latest_end = end;
        return;
    }
    // The gap is measured from the latest end of any earlier line of the session. With latest_end
    // 1000 and start 5000, a gap of 4000 is recorded if it exceeds kGapThreshold.
    if (const std::int64_t gap = difference(start, ss.latest_end); gap > kGapThreshold) {
        gaps.push_back({session, ss.latest_end, gap});
        // Trimming whenever the list passes 4096 keeps it bounded; finish() trims once more at the
        // end.
        if (gaps.size() > 4096) trim_gaps();
    }
    // Taking the maximum means a short line that ends inside an earlier long one does not pull the
    // end back.
    ss.latest_end = std::max(ss.latest_end, end);
    ss.first = std::min(ss.first, start);
    ss.last = std::max(ss.last, end);
}

void Builder::State::trim_gaps() {
    std::sort(gaps.begin(), gaps.end(), [](const GapState& a, const GapState& b) {
        return std::tie(b.time, a.after, a.session) < std::tie(a.time, b.after, b.session);
    });
    if (gaps.size() > kGapsKept) gaps.resize(kGapsKept);
}

void Builder::State::top_level(PendingCalls::Resolved r) {
    cpu = sum(cpu, r.top_cpu);
    cpu_calls = sum(cpu_calls, r.top_count);
}

void Builder::State::call(const forms::CallLine& c, int kind, bool lob) {
    // A call outside the window adds nothing, neither its time nor its nesting.
    if (!window.contains(c.tim)) return;
    const std::int64_t start = difference(c.tim, c.e);
    timed(start, c.tim);

    // Nesting: this call claims the pending calls of greater depth.
    auto& pending = sessions[session].pending;
    // The pending lists sit in a map ordered by depth. Each list deeper than this call is resolved
    // against this call's start, and what it reports as top-level goes to the totals before the
    // list is erased.
    for (auto it = pending.upper_bound(c.dep); it != pending.end();)
        top_level(it->second.resolve(start)), it = pending.erase(it);
    // A call at depth 0 or below has no parent, so its CPU counts at once.
    if (c.dep <= 0) {
        cpu = sum(cpu, c.c);
        ++cpu_calls;
    } else {
        pending[c.dep].add(c.tim, c.c);
    }

    // LOB calls count toward CPU and session time but toward no statement.
    if (lob) return;
    const std::uint32_t st = cursor_statement(c.cursor);
    if (st == kNone) return;
    Statement& s = statements[st].s;
    CallSums& k = s.calls[static_cast<std::size_t>(kind)];
    ++k.count;
    k.c = sum(k.c, c.c);
    k.e = sum(k.e, c.e);
    k.p = sum(k.p, c.p);
    k.cr = sum(k.cr, c.cr);
    k.cu = sum(k.cu, c.cu);
    k.mis = sum(k.mis, c.mis);
    k.r = sum(k.r, c.r);
    // Elapsed adds e over every call kind; finish() orders statements by it.
    s.elapsed = sum(s.elapsed, c.e);
}

void Builder::State::wait(const forms::WaitLine& w) {
    // A wait without tim cannot be placed in time, so it counts only when there is no window.
    if (w.tim) {
        if (!window.contains(*w.tim)) return;
        timed(difference(*w.tim, w.ela), *w.tim);
    } else if (!window.empty()) {
        return;
    }
    const std::uint32_t ev = event_for(w.event);
    EventState& e = events[ev];
    e.sums.add(w.ela);
    Bucket& b = e.buckets[static_cast<std::size_t>(bucket_of(w.ela))];
    ++b.count;
    b.time = sum(b.time, w.ela);
    if (const std::uint32_t st = cursor_statement(w.cursor); st != kNone)
        statement_waits[std::uint64_t(st) << 32 | ev].add(w.ela);
    // Waits whose object number is negative or 4294967295 are counted only per event, never per
    // object.
    if (w.obj && *w.obj >= 0 && *w.obj != 4294967295LL) {
        WaitSums& o = objects[{*w.obj, ev}];
        ++o.count;
        o.time = sum(o.time, w.ela);
    }
}

void Builder::State::header(const forms::HeaderLine& h) {
    // The key prefers the sqlid, then "hv:" with the hash value (hv 123 gives "hv:123"), then "#"
    // with the cursor number.
    std::string key;
    if (h.sqlid && !h.sqlid->empty())
        key = std::string(*h.sqlid);
    else if (h.hv)
        key = "hv:" + std::to_string(*h.hv);
    else
        key = "#" + std::to_string(h.cursor);
    const std::uint32_t st = statement_for(key);
    // A header rebinds the cursor, so later calls on it in this session go to this statement.
    sessions[session].cursors[h.cursor] = st;
    Statement& s = statements[st].s;
    // A parse counts when its tim is in the window, or when it has no tim and there is no window.
    if (h.tim ? window.contains(*h.tim) : window.empty()) ++s.parses;
    if (!s.sqlid && h.sqlid && !h.sqlid->empty()) s.sqlid = std::string(*h.sqlid);
    if (!s.hv && h.hv) s.hv = h.hv;
    if (!s.dep && h.dep) s.dep = h.dep;
    in_text = true;
    text.clear();
    // Only the first header of a statement gathers its text. The empty string marks the text as
    // taken, and later headers skip their text lines up to END OF STMT.
    text_statement = s.text ? kNone : st;
    if (text_statement != kNone) s.text = std::string();
}

void Builder::State::text_line(std::string_view line) {
    if (line == "END OF STMT") {
        in_text = false;
        if (text_statement != kNone) statements[text_statement].s.text = std::move(text);
        text_statement = kNone;
        text = std::string();
        return;
    }
    if (text_statement == kNone) return;
    // text_lines is reset before each header, so the text's lines are joined by newlines with none
    // before the first.
    if (text_lines++ > 0) text.push_back('\n');
    text.append(line);
}

void Builder::State::error(const forms::ErrorLine& e, bool parse) {
    if (!window.contains(e.tim)) return;
    timed(e.tim, e.tim);
    std::optional<std::string> key;
    // Parse errors are filed without a statement key.
    if (!parse) key = cursor_key(e.cursor);
    ++errors[{parse ? 1 : 0, e.err, std::move(key)}];
}

void Builder::State::xctend(const forms::XctendLine& x) {
    if (!window.contains(x.tim)) return;
    timed(x.tim, x.tim);
    // Any rlbk other than 1 counts as a commit.
    if (x.rlbk == 1)
        ++transactions.rollbacks;
    else
        ++transactions.commits;
    if (x.rd_only == 1) ++transactions.read_only;
}

void Builder::State::stat(const forms::StatLine& st) {
    if (st.cursor == 0) return;
    auto& map = sessions[session].cursors;
    const auto it = map.find(st.cursor);
    if (it == map.end()) return;
    StatementState& s = statements[it->second];
    if (s.plan_done) return;
    // A plan row whose id is not above the last one kept starts a repeat of the plan, so
    // collection stops there. Ids 1, 2, 3 and then 1 end the plan at three rows.
    if (!s.s.plan.empty() && st.id <= s.plan_last_id) {
        s.plan_done = true;
        return;
    }
    if (s.s.plan.size() >= kPlanRowsKept) return;
    s.plan_last_id = st.id;
    s.s.plan.push_back({st.id, st.pid, st.pos, st.obj, st.cnt, std::string(st.op)});
}

void Builder::State::line(std::string_view line) {
    ++line_no;
    // Inside a statement text, lines are never classified. When no statement is gathering the
    // text, only END OF STMT has any effect.
    if (in_text) {
        if (text_statement != kNone || line == "END OF STMT") text_line(line);
        return;
    }
    int kind = 0;
    const Form form = forms::classify(line, kind);
    switch (form) {
    case Form::Other:
        break;
    case Form::Header: {
        forms::HeaderLine h;
        if (forms::read_header(line, h)) {
            // The line counter is reset only when the header is read; a failed header is ignored
            // and the counter keeps its value.
            text_lines = 0;
            header(h);
        } else {
            ignore(line);
        }
        break;
    }
    case Form::Call:
    case Form::Lob: {
        forms::CallLine c;
        if (forms::read_call(line, form, c))
            call(c, kind, form == Form::Lob);
        else
            ignore(line);
        break;
    }
    case Form::Wait: {
        forms::WaitLine w;
        if (forms::read_wait(line, w))
            wait(w);
        else
            ignore(line);
        break;
    }
    case Form::Error:
    case Form::ParseError: {
        forms::ErrorLine e;
        if (forms::read_error(line, form, e))
            error(e, form == Form::ParseError);
        else
            ignore(line);
        break;
    }
    case Form::Xctend: {
        forms::XctendLine x;
        if (forms::read_xctend(line, x))
            xctend(x);
        else
            ignore(line);
        break;
    }
    case Form::Session: {
        std::string_view id;
        if (forms::read_session(line, id))
            session = session_for(id);
        else
            ignore(line);
        break;
    }
    case Form::Star: {
        std::string_view wall;
        // Only the first clock line is read. The return skips the pairing below, so its own tim is
        // never used.
        if (!clock_seen && forms::read_clock(line, wall)) {
            clock_seen = true;
            clock.wall = std::string(wall);
            return; // its own tim= does not pair with it
        }
        break;
    }
    case Form::Stat: {
        forms::StatLine st;
        if (forms::read_stat(line, st)) stat(st);
        break;
    }
    }
    // The first tim on any later line pairs with the clock, whatever its form, even one that was
    // ignored.
    if (clock_seen && !clock_paired) {
        if (auto t = forms::first_tim(line)) {
            clock.tim = t;
            clock_paired = true;
        }
    }
}

} // namespace kavro::profile
