// The options dialog on its own: reading the settings at creation, showing,
// OK, Cancel, the minutes field and storing failures.
#include "../core/CoreTestSupport.h"
#include "DialogTestSupport.h"

#include "shell/uConfig.h"
#include "core/uHints.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Converts the narrow strings that LangText returns, so that they can be compared with widget
// texts.
QString qs(const std::string& text) { return QString::fromStdString(text); }

// Each test builds one dialog through make(). Every call of its timer callback is recorded in
// armed, so tests can count how often creation, OK or a failure arms the autosave timer.
class ConfigDialog : public StandaloneDialogFixture {
protected:
    // Every arming of the autosave timer: on, minutes.
    std::vector<std::pair<bool, int>> armed;
    std::unique_ptr<TfConfig> dialog;

    void TearDown() override
    {
        // The dialog is destroyed first, so it is gone before the base fixture tears down what it
        // set up.
        dialog.reset();
        StandaloneDialogFixture::TearDown();
    }

    // The settings file in the program folder. The dialog reads it at creation and writes it on
    // OK, and tests compare its exact bytes.
    QString settingsPath() const { return programDir.path() + QStringLiteral("/ZAKEdit.ini"); }

    // Writes the raw bytes as given, CRLF line ends included, replacing any earlier content. A
    // failed ASSERT here returns from this helper only, not from the calling test.
    void writeSettings(const std::string& bytes)
    {
        QFile file(settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    TfConfig& make()
    {
        // The callback receives the autosave flag and the minutes each time the dialog arms the
        // timer. Creation alone already arms it once.
        dialog = std::make_unique<TfConfig>([this](bool on, int minutes) { armed.emplace_back(on, minutes); });
        return *dialog;
    }
};

TEST_F(ConfigDialog, DefaultsWithoutSettingsFileArmTheTimerAndOkStoresAllFiveKeys)
{
    TfConfig& d = make();
    // No interpreter has a known place on Linux: the path starts empty.
    EXPECT_EQ(d.eZAK->text(), QString());
    EXPECT_EQ(d.eCmd->text(), QStringLiteral("-d"));
    EXPECT_TRUE(d.AutoSaveCheckBox->isChecked());
    EXPECT_EQ(d.UpDown1->value(), 10);
    EXPECT_EQ(d.eTime->text(), QStringLiteral("10"));
    EXPECT_TRUE(d.CheckNewVersionCheckBox->isChecked());
    // Creation arms the timer exactly once with the defaults: on, 10 minutes.
    EXPECT_EQ(armed, (std::vector<std::pair<bool, int>>{{true, 10}}));
    // FileBytes gives the marker "<missing>" when no file exists, so this shows that creation
    // created nothing.
    EXPECT_EQ(FileBytes(settingsPath()), "<missing>") << "creation reads, never writes";

    d.eZAK->setText(QStringLiteral("/usr/games/zak"));
    d.bOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(settingsPath()), "[Options]\r\nZAK=/usr/games/zak\r\n"
                                         "Keys=-d\r\nAutoSave=1\r\nCheckVersion=1\r\nAutoSaveTime=10\r\n"
                                         "StatementKeywords=1\r\n");
    // OK arms the timer a second time, after the creation entry.
    EXPECT_EQ(armed.size(), 2u);
}

// One stored Options variant and the values the dialog must show and arm for it.
struct StoredCase {
    const char* name;
    std::string options; // lines of section Options
    bool autoSave;
    int minutes;
    bool checkVersion;
};

// Makes gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class ConfigStoredTest : public ConfigDialog, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(ConfigStoredTest, FieldsAndTimerFollowTheStoredValues)
{
    // Every case shares these path and keys lines. The spaces around the path check that the read
    // value is trimmed, as the next check expects.
    writeSettings("[Options]\r\nZAK= /opt/zak/zak \r\nKeys=-x -y\r\n" + GetParam().options);
    TfConfig& d = make();
    EXPECT_EQ(d.eZAK->text(), QStringLiteral("/opt/zak/zak"));
    EXPECT_EQ(d.eCmd->text(), QStringLiteral("-x -y"));
    EXPECT_EQ(d.AutoSaveCheckBox->isChecked(), GetParam().autoSave);
    EXPECT_EQ(d.UpDown1->value(), GetParam().minutes);
    EXPECT_EQ(d.CheckNewVersionCheckBox->isChecked(), GetParam().checkVersion);
    // Creation arms the timer once with the values as read, after clamping.
    EXPECT_EQ(armed, (std::vector<std::pair<bool, int>>{{GetParam().autoSave, GetParam().minutes}}));
}

// Keys left out fall back to AutoSave on, 10 minutes and CheckVersion on. Minutes are clamped to
// 5..45, so 3 becomes 5 and 99 becomes 45. A non-number reads as 10. "$14" is read as hex 0x14,
// which is 20. Any non-zero integer, such as 2 or -1, counts as true.
const StoredCase kStoredCases[] = {
    {"AllSet", "AutoSave=1\r\nAutoSaveTime=30\r\nCheckVersion=1\r\n", true, 30, true},
    {"AutosaveAndCheckOff", "AutoSave=0\r\nAutoSaveTime=5\r\nCheckVersion=0\r\n", false, 5, false},
    {"MinutesBelowRangeAreClamped", "AutoSaveTime=3\r\n", true, 5, true},
    {"MinutesAboveRangeAreClamped", "AutoSaveTime=99\r\n", true, 45, true},
    {"MinutesThatAreNoNumberReadAsTen", "AutoSaveTime=soon\r\n", true, 10, true},
    {"HexMinutesAreRead", "AutoSaveTime=$14\r\n", true, 20, true},
    {"BooleanIsAnyNonZeroInteger", "AutoSave=2\r\nCheckVersion=-1\r\n", true, 10, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigStoredTest, ::testing::ValuesIn(kStoredCases), CaseName());

TEST_F(ConfigDialog, ShowingAppliesTheTextsAndDoesNotReadTheFileAgain)
{
    TfConfig& d = make();
    d.eCmd->setText(QStringLiteral("-edited"));
    // The file changes only after creation. Showing must keep the earlier values rather than pick
    // these up.
    writeSettings("[Options]\r\nZAK=/elsewhere\r\nKeys=-other\r\nAutoSave=0\r\n");
    d.show();
    // The title is language text 323 with its accelerator marker removed.
    EXPECT_EQ(d.windowTitle(), StripAccelerator(qs(LangText(323))));
    // Stops the comparison above from passing only because both sides are empty.
    EXPECT_FALSE(d.windowTitle().isEmpty());
    EXPECT_EQ(d.bCancel->text(), qs(LangText(100)));
    EXPECT_EQ(d.Label1->text(), qs(LangText(600)));
    EXPECT_EQ(d.Label2->text(), qs(LangText(602)));
    EXPECT_EQ(d.AutoSaveCheckBox->text(), qs(LangText(603)));
    EXPECT_EQ(d.CheckNewVersionCheckBox->text(), qs(LangText(803)));
    EXPECT_EQ(d.Label3->text(), qs(LangText(604)));
    EXPECT_EQ(d.Label4->text(), qs(LangText(605)));
    // The empty path field says what to fill in.
    EXPECT_EQ(d.eZAK->placeholderText(), qs(LangText(1065)));
    EXPECT_FALSE(d.eZAK->placeholderText().isEmpty());
    EXPECT_EQ(d.eZAK->text(), QString());
    // The edit made before showing survives, and the path stays empty despite the file's
    // /elsewhere.
    EXPECT_EQ(d.eCmd->text(), QStringLiteral("-edited"));
    EXPECT_TRUE(d.AutoSaveCheckBox->isChecked());
    d.hide();
}

// Without an interpreter (the Linux default) the other options are kept all the same.
TEST_F(ConfigDialog, OkWithABlankPathStoresItEmptyWithTheOtherOptions)
{
    writeSettings("[Options]\r\nZAK=/opt/zak/zak\r\nKeys=-d\r\n");
    TfConfig& d = make();
    // A path of only whitespace is stored empty. The options are stored trimmed, so "  -x -y "
    // becomes "-x -y".
    d.eZAK->setText(QStringLiteral(" \t "));
    d.eCmd->setText(QStringLiteral("  -x -y "));
    d.AutoSaveCheckBox->setChecked(false);
    d.bOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(FileBytes(settingsPath()),
              "[Options]\r\nZAK=\r\nKeys=-x -y\r\nAutoSave=0\r\nCheckVersion=1\r\nAutoSaveTime=10\r\n"
              "StatementKeywords=1\r\n");
    // Two entries: {true, 10} from creation, then {false, 10} from OK after the box was unchecked.
    EXPECT_EQ(armed, (std::vector<std::pair<bool, int>>{{true, 10}, {false, 10}}));
    // The fields stay the live values.
    EXPECT_EQ(d.RunDebugOptions(), QStringLiteral("-x -y"));
    EXPECT_TRUE(d.InterpreterPath().isEmpty());
}

TEST_F(ConfigDialog, StatementKeywordsAreReadStoredAndAnnounced)
{
    writeSettings("[Options]\r\nZAK=/opt/zak/zak\r\nStatementKeywords=0\r\n");
    TfConfig& d = make();
    // "StatementKeywords=0" in the file reads as off.
    EXPECT_FALSE(d.StatementKeywords());
    std::vector<bool> told;
    QObject::connect(&d, &TfConfig::statementKeywordsChanged, [&told](bool on) { told.push_back(on); });
    d.StatementKeywordsCheckBox->setChecked(true);
    d.bCancel->click();
    EXPECT_TRUE(told.empty()) << "Cancel changes nothing";
    // Checked again before OK, so OK sees the box checked whatever Cancel did to it.
    d.StatementKeywordsCheckBox->setChecked(true);
    d.bOK->click();
    // OK announces the new value exactly once.
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_NE(FileBytes(settingsPath()).find("StatementKeywords=1\r\n"), std::string::npos);
}

TEST_F(ConfigDialog, CancelWritesNothingAndTheFieldsKeepTheirEdits)
{
    TfConfig& d = make();
    // A zero-delay timer runs the edits inside the event loop that exec starts, because exec
    // blocks until the dialog closes.
    QTimer::singleShot(0, &d, [&d] {
        d.eZAK->setText(QStringLiteral("/opt/other/zak"));
        d.eCmd->setText(QStringLiteral("-v"));
        // 10 plus five steps gives 15, which is checked after exec returns.
        d.UpDown1->stepBy(5);
        d.AutoSaveCheckBox->setChecked(false);
        d.bCancel->click();
    });
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(FileBytes(settingsPath()), "<missing>");
    // Only the creation entry: Cancel does not arm the timer again.
    EXPECT_EQ(armed.size(), 1u);
    // The getters read the live fields, and Cancel leaves the edits in them.
    EXPECT_EQ(d.InterpreterPath(), QStringLiteral("/opt/other/zak"));
    EXPECT_EQ(d.RunDebugOptions(), QStringLiteral("-v"));
    EXPECT_EQ(d.UpDown1->value(), 15);
    EXPECT_FALSE(d.AutoSaveCheckBox->isChecked());
}

TEST_F(ConfigDialog, MinutesChangeOnlyThroughTheArrowsWithinFiveToFortyFive)
{
    TfConfig& d = make();
    d.show();
    EXPECT_TRUE(d.eTime->isReadOnly());
    d.UpDown1->setFocus();
    d.eTime->selectAll();
    // The minutes field is read-only, so typing "30" and Enter leave the value at 10.
    QTest::keyClicks(d.UpDown1, QStringLiteral("30"));
    QTest::keyClick(d.UpDown1, Qt::Key_Enter);
    EXPECT_EQ(d.UpDown1->value(), 10) << "typing does not change the minutes";
    QTest::keyClick(d.UpDown1, Qt::Key_Up);
    EXPECT_EQ(d.UpDown1->value(), 11);
    // From 11, a step of 100 clamps to 45 and Up then stays at 45. A step of -100 clamps to 5, and
    // Down stays at 5.
    d.UpDown1->stepBy(100);
    EXPECT_EQ(d.UpDown1->value(), 45);
    QTest::keyClick(d.UpDown1, Qt::Key_Up);
    EXPECT_EQ(d.UpDown1->value(), 45);
    d.UpDown1->stepBy(-100);
    EXPECT_EQ(d.UpDown1->value(), 5);
    QTest::keyClick(d.UpDown1, Qt::Key_Down);
    EXPECT_EQ(d.UpDown1->value(), 5);
    EXPECT_EQ(d.eTime->text(), QStringLiteral("5"));
    d.bOK->click();
    // Reading the key back through the ini reader gives the stored text "5".
    EXPECT_EQ(TIniFile(settingsPath().toStdString()).ReadString("Options", "AutoSaveTime", ""), "5");
    // The last entry comes from OK: on, 5 minutes.
    EXPECT_EQ(armed.back(), (std::pair<bool, int>{true, 5}));
}

TEST_F(ConfigDialog, SettingsFileThatCannotBeWrittenIsReportedAndTheTimerStays)
{
    // A folder where the settings file should be: reading gives the defaults,
    // writing fails.
    ASSERT_TRUE(QDir().mkpath(settingsPath()));
    // With a folder at the settings path, creation reads the defaults and arms the timer once.
    TfConfig& d = make();
    d.AutoSaveCheckBox->setChecked(false);
    d.bOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted) << "the dialog closes all the same";
    // Exactly one error is shown, and it names the settings file.
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("ZAKEdit.ini"))) << prompts.errors[0].toStdString();
    // The failed store does not arm the timer again, even though the box was unchecked.
    EXPECT_EQ(armed.size(), 1u) << "the timer is not set up again";
}

} // namespace

