#include "osw_netstat/netstat_publish.h"

#include "core/progress.h"

namespace kavro {

namespace {

constexpr std::uint32_t kNoKey = 0xFFFFFFFFu;

} // namespace

NetstatPublisher::NetstatPublisher(NetstatPage& page, const NetstatReader& reader)
    : page_(page), texts_(reader.rule_texts()),
      total_rows_(static_cast<std::uint64_t>(page.nets_trace_grid.RowCount())),
      key_id_((kNetstatProtocolHeaders.size() + 1) * reader.rule_texts().size(), kNoKey) {
    // Time and Metric repeat a snapshot's label and a few dozen keys over
    // millions of records: kept once each, a record costs its three cell
    // records and no arena bytes.
    page.nets_raw.intern_column(nets_raw_col::Time);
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
            }
            id = k;
        }
        // A label is a piece of a raw line, which stays as it is while the
        // rows are published: the same place is the same snapshot.
        if (rec.label.data() != label_.data() || rec.label.size() != label_.size()) {
            label_ = rec.label;
            label_cell_ = raw.PrepareCell(nets_raw_col::Time, label_);
        }
        room_for_one(key_of_row_);
        raw.SetSlotCell(label_cell_);
        raw.SetSlotCell(nets_raw_col::Total, rec.number);
        raw.SetSlotCell(key_cells_[id]);
        raw.CommitSlot();
        key_of_row_.push_back(id);
    }
}

void NetstatPublisher::finish() {
    // A record's Time is never empty, so the trim takes the append slot
    // alone, and every row is a record.
    page_.nets_raw.TrimTable();
    if (key_of_row_.empty()) {
        // With no record nets_raw keeps its one empty row, which stands
        // under the key "" as a record would: the selector gets an empty
        // entry, and picking it copies that row.
        key_of_row_.push_back(keys_.intern(""));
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
