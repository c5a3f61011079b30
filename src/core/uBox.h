// The plain information box: caption "Info", one OK button, owned by no window.
#pragma once

#include <QString>

void InfoBox(const QString& text);
