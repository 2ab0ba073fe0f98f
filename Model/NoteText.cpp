#include "NoteText.h"

#include "CaseFoldSearch.h"

#include <QVarLengthArray>
#include <algorithm>

NoteText NoteText::fromFileText(QStringView fileText)
{
    return fromDocumentText(NoteDocument::documentForm(fileText), NoteDocument::detectLineEnding(fileText));
}

NoteText NoteText::fromDocumentText(const QString &text, LineEnding lineEnding)
{
    NoteText result;
    result.m_lineEnding = lineEnding;
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *end = begin + text.size();
    result.m_isLatin1 = std::all_of(begin, end, [](char16_t c) { return c <= 0xFF; });
    if (result.m_isLatin1)
        result.m_latin1 = text.toLatin1();
    else
        result.m_utf16 = text;
    return result;
}

QString NoteText::toString() const
{
    return m_isLatin1 ? QString::fromLatin1(m_latin1) : m_utf16;
}

QString NoteText::left(qsizetype count) const
{
    if (!m_isLatin1)
        return count >= m_utf16.size() ? m_utf16 : m_utf16.left(count);
    return QString::fromLatin1(QByteArrayView(m_latin1).first(std::min(count, m_latin1.size())));
}

QString NoteText::mid(qsizetype position, qsizetype count) const
{
    if (!m_isLatin1)
        return m_utf16.mid(position, count);
    return QString::fromLatin1(QByteArrayView(m_latin1).sliced(position, std::min(count, m_latin1.size() - position)));
}

QString NoteText::textForSave() const
{
    return NoteDocument::withLineEnding(toString(), m_lineEnding);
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
