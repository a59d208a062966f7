#include <gtest/gtest.h>

#include "app/repository/product_form_transform.h"

namespace {

TEST(ParseDropListTest, LabelsFallBackAndIdsReadLeniently) {
    const Json list = Json::parse(R"([
        {"id": 1, "name": "N", "name_ar": "ع", "name_en": "E"},
        {"id": "2", "name_ar": "ع", "name_en": "E"},
        {"id": 3, "name": null, "name_en": "E"},
        {"id": 4.5, "name": 7},
        {"name_en": ""},
        "not a map"
    ])");
    EXPECT_EQ(parseDropList(list), (QList<LabelValue>{{QStringLiteral("N"), 1},
                                                      {QStringLiteral("ع"), 2},
                                                      {QStringLiteral("E"), 3},
                                                      {QStringLiteral("7"), 0},
                                                      {QString(), 0},
                                                      {QString(), 0}}));
    EXPECT_TRUE(parseDropList(Json()).isEmpty());
    EXPECT_TRUE(parseDropList(Json::object()).isEmpty());
}

}  // namespace
