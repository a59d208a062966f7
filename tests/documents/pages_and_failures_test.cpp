/*
 * Checks that a fresh result page starts on page 1 although it has no items and a page count of 0,
 * and that a sync failure keeps an empty reference as given beside its kind and error.
 */
#include <gtest/gtest.h>

#include "app/models/dto/pagination_result_model.h"
#include "app/models/sync_failure.h"

namespace {

TEST(PaginationResultModel, StartingPage) {
    const PaginationResultModel<int> start;
    EXPECT_TRUE(start.items.isEmpty());
    EXPECT_EQ(start.count, 0);
    EXPECT_EQ(start.numberOfPages, 0);
    EXPECT_EQ(start.page, 1);
    EXPECT_EQ(start.pageSize, 10);
}

TEST(SyncFailure, EmptyReferenceKeepsKindAndError) {
    const SyncFailure f{"Sales invoice", "", "HTTP 500"};
    EXPECT_EQ(f.kind, "Sales invoice");
    EXPECT_TRUE(f.reference.isEmpty());
    EXPECT_EQ(f.error, "HTTP 500");
}

}  // namespace
