// Helpers for the document tests: scripted answers to the user's questions,
// a temporary folder, and documents hosted in a bare tab widget.
#pragma once

#include "core/uAppFolder.h"
#include "core/uAsk.h"
#include "core/uAtomicWrite.h"
#include "core/uCodePage.h"
#include "core/uRecentFiles.h"
#include "core/uUntitledPool.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uDocumentQuest.h"
#include "documents/uSynEditControl.h"
#include "quest/dlgNewLocation.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
inline void PrintTo(const TCaretPos& p, std::ostream* os) { *os << "(col " << p.column << ", line " << p.line << ')'; }

// Answers every question from a script and records what was asked. A question
// that finds the script empty fails the test and answers Cancel.
class TScriptedPrompts final : public IUserPrompts {
public:
    struct Call {
        std::string kind; // question, information, error, open, save
        QString text;
    };

    std::deque<TAskAnswer> answers;
    // Save-dialog choices: a path, or nothing for Cancel.
    std::deque<std::optional<QString>> savePaths;
    std::vector<Call> calls;
    std::vector<QString> saveProposals;

    TAskAnswer question(const QString&, const QString& text, unsigned) override
    {
        calls.push_back({"question", text});
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return TAskAnswer::Cancel;
        }
        const TAskAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Answers of choose(): the index of the answer, in order.
    std::deque<int> choices;
    // Shown a dialog of the program's own: its result code (none: the dialog runs).
    std::function<int(QDialog&)> onDialog;

    int choose(const QString&, const QString& text, const QStringList&, int escapeAnswer) override
    {
        calls.push_back({"choose", text});
        if (choices.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return escapeAnswer;
        }
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    int execDialog(QDialog& dialog) override
    {
        if (!onDialog)
            return IUserPrompts::execDialog(dialog);
        calls.push_back({"dialog", dialog.objectName()});
        return onDialog(dialog);
    }
    void information(const QString&, const QString& text) override { calls.push_back({"information", text}); }
    void error(const QString&, const QString& text) override { calls.push_back({"error", text}); }
    bool openFileName(const QString&, const QString&, QString&) override
    {
        calls.push_back({"open", {}});
        return false;
    }
    bool saveFileName(const QString&, const QString&, const QString&, QString& path) override
    {
        calls.push_back({"save", path});
        saveProposals.push_back(path);
        if (savePaths.empty()) {
            ADD_FAILURE() << "unexpected save dialog";
            return false;
        }
        const std::optional<QString> choice = savePaths.front();
        savePaths.pop_front();
        if (!choice)
            return false;
        path = *choice;
        return true;
    }

    int count(const std::string& kind) const
    {
        int n = 0;
        for (const Call& c : calls)
            n += c.kind == kind;
        return n;
    }
};

// Types scripted names into the new-location dialog each time it is shown;
// nothing scripted (or an empty optional) presses Escape. A name scripted in
// `typedThenCancelled` is typed and the Cancel button clicked.
class TNameAnswerer final : public QObject {
public:
    std::deque<std::optional<QString>> names;
    std::deque<QString> typedThenCancelled;
    int shown = 0;

    TNameAnswerer() { qApp->installEventFilter(this); }
    ~TNameAnswerer() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* dialog = qobject_cast<TfrmNewLocation*>(watched);
        if (dialog && e->type() == QEvent::Show) {
            ++shown;
            if (!typedThenCancelled.empty()) {
                const QString typed = typedThenCancelled.front();
                typedThenCancelled.pop_front();
                QMetaObject::invokeMethod(
                    dialog,
                    [dialog, typed] {
                        QTest::keyClicks(dialog->Edit1, typed);
                        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
                    },
                    Qt::QueuedConnection);
                return false;
            }
            std::optional<QString> name;
            if (!names.empty()) {
                name = names.front();
                names.pop_front();
            }
            // Answer once the dialog's own show handling is done.
            QMetaObject::invokeMethod(
                dialog,
                [dialog, name] {
                    if (name) {
                        QTest::keyClicks(dialog->Edit1, *name);
                        QTest::keyClick(dialog->Edit1, Qt::Key_Return);
                    } else {
                        QTest::keyClick(dialog->Edit1, Qt::Key_Escape);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

inline std::string fixturesDir() { return ZAK_FIXTURES_DIR; }

// Documents in a shown tab widget, with the test language, a fresh registry,
// pool and recent-files list, and scripted prompts.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetAppFolder(fixturesDir() + "/documents/app/");
        LanguageFileName = "test.lng";
        m_language = std::make_unique<TLang>();
        LanguageTable = m_language.get();
        ASSERT_TRUE(LanguageTable->LangLoaded);

        DocumentFactory = MakeEditorFactory();
        TEditorServices& s = EditorServices();
        s = TEditorServices{};
        s.UntitledNumbers = &pool;
        s.RecentFiles = &recent;
        quest = std::make_unique<TDocumentQuest>();
        s.Quest = quest.get();
        m_previousPrompts = SetUserPrompts(&prompts);

        ASSERT_TRUE(dir.isValid());
        tabs = std::make_unique<QTabWidget>();
        tabs->resize(900, 600);
        tabs->show();
        QApplication::setActiveWindow(tabs.get());
    }

    void TearDown() override
    {
        EditorServices().ShuttingDown = true;
        tabs.reset();
        flushDeletes();
        ActiveDocument.reset();
        ActiveEditActions.reset();
        ActiveFileActions.reset();
        ActiveSearchActions.reset();
        DocumentFactory = MakeEditorFactory();
        EditorServices() = TEditorServices{};
        quest.reset();
        SetUserPrompts(m_previousPrompts);
        LanguageTable = nullptr;
    }

    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // A new document as the workbook makes one: created in a tab, then opened.
    std::shared_ptr<TEditor> open(const QString& path = {})
    {
        auto doc = std::static_pointer_cast<TEditor>(DocumentFactory->CreateInTab(tabs.get()));
        doc->OpenFile(path, clWhite, clBlack);
        return doc;
    }

    static TEditor* editorOf(const std::shared_ptr<TEditor>& doc) { return doc.get(); }
    static TEditorForm* formOf(const std::shared_ptr<TEditor>& doc) { return doc->Window; }
    static TSynEditControl* synOf(const std::shared_ptr<TEditor>& doc) { return formOf(doc)->SynEditor; }

    QString path(const QString& name) const { return dir.filePath(name); }

    static void writeBytes(const QString& file, const std::string& bytes)
    {
        ASSERT_TRUE(WriteFileAtomic(file.toStdString(), bytes));
    }
    static std::string readBytes(const QString& file)
    {
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(file.toStdString(), bytes));
        return bytes;
    }

    // The texts of a list's rows (a list widget's or a view's on a model).
    static QStringList entries(const QAbstractItemView* list)
    {
        QStringList out;
        const QAbstractItemModel* model = list->model();
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, 0).data().toString();
        return out;
    }
    static int rows(const QAbstractItemView* list) { return list->model()->rowCount(); }
    // Makes a row current and gives its rectangle in the list's viewport.
    static QRect rowRect(QAbstractItemView* list, int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        list->setCurrentIndex(index);
        return list->visualRect(index);
    }

    QStringList tabTitles() const
    {
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

    TUntitledPool pool;
    TRecentFiles recent;
    std::unique_ptr<TDocumentQuest> quest; // the quest the documents share
    TScriptedPrompts prompts;
    QTemporaryDir dir;
    std::unique_ptr<QTabWidget> tabs;

private:
    std::unique_ptr<TLang> m_language;
    IUserPrompts* m_previousPrompts = nullptr;
};
