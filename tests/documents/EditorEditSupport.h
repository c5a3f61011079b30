// Edits of an editor's text for the tests that follow an editor through
// edits: a position by line and byte column, an insert and a delete there,
// and a named edit for tables of cases.
#pragma once

#include "documents/uSynEditControl.h"

#include <functional>
#include <ostream>
#include <string>

inline long positionAt(TSynEditControl& e, long line, long column)
{
    return e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) + column;
}

inline void insertAt(TSynEditControl& e, long line, long column, const std::string& text)
{
    e.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(positionAt(e, line, column)),
                    text.c_str());
}

inline void deleteAt(TSynEditControl& e, long line, long column, long length)
{
    e.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(positionAt(e, line, column)), length);
}

struct TEditorEdit {
    const char* name;
    std::function<void(TSynEditControl&)> edit;
};

inline void PrintTo(const TEditorEdit& e, std::ostream* os) { *os << e.name; }
