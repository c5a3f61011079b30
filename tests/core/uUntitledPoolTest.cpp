/*
 * Tests the pool of numbers for untitled documents. Take returns the lowest free number from 1 up,
 * so released numbers come back lowest first before new ones. The pool keeps growing past 32.
 * Releasing a number that was never handed out (0, negative, beyond the highest, or before any
 * take) changes nothing.
 */
#include "core/uUntitledPool.h"

#include <gtest/gtest.h>

namespace {

TEST(UntitledPool, NumbersStartAtOneAndFreedOnesComeBackFirst)
{
    TUntitledPool pool;
    EXPECT_EQ(pool.TakeUntitledNumber(), 1);
    EXPECT_EQ(pool.TakeUntitledNumber(), 2);
    EXPECT_EQ(pool.TakeUntitledNumber(), 3);
    pool.ReleaseUntitledNumber(1);
    pool.ReleaseUntitledNumber(3);
    EXPECT_EQ(pool.TakeUntitledNumber(), 1);
    EXPECT_EQ(pool.TakeUntitledNumber(), 3);
    EXPECT_EQ(pool.TakeUntitledNumber(), 4);
}

TEST(UntitledPool, GrowsPastThirtyTwo)
{
    TUntitledPool pool;
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(pool.TakeUntitledNumber(), i);
    EXPECT_EQ(pool.TakeUntitledNumber(), 33);
    // 17 is freed from the middle of a full range and is handed out again before 34.
    pool.ReleaseUntitledNumber(17);
    EXPECT_EQ(pool.TakeUntitledNumber(), 17);
    EXPECT_EQ(pool.TakeUntitledNumber(), 34);
}

TEST(UntitledPool, NumbersNeverHandedOutAreIgnored)
{
    TUntitledPool pool;
    pool.ReleaseUntitledNumber(1); // before the first take
    EXPECT_EQ(pool.TakeUntitledNumber(), 1);
    pool.ReleaseUntitledNumber(0);
    pool.ReleaseUntitledNumber(-1);
    pool.ReleaseUntitledNumber(1000);
    EXPECT_EQ(pool.TakeUntitledNumber(), 2);
}

} // namespace
