// The question asked before each replacement of a Replace run, placed next to
// the match's line so that the match stays visible.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QPushButton;
// The answers of the replace confirmation (uSearchEngine.h).
enum class TReplaceAction;

// The question with one "%s" for the search text; language text 529 once the
// dialog has loaded its texts.
extern QString ConfirmReplaceFormat;

class TConfirmReplaceDialog;
// The one live confirmation dialog, or none. It lives from the first prompt of
// a Replace run to the end of that run.
extern TConfirmReplaceDialog* ConfirmReplaceDialog;

// Where the dialog goes, its size being `dialogSize` (with its frame): under
// the match's line (y1 to y2) while that line lies in the upper two thirds of
// the editor rectangle, above it otherwise; from the match's left edge x, kept
// inside the rectangle's right edge, or centred over a rectangle narrower than
// the dialog. All in screen pixels. When `screen` (its available area) is
// given, the dialog never covers the line: a side that would leave the screen
// gives way to the other one; where neither fits, the dialog goes where more
// room is, kept on the screen, and moves left or right of the match if it
// would still cover the line.
QPoint ConfirmationPlace(const QRect& editorRect, int x, int y1, int y2, const QSize& dialogSize,
                         const QRect& screen = QRect());

class TConfirmReplaceDialog : public QDialog {
    Q_OBJECT

public:
    // Result codes besides QDialog::Rejected, which is Cancel.
    enum Result { Replace = 2, Skip = 3, ReplaceAll = 4 };

    explicit TConfirmReplaceDialog(QWidget* parent = nullptr);
    ~TConfirmReplaceDialog() override;

    QLabel* Image1;
    QLabel* lblConfirmation;
    QPushButton* btnReplace;
    QPushButton* btnSkip;
    QPushButton* btnCancel;
    QPushButton* btnReplaceAll;

    // The button captions, the window title and ConfirmReplaceFormat from the
    // language table.
    void LoadTexts();
    // Sets the question for searchText and moves the dialog next to the match
    // (see ConfirmationPlace); its size stays.
    void PrepareConfirmation(const QRect& editorRect, int x, int y1, int y2, const QString& searchText,
                             const QRect& screen = QRect());

    // The answer that a dialog result stands for.
    static TReplaceAction ActionOf(int result);

private:
    // The size with the window frame, as the frame will be once shown.
    QSize frameSize() const;
};
