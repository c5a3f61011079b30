#include "documents/uMatchHighlight.h"

#include "core/untLang.h"
#include "documents/frmEditor.h"
#include "documents/uSynEditControl.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

using Sci = QsciScintillaBase;

constexpr int kCountText = 1500;
constexpr int kCurrentText = 1501;
const char* const kCountDefault = "%s matches";
const char* const kCurrentDefault = "Match %s of %s";

// A language text, or its English wording when the language file lacks it.
QString langOr(int number, const char* fallback)
{
    const std::string text = LangText(number);
    return text.empty() ? QString::fromLatin1(fallback) : QString::fromStdString(text);
}

// Puts the numbers in place of the "%s" marks, in order.
QString fillIn(QString format, std::initializer_list<int> numbers)
{
    for (int n : numbers) {
        const qsizetype at = format.indexOf(QStringLiteral("%s"));
        if (at < 0)
            break;
        format.replace(at, 2, QString::number(n));
    }
    return format;
}

} // namespace

TMatchHighlight& TMatchHighlight::For(TSynEditControl& editor)
{
    if (auto* existing = editor.findChild<TMatchHighlight*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new TMatchHighlight(&editor);
}

TMatchHighlight::TMatchHighlight(TSynEditControl* editor) : QObject(editor), m_editor(editor)
{
    m_editor->SendScintilla(Sci::SCI_INDICSETSTYLE, kIndicator, Sci::INDIC_ROUNDBOX);
    m_editor->SendScintilla(Sci::SCI_INDICSETFORE, kIndicator, 0x00C0FF); // amber (BGR)
    m_editor->SendScintilla(Sci::SCI_INDICSETALPHA, kIndicator, 110);
    m_editor->SendScintilla(Sci::SCI_INDICSETOUTLINEALPHA, kIndicator, 200);
    m_editor->SendScintilla(Sci::SCI_INDICSETUNDER, kIndicator, 1);
    // Edits move the matches: marked again once typing pauses.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(150);
    connect(m_refresh, &QTimer::timeout, this, &TMatchHighlight::recompute);
    connect(m_editor, &TSynEditControl::contentChanged, this, [this] {
        if (m_active)
            m_refresh->start();
    });
    connect(m_editor, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (m_active)
            report();
    });
    connect(m_editor, &QsciScintilla::selectionChanged, this, [this] {
        if (m_active)
            report();
    });
    connect(m_editor, &TSynEditControl::focusEntered, this, &TMatchHighlight::report);
}

void TMatchHighlight::Show(const std::string& text, TSynSearchOptions options)
{
    m_text = text;
    m_options = options;
    m_active = !text.empty();
    recompute();
}

void TMatchHighlight::ShowSearchSettings()
{
    TSynSearchOptions options;
    if (SearchSettings.caseSensitive)
        options |= TSynSearchOption::MatchCase;
    if (SearchSettings.wholeWords)
        options |= TSynSearchOption::WholeWord;
    if (SearchSettings.regularExpression)
        options |= TSynSearchOption::RegularExpression;
    Show(SearchSettings.text, options);
}

void TMatchHighlight::Clear()
{
    m_active = false;
    m_refresh->stop();
    m_matches.clear();
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, m_editor->SendScintilla(Sci::SCI_GETLENGTH));
    report();
}

void TMatchHighlight::recompute()
{
    m_matches.clear();
    m_editor->SendScintilla(Sci::SCI_SETINDICATORCURRENT, kIndicator);
    const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
    m_editor->SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
    TSearchPattern pattern;
    if (!m_active || !pattern.Compile(m_text, m_options)) {
        m_active = false;
        report();
        return;
    }
    const std::string_view text = m_editor->textView();
    std::vector<TLineMatch> found;
    size_t pos = 0;
    while (pos < text.size()) {
        // The line ends at its first CR or LF.
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        if (const void* cr = std::memchr(text.data() + pos, '\r', end - pos))
            end = static_cast<size_t>(static_cast<const char*>(cr) - text.data());
        pattern.FindInLine(text.substr(pos, end - pos), found);
        for (const TLineMatch& m : found)
            if (m.end > m.start)
                m_matches.emplace_back(pos + m.start, pos + m.end);
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
    for (const auto& [start, end] : m_matches)
        m_editor->SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start),
                                static_cast<long>(end - start));
    report();
}

int TMatchHighlight::CurrentNumber() const
{
    if (m_matches.empty())
        return 0;
    const auto [selStart, selEnd] = m_editor->selectionBytes();
    // The first match that ends after the selection's start.
    auto it = std::upper_bound(m_matches.begin(), m_matches.end(), selStart,
                               [](size_t pos, const std::pair<size_t, size_t>& m) { return pos < m.second; });
    if (it == m_matches.end() || it->first > selStart || (selEnd > selStart && selEnd > it->second))
        return 0;
    return static_cast<int>(it - m_matches.begin()) + 1;
}

QString TMatchHighlight::StatusText() const
{
    if (!m_active)
        return {};
    const int current = CurrentNumber();
    if (current > 0)
        return fillIn(langOr(kCurrentText, kCurrentDefault), {current, Count()});
    return fillIn(langOr(kCountText, kCountDefault), {Count()});
}

void TMatchHighlight::report()
{
    if (const auto& show = EditorServices().ShowSearchStatus)
        show(StatusText());
}
