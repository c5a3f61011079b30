/*
 * Parses quest expression text into a flat list of nodes and evaluates it against a play context.
 * The Parser is a recursive-descent parser with one token of lookahead: `lex` reads a token at a
 * byte offset without moving, and `peek` and `take` cache it and advance. Each rule appends nodes
 * to `TExpr::Nodes` and returns an index, with -1 standing for a missing operand, so bad input
 * yields a partial tree instead of an error. The Evaluator walks that tree from `Root` and asks
 * the `TExprContext` for variables, random draws, clock values and inventory counts, and tells it
 * about division by zero.
 */
#include "player/uPlayExpr.h"

#include "quest/uTextCase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool isOpChar(char c)
{
    switch (c) {
    // These characters end a name. The quotes also open strings, and '#' and '$' lex as an end
    // token, so parsing stops at them.
    case '+': case '-': case '*': case '/': case '<': case '>': case '=': case '(': case ')':
    case '!': case '&': case '|': case '#': case '$': case '"': case '\'':
        return true;
    default:
        return false;
    }
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Anything else counts as a name character, including letters, digits, '.', ',' and non-ASCII
// bytes. So "key.2" is one word.
bool nameChar(char c) { return !isSpace(c) && !isOpChar(c); }

// The second argument must already be lowercase, because only ASCII A–Z in the first one is
// folded.
bool equalsNoCase(std::string_view a, std::string_view lowerWord)
{
    if (a.size() != lowerWord.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerWord[i])
            return false;
    }
    return true;
}

// Count is a number followed by blanks and a name, as in "3 coins".
enum class Tok { End, Num, Str, Name, Count, Op, Not, And, Or, LParen, RParen };

struct Token {
    Tok Kind = Tok::End;
    size_t Begin = 0, End = 0; // the token's bytes
    double Number = 0;
    std::string Text;          // Str: the text; Name, Count: the name as written; Op: the operator
};

class Parser {
public:
    explicit Parser(std::string_view s) : m_s(s) {}

    TExpr Run()
    {
        m_expr.Root = parseOr();
        return std::move(m_expr);
    }

private:
    // The word (run of name characters) at `i`.
    size_t wordEnd(size_t i) const
    {
        while (i < m_s.size() && nameChar(m_s[i]))
            ++i;
        return i;
    }
    // The whole word must match, so "order" or "and2" are not keywords.
    bool keywordAt(size_t i) const
    {
        const std::string_view w = m_s.substr(i, wordEnd(i) - i);
        return equalsNoCase(w, "and") || equalsNoCase(w, "or") || equalsNoCase(w, "not");
    }
    // A name of words with spaces between, up to an operator or a keyword.
    size_t nameEnd(size_t i) const
    {
        size_t end = wordEnd(i);
        while (true) {
            size_t j = end;
            while (j < m_s.size() && (m_s[j] == ' ' || m_s[j] == '\t'))
                ++j;
            if (j == end || j >= m_s.size() || !nameChar(m_s[j]) || keywordAt(j))
                return end;
            end = wordEnd(j);
        }
    }

