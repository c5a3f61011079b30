// Texts and looks of the workbook that follow the interface language: the
// file dialogs' filters and the tray menu after a switch, the status bar's
// caret panel, status tips after a menu closes, Word Wrap without a document;
// and the language a start picks: the locale's unless the settings name one.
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
#include "player/frmPlayPane.h"

#include <QDockWidget>
#include <QFile>
#include <QFontMetrics>
#include <QLocale>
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
#include <QTest>

namespace {

class WorkbookLanguage : public WorkbookFixture {
protected:
    // Drives the language dialog the way a user would: show it, pick the file, press OK. The final
    // assertion confirms the switch took, so the checks that follow compare against the right
    // language.
    void switchTo(const char* fileName)
    {
        frmSelLang->FormShow();
        ASSERT_TRUE(frmSelLang->SelectFile(QString::fromLatin1(fileName)));
        frmSelLang->cmdOKClick();
        idle();
        ASSERT_EQ(LanguageFileName, fileName);
    }
    // Returns text number n of the language now loaded. Called after a switch, it gives the new
    // language's text.
    static QString lang(int number) { return QString::fromStdString(LangText(number)); }
};

TEST_F(WorkbookLanguage, FileDialogFiltersAndTrayMenuFollowASwitch)
{
    start({makeQuest(QStringLiteral("a.qst"))}); // Russian at first
    focusCurrent();
    // Switching to English and then back checks that the texts follow every switch, not only the
    // first one away from the starting language.
    for (const char* fileName : {"english.lng", "russian.lng"}) {
        SCOPED_TRACE(fileName);
        switchTo(fileName);
        const QString quests = lang(112);
        const QString all = lang(111);
        // The base filter is the quest filter and the all-files filter joined with a vertical bar,
        // both taken from the new language.
        EXPECT_EQ(BaseFileFilter, quests + QLatin1Char('|') + all);
        // The open dialog's filter may carry more entries in front, but it must end with the base
        // filter.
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
    // Opens the editor's context menu at a point inside the form, collects the captions of its
    // non-separator items and hides it again. Each call therefore sees the menu as built for the
    // language current at that moment.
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
    // Qt's own translations are installed for Russian. The translated Cancel shows that Qt's
    // built-in strings follow the language as well, not just this program's texts.
    EXPECT_EQ(InstalledQtTranslations(), QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    const QStringList russian = popupCaptions();
    EXPECT_TRUE(russian.contains(lang(659))) << russian.join(QLatin1Char(',')).toStdString();

    switchTo("english.lng");
    // English needs no Qt translation, so none is installed and Qt's strings fall back to their
    // built-in English.
    EXPECT_EQ(InstalledQtTranslations(), QString());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    const QStringList english = popupCaptions();
    EXPECT_TRUE(english.contains(lang(659))) << english.join(QLatin1Char(',')).toStdString();
    // No English caption may equal a Russian one, so any menu item that kept its old text after
    // the switch is caught.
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
    // Each language is listed under its own name. The whole list is printed if a name is missing.
    EXPECT_TRUE(names.contains(QStringLiteral("English"))) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(names.contains(QString::fromUtf8("Русский"))) << names.join(QLatin1Char(',')).toStdString();
    // English is selected and then cancelled. The starting Russian must stay the language in use.
    ASSERT_TRUE(frmSelLang->SelectFile(QStringLiteral("english.lng")));
    frmSelLang->cmdCancel->click();
    idle();
    EXPECT_EQ(LanguageFileName, "russian.lng");
}

TEST_F(WorkbookLanguage, StatusTipsLeaveWhenTheMenuCloses)
{
    start();
    // The File menu is popped up as a real popup, so hiding it later goes through the same path as
    // the user dismissing it.
    window->mFile->popup(QPoint(10, 10));
    QStatusTipEvent tip(QStringLiteral("Open a quest"));
    QApplication::sendEvent(window, &tip); // as the menu's items send theirs
    EXPECT_EQ(window->PanelText(3), QStringLiteral("Open a quest"));
    // Hiding the menu must clear panel 3. Otherwise the tip of the last item touched would stay
    // after the menu is gone.
    window->mFile->hide();
    EXPECT_EQ(window->PanelText(3), QString());
}

TEST_F(WorkbookLanguage, TheCaretPanelHoldsFiveDigitColumns)
{
    // One line of 12500 x characters allows columns of five digits.
    start({makeQuest(QStringLiteral("wide.qst"), QByteArray(12500, 'x') + "\r\n")});
    focusCurrent();
    currentEditor()->SynEditor->setCursorPosition(0, 12344);
    idle();
    // The line number is right-aligned in seven characters: six spaces and a 1. Then come a colon,
    // the column and a trailing space.
    ASSERT_EQ(window->PanelText(0), QStringLiteral("      1:12345 "));
    auto* panel = window->StatusBar->findChild<QLabel*>(QStringLiteral("Panel0"));
    ASSERT_NE(panel, nullptr);
    // The label must be at least as wide as the widest text it is sized for, a six-digit line and
    // a five-digit column, so the caret position is never clipped.
    EXPECT_GE(panel->contentsRect().width(), QFontMetrics(panel->font()).horizontalAdvance(QStringLiteral(" 999999:99999 ")));
}

TEST_F(WorkbookLanguage, WordWrapWithoutADocumentShowsWhatANewOneGets)
{
    start();
    // No editor's actions are active, so the check mark can only come from the wrap setting that
    // new documents get.
    ASSERT_EQ(ActiveEditActions, nullptr);
    EXPECT_EQ(window->actWordWrap->isChecked(), NewDocumentWordWrap);
    // The new document starts with that same setting, so the mark does not change when it takes
    // the focus.
    window->actFileNew->trigger();
    focusCurrent();
    EXPECT_EQ(window->actWordWrap->isChecked(), NewDocumentWordWrap);
}

TEST_F(WorkbookLanguage, EveryMenuItemHasAnAccelerator)
{
    start();
    // All six top-level menus are checked. Within each, only visible items that are not separators
    // need an accelerator.
    for (QMenu* menu : {window->mFile, window->mProject, window->mEdit, window->mView, window->mOptions, window->mHelp}) {
        SCOPED_TRACE(menu->title().toStdString());
        // An & in the text marks the accelerator letter.
        EXPECT_TRUE(menu->title().contains(QLatin1Char('&')));
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                EXPECT_TRUE(a->text().contains(QLatin1Char('&'))) << a->text().toStdString();
    }
}

TEST_F(WorkbookLanguage, PlayCommandsSitInTheQuestMenuWithKeysNoOtherCommandHas)
{
    start();
    // A new document gives the editor the focus that F5 is pressed in at the end.
    window->actFileNew->trigger();
    focusCurrent();
    ASSERT_NE(window->PlayDock, nullptr);
    // Each play command's object name, paired with the one key it must carry.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"actPlay", QKeySequence(Qt::Key_F5)},
        {"actPlayHere", QKeySequence(Qt::CTRL | Qt::Key_F5)},
        {"actPlayStop", QKeySequence(Qt::SHIFT | Qt::Key_F5)},
        {"actPlayBack", QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"actStepOver", QKeySequence(Qt::Key_F10)},
        {"actStepInto", QKeySequence(Qt::Key_F11)},
        {"actStepOut", QKeySequence(Qt::SHIFT | Qt::Key_F11)},
        {"actBreakpoint", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
    };
    // Every action in the window, searched below for a second owner of each key.
    const QList<QAction*> all = window->findChildren<QAction*>();
    for (const auto& [name, key] : keys) {
        SCOPED_TRACE(name);
        QAction* action = nullptr;
        // The action is looked up only among mFile's actions, so a play command placed anywhere
        // else counts as missing.
        for (QAction* a : window->mFile->actions())
            if (a->objectName() == QLatin1String(name))
                action = a;
        ASSERT_NE(action, nullptr) << "in the Quest menu";
        EXPECT_EQ(action->shortcut(), key);
        for (QAction* other : all)
            // Two keys bound to different parts of the window (the pane, an
            // editor) never meet.
            if (other != action && !(other->shortcutContext() == Qt::WidgetWithChildrenShortcut &&
                                     action->shortcutContext() == Qt::WidgetWithChildrenShortcut))
                EXPECT_FALSE(other->shortcuts().contains(key)) << other->objectName().toStdString();
    }
    // F5 in the editor plays its text in the pane, which shows itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    // The pane's dock shows itself on F5 without being opened first.
    EXPECT_TRUE(window->PlayDock->Dock()->isVisible());
    // Playing starts through the event loop, so the test waits up to five seconds for it. Its
    // status must then be text 2428 of the loaded language.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->PlayDock->Pane()->Playing(); }, 5000));
    EXPECT_EQ(window->PlayDock->Pane()->Status(), lang(2428)) << "in the interface language";
}

TEST_F(WorkbookLanguage, DialogsAreAsWideAsTheirTitles)
{
    start({makeQuest(QStringLiteral("a.qst"))}); // Russian, the longer titles
    focusCurrent();
    // The new-location dialog is made for the current editor and given text 120 as its title
    // before it is measured.
    TfrmNewLocation* newLocation = NewLocationDialog(currentEditor());
    newLocation->setWindowTitle(lang(120));
    // Each dialog is shown and laid out, then its width is compared with what TitleWidth computes
    // for its title. It is hidden again so the next dialog is measured alone.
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
        // From the second language on, the previous pass's window is shut down first, so the
        // setting is read by a fresh start.
        if (window)
            shutDown();
        // The language is written to the settings before the start, since a stored choice decides
        // over the locale.
        writeSetting("Main", "Language", fileName);
        start({makeQuest(QStringLiteral("a.qst"))});
        QTabWidget* pages = currentEditor()->PageControl1;
        QTabBar* bar = pages->tabBar();
        // The tabs at their full size (captions not elided) fit into the bar.
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
        // There are four pages, and page 1's caption must be text 497 of the language just loaded.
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
    // A wider window gives the bar room. sendPostedEvents delivers the resize and layout events at
    // once, after which every tab has its icon again and still fits.
    window->resize(1800, 700);
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_FALSE(bar->tabIcon(i).isNull()) << i;
    EXPECT_GE(bar->width(), bar->sizeHint().width());
}

// ---- the interface language by locale ----

struct LocaleStart {
    // name labels the generated test. locale is made the default before the start. expected is the
    // language file the start must load.
    const char* name;
    const char* locale;
    const char* settingsLanguage; // Language= in the settings file, or null for none
    const char* expected;
};

class LanguageAtStart : public WorkbookFixture, public ::testing::WithParamInterface<LocaleStart> {};

TEST_P(LanguageAtStart, FollowsTheLocaleUnlessTheSettingsNameOne)
{
    // The locale decides only when the settings hold no Language entry.
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale)));
    if (GetParam().settingsLanguage)
        writeSetting("Main", "Language", GetParam().settingsLanguage);
    start();
    // A start in a locale other than Russian or English, such as German, loads English. A language
    // stored in the settings wins over the locale either way.
    EXPECT_EQ(LanguageFileName, GetParam().expected);
    // The texts are the file's: english.lng and russian.lng differ in text 200.
    EXPECT_EQ(window->actFileNew->text().toStdString(), LangText(200));
}

const LocaleStart kLocaleStarts[] = {
    {"RussianLocale", "ru_RU", nullptr, "russian.lng"},
    {"EnglishLocale", "en_US", nullptr, "english.lng"},
    {"GermanLocale", "de_DE", nullptr, "english.lng"},
    {"ChosenRussianWinsOverEnglishLocale", "en_US", "russian.lng", "russian.lng"},
    {"ChosenEnglishWinsOverRussianLocale", "ru_RU", "english.lng", "english.lng"},
};

INSTANTIATE_TEST_SUITE_P(All, LanguageAtStart, ::testing::ValuesIn(kLocaleStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkbookLanguage, EnglishAndRussianStartsShowDifferentTexts)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    start();
    const QString english = window->actFileNew->text();
    shutDown();
    QFile::remove(settingsPath()); // the exit wrote the language
    // Only the locale differs for the second start, so a different New caption shows that the
    // locale picked the language.
    QLocale::setDefault(QLocale(QStringLiteral("ru_RU")));
    start();
    EXPECT_NE(window->actFileNew->text(), english);
}

} // namespace
