// Update handlers that run whenever the application falls idle.
//
// An action's enabled and checked states follow the focused document. Instead of
// wiring every state to every signal that might change it, each action registers
// an update handler, and all handlers run each time the event loop is about to
// wait for new events (also inside modal dialogs).
#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAction;

class TIdleUpdater : public QObject {
    Q_OBJECT
public:
    // The one updater of the application; made on first use (after the application object).
    static TIdleUpdater& Instance();

    // Runs handler on every idle moment until owner is destroyed.
    void Add(QObject* owner, std::function<void()> handler);
    // Runs every handler now; tests and code that needs fresh states call it.
    void RunAll();

private:
    explicit TIdleUpdater(QObject* parent);
    void removeOwner(QObject* owner);

    struct Entry {
        QObject* owner;
        std::function<void()> handler;
    };
    std::vector<Entry> m_entries;
    bool m_running = false;
};

// Registers update for action; it runs whenever the application is idle.
void OnIdleUpdate(QAction* action, std::function<void()> update);
// Runs every idle update handler at once.
void UpdateActionsNow();
