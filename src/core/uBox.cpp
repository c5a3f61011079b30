#include "core/uBox.h"

#include "core/uAsk.h"

// Through the prompt seam, so tests can answer it.
void InfoBox(const QString& text) { UserPrompts().information(QStringLiteral("Info"), text); }
