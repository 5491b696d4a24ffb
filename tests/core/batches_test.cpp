#include "core/batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

using kavro::kPiecesAhead;
using kavro::PieceReading;
using kavro::read_pieces_then_publish;

namespace {

struct Batch {
    std::vector<int> records;
};

// A reader that keeps its state from one batch to the next: `batches`
// batches of three numbers counting up from 0, the read of batch `fail_at`
// throwing after its first number.
struct Source {
    int batches;
    int fail_at = -1;
    std::atomic<int> reads{0};
    int next = 0;

    bool read(Batch& b) {
        b.records.clear();
        const int n = reads++;
        for (int i = 0; i < 3; ++i) {
            b.records.push_back(next++);
            if (n == fail_at) throw std::runtime_error("bad row " + std::to_string(next - 1));
        }
        return n + 1 < batches;
    }
};

std::vector<int> count_up(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// Pieces read in order by one reader: every batch is published once, whole
// and in the order it was read, also when there are more batches than the
// reading thread may read ahead.
TEST(ReadPiecesInOrder, PublishesEveryBatchInOrder) {
    for (int batches :
         {1, 2, static_cast<int>(kPiecesAhead), 3 * static_cast<int>(kPiecesAhead) + 1}) {
        Source source{batches};
        std::vector<int> published;
        read_pieces_then_publish<Batch>(
            batches, PieceReading::InOrder, [&](int, int, Batch& b) { source.read(b); },
            [&](const Batch& b) {
                published.insert(published.end(), b.records.begin(), b.records.end());
            });
        EXPECT_EQ(published, count_up(3 * batches)) << batches << " batches";
    }
}

// A read that throws has what it read before the error published, after
// every batch before it, and then its error goes on.
TEST(ReadPiecesInOrder, AReadErrorComesAfterWhatWasReadBeforeIt) {
    for (int fail_at : {0, 1, static_cast<int>(kPiecesAhead) + 2}) {
        Source source{20, fail_at};
        std::vector<int> published;
        try {
            read_pieces_then_publish<Batch>(
                20, PieceReading::InOrder, [&](int, int, Batch& b) { source.read(b); },
                [&](const Batch& b) {
                    published.insert(published.end(), b.records.begin(), b.records.end());
                });
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "bad row " + std::to_string(3 * fail_at));
        }
        EXPECT_EQ(published, count_up(3 * fail_at + 1)) << "failing at batch " << fail_at;
        EXPECT_EQ(source.reads, fail_at + 1);
    }
}

// A publish that throws (an error, a cancel) ends the run with its error:
// nothing is published after it, and the reading stops within the batches
// it may read ahead.
TEST(ReadPiecesInOrder, APublishErrorStopsTheReading) {
    Source source{1000};
    int published = 0;
    EXPECT_THROW(read_pieces_then_publish<Batch>(
                     1000, PieceReading::InOrder, [&](int, int, Batch& b) { source.read(b); },
                     [&](const Batch&) {
                         if (++published == 3) throw std::logic_error("cancel");
                     }),
                 std::logic_error);
    EXPECT_EQ(published, 3);
    EXPECT_LE(source.reads, 3 + static_cast<int>(kPiecesAhead));
}

// Pieces read apart on two threads, each piece k holding 3k, 3k+1, 3k+2: they are
// published in order, a piece whose read threw is published with what it
// read and ends the run with its error, and a publish that throws stops the
// reading within the pieces read ahead.
TEST(ReadPiecesApart, PublishesInOrderAndEndsAtTheFirstError) {
    for (int pieces : {0, 1, 2, 5, 200}) {
        for (int fail_at : {-1, 0, 3, 150}) {
            std::vector<int> published;
            std::string error;
            try {
                read_pieces_then_publish<Batch>(
                    pieces, PieceReading::Apart,
                    [&](int, int k, Batch& b) {
                        b.records.clear();
                        for (int i = 0; i < 3; ++i) {
                            b.records.push_back(3 * k + i);
                            if (k == fail_at && i == 1) throw std::runtime_error("bad piece");
                        }
                    },
                    [&](const Batch& b) {
                        published.insert(published.end(), b.records.begin(), b.records.end());
                    });
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
            const bool fails = fail_at >= 0 && fail_at < pieces;
            EXPECT_EQ(error, fails ? "bad piece" : "") << pieces << " " << fail_at;
            EXPECT_EQ(published, count_up(fails ? 3 * fail_at + 2 : 3 * pieces))
                << pieces << " pieces, failing at " << fail_at;
        }
    }

    int published = 0;
    std::atomic<int> reads{0};
    EXPECT_THROW(read_pieces_then_publish<Batch>(
                     1000, PieceReading::Apart,
                     [&](int, int k, Batch& b) {
                         ++reads;
                         b.records.assign(1, k);
                     },
                     [&](const Batch&) {
                         if (++published == 3) throw std::logic_error("cancel");
                     }),
                 std::logic_error);
    EXPECT_EQ(published, 3);
    EXPECT_LE(reads, 3 + static_cast<int>(kPiecesAhead));
}

} // namespace
