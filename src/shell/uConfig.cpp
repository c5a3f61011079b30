/*
 * Builds the options dialog, fills its fields from section Options of the settings file, and
 * writes them back when OK is pressed. The constructor lays out the widgets with design texts,
 * then FormCreate reads the stored values and arms the autosave timer through the callback it was
 * given. Every show the program asks for runs FormShow, which fetches the interface texts from the
 * language table and grows the window to fit them. storeOptions writes the keys in turn and, only
 * when all writes succeed, re-arms the timer and emits statementKeywordsChanged.
 */
#include "shell/uConfig.h"

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uIniFile.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "core/uHints.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

// The destructor clears this only while it still points at the dialog being destroyed, so a
// different dialog stored here is never unset by it.
TfConfig* fConfig = nullptr;

namespace {

// The settings-file section that holds every key this dialog reads and writes.
constexpr const char* kOptions = "Options";
// No interpreter is installed in a known place on Linux: the field starts
// empty and says what belongs there.
#ifdef Q_OS_WIN
constexpr const char* kDefaultInterpreter = "C:\\Program Files\\Lantern\\lantern.exe";
#else
constexpr const char* kDefaultInterpreter = "";
#endif
// Language text number of the interpreter field's placeholder and tooltip, both set in FormShow.
constexpr int kInterpreterHintText = 1065;
// Used twice: as the field's initial text and as the fallback when the settings file has no Keys
// entry.
constexpr const char* kDefaultKeys = "-d";
// Default autosave interval in minutes, inside kMinMinutes..kMaxMinutes, so the spin box keeps it
// unchanged.
constexpr int kDefaultMinutes = 10;
// Language text number of the statement-keywords box's caption.
constexpr int kStatementKeywordsText = 3150;

QString qs(const std::string& text) { return QString::fromStdString(text); }
// Fetches language text `number` as a QString.
QString lang(int number) { return qs(LangText(number)); }
// Blanks (codes of 32 or less) removed from both ends, as everywhere in the program.
QString trimmed(const QString& text) { return qs(Trim(text.toStdString())); }

// The width a line edit needs to show `text` whole (as QLineEdit measures its
// own size hint: the text, its inner margins, the frame of the style).
int lineEditWidthFor(const QLineEdit& edit, const QString& text)
{
    // The padding QLineEdit keeps inside its frame: 2 pixels on each side plus 2 for the caret.
    // For a placeholder 200 pixels wide and no text margins, the contents width handed to the
    // style is 206.
    constexpr int kInnerMargins = 2 * 2 + 2; // both sides, and the caret
    const QMargins margins = edit.textMargins();
    QStyleOptionFrame option;
    // initFrom copies the edit's state, palette and font metrics, so the style sizes the frame as
    // it will be drawn.
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    // The height is taken from the edit's own size hint; only the width changes.
    const QSize contents(edit.fontMetrics().horizontalAdvance(text) + kInnerMargins + margins.left() + margins.right(),
                         edit.sizeHint().height());
    // The style adds its frame around the contents; only the resulting width is returned.
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

} // namespace

TMinutesSpinBox::TMinutesSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // Read-only text means typing cannot change the value; the arrows and arrow keys still step it
    // within the range.
    lineEdit()->setReadOnly(true);
}

