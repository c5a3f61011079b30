// The progress of a long search or replace run, with a Cancel button. Its own
// modal loop drives the run in short slices on a timer, so the window stays
// responsive and the person can stop the run between two slices.
#pragma once

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TSearchRun;

// Work done in slices: `step` works for about the time given and answers
// whether the work has ended; `done` and `total` measure the progress;
// without `cancel`, or while `canCancel` says no, the work cannot be stopped
// (it ends by itself soon).
struct TSlicedWork {
    std::function<bool(std::chrono::milliseconds)> step;
    std::function<long()> done;
    std::function<long()> total;
    std::function<QString()> caption;
    std::function<void()> cancel;
    std::function<bool()> canCancel;
};

class TSearchProgressDialog : public QDialog {
    Q_OBJECT

public:
    // The run is not owned and must outlive the dialog.
    TSearchProgressDialog(TSearchRun& run, QWidget* parent = nullptr);
    TSearchProgressDialog(TSlicedWork work, QWidget* parent = nullptr);

    QLabel* lblProgress;
    QProgressBar* pbProgress;
    QPushButton* btnCancel;

    // Runs the next slice; accepts the dialog once the work has ended.
    void RunSlice();
    // Cancels the work, then closes the dialog (also for Esc and the close
    // box); work that cannot be cancelled goes on.
    void reject() override;

    // Short enough that the window answers within a frame or two.
    static constexpr std::chrono::milliseconds kSlice{25};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSlice();
    void showProgress();
    bool canCancel() const;
    TSlicedWork m_work;
    bool m_scheduled = false;
};
