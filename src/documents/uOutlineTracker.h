// The outline of an editor's text (locations and inventory items) kept up to
// date with its edits: after a change of a few lines only those lines are
// scanned again, whatever the size of the text.
#pragma once

#include "documents/uChangedStretch.h"
#include "quest/uOutline.h"

#include <QObject>

class TSynEditControl;

class TOutlineTracker : public QObject {
    Q_OBJECT

public:
    // Watches the editor's edits from now on; owned by the editor.
    explicit TOutlineTracker(TSynEditControl* editor);

    // Brings the outline up to date with the text and says what changed.
    // The whole text is scanned the first time, after a change of most of it
    // and after edits made without notices (a replace run).
    TOutlineChange Update();
    const TOutline& Outline() const { return m_index.Outline(); }
    // The line (from 0) of each location, in the order of Outline().Locations.
    const std::vector<int>& LocationLines() const { return m_index.LocationLines(); }

private:
    TOutlineChange scanAll();
    bool editsReported() const;

    TSynEditControl* m_editor;
    TOutlineIndex m_index;
    TChangedStretch m_changed;
    bool m_scanned = false;
    long m_lines = 0; // the line count of the text last scanned
};