    // Skips leading whitespace. At the end of the text it returns an End token whose Begin and End
    // both equal the text size.
    Token lex(size_t i) const
    {
        Token t;
        while (i < m_s.size() && isSpace(m_s[i]))
            ++i;
        t.Begin = i;
        if (i >= m_s.size()) {
            t.End = i;
            return t;
        }
        const char c = m_s[i];
        if (c == '"' || c == '\'') {
            // An unclosed quote takes the rest of the text as the string.
            size_t close = m_s.find(c, i + 1);
            const size_t stop = close == std::string_view::npos ? m_s.size() : close;
            t.Kind = Tok::Str;
            t.Text = std::string(m_s.substr(i + 1, stop - i - 1));
            t.End = close == std::string_view::npos ? m_s.size() : close + 1;
            return t;
        }
        if (isOpChar(c)) {
            // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
            static constexpr std::string_view kTwo[] = {"<=", ">=", "<>", "!=", "==", "&&", "||"};
            for (std::string_view op : kTwo)
                if (m_s.substr(i, 2) == op) {
                    t.Kind = op == "&&" ? Tok::And : op == "||" ? Tok::Or : Tok::Op;
                    t.Text = std::string(op);
                    t.End = i + 2;
                    return t;
                }
            t.End = i + 1;
            switch (c) {
            case '(': t.Kind = Tok::LParen; break;
            case ')': t.Kind = Tok::RParen; break;
            case '!': t.Kind = Tok::Not; break;
            case '&': t.Kind = Tok::And; break;
            case '|': t.Kind = Tok::Or; break;
            // An End token here keeps End at i, so `take` does not advance, and everything from
            // this character on is ignored.
            case '#': case '$': case '"': case '\'': t.Kind = Tok::End; t.End = i; break;
            default: t.Kind = Tok::Op; t.Text = std::string(1, c); break;
            }
            return t;
        }
        // Reads digits with one optional '.' or ',' fraction, so "3,5" gives 3.5 and ".5" gives
        // 0.5.
        if (isDigit(c) || (c == '.' && i + 1 < m_s.size() && isDigit(m_s[i + 1]))) {
            size_t j = i;
            while (j < m_s.size() && isDigit(m_s[j]))
                ++j;
            if (j + 1 < m_s.size() && (m_s[j] == '.' || m_s[j] == ',') && isDigit(m_s[j + 1])) {
                ++j;
                while (j < m_s.size() && isDigit(m_s[j]))
                    ++j;
            }
            // The number only stands when no name character follows. Otherwise, as in "2nd", it
            // falls through and is lexed as a name.
            if (j >= m_s.size() || !nameChar(m_s[j])) {
                std::string digits(m_s.substr(i, j - i));
                for (char& d : digits)
                    if (d == ',')
                        d = '.';
                t.Number = std::strtod(digits.c_str(), nullptr);
                t.Kind = Tok::Num;
                t.End = j;
                // A count test: a number, blanks, then a name.
                size_t k = j;
                while (k < m_s.size() && (m_s[k] == ' ' || m_s[k] == '\t'))
                    ++k;
                // At least one blank is needed, and the next word must not start with a digit or
                // be a keyword. So "3 coins" becomes Count(3, "coins"), while "3 and x" stays a
                // plain number.
                if (k > j && k < m_s.size() && nameChar(m_s[k]) && !isDigit(m_s[k]) && !keywordAt(k)) {
                    t.Kind = Tok::Count;
                    t.End = nameEnd(k);
                    t.Text = std::string(m_s.substr(k, t.End - k));
                }
                return t;
            }
            // Digits running into letters make a name ("2nd").
        }
        if (keywordAt(i)) {
            const size_t e = wordEnd(i);
            const std::string_view w = m_s.substr(i, e - i);
            t.Kind = equalsNoCase(w, "and") ? Tok::And : equalsNoCase(w, "or") ? Tok::Or : Tok::Not;
            t.End = e;
            return t;
        }
        t.Kind = Tok::Name;
        t.End = nameEnd(i);
        t.Text = std::string(m_s.substr(i, t.End - i));
        return t;
    }

    // The token is lexed once at m_pos and kept until `take` consumes it.
    const Token& peek()
    {
        if (!m_peeked) {
            m_tok = lex(m_pos);
            m_peeked = true;
        }
        return m_tok;
    }
    void take()
    {
        peek();
        m_pos = m_tok.End;
        m_peeked = false;
    }
    bool peekOp(std::string_view op)
    {
        const Token& t = peek();
        return t.Kind == Tok::Op && t.Text == op;
    }

    int node(TExprOp op, int a = -1, int b = -1)
    {
        TExprNode n;
        n.Op = op;
        n.A = a;
        n.B = b;
        m_expr.Nodes.push_back(std::move(n));
        return static_cast<int>(m_expr.Nodes.size()) - 1;
    }
    // A missing side drops the operator and keeps the side that exists, so "x +" parses as just x
    // and "and x" as just x.
    int binary(TExprOp op, int a, int b) { return a < 0 ? b : b < 0 ? a : node(op, a, b); }

