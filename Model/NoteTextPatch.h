#pragma once

// A note's whole text told as the text it had at its last save and the stretches edited since:
// the text around them is taken from the saved text, which is an immutable NoteText, so telling
// it costs the main thread only the edited stretches. The whole text is put
// together where that costs nothing to the window (the thread that writes the file), from a
// value that any thread may read. While a save is on its way, the saved text may be the one that
// save is still putting together (PendingNoteText): it is fetched, or put together, only when
// the whole text is first asked for, on the thread that asks.

#include "NoteText.h"
#include "SplicedText.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QString>
#include <memory>

class PendingNoteText;

class NoteTextPatch final
{
public:
    using LineEnding = NoteDocument::LineEnding;

    // The units [baseStart, baseEnd) of the saved text replaced by edited ("\n" line ends), which
    // may share the strings it is made of with the document's tracking (a paste's own text).
    struct Piece
    {
        qsizetype baseStart = 0;
        qsizetype baseEnd = 0;
        SplicedText edited;
    };

    NoteTextPatch() = default;
    // The whole text with "\n" line ends, nothing taken from a saved text.
    NoteTextPatch(QString documentText, LineEnding lineEnding);
    // base with its units [start, baseEnd) replaced by edited ("\n" line ends).
    NoteTextPatch(NoteText base, qsizetype start, qsizetype baseEnd, SplicedText edited, LineEnding lineEnding);
    // base with each piece's units replaced; the pieces in order, none overlapping another.
    NoteTextPatch(NoteText base, QList<Piece> pieces, LineEnding lineEnding);
    // The same from the text a save is still putting together; waits for it (or puts it together)
    // only when first asked for its text. A save's own patch is writesPending: it tells the save
    // the untouched lines of the text it was taken from.
    NoteTextPatch(std::shared_ptr<PendingNoteText> base, QList<Piece> pieces, LineEnding lineEnding,
                  bool writesPending = false);
    // A note's whole text as it keeps it, edits and all, with nothing known of which lines are
    // still the file's (a note with no document, whose text the program replaced).
    static NoteTextPatch untracked(NoteText text);

    // The whole text with "\n" line ends.
    QString documentText() const;
    // A stretch of it, read from the saved text and the edited stretches it spans only.
    QString documentText(TextRange range) const;
    // The same, taking the saved text out of this patch: a UTF-16 saved text that nothing else
    // holds is edited in place (as takeLatin1DocumentText()). The patch is left holding no text.
    QString takeDocumentText();
    // The same one byte per character, when every character of it is in Latin-1 and the saved
    // text is kept so (most notes): put together with no UTF-16 copy of the whole text.
    std::optional<QByteArray> latin1DocumentText() const;
    // The same, taking the saved text's bytes out of this patch: when nothing else holds them
    // they are edited in place, so that a long note's save fills no fresh memory the size of
    // its text. The patch is left holding no text.
    std::optional<QByteArray> takeLatin1DocumentText();
    // The whole text as a note keeps it, taken out of this patch as the take functions above do.
    NoteText takeText();
    qsizetype length() const;
    // The edited stretches over the saved text, in order.
    const QList<Piece> &pieces() const { return m_pieces; }
    LineEnding lineEnding() const { return m_lineEnding; }
    // What ends each line in the file: "\n", "\r\n" or "\r".
    QLatin1StringView lineEnd() const;
    // The lines before the first edited stretch and after the last, which the save writes back
    // with the bytes they were read from; none for a whole text, whose edits nobody kept track of,
    // nor for a reader of a save's text still being put together (the file's bytes are older).
    std::optional<NoteTextEncoder::UntouchedLines> untouchedLines() const;

private:
    // The saved text, fetched from the pending one on first use.
    const NoteText &base() const;
    qsizetype baseLength() const;
    // Whether the saved text may be edited where it is: nothing else reads it (a pending text's
    // readers all do).
    bool ownsBase() const { return !m_pending && !m_base.isEmpty() && m_base.isDetached(); }
    // Edits text, the saved text taken out of this patch, where it is: each edited stretch in
    // place of the saved one. The patch is left empty.
    template<typename Text>
    void editInPlace(Text &text);
    bool fitsLatin1() const;
    void keepPiecesApart();

    mutable NoteText m_base;
    // In order; none for the saved text unchanged. A whole text is one piece over no saved text.
    QList<Piece> m_pieces;
    LineEnding m_lineEnding = LineEnding::lf;
    // The saved text is a save's, still being put together (m_base once fetched).
    std::shared_ptr<PendingNoteText> m_pending;
    mutable bool m_hasPendingBase = false;
    bool m_writesPending = false;
    // The saved text is the whole text, not the file's: no line of it is known untouched.
    bool m_untracked = false;
};