// The callback is moved in before FormCreate runs, because FormCreate calls it through
// ApplyAutoSaveSettings. The texts given to the widgets here are placeholders until FormShow
// replaces them.
TfConfig::TfConfig(TAutoSaveTimer autoSaveTimer, QWidget* parent)
    : QDialog(parent), m_autoSaveTimer(std::move(autoSaveTimer))
{
    setObjectName(QStringLiteral("fConfig"));
    setWindowTitle(QStringLiteral("Config"));
    // Removes the title bar's context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Label1 = new QLabel(QStringLiteral("Label1"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    eZAK = new QLineEdit(this);
    eZAK->setObjectName(QStringLiteral("eZAK"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // These initial texts and checked states hold only until FormCreate overwrites them from the
    // settings file.
    eCmd = new QLineEdit(QString::fromLatin1(kDefaultKeys), this);
    eCmd->setObjectName(QStringLiteral("eCmd"));
    AutoSaveCheckBox = new QCheckBox(QStringLiteral("AutoSaveCheckBox"), this);
    AutoSaveCheckBox->setObjectName(QStringLiteral("AutoSaveCheckBox"));
    AutoSaveCheckBox->setChecked(true);
    Label3 = new QLabel(QStringLiteral("Label3"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    UpDown1 = new TMinutesSpinBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // Any later value, including one read from the settings, is held inside this range.
    UpDown1->setRange(kMinMinutes, kMaxMinutes);
    UpDown1->setSingleStep(1);
    UpDown1->setValue(kDefaultMinutes);
    // eTime is the spin box's own line edit, not a separate widget; storeOptions writes the
    // minutes from its text.
    eTime = UpDown1->edit();
    eTime->setObjectName(QStringLiteral("eTime"));
    Label4 = new QLabel(QStringLiteral("Label4"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    CheckNewVersionCheckBox = new QCheckBox(QStringLiteral("CheckNewVersionCheckBox"), this);
    CheckNewVersionCheckBox->setObjectName(QStringLiteral("CheckNewVersionCheckBox"));
    CheckNewVersionCheckBox->setChecked(true);
    StatementKeywordsCheckBox = new QCheckBox(QStringLiteral("StatementKeywordsCheckBox"), this);
    StatementKeywordsCheckBox->setObjectName(QStringLiteral("StatementKeywordsCheckBox"));
    StatementKeywordsCheckBox->setChecked(true);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    // As the default button, OK is pressed by Enter in a field, which stores the options.
    bOK->setDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    bCancel->setObjectName(QStringLiteral("bCancel"));

    auto* path = new QHBoxLayout;
    // Stretch 1 lets the path field take all spare width beside the browse button.
    path->addWidget(eZAK, 1);
    path->addWidget(SpeedButton1);
    auto* minutes = new QHBoxLayout;
    minutes->addWidget(Label3);
    minutes->addWidget(UpDown1);
    minutes->addWidget(Label4);
    minutes->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bOK);
    buttons->addWidget(bCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Label1);
    layout->addLayout(path);
    layout->addWidget(Label2);
    layout->addWidget(eCmd);
    layout->addWidget(AutoSaveCheckBox);
    layout->addLayout(minutes);
    layout->addWidget(CheckNewVersionCheckBox);
    layout->addWidget(StatementKeywordsCheckBox);
    // This stretch keeps OK and Cancel at the bottom when the window is taller than its contents.
    layout->addStretch();
    layout->addLayout(buttons);
    // Only a starting size; FormShow enlarges it to what the translated texts need.
    resize(272, 270);

    connect(SpeedButton1, &QToolButton::clicked, this, &TfConfig::SpeedButton1Click);
    connect(bOK, &QPushButton::clicked, this, &TfConfig::bOKClick);
    // Cancel only rejects: nothing is written and the fields are not reset.
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The settings file is read once, here, and not on each show.
    FormCreate();
}

TfConfig::~TfConfig()
{
    if (fConfig == this)
        fConfig = nullptr;
}

void TfConfig::FormCreate()
{
    // A missing key yields the default passed beside it: the built-in interpreter path,
    // kDefaultKeys, true for the three boxes, kDefaultMinutes for the minutes.
    const TIniFile settings(SettingsFileName());
    eZAK->setText(qs(settings.ReadString(kOptions, "ZAK", kDefaultInterpreter)));
    eCmd->setText(qs(settings.ReadString(kOptions, "Keys", kDefaultKeys)));
    AutoSaveCheckBox->setChecked(settings.ReadBool(kOptions, "AutoSave", true));
    CheckNewVersionCheckBox->setChecked(settings.ReadBool(kOptions, "CheckVersion", true));
    StatementKeywordsCheckBox->setChecked(settings.ReadBool(kOptions, "StatementKeywords", true));
    // A stored value outside 5..45 is brought into the range by the arrows' limits.
    UpDown1->setValue(settings.ReadInteger(kOptions, "AutoSaveTime", kDefaultMinutes));
    // Arms the timer with the stored choice at construction, before the dialog is ever shown.
    ApplyAutoSaveSettings();
}

void TfConfig::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only shows asked for by the program refetch the texts.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfConfig::FormShow()
{
    // The title is stripped of its accelerator mark before use.
    setWindowTitle(StripAccelerator(lang(323)));
    // bOK keeps its design caption; Cancel and the rest are translated.
    bCancel->setText(lang(100));
    Label1->setText(lang(600));
    Label2->setText(lang(602));
    AutoSaveCheckBox->setText(lang(603));
    CheckNewVersionCheckBox->setText(lang(803));
    StatementKeywordsCheckBox->setText(lang(kStatementKeywordsText));
    Label3->setText(lang(604));
    Label4->setText(lang(605));
    eZAK->setPlaceholderText(lang(kInterpreterHintText));
    eZAK->setToolTip(lang(kInterpreterHintText));
    // The dialog sizes to its texts in every language: the field is at least
    // as wide as its placeholder, and the layout grows the window at once.
    eZAK->setMinimumWidth(lineEditWidthFor(*eZAK, eZAK->placeholderText()));
    // The window never gets narrower than its texts, also when resized by hand.
    layout()->invalidate();
    // invalidate drops the cached size hints so the new texts and minimum width count; activate
    // recomputes the layout now instead of on a later event.
    layout()->activate();
    // With the layout recomputed, minimumSizeHint reflects the current texts.
    setMinimumSize(minimumSizeHint());
    // The size only grows: a window already larger than the minimum keeps its size.
    resize(size().expandedTo(minimumSize()));
}

// Blanks are trimmed at both ends on every read; the field itself keeps them.
QString TfConfig::InterpreterPath() const { return trimmed(eZAK->text()); }

QString TfConfig::RunDebugOptions() const { return trimmed(eCmd->text()); }

bool TfConfig::CheckNewVersion() const { return CheckNewVersionCheckBox->isChecked(); }

bool TfConfig::StatementKeywords() const { return StatementKeywordsCheckBox->isChecked(); }

void TfConfig::ApplyAutoSaveSettings()
{
    // With an empty callback no timer is touched.
    if (m_autoSaveTimer)
        m_autoSaveTimer(AutoSaveCheckBox->isChecked(), UpDown1->value());
}

void TfConfig::bOKClick()
{
    // storeOptions reports any write failure itself; the dialog is accepted afterwards in every
    // case.
    storeOptions();
    accept();
}

void TfConfig::storeOptions()
{
    // An empty path is stored as it is: on Linux no interpreter has a default
    // place, and the other options must be kept without one.
    const std::string path = InterpreterPath().toStdString();
    TIniFile settings(SettingsFileName());
    // Each write runs only while the earlier ones succeeded; error keeps the first failure's
    // message.
    TIniError error = settings.WriteString(kOptions, "ZAK", path);
    if (!error)
        error = settings.WriteString(kOptions, "Keys", RunDebugOptions().toStdString());
    if (!error)
        error = settings.WriteBool(kOptions, "AutoSave", AutoSaveCheckBox->isChecked());
    if (!error)
        error = settings.WriteBool(kOptions, "CheckVersion", CheckNewVersionCheckBox->isChecked());
    if (!error)
        error = settings.WriteString(kOptions, "AutoSaveTime", trimmed(eTime->text()).toStdString());
    if (!error)
        error = settings.WriteBool(kOptions, "StatementKeywords", StatementKeywords());
    if (error) {
        // The writing stops at the first failure, and the timer stays as it was.
        UserPrompts().error(QApplication::applicationDisplayName(), qs(*error));
        return;
    }
    // The timer and the signal follow only after every key was written.
    ApplyAutoSaveSettings();
    emit statementKeywordsChanged(StatementKeywords());
}

void TfConfig::SpeedButton1Click()
{
    // Without the commands data module there is no file dialog, and the button does nothing.
    if (!CommandsDataModule)
        return;
    TFileDialog& dialog = CommandsDataModule->dlgZAKPath;
    // The field changes only when a file was picked; a cancelled dialog keeps the old path.
    if (dialog.ExecuteOpen())
        eZAK->setText(dialog.FileName);
}