    // Precedence from loosest to tightest is or, and, equality, relational, additive,
    // multiplicative, then unary; every binary level is left-associative.
    int parseOr()
    {
        int left = parseAnd();
        while (peek().Kind == Tok::Or) {
            take();
            left = binary(TExprOp::Or, left, parseAnd());
        }
        return left;
    }
    int parseAnd()
    {
        int left = parseEq();
        while (peek().Kind == Tok::And) {
            take();
            left = binary(TExprOp::And, left, parseEq());
        }
        return left;
    }
    int parseEq()
    {
        int left = parseRel();
        while (true) {
            TExprOp op;
            // A single "=" is plain equality, while "==" is the pattern match.
            if (peekOp("="))
                op = TExprOp::Eq;
            else if (peekOp("=="))
                op = TExprOp::Match;
            else if (peekOp("<>") || peekOp("!="))
                op = TExprOp::Ne;
            else
                return left;
            take();
            left = binary(op, left, parseRel());
        }
    }
    int parseRel()
    {
        int left = parseAdd();
        while (true) {
            TExprOp op;
            if (peekOp("<"))
                op = TExprOp::Lt;
            else if (peekOp("<="))
                op = TExprOp::Le;
            else if (peekOp(">"))
                op = TExprOp::Gt;
            else if (peekOp(">="))
                op = TExprOp::Ge;
            else
                return left;
            take();
            left = binary(op, left, parseAdd());
        }
    }
    int parseAdd()
    {
        int left = parseMul();
        while (true) {
            TExprOp op;
            if (peekOp("+"))
                op = TExprOp::Add;
            else if (peekOp("-"))
                op = TExprOp::Sub;
            else
                return left;
            take();
            left = binary(op, left, parseMul());
        }
    }
    int parseMul()
    {
        int left = parseUnary();
        while (true) {
            TExprOp op;
            if (peekOp("*"))
                op = TExprOp::Mul;
            else if (peekOp("/"))
                op = TExprOp::Div;
            else
                return left;
            take();
            left = binary(op, left, parseUnary());
        }
    }
    int parseUnary()
    {
        // Every nested parenthesis and prefix operator passes through here, so the counter bounds
        // the recursion depth.
        if (++m_depth > 2000) { // a pathological nesting reads as nothing more
            --m_depth;
            return -1;
        }
        int result;
        if (peek().Kind == Tok::Not) {
            take();
            const int operand = parseUnary();
            // When the operand is missing, a bare Num node is given as the child, so Not and Neg
            // always have one.
            result = node(TExprOp::Not, operand < 0 ? node(TExprOp::Num) : operand);
        } else if (peekOp("-")) {
            take();
            const int operand = parseUnary();
            result = node(TExprOp::Neg, operand < 0 ? node(TExprOp::Num) : operand);
        } else if (peekOp("+")) {
            take();
            result = parseUnary();
        } else {
            result = parsePrimary();
        }
        --m_depth;
        return result;
    }
    // An unexpected token returns -1 without being consumed. `Run` does not check for leftover
    // text, so whatever follows is ignored.
    int parsePrimary()
    {
        const Token t = peek();
        switch (t.Kind) {
        case Tok::LParen: {
            take();
            const int inner = parseOr();
            // A missing closing parenthesis is accepted.
            if (peek().Kind == Tok::RParen)
                take();
            return inner;
        }
        case Tok::Num: {
            take();
            const int n = node(TExprOp::Num);
            m_expr.Nodes[static_cast<size_t>(n)].Number = t.Number;
            return n;
        }
        case Tok::Str: {
            take();
            const int n = node(TExprOp::Str);
            m_expr.Nodes[static_cast<size_t>(n)].Text = t.Text;
            return n;
        }
        case Tok::Count: {
            take();
            const int n = node(TExprOp::Count);
            m_expr.Nodes[static_cast<size_t>(n)].Number = t.Number;
            m_expr.Nodes[static_cast<size_t>(n)].Text = FoldLetterCase(t.Text);
            return n;
        }
        case Tok::Name: {
            take();
            return nameNode(FoldLetterCase(t.Text));
        }
        default:
            return -1;
        }
    }
    // The key has already passed through FoldLetterCase. "rnd" draws a plain random value, while
    // "rnd6" becomes RndN with Number 6. "rnd" followed by non-digits falls through to a variable,
    // and "inv_lamp" becomes Inv with the name "lamp".
    int nameNode(std::string key)
    {
        if (key == "rnd")
            return node(TExprOp::Rnd);
        if (key.size() > 3 && key.starts_with("rnd")) {
            bool digits = true;
            for (size_t i = 3; i < key.size(); ++i)
                digits = digits && isDigit(key[i]);
            if (digits) {
                const int n = node(TExprOp::RndN);
                m_expr.Nodes[static_cast<size_t>(n)].Number = std::strtod(key.c_str() + 3, nullptr);
                return n;
            }
        }
        if (key == "time")
            return node(TExprOp::Time);
        if (key == "date")
            return node(TExprOp::Date);
        const bool inv = key.starts_with("inv_");
        const int n = node(inv ? TExprOp::Inv : TExprOp::Var);
        m_expr.Nodes[static_cast<size_t>(n)].Text = inv ? key.substr(4) : std::move(key);
        return n;
    }

