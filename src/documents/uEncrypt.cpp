/*
 * The export dialog: the user picks a quest file and an export method, and Encrypt checks that the
 * file exists, asks before replacing an earlier export, runs the qs1 or Gromolet exporter and
 * reports the result. The qs2 and qs3 choices are shown but disabled. Captions come from the
 * language table, with English defaults for the method group, and are reloaded on every show made
 * by the application. The global fEncrypt points to the shared instance and is cleared by that
 * instance's destructor.
 */
#include "documents/uEncrypt.h"

#include "core/uAsk.h"
#include "core/uBox.h"
#include "core/uUtils.h"
#include "core/untLang.h"
#include "documents/dmCommands.h"
#include "documents/uEditAppIntfs.h"
#include "quest/uGromolet.h"
#include "quest/uQS1.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

// The shared instance; the destructor resets it only when it points to the dialog being destroyed,
// so it does not keep pointing to a deleted dialog.
TfEncrypt* fEncrypt = nullptr;

namespace {

QString langText(int number) { return QString::fromStdString(LangText(number)); }

// Texts of the method group; English when the language file lacks them.
constexpr int kMethodText = 1110;
constexpr const char* kMethodDefaults[] = {
    "Method", "qs1 format...", "qs2 format (not available)", "qs3 format (not available)",
    "As in the quest \"Gromolet\"...", "This export method is not available.",
};

// `index` must be 0 to 5, the range of kMethodDefaults.
QString methodText(int index)
{
    return QString::fromStdString(LangTextOr(kMethodText + index, kMethodDefaults[index]));
}

} // namespace

