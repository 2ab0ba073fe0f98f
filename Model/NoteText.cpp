#include "NoteText.h"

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
    if (!m_isLatin1)
        return QStringView(m_utf16).contains(needle, cs);
    if (needle.size() > m_latin1.size())
        return false;
    // Widened into a buffer reused across calls, so that the comparison is QString's own (its
    // case folding reaches Latin-1 letters from outside, such as the Kelvin sign's "k").
    thread_local QVarLengthArray<char16_t, 0> wide;
    wide.resize(m_latin1.size());
    const uchar *in = reinterpret_cast<const uchar *>(m_latin1.constData());
    for (qsizetype i = 0; i < m_latin1.size(); ++i)
        wide[i] = in[i];
    return QStringView(wide.constData(), wide.size()).contains(needle, cs);
}
