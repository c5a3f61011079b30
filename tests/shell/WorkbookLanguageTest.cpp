// Texts and looks of the workbook that follow the interface language: the
// file dialogs' filters and the tray menu after a switch, the status bar's
// caret panel, status tips after a menu closes, Word Wrap without a document.
#include "ShellTestSupport.h"

#include "core/uTitleWidth.h"
#include "core/untSelLang.h"
#include "documents/uSynEditControl.h"
#include "projects/uSetProjectFile.h"
#include "quest/dlgNewLocation.h"
#include "documents/uEncrypt.h"
#include "shell/uConfig.h"
#include "snippets/uAddSnippet.h"
#include "snippets/uSnippets.h"
#include "quest/SynHighlighterZAK.h"
#include "core/uHints.h"

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include "core/uQtTranslations.h"
#include "documents/frmEditor.h"
#include <QMenu>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

class WorkbookLanguage : public WorkbookFixture {
protected:
    void switchTo(const char* fileName)
    {
        frmSelLang->FormShow();
        ASSERT_TRUE(frmSelLang->SelectFile(QString::fromLatin1(fileName)));
        frmSelLang->cmdOKClick();
        idle();
        ASSERT_EQ(LanguageFileName, fileName);
    }
    static QString lang(int number) { return QString::fromStdString(LangText(number)); }
};

TEST_F(WorkbookLanguage, FileDialogFiltersAndTrayMenuFollowASwitch)
{
    start({makeQuest(QStringLiteral("a.qst"))}); // Russian at first
    focusCurrent();
    for (const char* fileName : {"english.lng", "russian.lng"}) {
        SCOPED_TRACE(fileName);
        switchTo(fileName);
        const QString quests = lang(112);
        const QString all = lang(111);
        EXPECT_EQ(BaseFileFilter, quests + QLatin1Char('|') + all);
        EXPECT_TRUE(CommandsDataModule->dlgFileOpen.Filter.endsWith(BaseFileFilter));
        EXPECT_EQ(CommandsDataModule->dlgZAKPath.Filter, lang(601));
        // The open document's save dialog offers the new language's filter.
        EXPECT_EQ(QString::fromStdString(currentEditor()->Highlighter->DefaultFilter), quests);
        EXPECT_EQ(window->miRestore->text(), lang(1130));
        EXPECT_EQ(window->miTrayExit->text(), lang(238));
    }
}

TEST_F(WorkbookLanguage, QtsOwnTextsAndTheEditorsContextMenuFollowASwitch)
{
    start({makeQuest(QStringLiteral("a.qst"))}); // Russian at first
    focusCurrent();
    const auto popupCaptions = [this] {
        TEditorForm* form = currentEditor();
        form->pmnuEditorPopup(form->mapToGlobal(QPoint(300, 20)));
        QStringList captions;
        for (QAction* a : form->pmnuEditor->actions())
            if (!a->isSeparator())
                captions << a->text();
        form->pmnuEditor->hide();
        return captions;
    };
    EXPECT_EQ(InstalledQtTranslations(), QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    const QStringList russian = popupCaptions();
    EXPECT_TRUE(russian.contains(lang(659))) << russian.join(QLatin1Char(',')).toStdString();

    switchTo("english.lng");
    EXPECT_EQ(InstalledQtTranslations(), QString());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    const QStringList english = popupCaptions();
    EXPECT_TRUE(english.contains(lang(659))) << english.join(QLatin1Char(',')).toStdString();
    for (const QString& caption : english)
        EXPECT_FALSE(russian.contains(caption)) << caption.toStdString() << " did not follow the switch";
}

TEST_F(WorkbookLanguage, TheLanguageDialogNamesLanguagesAndCancelChangesNothing)
{
    start();
    frmSelLang->FormShow();
    QStringList names;
    for (int i = 0; i < frmSelLang->LB->count(); ++i)
        names << frmSelLang->LB->item(i)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("English"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("Русский"))) << names.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(frmSelLang->SelectFile(QStringLiteral("english.lng")));
    frmSelLang->cmdCancel->click();
    idle();
    EXPECT_EQ(LanguageFileName, "russian.lng");
}

