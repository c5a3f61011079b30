// Expressions of the quest language: reading them once into a tree and
// working out their values against the player's variables.
#pragma once

#include "player/uPlayer.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest text a value holds (bytes).
inline constexpr std::size_t kMaxPlayText = 1 << 20;

enum class TExprOp : std::uint8_t {
    Num, Str, Var, Count, Rnd, RndN, Time, Date, Inv,
    Neg, Not, Mul, Div, Add, Sub, Lt, Le, Gt, Ge, Eq, Match, Ne, And, Or
};

struct TExprNode {
    TExprOp Op = TExprOp::Num;
    int A = -1, B = -1;
    double Number = 0;
    std::string Text; // Str: the text; Var, Count, Inv: the folded name
};

struct TExpr {
    std::vector<TExprNode> Nodes;
    int Root = -1;
    bool Empty() const { return Root < 0; }
};

// Reads an expression. Whatever cannot be read ends it; an empty or unreadable
// text gives an empty expression (value 0).
TExpr ParsePlayExpr(std::string_view text);

// What an expression needs from the player while it is worked out.
class TExprContext {
public:
    virtual ~TExprContext() = default;
    virtual TPlayValue Variable(const std::string& key) = 0;
    virtual double InventoryCount(const std::string& key) = 0;
    virtual double RandomDraw() = 0;
    virtual double ClockTime() = 0;
    virtual double ClockDate() = 0;
    virtual void DivisionByZero() = 0;
};

TPlayValue EvalPlayExpr(const TExpr& expr, TExprContext& context);

// A text that reads whole as a number ("12", " 3.5", "-2,5").
bool ParseNumericText(std::string_view text, double& value);
// A number is true above 0; a text only when it reads as a number above 0.
bool PlayValueTruth(const TPlayValue& v);
// "*" any run, "?" one character, letter case ignored (texts folded already).
bool PlayPatternMatch(std::string_view text, std::string_view pattern);
