// Icons of the menus and the tool bar: the desktop's icon theme first, our own
// pictures where the theme has none.
#pragma once

#include <QIcon>
#include <QString>

class QAction;
class QObject;

// The theme icon of that name, else the program's own picture of the same name.
// Names that begin with "zak-" are the program's own and skip the theme.
QIcon AppIcon(const QString& name);

// A new action owned by `owner`, named `name` (its object name), with the caption
// and, when one is named, the icon AppIcon(icon).
QAction* NewAction(QObject* owner, const QString& name, const QString& caption, const QString& icon = {});
