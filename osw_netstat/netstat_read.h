#pragma once

// The reading half of the netstat analysis: the raw lines of nets_trace_grid
// into counter records, one for each row whose wording begins with a text of
// the metric rules (tracerules_grid6), with the snapshot label and protocol
// header in force there. Reads the raw lines and the rules, writes nothing;
// the records' texts point into the raw lines, which do not change while
// they are read.

#include "config/rules_page.h"
#include "core/fast_text.h"
#include "core/string_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kavro {

// The protocol headers that open a block of counters. The lower-case ones
// are what AIX and the other Unix systems write; Linux writes its own
// capitalised headers, and without them every Linux counter would lose its
// protocol and the same wording under two protocols would be mixed into one
// metric.
inline constexpr std::array<std::string_view, 17> kNetstatProtocolHeaders = {
    "icmp:",  "igmp:",     "tcp:",     "udp:", "ip:",  "ipv6:",    "icmpv6:", //
    "Ip:",    "Icmp:",     "IcmpMsg:", "Tcp:", "Udp:", "UdpLite:", "TcpExt:",
    "IpExt:", "MPTcpExt:", "Sctp:"};

// One counter: a row of nets_raw to be.
struct NetstatRecord {
    std::uint32_t label;     // the snapshot label in force, in its batch's labels
    std::string_view number; // the counter's Total
    int row;                 // the raw row it was read from
    // The rule it matched, by its place in NetstatReader::rule_texts(), and
    // the protocol header in force, 1 + its place in kNetstatProtocolHeaders
    // (0 before the first).
    std::uint32_t rule;
    std::uint32_t header;
};

struct NetstatBatch {
    std::vector<NetstatRecord> records;
    // The snapshot labels in force over the batch's rows, each a piece of
    // its marker line ("--" before the first marker): the first is the one
    // in force when the batch begins.
    std::vector<TextRef> labels;
    int first = 1, end = 1; // the raw rows read for them, [first, end)
};

class NetstatReader {
public:
    // Raw rows from 1 to the last row of `raw`; the snapshot marker is
    // nets_start's text, the rules tracerules_grid6's.
    NetstatReader(const StringTable& raw, const TraceRulesPage& rules);

    // The records of the next rows; whether rows are left after them.
    bool read(NetstatBatch& batch);
    // How many reads it takes to read every row, the first included.
    int batches() const;

    // The rule texts that can match (an empty one occurs nowhere), in table
    // order: what a record's `rule` counts in.
    const std::vector<std::string>& rule_texts() const { return texts_; }

private:
    const StringTable& raw_;
    std::vector<std::string_view> rows_; // the texts of the rows being read
    std::vector<std::string> texts_;
    PrefixList rules_;
    MultiFind marker_;
    // What is in force after the rows read so far.
    TextRef label_{"--"};
    std::uint32_t header_ = 0;
    int next_ = 1;
};

} // namespace kavro
