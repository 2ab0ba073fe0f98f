/*
 * Builds and reads a note's kept text, held one byte per character when every UTF-16 unit fits
 * Latin-1 and as UTF-16 otherwise. The file's line-ending style is stored apart, so the stored
 * text always has the document's form. File text comes in through fromFileText or
 * fromLatin1FileText, which detect the ending and rewrite the breaks; document text comes in
 * through fromDocumentText, which picks the narrow form when it fits. keptIn copies small texts
 * into an arena block. The slicing and search readers work on whichever form is held, and
 * textForSave puts the line ending back.
 */
#include "NoteText.h"

#include "QuilloryCore/Search/CaseFoldSearch.h"
#include "QuilloryCore/Text/Latin1Widening.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

NoteText NoteText::fromFileText(QStringView fileText)
{
    return fromDocumentText(NoteDocument::documentForm(fileText), NoteDocument::detectLineEnding(fileText));
}

NoteText NoteText::fromFileText(QString &&fileText)
{
    // The ending is detected before the move, because documentForm takes fileText over.
    const LineEnding lineEnding = NoteDocument::detectLineEnding(fileText);
    return fromDocumentText(NoteDocument::documentForm(std::move(fileText)), lineEnding);
}

NoteText NoteText::fromLatin1FileText(QByteArray &&fileText)
{
    NoteText result;
    result.m_isLatin1 = true;
    // Of the characters that end a line in a document only CR and LF are in Latin-1, and a
    // file whose lines end in LF alone (most of them) is already in the document's form.
    const char *const begin = fileText.constData();
    const char *const end = begin + fileText.size();
    // Only the first break decides the style: "a\r\nb\nc" gives crlf and "a\rb" gives cr. A first
    // LF, or no break at all, leaves the default style.
    const char *const firstBreak = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
    if (firstBreak != end && *firstBreak == '\r')
        result.m_lineEnding = firstBreak + 1 < end && firstBreak[1] == '\n' ? LineEnding::crlf : LineEnding::cr;
    // The rewrite starts at the first CR and works in place, since out never passes at. Each CR
    // becomes LF and a CRLF pair becomes one LF: "a\r\nb\rc" (six bytes) becomes "a\nb\nc" (five).
    if (const qsizetype firstCR = fileText.indexOf('\r'); firstCR >= 0) {
        char *const data = fileText.data();
        char *out = data + firstCR;
        for (const char *at = out; at < data + fileText.size(); ++at) {
            if (*at != '\r') {
                *out++ = *at;
                continue;
            }
            *out++ = '\n';
            if (at + 1 < data + fileText.size() && at[1] == '\n')
                ++at;
        }
        fileText.truncate(out - data);
    }
    // Gives back the bytes freed by the truncation.
    fileText.squeeze();
    result.m_latin1 = std::move(fileText);
    return result;
}

NoteText NoteText::fromLatin1DocumentText(QByteArray &&text, LineEnding lineEnding)
{
    NoteText result;
    result.m_isLatin1 = true;
    result.m_lineEnding = lineEnding;
    result.m_latin1 = std::move(text);
    return result;
}

namespace {

bool fitsLatin1(QStringView text)
{
    return std::all_of(text.utf16(), text.utf16() + text.size(), [](char16_t c) { return c <= 0xFF; });
}

} // namespace

NoteText NoteText::fromDocumentText(const QString &text, LineEnding lineEnding)
{
    NoteText result;
    result.m_lineEnding = lineEnding;
    // Every unit is checked, so one character above 0xFF keeps the whole text in UTF-16.
    result.m_isLatin1 = fitsLatin1(text);
    if (result.m_isLatin1)
        result.m_latin1 = text.toLatin1();
    else
        result.m_utf16 = text;
    return result;
}

NoteText NoteText::fromDocumentText(QString &&text, LineEnding lineEnding)
{
    NoteText result;
    result.m_lineEnding = lineEnding;
    result.m_isLatin1 = fitsLatin1(text);
    if (result.m_isLatin1) {
        // Qt narrows an unshared string where it is; the half it no longer needs goes back.
        result.m_latin1 = std::move(text).toLatin1();
        result.m_latin1.squeeze();
    } else {
        result.m_utf16 = std::move(text);
        result.m_utf16.squeeze();
    }
    return result;
}

