/*
 * Builds action icons from embedded pictures at 16 and 32 pixels, registering the resource once
 * before any lookup; NewAction puts such an icon on a new action that its owner deletes.
 */
#include "core/uAppIcons.h"

#include <QAction>
#include <QFile>

static void initIconResources()
{
    // The resource lives in a static library, so it is registered by hand.
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)done;
}

QIcon AppIcon(const QString& name)
{
    initIconResources();
    QIcon own;
    for (const int size : {16, 32}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            own.addFile(file, QSize(size, size));
    }
    // An own name returns only the embedded pictures, so a name without pictures gives an empty
    // icon rather than a theme one.
    if (name.startsWith(QLatin1String("zak-")))
        return own;
    return QIcon::fromTheme(name, own);
}

QAction* NewAction(QObject* owner, const QString& name, const QString& caption, const QString& icon)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    if (!icon.isEmpty())
        action->setIcon(AppIcon(icon));
    return action;
}
