/*
 * Runs long work in short time slices from zero-delay timer calls while the progress dialog is
 * shown, so its modal loop keeps handling events. TSlicedWork bundles the step, progress, caption
 * and cancel callbacks; workOf builds them over a TSearchRun. showEvent starts the chain, each
 * RunSlice runs one step and schedules the next, and the dialog accepts itself when the step
 * reports the end. reject cancels the work only when it may be cancelled.
 */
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
#include <utility>

namespace {

constexpr int kSearchingText = 1100;

QString text(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

} // namespace

namespace {

// The callbacks hold the run by reference, so it must outlive the dialog. canCancel stays unset,
// so the run can be cancelled at any time.
TSlicedWork workOf(TSearchRun& run)
{
    TSlicedWork work;
    // A run that has already finished ends at once without another Continue call.
    work.step = [&run](std::chrono::milliseconds slice) { return run.Finished() || run.Continue(slice); };
    work.done = [&run] { return static_cast<long>(run.LinesDone()); };
    work.total = [&run] { return static_cast<long>(run.LinesTotal()); };
    work.caption = [] { return text(kSearchingText, "Searching..."); };
    work.cancel = [&run] { run.Cancel(); };
    return work;
}

} // namespace

TSearchProgressDialog::TSearchProgressDialog(TSearchRun& run, QWidget* parent)
    : TSearchProgressDialog(workOf(run), parent)
{
}

TSearchProgressDialog::TSearchProgressDialog(TSlicedWork work, QWidget* parent)
    : QDialog(parent), m_work(std::move(work))
{
    setObjectName(QStringLiteral("SearchProgressDialog"));
    setWindowTitle(WindowTitleText(text(254, "Find")));
    lblProgress = new QLabel(m_work.caption(), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setMinimumWidth(260);
    btnCancel = new QPushButton(text(100, "Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TSearchProgressDialog::reject);
    // Fills the label, bar and Cancel state before the first show.
    showProgress();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProgress);
    layout->addWidget(pbProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TSearchProgressDialog::showProgress()
{
    const QString caption = m_work.caption();
    // The text is set only when it changes, since each change can relayout the fixed-size dialog.
    if (lblProgress->text() != caption)
        lblProgress->setText(caption);
    // The bar counts in thousandths, whatever the work counts in.
    const long total = std::max(1L, m_work.total());
    pbProgress->setRange(0, 1000);
    // Example: done 250 of total 1000 gives 250. An empty total counts as 1, and done is clamped
    // into 0..total, so the value stays within the 0..1000 range.
    pbProgress->setValue(static_cast<int>(std::clamp(m_work.done(), 0L, total) * 1000 / total));
    btnCancel->setEnabled(canCancel());
}

bool TSearchProgressDialog::canCancel() const
{
    // An unset canCancel means the work can always be stopped, provided cancel is set.
    return m_work.cancel && (!m_work.canCancel || m_work.canCancel());
}

void TSearchProgressDialog::RunSlice()
{
    // Cleared before the step, so the call below can queue the next slice.
    m_scheduled = false;
    if (m_work.step(kSlice)) {
        accept();
        return;
    }
    showProgress();
    scheduleSlice();
}

void TSearchProgressDialog::reject()
{
    // Without this, Esc or the close box would close the window while the work goes on; the dialog
    // instead stays until the work ends.
    if (!canCancel())
        return;
    m_work.cancel();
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
    // With this dialog as context, a queued call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &TSearchProgressDialog::RunSlice);
}
