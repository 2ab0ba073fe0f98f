#include "NoteTextPatch.h"

#include "HugePages.h"

NoteTextPatch::NoteTextPatch(QString documentText, LineEnding lineEnding)
    : m_edited(std::move(documentText))
    , m_lineEnding(lineEnding)
{
}

NoteTextPatch::NoteTextPatch(NoteText base, qsizetype start, qsizetype baseEnd, QString edited, LineEnding lineEnding)
    : m_base(std::move(base))
    , m_start(start)
    , m_baseEnd(baseEnd)
    , m_edited(std::move(edited))
    , m_lineEnding(lineEnding)
{
    Q_ASSERT(0 <= m_start && m_start <= m_baseEnd && m_baseEnd <= m_base.length());
}

QString NoteTextPatch::documentText() const
{
    if (m_base.isEmpty())
        return m_edited;
    QString text;
    text.reserve(length());
    // Filled at once: each 4 KiB page of a fresh 64 MiB buffer would fault on its own.
    HugePages::advise(text.data(), text.capacity() * qsizetype(sizeof(char16_t)));
    m_base.appendTo(text, 0, m_start);
    text.append(m_edited);
    m_base.appendTo(text, m_baseEnd, m_base.length() - m_baseEnd);
    return text;
}
