#pragma once

// A caret and its selection in a note's whole text told as a base text and edited pieces (as a
// NoteTextPatch tells it), moving and editing as the editor's keys do to the plain text, without
// a text document: the keys held while a note of tens of megabytes arrives are worked out on the
// whole text as read when a quit must save them, instead of putting the rest into the editor
// first. Only moves and edits whose effect on the text needs no layout are here; each answers
// false where the editor would act otherwise (a row ended by U+2028, a cluster that Delete
// would take whole), and the caller then plays the keys into the editor. Reading and editing
// cost the pieces and the stretch searched, never a copy of the base.

#include "NoteText.h"
#include "NoteTextPatch.h"

#include <QList>
#include <QStringView>

class PatchedTextCursor final
{
public:
    using Piece = NoteTextPatch::Piece;

    // In base with pieces' units replaced (in order, none overlapping another); anchor and
    // position are in that text.
    PatchedTextCursor(NoteText base, QList<Piece> pieces, qsizetype anchor, qsizetype position);

    enum class Move { textStart, textEnd, lineEnd };
    // Moves the caret, keeping the anchor when select, else taking it along.
    bool move(Move move, bool select);
    // Types text over the selection.
    void insert(QStringView text);
    // The same with a text that may be long (the rest of a paste), shared rather than copied.
    void insertShared(const SplicedText &text);
    // Backspace: the selection, else the code point before the caret (a surrogate pair whole).
    void deletePrevious();
    // Delete: the selection, else the line end at the caret.
    bool deleteNext();

    qsizetype anchor() const { return m_anchor; }
    qsizetype position() const { return m_position; }
    qsizetype length() const;
    const NoteText &base() const { return m_base; }
    // The pieces over the base that make the text as edited.
    const QList<Piece> &pieces() const { return m_pieces; }

private:
    char16_t at(qsizetype position) const;
    // Where the first of two units is from position on; -1 when neither is.
    qsizetype indexOfEither(char16_t first, char16_t second, qsizetype position) const;
    void replace(qsizetype start, qsizetype end, const SplicedText &text);
    void removeSelection();

    NoteText m_base;
    QList<Piece> m_pieces;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
};
