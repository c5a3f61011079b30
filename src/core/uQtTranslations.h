// Qt's own texts (the standard buttons, the file and colour dialogs) in the
// interface language, from the translations Qt ships for it.
#pragma once

#include <QString>

// Installs Qt's translations for a language code ("ru", "de"); "en" or an
// empty code goes back to Qt's built-in English. Returns true when Qt has a
// translation for the language (false leaves Qt's texts in English).
bool InstallQtTranslations(const QString& languageCode);
// The code of the installed translations ("" when none is installed).
QString InstalledQtTranslations();
