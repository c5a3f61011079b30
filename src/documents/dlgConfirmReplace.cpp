/*
 * Asks before each replacement of a Replace run and places the question beside the match.
 * ConfirmationPlace computes the position from the editor rectangle, the match's line and the
 * dialog's size with its frame; PrepareConfirmation sets the question text, lets the layout resize
 * the dialog, and moves it there. The buttons end the dialog with Result codes that ActionOf turns
 * into replace actions. LoadTexts replaces the English captions and the question's format with
 * language texts.
 */
#include "documents/dlgConfirmReplace.h"

#include "core/untLang.h"
#include "documents/dlgSearchText.h"
#include "documents/uSearchEngine.h"
#include "documents/uEditorText.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>

QString ConfirmReplaceFormat = QStringLiteral("Replace this occurence of \"%s\"?");
TConfirmReplaceDialog* ConfirmReplaceDialog = nullptr;

QPoint ConfirmationPlace(const QRect& editorRect, int x, int y1, int y2, const QSize& dialogSize,
                         const QRect& screen)
{
    const int W = dialogSize.width();
    const int H = dialogSize.height();
    const int w = editorRect.width();
    const int h = editorRect.height();
    // The rectangle's right edge lies just outside it, as x + W does.
    const int right = editorRect.left() + w;

    int left;
    // A rectangle no wider than the dialog centres it: left 100, width 200 and W 300 give left 50.
    if (w <= W) {
        left = editorRect.left() - (W - w) / 2;
    } else {
        // Otherwise the dialog starts at the match and is pulled back inside the right edge: left
        // 100, width 600, W 300 and x 500 give x + W = 800 > 700, so left 400.
        left = x;
        if (x + W > right)
            left = right - W;
    }
    // Two thirds of a whole number are never half-way between two integers.
    const int twoThirds = static_cast<int>(std::lround(h * 2.0 / 3.0));
    const int below = y2 + 4;
    const int above = y1 - H - 4;
    // With top 50 and height 300, twoThirds is 200: a line ending at y2 250 or above is answered
    // below it, lower lines above it.
    int top = y2 > editorRect.top() + twoThirds ? above : below;
    if (screen.isValid()) {
        // QRect's bottom() is the last row inside, hence the +1 for an exclusive bottom edge.
        const bool fitsBelow = below + H <= screen.bottom() + 1;
        const bool fitsAbove = above >= screen.top();
        if (top == below && !fitsBelow && fitsAbove)
            top = above;
        else if (top == above && !fitsAbove && fitsBelow)
            top = below;
        else if (!fitsBelow && !fitsAbove) {
            // No room on either side: where more room is, kept on the screen,
            // and beside the match when it would still cover the line.
            const int roomBelow = screen.bottom() + 1 - below;
            const int roomAbove = y1 - 4 - screen.top();
            top = roomBelow >= roomAbove ? screen.bottom() + 1 - H : screen.top();
            // Keeps the top edge on the screen even when the dialog is taller than the screen's
            // area.
            top = std::max(top, screen.top());
            // The dialog still overlaps the line: it goes W + 4 pixels left of x when that stays
            // on screen, else to x + 20, held inside the screen's right edge.
            if (top < y2 && top + H > y1)
                left = x - W - 4 >= screen.left() ? x - W - 4 : std::min(x + 4 + 16, screen.right() + 1 - W);
        }
    }
    return {left, top};
}

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplaceDialog"));
    setWindowTitle(QStringLiteral("Confirm replace"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
    // Fixed size so the icon column is the same width whatever the style's icon size.
    Image1->setFixedSize(41, 49);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblConfirmation = new QLabel(this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    // The search text is shown as it is, never as markup.
    lblConfirmation->setTextFormat(Qt::PlainText);
    lblConfirmation->setWordWrap(true);
    lblConfirmation->setFixedWidth(261);
    lblConfirmation->setMinimumHeight(44);
    lblConfirmation->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const auto button = [this](const QString& name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // With auto-default off, focus moving among the buttons does not change which one Enter
        // presses; Enter stays on Replace.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btnReplace = button(QStringLiteral("btnReplace"), QStringLiteral("Yes"), Replace);
    btnSkip = button(QStringLiteral("btnSkip"), QStringLiteral("No"), Skip);
    // Cancel ends with QDialog::Rejected (0), which is also what closing the window gives.
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), Rejected);
    btnReplaceAll = button(QStringLiteral("btnReplaceAll"), QStringLiteral("All"), ReplaceAll);
    btnReplace->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(lblConfirmation, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnReplace, btnSkip, btnCancel, btnReplaceAll})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog's size always follows its contents, so adjustSize in PrepareConfirmation gives
    // the height of the wrapped question.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TConfirmReplaceDialog::~TConfirmReplaceDialog()
{
    // Clears the global only when it points here, so deleting another instance leaves the live one
    // registered.
    if (ConfirmReplaceDialog == this)
        ConfirmReplaceDialog = nullptr;
}

void TConfirmReplaceDialog::LoadTexts()
{
    const auto text = [](int number) { return QString::fromStdString(LangText(number)); };
    btnCancel->setText(text(100));
    btnReplaceAll->setText(text(101));
    btnSkip->setText(text(102));
    btnReplace->setText(text(103));
    setWindowTitle(WindowTitleText(text(260)));
    // The format takes language text 529 as it is; PrepareConfirmation fills its "%s" with the
    // search text.
    ConfirmReplaceFormat = text(529);
}

void TConfirmReplaceDialog::PrepareConfirmation(const QRect& editorRect, int x, int y1, int y2,
                                                const QString& searchText, const QRect& screen)
{
    lblConfirmation->setText(QString::fromStdString(
        FormatText(ConfirmReplaceFormat.toStdString(), searchText.toStdString())));
    // A long question wraps onto more lines: the height follows before it is used.
    adjustSize();
    // Placed with the framed size, so the frame also stays off the match's line.
    move(ConfirmationPlace(editorRect, x, y1, y2, frameSize(), screen));
}

QSize TConfirmReplaceDialog::frameSize() const
{
    // Before its first showing a window has no frame yet; the frame of the
    // active window, which the window manager decorates alike, stands in.
    QMargins frame;
    if (const QWindow* own = windowHandle(); own && !own->frameMargins().isNull())
        frame = own->frameMargins();
    else if (const QWidget* active = QApplication::activeWindow(); active && active->windowHandle())
        frame = active->windowHandle()->frameMargins();
    // grownBy adds the frame's margins on all four sides to the client size.
    return size().grownBy(frame);
}

TReplaceAction TConfirmReplaceDialog::ActionOf(int result)
{
    switch (result) {
    case Replace: return TReplaceAction::Replace;
    case Skip: return TReplaceAction::Skip;
    case ReplaceAll: return TReplaceAction::ReplaceAll;
    // Rejected and any other unknown code fall through to Cancel.
    default: break;
    }
    return TReplaceAction::Cancel;
}