NoteText NoteText::keptIn(NoteTextArena &arena) const
{
    const qsizetype bytes = m_isLatin1 ? m_latin1.size() : m_utf16.size() * qsizetype(sizeof(char16_t));
    // A text already in a block, an empty one or one over largestText is returned as it is.
    if (m_block || bytes == 0 || bytes > NoteTextArena::largestText)
        return *this;
    const NoteTextArena::Room room = arena.allocate(bytes);
    NoteText kept;
    kept.m_isLatin1 = m_isLatin1;
    kept.m_lineEnding = m_lineEnding;
    // The copy's strings point into the arena room without owning it; m_block records the block
    // that holds them.
    kept.m_block = room.block;
    if (m_isLatin1) {
        std::memcpy(room.data, m_latin1.constData(), size_t(bytes));
        kept.m_latin1 = QByteArray::fromRawData(room.data, bytes);
    } else {
        std::memcpy(room.data, m_utf16.constData(), size_t(bytes));
        kept.m_utf16 = QString::fromRawData(reinterpret_cast<const QChar *>(room.data), m_utf16.size());
    }
    return kept;
}

QString NoteText::toString() const
{
    return m_isLatin1 ? Latin1Widening::toString(m_latin1) : ownedUtf16();
}

QString NoteText::left(qsizetype count) const
{
    if (!m_isLatin1)
        return count >= m_utf16.size() ? ownedUtf16() : QStringView(m_utf16).left(count).toString();
    // The count is clamped to the length, as QStringView::left does for the UTF-16 form.
    return QString::fromLatin1(QByteArrayView(m_latin1).first(std::min(count, m_latin1.size())));
}

QString NoteText::mid(qsizetype position, qsizetype count) const
{
    if (!m_isLatin1)
        return QStringView(m_utf16).mid(position, count).toString();
    // The position must lie within the text; only the count is clamped to what remains after it.
    return QString::fromLatin1(QByteArrayView(m_latin1).sliced(position, std::min(count, m_latin1.size() - position)));
}

void NoteText::appendTo(QString &out, qsizetype position, qsizetype count) const
{
    // Neither position nor count is clamped here; both must lie within the text.
    if (m_isLatin1)
        out.append(QLatin1StringView(QByteArrayView(m_latin1).sliced(position, count)));
    else
        out.append(QStringView(m_utf16).sliced(position, count));
}

QString NoteText::textForSave() const
{
    return NoteDocument::withLineEnding(toString(), m_lineEnding);
}

qsizetype NoteText::indexOfEither(char16_t first, char16_t second, qsizetype from, qsizetype to) const
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, length());
    // Each unit by Qt's vectorised search, the second only before where the first is: a walk
    // unit by unit over a line of 32 MiB would take tens of milliseconds.
    const auto find = [this](char16_t unit, qsizetype start, qsizetype end) -> qsizetype {
        // A Latin-1 text cannot hold a unit above 0xFF, so no search is made for one.
        if (start >= end || (m_isLatin1 && unit > 0xFF))
            return -1;
        const qsizetype found = m_isLatin1 ? QByteArrayView(m_latin1).sliced(start, end - start).indexOf(char(unit))
                                           : QStringView(m_utf16).sliced(start, end - start).indexOf(QChar(unit));
        return found < 0 ? -1 : start + found;
    };
    // Returns the earlier of the two units. In "ab\ncd\r" with first '\n' and second '\r', a is 2,
    // the search for '\r' over [0,2) finds nothing, and 2 is returned. Without any '\n', the '\r'
    // at 5 is found.
    const qsizetype a = find(first, from, to);
    const qsizetype b = first == second ? -1 : find(second, from, a < 0 ? to : a);
    return b < 0 ? a : b;
}

bool NoteText::contains(QStringView needle, Qt::CaseSensitivity cs) const
{
    if (cs == Qt::CaseInsensitive) {
        return m_isLatin1 ? CaseFoldSearch::containsLatin1(m_latin1, needle)
                          : CaseFoldSearch::contains(m_utf16, needle);
    }
    if (!m_isLatin1)
        return QStringView(m_utf16).contains(needle, cs);
    // A character beyond Latin-1 is in no one-byte text.
    QVarLengthArray<char, 64> bytes(needle.size());
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (needle[i].unicode() > 0xFF)
            return false;
        bytes[i] = char(needle[i].unicode());
    }
    return QByteArrayView(m_latin1).contains(QByteArrayView(bytes.constData(), bytes.size()));
}
