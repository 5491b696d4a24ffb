// NetstatReader on its own: the records it hands over batch by batch.
#include "osw_netstat/netstat_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavro;

// Rows enough for three batches, each counter's number its own raw row:
// every record names the row it was read from, the batches follow each
// other without a gap or overlap, and a batch's first records take the
// label and header of the rows before it.
TEST(NetstatReader, RecordsNameTheirRawRowsAcrossBatches) {
    StringTable raw(1);
    int row = 1;
    std::vector<int> counter_rows;
    std::vector<std::string> labels;
    std::vector<std::string> headers;
    for (int s = 0; row < 80000; ++s) {
        const std::string time = std::to_string(10 + s / 3600) + ":" +
                                 std::to_string(10 + s / 60 % 50) + ":" +
                                 std::to_string(10 + s % 50);
        raw.AppendLine("zzz ***Mon Jun 6 " + time + " CDT 2016");
        raw.AppendLine(s % 3 == 0 ? "Tcp:" : "Udp:");
        raw.AppendLine("    4 with invalid addresses");
        raw.AppendLine("    " + std::to_string(row + 3) + " packets received");
        counter_rows.push_back(row + 3);
        labels.push_back("***Mon Jun 6 " + time);
        headers.push_back(s % 3 == 0 ? "Tcp:" : "Udp:");
        row += 4;
    }
    TraceRulesPage rules;
    rules.tracerules_grid6.AppendRow({""});
    rules.tracerules_grid6.AppendRow({"packets received"});
    rules.tracerules_grid6.TrimTable();

    NetstatReader reader(raw, rules);
    ASSERT_EQ(reader.rule_texts(), std::vector<std::string>{"packets received"});
    NetstatBatch batch;
    std::size_t n = 0;
    int batches = 0;
    int next = 1;
    bool more = true;
    while (more) {
        more = reader.read(batch);
        ++batches;
        EXPECT_EQ(batch.first, next);
        ASSERT_GE(batch.end, batch.first);
        next = batch.end;
        for (const NetstatRecord& rec : batch.records) {
            ASSERT_LT(n, counter_rows.size());
            EXPECT_EQ(rec.row, counter_rows[n]);
            EXPECT_EQ(rec.number, std::to_string(rec.row));
            EXPECT_EQ(batch.labels[rec.label].text(), labels[n]);
            ASSERT_GT(rec.header, 0u);
            EXPECT_EQ(kNetstatProtocolHeaders[rec.header - 1], headers[n]);
            EXPECT_EQ(rec.rule, 0u);
            ++n;
        }
    }
    EXPECT_EQ(n, counter_rows.size());
    EXPECT_EQ(next, raw.RowCount());
    EXPECT_GE(batches, 3);
    EXPECT_EQ(batches, reader.batches());
}
