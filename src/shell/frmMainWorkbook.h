// The workbook: the main window with one tab per document, the tool bar, the
// tray icon and the two timers.
#pragma once

#include "shell/frmMain.h"

class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

class TWorkbookMainForm : public TMainForm {
    Q_OBJECT
public:
    // Runs the whole creation sequence; commandLineFiles are opened in order.
    explicit TWorkbookMainForm(const QStringList& commandLineFiles = {}, QWidget* parent = nullptr);
    ~TWorkbookMainForm() override;

    QTabWidget* pctrlMain;
    QToolBar* ToolBar;
    QToolButton* OpenButton; // the Open tool button with the drop-down PM
    QMenu* PopupMenu1;       // the tray icon's menu: Restore and Exit
    QAction* miRestore;
    QAction* miTrayExit;
    // The tray menu's texts from the language table (run when idle).
    void ApplyTrayTexts();
    QTimer* AutoSaveTimer;
    QTimer* CheckVersionTimer;
    QSystemTrayIcon* TrayIcon;

    std::shared_ptr<IDocument> CreateDocumentWindow() override;
    void SetAutoSave(bool on, int minutes) override;

    void AutoSaveTimerTimer();
    void CheckVersionTimerTimer();
    // Minimising: to the tray where the desktop has one.
    void MinimizeToTray();
    void RestoreFromTray();
    bool InTray() const { return m_inTray; }

protected:
    void PlaceCommandActions() override;
    void changeEvent(QEvent* event) override;

private:
    bool m_inTray = false;
};
