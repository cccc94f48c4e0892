#include "loop_check/loop_check.h"

#include <gtest/gtest.h>

namespace {

TEST(TestLoops, WorkedExample) {
    graph_data::NodeTable const nodes{{1, {2}}, {2, {3}}, {3, {1, 4}}, {4, {2}}};
    graph_data::LoopList loops;
    std::string text;
    {
        common::Output out(text);
        loop_check::test_loops(nodes, {1, 2, 3, 4, 2}, loops, out);
        ASSERT_TRUE(out.flush());
    }
    EXPECT_EQ(text,
              "Testing Path: 1 2 3 1 \nIs A Good Loop \n\n"
              "Testing Path: 1 2 3 4 1 \npath list is not a complete / viable line to make a cicle\n\n"
              "Testing Path: 1 2 3 4 2 1 \nPoint was used more then 1 time\n\n"
              "Testing Path: 2 3 4 2 \nIs A Good Loop \n\n"
              "Testing Path: 2 3 4 2 2 \nPoint was used more then 1 time\n\n"
              "Testing Path: 3 4 2 3 \nIs A Good Loop \n\n");
    EXPECT_EQ(loops, (graph_data::LoopList{{1, 2, 3, 1}, {2, 3, 4, 2}, {3, 4, 2, 3}}));
}

}  // namespace
