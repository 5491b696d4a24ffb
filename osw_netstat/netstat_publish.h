#pragma once

// The publishing half of the netstat analysis: finished counter records into
// the rows of nets_raw, each under its metric key (the protocol header in
// force, then the rule text), and the keys new to net_combo into its
// entries.

#include "core/hash.h"
#include "osw_netstat/netstat_page.h"
#include "osw_netstat/netstat_read.h"
#include "osw_netstat/netstat_view.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

class NetstatPublisher {
public:
    // Expects nets_raw emptied, as the analysis leaves it before reading.
    // The keys are built from `reader`'s rule texts, which it must keep
    // while this publishes. The rows of the key the selector will show
    // after finish() go to `view` as they are written.
    NetstatPublisher(NetstatPage& page, const NetstatReader& reader, LiveMetricView& view);

    // Every record becomes a row of nets_raw. Progress is reported for
    // each: a cancel stops the rows at the record it came at.
    void publish(const NetstatBatch& batch);

    // After the last batch: the table trimmed, the keys the selector does
    // not hold yet added to it in order of first occurrence, and its first
    // entry selected (without its change action).
    void finish();

private:
    NetstatPage& page_;
    const std::vector<std::string>& texts_;
    const std::uint64_t total_rows_;
    // The distinct keys in order of first occurrence. There are at most
    // (headers + 1) x rules of them: each is built and looked up the first
    // time a record needs it, and found by the header's and the rule's
    // places after that.
    TextPool keys_;
    std::vector<std::uint32_t> key_id_;
    // By key: its text made ready for nets_raw's Metric column.
    std::vector<StringTable::PreparedCell> key_cells_;
    // The snapshot label of the last record, made ready for the Time column.
    std::string_view label_;
    StringTable::PreparedCell label_cell_;
    std::string key_text_;
    // The selector will show its first entry: the one it holds now, or with
    // none the first key of the rows. Its rows go to the view as they are
    // written, so that the view needs no second pass over every row.
    LiveMetricView& view_;
    bool shows_first_key_;
    std::string shown_text_;
    std::uint32_t shown_key_;
};

} // namespace kavro