// Every label and check box shows its whole text, and the interpreter field is
// wide enough for its placeholder, in each interface language.
class ConfigDialogLanguage : public ConfigDialog, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConfigDialogLanguage, LabelsAndThePlaceholderShowWhole)
{
    const QString languages = programDir.path() + QStringLiteral("/data/languages/");
    // The language file is copied under the program's data/languages folder, where LoadLanguage
    // looks for LanguageFileName. The LangLoaded check stops the test if it is not found.
    QFile::copy(QStringLiteral(ZAK_FIXTURES_DIR "/../../data/languages/") + QString::fromLatin1(GetParam()),
                languages + QString::fromLatin1(GetParam()));
    LanguageFileName = GetParam();
    LanguageTable->LoadLanguage();
    ASSERT_TRUE(LanguageTable->LangLoaded);

    TfConfig& d = make();
    d.show();
    ASSERT_FALSE(d.eZAK->placeholderText().isEmpty());
    // Only labels and buttons are checked. Each must be at least as large as its size hint and
    // must lie wholly inside the dialog.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w))
            continue;
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        EXPECT_LE(w->sizeHint().height(), w->height()) << w->objectName().toStdString();
        // The widget's rectangle is mapped into dialog coordinates before the containment test.
        EXPECT_TRUE(d.rect().contains(QRect(w->mapTo(&d, QPoint(0, 0)), w->size()))) << w->objectName().toStdString();
    }
    // The placeholder within the field's text area.
    QStyleOptionFrame option;
    // Builds the frame options the way a line edit's style uses them, so that SE_LineEditContents
    // gives the area text is actually drawn in, inside the frame and margins.
    option.initFrom(d.eZAK);
    option.rect = d.eZAK->rect();
    option.lineWidth = d.eZAK->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, d.eZAK);
    const QRect textArea = d.eZAK->style()->subElementRect(QStyle::SE_LineEditContents, &option, d.eZAK);
    // The placeholder's pixel width must fit that text area, not just the whole field.
    EXPECT_LE(d.eZAK->fontMetrics().horizontalAdvance(d.eZAK->placeholderText()), textArea.width());
    // Nor can the window be made narrower than its texts.
    EXPECT_GE(d.minimumWidth(), d.minimumSizeHint().width());
}

// Instance names are the file name up to the dot, so "english.lng" becomes "english".
INSTANTIATE_TEST_SUITE_P(Languages, ConfigDialogLanguage, ::testing::Values("english.lng", "russian.lng"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('.')); });
