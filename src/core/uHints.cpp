/*
 * Stores an action's hint, written as "short|long", in a dynamic property and splits it into a
 * tooltip and a status tip. Hint reads the whole text back.
 */
#include "core/uHints.h"

#include <QAction>
#include <QVariant>

static const char* const kHintProperty = "zakHint";

QString DialogTitleOf(const QString& caption)
{
    QString title = StripAccelerator(caption).trimmed();
    // For example, "&Open..." becomes "Open".
    if (title.endsWith(QStringLiteral("...")))
        title.chop(3);
    else if (title.endsWith(QChar(0x2026)))
        title.chop(1);
    return title.trimmed();
}

QString StripAccelerator(const QString& caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // "&&" yields one "&", "&x" yields "x", and a trailing "&" is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                result += QLatin1Char('&');
            ++i;
            if (i < caption.size() && caption[i] != QLatin1Char('&'))
                result += caption[i];
            continue;
        }
        result += caption[i];
    }
    return result;
}

void SetHint(QAction* action, const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString shortPart = bar < 0 ? hint : hint.left(bar);
    // Without a bar, both parts are the whole hint; the short part also loses its accelerator.
    const QString longPart = bar < 0 ? hint : hint.mid(bar + 1);
    action->setProperty(kHintProperty, hint);
    action->setToolTip(StripAccelerator(shortPart));
    action->setStatusTip(longPart);
}

// An action with no hint set gives an empty string.
QString Hint(const QAction* action) { return action->property(kHintProperty).toString(); }
