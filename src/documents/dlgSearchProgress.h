// The progress of a long search or replace run, with a Cancel button. Its own
// modal loop drives the run in short slices on a timer, so the window stays
// responsive and the person can stop the run between two slices.
#pragma once

#include <QDialog>

#include <chrono>

class QLabel;
class QProgressBar;
class QPushButton;
class TSearchRun;

class TSearchProgressDialog : public QDialog {
    Q_OBJECT

public:
    // The run is not owned and must outlive the dialog.
    TSearchProgressDialog(TSearchRun& run, QWidget* parent = nullptr);

    QLabel* lblProgress;
    QProgressBar* pbProgress;
    QPushButton* btnCancel;

    // Runs the next slice; accepts the dialog once the run has ended.
    void RunSlice();
    // Cancels the run, then closes the dialog (also for Esc and the close box).
    void reject() override;

    // Short enough that the window answers within a frame or two.
    static constexpr std::chrono::milliseconds kSlice{25};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleSlice();
    TSearchRun& m_run;
    bool m_scheduled = false;
};