TfEncrypt::TfEncrypt(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fEncrypt"));
    // Together with the layout's SetFixedSize, this gives a dialog that cannot be resized and has
    // no "?" button.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(329);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setAutoRaise(true);

    // The captions come from the language table when the dialog is shown.
    RG = new QGroupBox(this);
    RG->setObjectName(QStringLiteral("RG"));
    RGItems = new QButtonGroup(this);
    auto* items = new QGridLayout(RG);
    // The button ids are the loop index 0 to 3; ItemIndex, SetItemIndex and the em constants used
    // with button() rely on these ids.
    for (int i = 0; i < 4; ++i) {
        auto* item = new QRadioButton(RG);
        item->setObjectName(QStringLiteral("RG%1").arg(i));
        RGItems->addButton(item, i);
        // Two columns, filled top to bottom as a radio group does.
        items->addWidget(item, i % 2, i / 2);
    }
    // qs2 and qs3 have no exporter: shown, marked as not available, not choosable.
    RGItems->button(emQs2)->setEnabled(false);
    RGItems->button(emQs3)->setEnabled(false);
    // Loaded here as well, so the buttons have captions before the first show.
    LoadMethodTexts();
    SetItemIndex(emQs1);

    cmdEncrypt = new QPushButton(QStringLiteral("Encrypt"), this);
    cmdEncrypt->setObjectName(QStringLiteral("cmdEncrypt"));
    // With autoDefault off, neither button is pressed by Enter while the file name field has
    // focus.
    cmdEncrypt->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->setSpacing(2);
    fileRow->addWidget(Edit1, 1);
    fileRow->addWidget(SpeedButton1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdEncrypt);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(fileRow);
    layout->addWidget(RG);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(SpeedButton1, &QToolButton::clicked, this, &TfEncrypt::SpeedButton1Click);
    connect(cmdEncrypt, &QPushButton::clicked, this, &TfEncrypt::cmdEncryptClick);
    // Close is the Cancel button: Esc closes the dialog through reject().
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfEncrypt::~TfEncrypt()
{
    if (fEncrypt == this)
        fEncrypt = nullptr;
}

// checkedId gives -1 when no button is checked; cmdEncryptClick then takes its default branch.
int TfEncrypt::ItemIndex() const { return RGItems->checkedId(); }

// An index with no button leaves the current choice unchanged.
void TfEncrypt::SetItemIndex(int index)
{
    if (QAbstractButton* item = RGItems->button(index))
        item->setChecked(true);
}

void TfEncrypt::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when the window is
    // restored; refilling only on the application's own shows keeps a file name the user typed.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfEncrypt::FormShow()
{
    // The quest being edited is the one most often exported.
    Edit1->clear();
    // Without an active document the field stays empty.
    if (ActiveDocument)
        Edit1->setText(ActiveDocument->GetFileName().trimmed());
    if (CommandsDataModule)
        CommandsDataModule->actEncrypt->setText(langText(660));
    setWindowTitle(langText(661));
    // The shared open dialog takes this dialog's title, so SpeedButton1Click opens it with the
    // export caption.
    if (CommandsDataModule)
        CommandsDataModule->dlgFileOpen.Title = windowTitle();
    cmdClose->setText(langText(210));
    cmdEncrypt->setText(langText(660));
    LoadMethodTexts();
}

void TfEncrypt::LoadMethodTexts()
{
    RG->setTitle(methodText(0));
    for (int i = 0; i < 4; ++i)
        RGItems->button(i)->setText(methodText(i + 1));
}

void TfEncrypt::SpeedButton1Click()
{
    // The data module's open dialog is used as FormShow set it up; without the module a local
    // dialog is built with the same title and the base file filter.
    if (CommandsDataModule) {
        TFileDialog& dialog = CommandsDataModule->dlgFileOpen;
        if (dialog.ExecuteOpen())
            Edit1->setText(dialog.FileName);
        return;
    }
    TFileDialog dialog;
    dialog.Title = windowTitle();
    dialog.Filter = BaseFileFilter;
    if (dialog.ExecuteOpen())
        Edit1->setText(dialog.FileName);
}

void TfEncrypt::cmdEncryptClick()
{
    // The trimmed name is written back, so the field shows exactly the name that is checked and
    // exported.
    const QString fileName = QString::fromStdString(Trim(Edit1->text().toStdString()));
    Edit1->setText(fileName);
    const QString caption = QApplication::applicationDisplayName();
    if (fileName.isEmpty()) {
        UserPrompts().information(caption, QString::fromStdString(LangTextOr(3010, "Choose the quest file to export.")));
        return;
    }
    if (!QFileInfo(fileName).isFile()) {
        UserPrompts().error(caption, QString::fromStdString(FormatText(LangTextOr(1104, "\"%s\" was not found."),
                                                                       fileName.toStdString())));
        return;
    }
    // An export written earlier is replaced only when the user says so.
    const std::string source = fileName.toStdString();
    // Only qs1 and Gromolet have target names; for any other method the target is empty and the
    // overwrite question is skipped.
    const std::string target = ItemIndex() == emQs1         ? Qs1TargetName(source)
                               : ItemIndex() == emGromolet ? GromoletTargetName(source)
                                                           : std::string();
    // The question is asked only when the target file already exists; any answer but Yes cancels
    // the export.
    if (!target.empty() && QFileInfo(QString::fromStdString(target)).isFile() &&
        UserPrompts().question(caption, QString::fromStdString(FormatText(LangText(900), target)), askYes | askNo) !=
            TAskAnswer::Yes)
        return;
    TExportResult result;
    switch (ItemIndex()) {
    case emQs1: result = ExportQs1(fileName.toStdString()); break;
    case emGromolet: result = ExportGromolet(fileName.toStdString()); break;
    default:
        // qs2 and qs3 cannot be chosen in the dialog; set otherwise, they say so.
        UserPrompts().information(QApplication::applicationDisplayName(), methodText(5));
        return;
    }
    // On success, text 662 and the written path are shown on separate lines; on failure, the
    // exporter's error text is shown.
    if (result.ok)
        InfoBox(langText(662) + QStringLiteral("\n") + QString::fromStdString(result.targetPath));
    else
        UserPrompts().error(QApplication::applicationDisplayName(), QString::fromStdString(result.error));
}
