/*
 * Shows two texts side by side in fixed-width, read-only editors and marks the stretch of lines
 * where they differ. DifferingLines finds that stretch by trimming the common leading and trailing
 * lines; markLines highlights it on each side and scrolls to it. The dialog ends with kReload or
 * kKeepMine from its two buttons.
 */
#include "documents/dlgCompareText.h"

#include "core/uCodePage.h"
#include "core/untLang.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Language text of the number, or the given English wording when the table has none.
QString langText(int number, const char* fallback) { return QString::fromStdString(LangTextOr(number, fallback)); }

// Marks lines [from, to) and scrolls the first into view.
void markLines(QPlainTextEdit* edit, int from, int to)
{
    QList<QTextEdit::ExtraSelection> marks;
    for (int line = from; line < to; ++line) {
        QTextEdit::ExtraSelection mark;
        // Each mark covers one text block, i.e. one line, since the shown text has only LF line
        // ends.
        mark.cursor = QTextCursor(edit->document()->findBlockByNumber(line));
        mark.format.setBackground(QColor(255, 236, 179));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks << mark;
    }
    edit->setExtraSelections(marks);
    // The cursor goes two lines above the first marked line, so some unchanged context shows above
    // it once centred; for an empty stretch nothing is marked but the view still scrolls there.
    QTextCursor at(edit->document()->findBlockByNumber(std::max(0, from - 2)));
    edit->setTextCursor(at);
    edit->centerCursor();
}

} // namespace

TDifferingLines DifferingLines(std::string_view mine, std::string_view disk)
{
    const std::vector<std::string_view> a = SplitLines(mine);
    const std::vector<std::string_view> b = SplitLines(disk);
    size_t head = 0;
    // head counts the equal leading lines.
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    size_t tail = 0;
    // Bounding tail by size minus head keeps the trailing match from overlapping the leading one.
    // Example: [x,y,z] against [x,q,z] gives head 1, tail 1, result {1,2,2}; [x,y] against [x,y,y]
    // gives head 2, tail 0, result {2,2,3}.
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    return {static_cast<int>(head), static_cast<int>(a.size() - tail), static_cast<int>(b.size() - tail)};
}

TfrmCompareText::TfrmCompareText(const QString& title, std::string_view mine, std::string_view disk, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CompareTextDialog"));
    setWindowTitle(title);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const auto makeSide = [this, &fixed](const QString& name, std::string_view text) {
        auto* edit = new QPlainTextEdit(this);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        edit->setFont(fixed);
        QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        // CR LF and lone CR become LF so that editor block numbers match the line numbers
        // DifferingLines counts.
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edit->setPlainText(shown);
        return edit;
    };
    Mine = makeSide(QStringLiteral("Mine"), mine);
    Disk = makeSide(QStringLiteral("Disk"), disk);
    const TDifferingLines differ = DifferingLines(mine, disk);
    markLines(Mine, differ.firstLine, differ.mineEnd);
    markLines(Disk, differ.firstLine, differ.diskEnd);

    auto* sides = new QHBoxLayout;
    for (const auto& [edit, caption] : {std::pair{Mine, langText(2108, "Your text")}, std::pair{Disk, langText(2109, "On disk")}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, this));
        column->addWidget(edit, 1);
        sides->addLayout(column, 1);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reload = buttons->addButton(langText(2102, "Reload"), QDialogButtonBox::AcceptRole);
    reload->setObjectName(QStringLiteral("Reload"));
    QPushButton* keep = buttons->addButton(langText(2103, "Keep mine"), QDialogButtonBox::RejectRole);
    keep->setObjectName(QStringLiteral("KeepMine"));
    // Keep mine is the default, so pressing Enter never reloads.
    keep->setDefault(true);
    // The buttons end the dialog with their own codes rather than by role, giving exec() the
    // Result values.
    connect(reload, &QPushButton::clicked, this, [this] { done(kReload); });
    connect(keep, &QPushButton::clicked, this, [this] { done(kKeepMine); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides, 1);
    layout->addWidget(buttons);
    resize(1000, 650);
}
