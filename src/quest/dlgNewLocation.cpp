/*
 * Asks for one name: each show empties NewLocName and the edit field, OK stores the trimmed text
 * there and accepts, Cancel or Escape rejects. NewLocationDialog keeps a single instance and makes
 * it again when the window it should belong to differs.
 */
#include "quest/dlgNewLocation.h"

#include "core/uUtils.h"
#include "core/untLang.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

std::string NewLocName;

TfrmNewLocation::TfrmNewLocation(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNewLocation"));
    setWindowTitle(QStringLiteral("New location"));
    Label1 = new QLabel(QStringLiteral("Location title"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(240);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    // Enter in the edit field presses OK; Escape cancels (QDialog's own key).
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &TfrmNewLocation::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmNewLocation::showEvent(QShowEvent* e)
{
    // FormShow runs on every show, not only the first, so a reused dialog never offers the name
    // entered last.
    QDialog::showEvent(e);
    FormShow();
}

void TfrmNewLocation::FormShow()
{
    Label1->setText(QString::fromStdString(LangText(121)));
    cmdCancel->setText(QString::fromStdString(LangTextOr(100, "Cancel")));
    NewLocName.clear();
    Edit1->clear();
    Edit1->setFocus();
}

void TfrmNewLocation::cmdOKClick()
{
    // A name of blanks only becomes empty, the same as after a cancel.
    NewLocName = Trim(Edit1->text().toStdString());
    accept();
}

TfrmNewLocation* NewLocationDialog(QWidget* owner)
{
    // QPointer becomes null once the dialog is destroyed, for instance together with its parent
    // window, and the test below then sees that it has gone.
    static QPointer<TfrmNewLocation> dialog;
    QWidget* window = owner ? owner->window() : nullptr;
    if (!dialog || dialog->parentWidget() != window) {
        delete dialog.data();
        dialog = new TfrmNewLocation(window);
    }
    return dialog;
}
