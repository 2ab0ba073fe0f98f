#pragma once

// A text to hand over to another program, told without putting it together: a note's kept text
// or the tracked snapshot of its document (the text last loaded or saved and the stretches edited
// since), with the stretch of it that is meant (a selection, or all of it), or a string already
// at hand. Its length is known at once; the text itself (text()) is a copy of up to the whole
// note, which for a note of 32 MiB takes longer than a frame, so it is put together on the thread
// that sends it. A value: each copy puts its text together on its own, from the same immutable
// parts, so copies may be read on different threads at once.

#include "NoteText.h"
#include "NoteTextPatch.h"

#include <QString>
#include <variant>

class ShareableText final
{
public:
    ShareableText() = default;
    // A text at hand (a short selection, or a test's text).
    ShareableText(QString text); // NOLINT(google-explicit-constructor): a string is such a text
    // The units [start, start + length) of a note's text (in "\n" line ends), clamped to it.
    ShareableText(NoteText text, qsizetype start, qsizetype length);
    ShareableText(NoteTextPatch text, qsizetype start, qsizetype length);

    // Length in UTF-16 code units, without putting the text together.
    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    // Whether text() costs no more than a copy of a string already at hand.
    bool isAtHand() const { return std::holds_alternative<QString>(m_source); }
    // The text, put together: off the main thread for a long note.
    QString text() const;

    // The same text (put together, so for tests and short texts).
    friend bool operator==(const ShareableText &a, const ShareableText &b) { return a.text() == b.text(); }

private:
    std::variant<QString, NoteText, NoteTextPatch> m_source;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
};
