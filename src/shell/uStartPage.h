// What an empty main window shows: how to begin (a new quest, open one, or
// one of the quests opened lately).
#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;

struct TStartPageHost {
    std::function<void()> NewQuest;
    std::function<void()> OpenQuest;
    std::function<QStringList()> RecentFiles; // most recent first
    std::function<void(const QString&)> OpenFile;
};

class TStartPage final : public QWidget {
    Q_OBJECT

public:
    // Lies over `tabs` and shows itself whenever they hold no document.
    TStartPage(QTabWidget* tabs, TStartPageHost host);

    // Texts in the interface language and the recent files as they are now.
    void Refresh();

    QLabel* Title;
    QPushButton* NewButton;
    QPushButton* OpenButton;
    QLabel* RecentLabel;
    QListWidget* Recent;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QTabWidget* m_tabs;
    TStartPageHost m_host;
};
