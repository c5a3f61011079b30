// Shows one document window with a small quest, for looking at it (not a test).
// Usage: documentDemo [english.lng|russian.lng] [quest file] [side page 0-2]
#include "core/uAppFolder.h"
#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

// Builds a window to look at: a tab widget holding two documents, the first opened from a quest
// file in white on dark blue, the second empty in white on black.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetAppFolder(ZAK_BIN_DIR "/");
    // The file name is set before the table is built, because a TLang loads the named file when it
    // is constructed.
    LanguageFileName = argc > 1 ? argv[1] : "english.lng";
    TLang language;
    LanguageTable = &language;

    QTabWidget tabs;
    tabs.setWindowTitle(QStringLiteral("ZAKEdit"));
    tabs.resize(1000, 660);
    tabs.move(0, 0);
    tabs.show();
    const QString quest = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                   : QStringLiteral(ZAK_FIXTURES_DIR "/documents/demo.qst");
    auto doc = DocumentFactory->CreateInTab(&tabs);
    doc->OpenFile(quest, clWhite, RGBColor(0, 0, 128));
    DocumentFactory->CreateInTab(&tabs)->OpenFile(QString(), clWhite, clBlack);
    doc->Activate();
    auto* form = static_cast<TEditor*>(doc.get())->Window;
    // The optional third argument picks the side page; atoi gives 0 for text that is not a number.
    form->PageControl1->setCurrentIndex(argc > 3 ? atoi(argv[3]) : 1);
    form->LocationsBox->setCurrentIndex(form->LocationsBox->model()->index(1, 0));
    form->SynEditor->setCaretPos({1, 9});
    const int result = app.exec();
    // ShuttingDown is set before the documents go away with main's locals, so closing them asks
    // nothing; the table pointer is cleared because language dies at return.
    EditorServices().ShuttingDown = true;
    LanguageTable = nullptr;
    return result;
}