    std::string_view m_s;
    size_t m_pos = 0;
    bool m_peeked = false;
    Token m_tok;
    TExpr m_expr;
    int m_depth = 0;
};

// Number and numeric text read as a number; other text is none.
bool numberOf(const TPlayValue& v, double& n)
{
    if (!v.IsText) {
        n = v.Number;
        return true;
    }
    return ParseNumericText(v.Text, n);
}
double numericOrZero(const TPlayValue& v)
{
    double n = 0;
    return numberOf(v, n) ? n : 0;
}

// Two texts compare after case folding. A text and a number compare numerically, so "5" equals 5.
// When either side is not numeric the result is false, which makes `Ne` true.
bool valuesEqual(const TPlayValue& a, const TPlayValue& b)
{
    if (a.IsText && b.IsText)
        return FoldLetterCase(a.Text) == FoldLetterCase(b.Text);
    double x = 0, y = 0;
    if (!numberOf(a, x) || !numberOf(b, y))
        return false;
    return x == y;
}

// -1, 0, 1, or 2 when the two cannot be ordered.
int order(const TPlayValue& a, const TPlayValue& b)
{
    if (a.IsText && b.IsText) {
        const int c = a.Text.compare(b.Text);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    double x = 0, y = 0;
    if (!numberOf(a, x) || !numberOf(b, y))
        return 2;
    return x < y ? -1 : x > y ? 1 : 0;
}

TPlayValue boolValue(bool b) { return TPlayValue::Num(b ? 1 : 0); }

class Evaluator {
public:
    Evaluator(const TExpr& e, TExprContext& c) : m_e(e), m_c(c) {}

    TPlayValue eval(int i)
    {
        // A missing operand evaluates to the number 0.
        if (i < 0)
            return TPlayValue::Num(0);
        const TExprNode& n = m_e.Nodes[static_cast<size_t>(i)];
        switch (n.Op) {
        case TExprOp::Num: return TPlayValue::Num(n.Number);
        case TExprOp::Str: return TPlayValue::Str(n.Text);
        case TExprOp::Var: return m_c.Variable(n.Text);
        // True when the variable's numeric value is at least the count. For "3 coins" with coins =
        // 5, 5 ≥ 3 gives 1.
        case TExprOp::Count: return boolValue(numericOrZero(m_c.Variable(n.Text)) >= n.Number);
        case TExprOp::Rnd: return TPlayValue::Num(m_c.RandomDraw());
        // For example, a draw of 0.5 with N = 6 gives floor(3) + 1 = 4.
        case TExprOp::RndN: return TPlayValue::Num(std::floor(m_c.RandomDraw() * n.Number) + 1);
        case TExprOp::Time: return TPlayValue::Num(m_c.ClockTime());
        case TExprOp::Date: return TPlayValue::Num(m_c.ClockDate());
        case TExprOp::Inv: return TPlayValue::Num(m_c.InventoryCount(n.Text));
        case TExprOp::Neg: return TPlayValue::Num(-numericOrZero(eval(n.A)));
        case TExprOp::Not: return boolValue(!PlayValueTruth(eval(n.A)));
        // Both sides are always evaluated, with no short-circuit. So random draws and
        // division-by-zero reports on the right side happen even when the left side decides the
        // result.
        case TExprOp::And: {
            const bool a = PlayValueTruth(eval(n.A));
            const bool b = PlayValueTruth(eval(n.B));
            return boolValue(a && b);
        }
        case TExprOp::Or: {
            const bool a = PlayValueTruth(eval(n.A));
            const bool b = PlayValueTruth(eval(n.B));
            return boolValue(a || b);
        }
        default: break;
        }
        const TPlayValue a = eval(n.A);
        const TPlayValue b = eval(n.B);
        switch (n.Op) {
        // Two numbers are added. Otherwise both sides are joined as text, so 2 + "a" gives "2a".
        case TExprOp::Add:
            if (!a.IsText && !b.IsText)
                return TPlayValue::Num(a.Number + b.Number);
        {
            // A text never grows past a megabyte: a doubling loop ends there.
            std::string joined = a.ToText();
            const std::string right = b.ToText();
            // The right side is cut so that the result stays within kMaxPlayText. If the left side
            // has already reached that size, nothing is appended.
            joined.append(right, 0, std::min(right.size(), kMaxPlayText - std::min(kMaxPlayText, joined.size())));
            return TPlayValue::Str(std::move(joined));
        }
        case TExprOp::Sub: return TPlayValue::Num(numericOrZero(a) - numericOrZero(b));
        case TExprOp::Mul: return TPlayValue::Num(numericOrZero(a) * numericOrZero(b));
        case TExprOp::Div: {
            // A non-numeric text divisor also reads as 0, so it is reported to the context and
            // gives 0.
            const double d = numericOrZero(b);
            if (d == 0) {
                m_c.DivisionByZero();
                return TPlayValue::Num(0);
            }
            return TPlayValue::Num(numericOrZero(a) / d);
        }
        case TExprOp::Eq: return boolValue(valuesEqual(a, b));
        case TExprOp::Ne: return boolValue(!valuesEqual(a, b));
        case TExprOp::Match:
            // Wildcards apply only when both sides are texts; otherwise this behaves like "=".
            if (!a.IsText || !b.IsText)
                return boolValue(valuesEqual(a, b));
            return boolValue(PlayPatternMatch(FoldLetterCase(a.Text), FoldLetterCase(b.Text)));
        case TExprOp::Lt: { const int o = order(a, b); return boolValue(o == -1); }
        case TExprOp::Le: { const int o = order(a, b); return boolValue(o == -1 || o == 0); }
        case TExprOp::Gt: { const int o = order(a, b); return boolValue(o == 1); }
        case TExprOp::Ge: { const int o = order(a, b); return boolValue(o == 1 || o == 0); }
        default: return TPlayValue::Num(0);
        }
    }

private:
    const TExpr& m_e;
    TExprContext& m_c;
};

} // namespace

