#pragma once

// What the notes model may ask of the editor on screen, which lives in the widget layer: which
// note text it shows and what is selected there. The application's window actions implement it;
// without one, the model behaves as if no note were on screen.

#include "QuilloryCore/Text/TextRange.h"

class QTextDocument;

class EditorAccess
{
public:
    EditorAccess() = default;
    virtual ~EditorAccess() = default;
    Q_DISABLE_COPY_MOVE(EditorAccess)

    // The text document of the editor's current text view; null when there is none.
    virtual QTextDocument *shownDocument() const = 0;
    // The selection of the editor's current text view, in UTF-16 code units.
    virtual TextRange selectedRange() const = 0;
};
