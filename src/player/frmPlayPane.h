// The Play pane: plays the quest of the active document beside the source,
// takes choices back, plays again after each edit, and debugs: breakpoints,
// steps, the variables list, the random test and walkthroughs.
//
// A new play (a start, or a replay after an edit) loads and runs on a worker;
// a choice runs on the window's thread, bounded by the runaway guard.
#pragma once

#include "player/uPlayHost.h"
#include "player/uPlayTranscript.h"
#include "player/uPlayer.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <atomic>
#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QToolButton;
class QVBoxLayout;

QString PlayText(int number, const char* english);

class TPlayPane : public QWidget {
    Q_OBJECT

public:
    // Pause after the last edit before the play follows.
    static constexpr int kEditPauseMs = 400;

    explicit TPlayPane(TPlayHost host, QWidget* parent = nullptr);
    ~TPlayPane() override;

    // Commands; the main window places them in its menus.
    QAction* actPlay;         // F5: play from the start, or go on when stopped
    QAction* actPlayHere;     // Ctrl+F5
    QAction* actStop;         // Shift+F5
    QAction* actBack;         // Alt+Left
    QAction* actRestart;
    QAction* actStepOver;     // F10
    QAction* actStepInto;     // F11
    QAction* actStepOut;      // Shift+F11
    QAction* actBreakpoint;   // Shift+F9
    QAction* actRandomTest;
    QAction* actSaveWalkthrough;
    QAction* actReplayWalkthrough;
    QList<QAction*> Commands() const;

    void ApplyLanguage();

    // ---- What the commands do (tests call these) ----
    void Play();
    void PlayHere();
    void Stop();
    void Back();
    void Restart();
    void Step(TPlayStep step);
    void ToggleBreakpoint(const QString& path, int line);
    void ToggleBreakpointAtCaret();
    // Runs the random test on a worker with a progress dialog.
    void RandomTest(int runs, int steps, std::uint32_t seed);
    bool SaveWalkthrough(const QString& path);
    bool ReplayWalkthrough(const QString& path);
    // A variable edited while stopped (text as typed).
    bool EditVariable(const QString& name, const QString& typed);
    // The texts of the quest changed: play again after the pause.
    void QuestEdited();
    // The active document changed: the pane follows its editors.
    void FollowEditors();
    // Runs new plays on the calling thread instead of a worker (tests).
    void setSynchronous(bool on) { m_synchronous = on; }

    // ---- What the pane shows (tests read these) ----
    bool Playing() const { return m_player != nullptr; }
    bool Busy() const { return m_busy; }
    const TPlayer* Player() const { return m_player.get(); }
    QString Status() const;
    QString ShownText() const;
    QStringList ButtonCaptions() const;
    bool ClickButton(int index);
    bool ClickLink(int entry);
    bool UseAction(int index);
    bool Answer(const QString& text);
    bool PressKey(int code);
    // Shows the statement that made the text at a character of the shown text.
    bool ShowSourceOfText(int position);
    const std::vector<TPlayChoice>& Choices() const { return m_choices; }
    QHash<QString, QSet<int>> Breakpoints() const { return m_breakpoints; }
    QTableWidget* VariablesTable() const { return m_vars; }
    QLineEdit* VariablesFilter() const { return m_filter; }
    // Results of the last random test.
    const TRandomReport& RandomReport() const { return m_random; }
    QHash<QString, QList<int>> NeverRunLines() const { return m_neverRun; }
    QStringList NeverReached() const { return m_neverReached; }

signals:
    // After each change of what the pane shows.
    void updated();
    // After a random test finished (or was cancelled).
    void randomTestFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLoaded;
    void startPlay(const QString& startAt, bool keepChoices, bool continuePauses = false);
    void finishPlay(std::shared_ptr<TLoaded> loaded, int generation);
    void afterChoice(const TPlayState& before, const TPlayChoice& choice);
    // Takes a choice (as TakePlayChoice reads it) and keeps it for Back and the live replay.
    bool takeChoice(const std::string& code);
    void refresh();
    void showText();
    void showChoices();
    void showVariables();
    void showMarks();
    void applyBreakpoints();
    void chooseKey(int number);
    void onEditorTextChanged();
    void onMarginClicked(int margin, int line, Qt::KeyboardModifiers modifiers);
    void onPauseEnded();
    QString pathOf(int file) const;
    void showSource(const TPlaySource& pos);
    std::vector<TPlayChoice> walkChoices() const;
    void showRandomResults();

    TPlayHost m_host;
    std::unique_ptr<TPlayer> m_player;
    std::vector<TPlayChoice> m_choices;
    std::vector<TPlayState> m_before;
    TPlayState m_previous;        // the state at the stop before this one (changed values)
    QString m_startAt;            // the location a "from here" play started at
    QStringList m_questPaths;     // files of the quest being played (absolute)
    QString m_message;            // a message about the play (a lost choice, a walkthrough's difference)
    bool m_lostMessage = false;   // m_message names a lost choice
    QHash<QString, QSet<int>> m_breakpoints; // absolute path -> 0-based lines
    QHash<QString, QList<int>> m_neverRun;
    QStringList m_neverReached;
    TRandomReport m_random;
    int m_generation = 0;
    bool m_busy = false;
    bool m_synchronous = false;
    bool m_stepNext = false;
    bool m_filling = false;

    QTabWidget* m_tabs;
    QLabel* m_status;
    QTextBrowser* m_text;
    QWidget* m_buttonsBox;
    QVBoxLayout* m_buttonsLayout;
    QList<QPushButton*> m_buttons;
    QToolButton* m_inventory;
    QMenu* m_inventoryMenu;
    QWidget* m_inputRow;
    QLineEdit* m_input;
    QPushButton* m_inputOk;
    QPushButton* m_anykey;
    QListWidget* m_warnings;
    QLineEdit* m_filter;
    QTableWidget* m_vars;
    QTimer* m_editTimer;
    QTimer* m_pauseTimer;
    QProgressDialog* m_progress = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<std::atomic<int>> m_done;
};

// The pane in a dock of the main window, shown and hidden from the View menu.
class TPlayDock : public QObject {
    Q_OBJECT

public:
    TPlayDock(QMainWindow& window, TPlayHost host);
    QDockWidget* Dock() const { return m_dock; }
    TPlayPane* Pane() const { return m_pane; }
    QAction* ToggleAction() const;
    void ApplyLanguage();

private:
    QDockWidget* m_dock;
    TPlayPane* m_pane;
    bool m_sized = false; // the first show has been given its width
};
