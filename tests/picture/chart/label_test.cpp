// A node's label: its id in full, where it stands by its node, and that it draws as text of the labels'
// style does.

#include "picture/chart/label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "picture/chart/style.h"
#include "support/ink.h"

namespace {

TEST(NodeLabel, SaysTheIdInFullUpAndLeftOfItsNode) {
    struct Case { graph_data::Id id; std::string_view text; };
    Case const cases[] = {{0, "0"}, {7, "7"}, {1000, "1000"}, {UINT64_MAX, "18446744073709551615"}};
    for (Case const& c : cases) {
        picture::NodeLabel const label(c.id, {691, 400});
        EXPECT_EQ(label.text(), c.text);
        EXPECT_EQ(label.top_left(), (picture::PixelPoint{681, 390}));
    }
}

TEST(NodeLabel, DrawsAsBoldTextOfSizeFortyInTheTextColour) {
    picture::Fonts fonts;
    ASSERT_TRUE(picture::prepare_labels(fonts).ok());
    auto label = support::blank_canvas(200, 80);
    auto text = support::blank_canvas(200, 80);
    ASSERT_TRUE(picture::NodeLabel(1234, {40, 30}).draw(*label, fonts).ok());
    ASSERT_TRUE(picture::draw_text_at(*text, fonts, "1234", picture::FontStyle::bold, 40, picture::text_colour, {30, 20}).ok());
    EXPECT_TRUE(support::same_pixels(*label, *text));
    EXPECT_GT(support::ink_of(*label).in_colour, 100);
}

}  // namespace