// Renders a non-finite value, zero and negative zero as "0". Whole numbers print without decimals,
// and other values print with two, so 2.5 becomes "2.50".
std::string FormatPlayNumber(double n)
{
    if (!std::isfinite(n))
        return "0";
    // %.0f of a value near the double maximum prints about 309 digits, which fits in this buffer.
    char buf[400];
    if (n == std::floor(n)) {
        if (n == 0)
            return "0";
        std::snprintf(buf, sizeof buf, "%.0f", n);
    } else {
        std::snprintf(buf, sizeof buf, "%.2f", n);
        // A tiny negative value such as -0.001 rounds to "-0.00" and is shown as "0.00" instead.
        if (std::string_view(buf) == "-0.00")
            return "0.00";
    }
    return buf;
}

std::string TPlayValue::ToText() const { return IsText ? Text : FormatPlayNumber(Number); }

TExpr ParsePlayExpr(std::string_view text) { return Parser(text).Run(); }

TPlayValue EvalPlayExpr(const TExpr& expr, TExprContext& context)
{
    return Evaluator(expr, context).eval(expr.Root);
}

// Accepts surrounding whitespace, an optional sign, and digits with at most one '.' or ','
// separator. At least one digit is required, so "1," gives 1 and ",5" gives 0.5, but "1e3" and ""
// are rejected.
bool ParseNumericText(std::string_view text, double& value)
{
    size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    std::string s(text.substr(b, e - b));
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        // The comma is replaced in the local copy so that strtod reads it as a decimal point.
        s[i] = '.';
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0 || i != s.size())
        return false;
    value = std::strtod(s.c_str(), nullptr);
    return true;
}

// Only positive numbers are true. Zero, negative numbers and non-numeric text are all false, so
// "-1" is false.
bool PlayValueTruth(const TPlayValue& v)
{
    double n = 0;
    return numberOf(v, n) && n > 0;
}

bool PlayPatternMatch(std::string_view text, std::string_view pattern)
{
    // Greedy match with one back-track point for the last "*"; "?" takes one
    // UTF-8 character.
    auto charLen = [](std::string_view s, size_t i) {
        size_t k = i + 1;
        while (k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80)
            ++k;
        return k - i;
    };
    // Tracing "abc" against "a*c": 'a' matches, then '*' records starP = 1 and starT = 1. 'c'
    // fails against 'b', so the match backtracks to starT = 2, and 'c' then matches to finish with
    // p equal to the pattern size.
    size_t t = 0, p = 0, starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '?') {
            t += charLen(text, t);
            ++p;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++t;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starT += charLen(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // Once the text is used up, any "*" left at the end of the pattern matches the empty
    // remainder.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
