// The map's dock in a main window, offscreen: the neighbourhood view is
// remembered in the settings from one session to the next.
#include "core/uAppFolder.h"
#include "core/uIniFile.h"
#include "map/frmQuestMap.h"
#include "map/uQuestMapDock.h"
#include "map/uQuestMapSync.h"

#include <QAction>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(QuestMapDock, TheNeighbourhoodViewIsRemembered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetAppFolder(dir.path().toStdString() + "/");
    {
        QMainWindow window;
        TQuestMapDock dock(window, TQuestMapHost{});
        EXPECT_FALSE(dock.Panel()->neighbourhoodAction()->isChecked());
        dock.Panel()->neighbourhoodAction()->trigger();
    }
    EXPECT_TRUE(TIniFile(SettingsFileName()).ReadBool("Map", "Neighbourhood", false));
    QMainWindow window;
    TQuestMapDock dock(window, TQuestMapHost{});
    EXPECT_TRUE(dock.Panel()->neighbourhoodAction()->isChecked());
    EXPECT_TRUE(dock.Controller()->neighbourhood());
    dock.Panel()->neighbourhoodAction()->trigger();
    EXPECT_FALSE(TIniFile(SettingsFileName()).ReadBool("Map", "Neighbourhood", true));
}

} // namespace
