// Update handlers run when the event loop falls idle, and stop with their owner.
#include "core/uIdleUpdate.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

// The loop runs for 30 ms with nothing else to do; the test asks only for at least one run, since
// the exact count depends on how often the loop falls idle.
TEST(IdleUpdate, HandlersRunWhenTheLoopWaits)
{
    auto action = std::make_unique<QAction>();
    int runs = 0;
    OnIdleUpdate(action.get(), [&] { ++runs; });
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GT(runs, 0);
}

TEST(IdleUpdate, HandlersStopWithTheirOwner)
{
    auto action = std::make_unique<QAction>();
    int runs = 0;
    OnIdleUpdate(action.get(), [&] { ++runs; });
    UpdateActionsNow();
    EXPECT_EQ(runs, 1);
    // Destroying the owner must drop its handler, so the second forced update leaves runs at 1.
    action.reset();
    UpdateActionsNow();
    EXPECT_EQ(runs, 1);
}

TEST(IdleUpdate, AHandlerMayDestroyAnotherOwner)
{
    auto first = std::make_unique<QAction>();
    auto second = std::make_unique<QAction>();
    int secondRuns = 0;
    OnIdleUpdate(first.get(), [&] { second.reset(); });
    OnIdleUpdate(second.get(), [&] { ++secondRuns; });
    // second is destroyed inside this pass; secondRuns stays 0 only if first's handler runs before
    // second's and the destroyed owner's handler is skipped at once and in every later pass.
    UpdateActionsNow();
    EXPECT_EQ(secondRuns, 0);
    UpdateActionsNow();
    EXPECT_EQ(secondRuns, 0);
}
