// The help pages name every command of the menus, in the interface language
// they are written in: a command added to a menu without a word in the help
// fails here.
#include "ShellTestSupport.h"

#include "core/untSelLang.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace {

class HelpPages : public WorkbookFixture {
protected:
    // The page as plain text: tags gone, entities read, spaces folded.
    static QString pageText(const QString& file)
    {
        QFile page(QStringLiteral(ZAK_FIXTURES_DIR "/../../data/help/") + file);
        EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << file.toStdString();
        return QTextDocumentFragment::fromHtml(QString::fromUtf8(page.readAll())).toPlainText().simplified();
    }

    // A menu caption as the help writes it: no accelerator mark, no keys, no
    // trailing ellipsis.
    static QString caption(QString text)
    {
        text = text.section(QLatin1Char('\t'), 0, 0);
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        text.replace(QStringLiteral("&&"), QStringLiteral("&"));
        text.remove(QRegularExpression(QStringLiteral("(\\.\\.\\.|…)$")));
        return text.simplified();
    }

    // Every command of the menu bar, with the menu it is in; the lists that
    // the program fills (recent files, open windows) are not commands.
    QStringList commands() const
    {
        QStringList out;
        std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& where) {
            for (QAction* a : menu->actions()) {
                if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
                    continue;
                if (a->menu()) {
                    walk(a->menu(), where + QStringLiteral(" > ") + caption(a->text()));
                    continue;
                }
                if (a->objectName().isEmpty() || a->data().isValid())
                    continue; // a file, a window, a language: an entry of a list
                out << where + QStringLiteral(" > ") + caption(a->text());
            }
        };
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && top->isVisible())
                walk(top->menu(), caption(top->text()));
        return out;
    }
};

TEST_F(HelpPages, EveryMenuCommandIsNamedInTheHelpOfItsLanguage)
{
    const std::pair<const char*, const char*> languages[] = {{"english.lng", "zakedit-en.html"},
                                                             {"russian.lng", "zakedit-ru.html"}};
    for (const auto& [language, page] : languages) {
        SCOPED_TRACE(language);
        if (window)
            shutDown();
        writeSetting("Main", "Language", language);
        start({makeQuest(QStringLiteral("a.qst"))});
        focusCurrent();
        const QString help = pageText(QString::fromLatin1(page));
        ASSERT_GT(help.size(), 1000);
        const QStringList all = commands();
        EXPECT_GT(all.size(), 40) << "the menus were walked";
        for (const QString& command : all) {
            const QString name = command.section(QStringLiteral(" > "), -1);
            EXPECT_TRUE(help.contains(name, Qt::CaseInsensitive)) << command.toStdString();
        }
    }
}

} // namespace