TEST_F(WorkbookLanguage, StatusTipsLeaveWhenTheMenuCloses)
{
    start();
    window->mFile->popup(QPoint(10, 10));
    QStatusTipEvent tip(QStringLiteral("Open a quest"));
    QApplication::sendEvent(window, &tip); // as the menu's items send theirs
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Open a quest"));
    window->mFile->hide();
    EXPECT_EQ(window->PanelText(3), QString());
}

TEST_F(WorkbookLanguage, TheCaretPanelHoldsFiveDigitColumns)
{
    start({makeQuest(QStringLiteral("wide.qst"), QByteArray(12500, 'x') + "\r\n")});
    focusCurrent();
    currentEditor()->SynEditor->setCursorPosition(0, 12344);
    idle();
    ASSERT_EQ(window->PanelText(0), QStringLiteral("      1:12345 "));
    auto* panel = window->StatusBar->findChild<QLabel*>(QStringLiteral("Panel0"));
    ASSERT_NE(panel, nullptr);
    EXPECT_GE(panel->contentsRect().width(), QFontMetrics(panel->font()).horizontalAdvance(QStringLiteral(" 999999:99999 ")));
}

TEST_F(WorkbookLanguage, WordWrapWithoutADocumentShowsWhatANewOneGets)
{
    start();
    ASSERT_EQ(ActiveEditActions, nullptr);
    EXPECT_EQ(window->actWordWrap->isChecked(), NewDocumentWordWrap);
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_EQ(window->actWordWrap->isChecked(), NewDocumentWordWrap);
}

TEST_F(WorkbookLanguage, EveryMenuItemHasAnAccelerator)
{
    start();
    for (QMenu* menu : {window->mFile, window->mProject, window->mEdit, window->mView, window->mOptions, window->mHelp}) {
        SCOPED_TRACE(menu->title().toStdString());
        EXPECT_TRUE(menu->title().contains(QLatin1Char('&')));
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                EXPECT_TRUE(a->text().contains(QLatin1Char('&'))) << a->text().toStdString();
    }
}

TEST_F(WorkbookLanguage, DialogsAreAsWideAsTheirTitles)
{
    start({makeQuest(QStringLiteral("a.qst"))}); // Russian, the longer titles
    focusCurrent();
    TfrmNewLocation* newLocation = NewLocationDialog(currentEditor());
    newLocation->setWindowTitle(lang(120));
    for (QDialog* dialog : std::initializer_list<QDialog*>{fEncrypt, frmSelLang, fConfig, fSnippets, fAddSnippet,
                                                           fZAKEditAbout, newLocation}) {
        dialog->show();
        idle();
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        EXPECT_GE(dialog->width(), TitleWidth(dialog));
        dialog->hide();
    }
}

TEST_F(WorkbookLanguage, TheSidePanelShowsItsPageCaptionsWhole)
{
    for (const char* fileName : {"russian.lng", "english.lng"}) {
        SCOPED_TRACE(fileName);
        if (window)
            shutDown();
        writeSetting("Main", "Language", fileName);
        start({makeQuest(QStringLiteral("a.qst"))});
        QTabWidget* pages = currentEditor()->PageControl1;
        QTabBar* bar = pages->tabBar();
        // The tabs at their full size (captions not elided) fit into the bar.
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
        ASSERT_EQ(bar->count(), 4);
        EXPECT_EQ(bar->tabText(1), lang(497));
    }
}

TEST_F(WorkbookLanguage, TheSidePagesKeepTheirIconsWhereThereIsRoom)
{
    writeSetting("Main", "Language", "russian.lng");
    start({makeQuest(QStringLiteral("a.qst"))});
    QTabBar* bar = currentEditor()->PageControl1->tabBar();
    // The window's design width has no room for the Russian captions and the icons.
    EXPECT_TRUE(bar->tabIcon(0).isNull());
    window->resize(1200, 700);
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_FALSE(bar->tabIcon(i).isNull()) << i;
    EXPECT_GE(bar->width(), bar->sizeHint().width());
}

} // namespace
