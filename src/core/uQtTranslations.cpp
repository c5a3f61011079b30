/*
 * Keeps at most one Qt translator installed, together with its language code, in function-local
 * statics. Each call removes the previous translator before loading the next, so a failed load
 * leaves none installed, and a later call with that code tries again.
 */
#include "core/uQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

QString& installedCode()
{
    static QString code;
    return code;
}

} // namespace

bool InstallQtTranslations(const QString& languageCode)
{
    // Asking for the same code again changes nothing and reports whether a translator is
    // installed.
    if (languageCode == installedCode() && (languageCode.isEmpty() || installed()))
        return !languageCode.isEmpty();
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    installedCode().clear();
    if (languageCode.isEmpty() || languageCode == QLatin1String("en"))
        return false;
    auto translator = std::make_unique<QTranslator>();
    // qt_<code> pulls in the module catalogues (qtbase_<code> and others).
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase_ is the fallback when no qt_ catalogue loads for the code.
    if (!translator->load(QStringLiteral("qt_") + languageCode, folder) &&
        !translator->load(QStringLiteral("qtbase_") + languageCode, folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // QCoreApplication does not own the translator; the static unique_ptr keeps it alive while it
    // is installed.
    installed() = std::move(translator);
    installedCode() = languageCode;
    return true;
}

QString InstalledQtTranslations() { return installedCode(); }
