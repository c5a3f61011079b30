#include "documents/dlgSearchProgress.h"

#include "core/untLang.h"
#include "documents/dlgSearchText.h"
#include "documents/uSearchEngine.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kSearchingText = 1100;

QString text(int number, const char* fallback)
{
    const std::string t = LangText(number);
    return QString::fromStdString(t.empty() ? std::string(fallback) : t);
}

} // namespace

TSearchProgressDialog::TSearchProgressDialog(TSearchRun& run, QWidget* parent) : QDialog(parent), m_run(run)
{
    setObjectName(QStringLiteral("SearchProgressDialog"));
    setWindowTitle(WindowTitleText(text(254, "Find")));
    lblProgress = new QLabel(text(kSearchingText, "Searching..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, std::max(1, m_run.LinesTotal()));
    pbProgress->setValue(0);
    pbProgress->setMinimumWidth(260);
    btnCancel = new QPushButton(text(100, "Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TSearchProgressDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgress);
    layout->addWidget(pbProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSearchProgressDialog::RunSlice()
{
    m_scheduled = false;
    if (m_run.Finished() || m_run.Continue(kSlice)) {
        accept();
        return;
    }
    pbProgress->setValue(m_run.LinesDone());
    scheduleSlice();
}

void TSearchProgressDialog::reject()
{
    m_run.Cancel();
    QDialog::reject();
}

void TSearchProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    scheduleSlice();
}

void TSearchProgressDialog::scheduleSlice()
{
    // One slice at a time: a confirmation opened inside a slice must not let
    // the next one start.
    if (m_scheduled || !isVisible())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &TSearchProgressDialog::RunSlice);
}
