#include <gtest/gtest.h>

#include "shell/toolbar_rules.h"

// Slots as the toolbar lays them out, in template order.
static const std::vector<int> Slots = {1, 21, 41, 61, 81, 101, 121, 141, 161, 181, 201, 221, 241};

TEST(ToolbarDrag, ExitOntoEncTakesTheFirstSlotAndShiftsTheRestRight)
{
    std::vector<int> p(Slots.begin(), Slots.begin() + 13);
    const size_t enc = 0, exitButton = 11;
    ShiftForDrag(p, exitButton, enc);
    std::vector<size_t> order = OrderByPosition(p);
    EXPECT_EQ(order[0], exitButton);
    for (size_t i = 0; i < exitButton; ++i)
        EXPECT_EQ(p[i], Slots[i + 1]) << i;
    EXPECT_EQ(p[12], Slots[12]);  // beyond the dragged button nothing moves
}

TEST(ToolbarDrag, RightwardsAndOntoItself)
{
    struct Case {
        size_t dragged, target;
        std::vector<int> expected;
    } cases[] = {
        {1, 3, {1, 61, 21, 41, 81}},   // the ones in between move left by one slot
        {2, 2, {1, 21, 41, 61, 81}},   // onto itself: unchanged
        {4, 0, {21, 41, 61, 81, 1}},
    };
    for (const Case &c : cases) {
        std::vector<int> p = {1, 21, 41, 61, 81};
        ShiftForDrag(p, c.dragged, c.target);
        EXPECT_EQ(p, c.expected) << c.dragged << "->" << c.target;
    }
}

TEST(ToolbarOrder, EqualPositionsKeepTheTemplateOrder)
{
    EXPECT_EQ(OrderByPosition({0, 0, 0}), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(OrderByPosition({40, 0, 40, 0}), (std::vector<size_t>{1, 3, 0, 2}));
}
