#include "NoteTextPatch.h"

#include "QuilloryCore/Support/HugePages.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

std::optional<QByteArray> NoteTextPatch::latin1DocumentText() const
{
    const auto beyondLatin1 = [](QChar c) { return c.unicode() > 0xFF; };
    if (!m_base.isEmpty() && !m_base.isLatin1())
        return std::nullopt;
    if (std::any_of(m_edited.cbegin(), m_edited.cend(), beyondLatin1))
        return std::nullopt;
    if (m_base.isEmpty())
        return m_edited.toLatin1();
    if (m_edited.isEmpty() && m_start == m_baseEnd)
        return m_base.ownedLatin1();
    const QByteArray &base = m_base.latin1();
    QByteArray text(length(), Qt::Uninitialized);
    HugePages::advise(text.data(), text.size());
    char *out = text.data();
    std::memcpy(out, base.constData(), size_t(m_start));
    out += m_start;
    for (const QChar c : m_edited)
        *out++ = char(c.unicode());
    std::memcpy(out, base.constData() + m_baseEnd, size_t(base.size() - m_baseEnd));
    return text;
}

template<typename Text>
auto *NoteTextPatch::editInPlace(Text &text)
{
    using Unit = std::remove_pointer_t<decltype(text.data())>;
    // Moving the text after the stretch within memory already written costs a fraction of
    // filling as much fresh memory, whose first touch of every page is slow.
    const qsizetype tail = text.size() - m_baseEnd;
    const qsizetype newEnd = m_start + m_edited.size();
    if (newEnd > m_baseEnd)
        text.resize(newEnd + tail);
    Unit *const data = text.data();
    if (newEnd != m_baseEnd)
        std::memmove(data + newEnd, data + m_baseEnd, size_t(tail) * sizeof(Unit));
    text.truncate(newEnd + tail);
    Unit *const stretch = text.data() + m_start;
    m_base = NoteText();
    m_start = m_baseEnd = 0;
    return stretch;
}

std::optional<QByteArray> NoteTextPatch::takeLatin1DocumentText()
{
    const auto beyondLatin1 = [](QChar c) { return c.unicode() > 0xFF; };
    // Bytes shared with a reader of the saved text stay as they are.
    if (!ownsBase() || !m_base.isLatin1() || std::any_of(m_edited.cbegin(), m_edited.cend(), beyondLatin1))
        return latin1DocumentText();
    QByteArray text = m_base.takeLatin1();
    char *out = editInPlace(text);
    for (const QChar c : std::as_const(m_edited))
        *out++ = char(c.unicode());
    m_edited.clear();
    return text;
}

QString NoteTextPatch::takeDocumentText()
{
    if (!ownsBase() || m_base.isLatin1())
        return documentText();
    QString text = m_base.takeUtf16();
    QChar *const out = editInPlace(text);
    std::copy(m_edited.cbegin(), m_edited.cend(), out);
    m_edited.clear();
    return text;
}

QLatin1StringView NoteTextPatch::lineEnd() const
{
    switch (m_lineEnding) {
    case LineEnding::crlf:
        return QLatin1StringView("\r\n");
    case LineEnding::cr:
        return QLatin1StringView("\r");
    case LineEnding::lf:
        break;
    }
    return QLatin1StringView("\n");
}

std::optional<NoteTextEncoder::UntouchedLines> NoteTextPatch::untouchedLines() const
{
    if (m_base.isEmpty())
        return std::nullopt;
    const qsizetype length = m_base.length();
    // Every line that ends before the stretch.
    const qsizetype leading = m_base.lineEndCount(0, m_start);
    // Every line that begins after a line end in the text after the stretch, and the one that
    // begins the text after it when a line begins there both before and after the edit.
    qsizetype trailing = m_baseEnd < length ? m_base.lineEndCount(m_baseEnd, length - 1 - m_baseEnd) : 0;
    const auto endsLine = [](const std::optional<char16_t> before) { return !before || *before == u'\n'; };
    const std::optional<char16_t> beforeInBase =
        m_baseEnd > 0 ? std::optional<char16_t>(m_base.at(m_baseEnd - 1)) : std::nullopt;
    const std::optional<char16_t> beforeInText = !m_edited.isEmpty() ? std::optional<char16_t>(m_edited.back().unicode())
            : m_start > 0                                             ? std::optional<char16_t>(m_base.at(m_start - 1))
                                                                      : std::nullopt;
    if (m_baseEnd < length && endsLine(beforeInBase) && endsLine(beforeInText))
        ++trailing;
    return NoteTextEncoder::UntouchedLines{leading, trailing};
}
