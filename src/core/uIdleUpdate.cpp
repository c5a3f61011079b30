/*
 * Keeps owner and handler pairs and calls every live handler each time the thread's event
 * dispatcher is about to block, or when UpdateActionsNow asks. A destroyed owner only marks its
 * entries dead. They are erased once no pass is running, so a handler may add entries or destroy
 * owners during a pass.
 */
#include "core/uIdleUpdate.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>

#include <algorithm>

TIdleUpdater& TIdleUpdater::Instance()
{
    static TIdleUpdater* instance = nullptr;
    if (!instance)
        instance = new TIdleUpdater(QCoreApplication::instance());
    return *instance;
}

TIdleUpdater::TIdleUpdater(QObject* parent) : QObject(parent)
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TIdleUpdater::RunAll);
}

void TIdleUpdater::Add(QObject* owner, std::function<void()> handler)
{
    const bool known = std::any_of(m_entries.begin(), m_entries.end(),
                                   [owner](const Entry& e) { return e.owner == owner; });
    m_entries.push_back({owner, std::move(handler)});
    // Connect to destroyed once per owner, however many handlers it registers.
    if (!known)
        connect(owner, &QObject::destroyed, this, [this, owner] { removeOwner(owner); });
}

void TIdleUpdater::removeOwner(QObject* owner)
{
    for (Entry& e : m_entries)
        if (e.owner == owner)
            e.owner = nullptr;
    // Erasing during a pass would shift the indices RunAll walks; the pass erases afterwards.
    if (!m_running)
        std::erase_if(m_entries, [](const Entry& e) { return e.owner == nullptr; });
}

void TIdleUpdater::RunAll()
{
    // Stops re-entry from a nested event loop that a handler starts.
    if (m_running)
        return;
    m_running = true;
    // A handler may add entries or destroy owners; index instead of iterating.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].owner)
            continue;
        // A copy, because an Add during the call may reallocate the vector.
        auto handler = m_entries[i].handler;
        handler();
    }
    m_running = false;
    std::erase_if(m_entries, [](const Entry& e) { return e.owner == nullptr; });
}

void OnIdleUpdate(QAction* action, std::function<void()> update)
{
    TIdleUpdater::Instance().Add(action, std::move(update));
}

void UpdateActionsNow() { TIdleUpdater::Instance().RunAll(); }
