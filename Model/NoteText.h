#pragma once

// A note's text as the model keeps it while no editor needs a text document: the text in the
// form a document holds it (every line end a "\n"), the file's line-ending style, and nothing
// else. It is stored compactly, one byte per character when every character fits in Latin-1
// (most notes), else in UTF-16, so a folder of loaded notes costs about its size on disk. An
// immutable, implicitly shared value: copying it is cheap, and it may be made on any thread.
//
// The sidebar's search, the snippet, format detection and saving read it; the text document is
// built from it when the note is first shown (NoteItem).

#include "NoteDocument.h"
#include "NoteTextArena.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <utility>

class NoteText final
{
public:
    using LineEnding = NoteDocument::LineEnding;

    NoteText() = default;
    // A file's text as decoded, with its own line ends.
    static NoteText fromFileText(QStringView fileText);
    // The same made in the text's own room when no one shares it: a whole note read in the
    // background becomes its kept text without a second copy of 32 or 64 MiB to fault in.
    static NoteText fromFileText(QString &&fileText);
    // A file's text of Latin-1 characters only, one byte each (NoteFileContents::latin1Text),
    // made the kept text where it is.
    static NoteText fromLatin1FileText(QByteArray &&fileText);
    // A text of Latin-1 characters, one byte each, that already has "\n" line ends.
    static NoteText fromLatin1DocumentText(QByteArray &&text, LineEnding lineEnding);
    // A text that already has "\n" line ends, with the style to write it back in.
    static NoteText fromDocumentText(const QString &text, LineEnding lineEnding);
    static NoteText fromDocumentText(QString &&text, LineEnding lineEnding);

    // The same text in room of arena, when it is small enough to go there (else the text itself):
    // for the texts a pass over the folder keeps, whose own fresh memory would cost more to fill
    // than reading them.
    NoteText keptIn(NoteTextArena &arena) const;

    // The text with "\n" line ends.
    QString toString() const;
    // Whether the text is kept one byte per character (latin1()).
    bool isLatin1() const { return m_isLatin1; }
    // The text with "\n" line ends, one byte per character; only for a Latin-1 text.
    const QByteArray &latin1() const
    {
        Q_ASSERT(m_isLatin1);
        return m_latin1;
    }
    // The same bytes in memory of their own, which may outlive this text.
    QByteArray ownedLatin1() const
    {
        Q_ASSERT(m_isLatin1);
        return m_block ? QByteArray(m_latin1.constData(), m_latin1.size()) : m_latin1;
    }
    // The same bytes, taken out of this text, which is left empty.
    QByteArray takeLatin1()
    {
        Q_ASSERT(m_isLatin1);
        QByteArray taken = ownedLatin1();
        m_latin1 = {};
        m_block.reset();
        return taken;
    }
    // The UTF-16 text of one that is not Latin-1, taken out of it the same way.
    QString takeUtf16()
    {
        Q_ASSERT(!m_isLatin1);
        QString taken = ownedUtf16();
        m_utf16 = {};
        m_block.reset();
        return taken;
    }
    // Whether no other copy of this text shares its memory.
    bool isDetached() const { return m_isLatin1 ? m_latin1.isDetached() : m_utf16.isDetached(); }
    // The first count UTF-16 code units (all of them when fewer), without copying more.
    QString left(qsizetype count) const;
    // count UTF-16 code units from position (fewer at the end), without copying more.
    QString mid(qsizetype position, qsizetype count) const;
    // Appends count UTF-16 code units from position (which must all be inside the text) to out.
    void appendTo(QString &out, qsizetype position, qsizetype count) const;
    // The UTF-16 code unit at position (which must be inside the text).
    char16_t at(qsizetype position) const
    {
        return m_isLatin1 ? char16_t(uchar(m_latin1.at(position))) : char16_t(m_utf16.at(position).unicode());
    }
    // The text with the file's line-ending style, as it is written to disk.
    QString textForSave() const;
    // Length in UTF-16 code units.
    qsizetype length() const { return m_isLatin1 ? m_latin1.size() : m_utf16.size(); }
    bool isEmpty() const { return length() == 0; }
    LineEnding lineEnding() const { return m_lineEnding; }

    // The number of "\n" among count UTF-16 code units from position (which must all be inside
    // the text).
    qsizetype lineEndCount(qsizetype position, qsizetype count) const
    {
        return m_isLatin1 ? QByteArrayView(m_latin1).sliced(position, count).count('\n')
                          : QStringView(m_utf16).sliced(position, count).count(u'\n');
    }

    // Where the first of two UTF-16 code units (which may be the same) is in [from, to), -1 when
    // neither is.
    qsizetype indexOfEither(char16_t first, char16_t second, qsizetype from, qsizetype to) const;
    // Whether the text holds needle, compared exactly as QString::contains compares.
    bool contains(QStringView needle, Qt::CaseSensitivity cs) const;

    friend bool operator==(const NoteText &a, const NoteText &b)
    {
        return a.m_lineEnding == b.m_lineEnding && a.toString() == b.toString();
    }

private:
    // The characters of a text kept in an arena are not the string's own: none of these strings
    // may leave this object (copies of them would not keep the block alive), only copies of
    // their characters.
    QString ownedUtf16() const { return m_block ? QString(m_utf16.constData(), m_utf16.size()) : m_utf16; }

    QByteArray m_latin1;
    QString m_utf16;
    // The arena block m_latin1 or m_utf16 lie in, when they were made with fromRawData().
    std::shared_ptr<const char> m_block;
    bool m_isLatin1 = true;
    LineEnding m_lineEnding = LineEnding::lf;
};
