#pragma once

// The publishing half of the mpstat analysis: finished records into the
// series of cpu_util_chart (one per logical CPU, with its colour) and the
// entries of cpu_num.

#include "osw_mpstat/mpstat_page.h"
#include "osw_mpstat/mpstat_read.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro {

class MpstatPublisher {
public:
    // `rows`: the raw rows the records will come from, to size the series by.
    MpstatPublisher(MpstatPage& page, int rows) : page_(page), rows_(rows) {}

    // A point for a series that is not there ends the analysis with "List
    // index out of bounds (%d)" at its record.
    void publish(const MpstatBatch& batch);

private:
    void add_series_up_to(int n);
    // The chart's label id of a snapshot's time; the points of a snapshot
    // share the reader's text of it, so it is looked up once for them.
    std::uint32_t label_id(std::string_view label);
    // Adds the points gathered for each series since the last flush.
    void flush();

    MpstatPage& page_;
    int rows_;
    std::string_view last_label_;
    std::uint32_t last_label_id_ = 0;
    // The points of a batch, gathered by series and added a series at a
    // time (Series::add_values): the same points and labels as adding each
    // in turn, without a visit to a series per point.
    struct Gathered {
        std::vector<double> ys;
        std::vector<std::uint32_t> labels;
    };
    std::vector<Gathered> gathered_;
};

} // namespace kavro
