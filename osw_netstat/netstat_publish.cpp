#include "osw_netstat/netstat_publish.h"

#include "core/progress.h"

namespace kavro {

namespace {

constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

} // namespace

NetstatPublisher::NetstatPublisher(NetstatPage& page, const NetstatReader& reader,
                                   LiveMetricView& view)
    : page_(page), texts_(reader.rule_texts()),
      total_rows_(static_cast<std::uint64_t>(page.nets_trace_grid.RowCount())),
      key_id_((kNetstatProtocolHeaders.size() + 1) * reader.rule_texts().size(), kNoKey),
      view_(view), shows_first_key_(page.net_combo.items().empty()),
      shown_text_(shows_first_key_ ? std::string() : page.net_combo.items().front()),
      shown_key_(kNoKey) {
    // Metric repeats a few dozen keys over millions of records, kept once
    // each; Time points to the label in its marker line. A record thus
    // costs its three cell records and no arena bytes.
    page.nets_raw.intern_column(nets_raw_col::Metric);
}

void NetstatPublisher::publish(const NetstatBatch& batch) {
    StringTable& raw = page_.nets_raw;
    const std::size_t rule_count = texts_.size();
    for (const NetstatRecord& rec : batch.records) {
        // The rows read up to this batch.
        progress_step(static_cast<std::uint64_t>(batch.first), total_rows_, "Anlayze OSW File");
        std::uint32_t& id = key_id_[rec.header * rule_count + rec.rule];
        if (id == kNoKey) {
            key_text_.assign(rec.header == 0 ? std::string_view()
                                             : kNetstatProtocolHeaders[rec.header - 1]);
            key_text_.append(texts_[rec.rule]);
            const std::uint32_t k = keys_.intern(key_text_);
            if (k == key_cells_.size()) {
                room_for_one(key_cells_);
                key_cells_.push_back(raw.PrepareCell(nets_raw_col::Metric, keys_.text(k)));
                if (shows_first_key_ ? k == 0 : keys_.text(k) == shown_text_) shown_key_ = k;
            }
            id = k;
        }
        // A label is a piece of a raw line, which stays as it is while the
        // rows are published: the same place is the same snapshot.
        const TextRef& label = batch.labels[rec.label];
        if (label.text().data() != label_.data() || label.text().size() != label_.size()) {
            label_ = label.text();
            label_cell_ = raw.PrepareCell(nets_raw_col::Time, label);
        }
        raw.SetSlotCell(label_cell_);
        raw.SetSlotCell(nets_raw_col::Total, rec.number);
        raw.SetSlotCell(key_cells_[id]);
        const int row = raw.RowCount() - 1;
        raw.CommitSlot();
        if (id == shown_key_) view_.add(row);
    }
}

void NetstatPublisher::finish() {
    // A record's Time is never empty, so the trim takes the append slot
    // alone, and every row is a record.
    page_.nets_raw.TrimTable();
    if (keys_.size() == 0) {
        // With no record nets_raw keeps its one empty row, which stands
        // under the key "" as a record would: the selector gets an empty
        // entry, and picking it copies that row.
        keys_.intern("");
        if (shows_first_key_ || shown_text_.empty()) view_.add(1);
    }
    Selector& combo = page_.net_combo;
    // Seeded with what the selector holds, since Clear Analysis keeps its
    // entries and a later analysis adds only the keys that are new.
    TextPool seen;
    for (const std::string& item : combo.items()) seen.intern(item);
    for (std::uint32_t k = 0; k < keys_.size(); ++k) {
        const std::uint32_t before = seen.size();
        seen.intern(keys_.text(k));
        if (seen.size() != before) combo.add(keys_.text(k));
    }
    combo.select(0);
}

} // namespace kavro
