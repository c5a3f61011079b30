// A read-only side-by-side view of the document's text and the file's text
// on disk, the stretch of lines where they differ marked on both sides and
// scrolled into view. Its buttons answer what to do: reload the file
// (result kReload) or keep the document's text (kKeepMine); closing answers
// neither (0).
#pragma once

#include <QDialog>
#include <QString>

#include <string_view>

class QPlainTextEdit;

// The first and one-past-last line of the differing stretch on each side
// (lines from 0, split at LF, CR LF or CR); equal texts give empty stretches.
struct TDifferingLines {
    int firstLine = 0;
    int mineEnd = 0;
    int diskEnd = 0;
};
TDifferingLines DifferingLines(std::string_view mine, std::string_view disk);

class TfrmCompareText : public QDialog {
    Q_OBJECT

public:
    enum Result { kReload = 1, kKeepMine = 2 };

    TfrmCompareText(const QString& title, std::string_view mine, std::string_view disk, QWidget* parent = nullptr);

    QPlainTextEdit* Mine;
    QPlainTextEdit* Disk;
};
