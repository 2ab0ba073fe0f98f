#include "ShareableText.h"

#include <algorithm>

namespace {

// The stretch [start, start + length) of a text of total units, kept inside it.
std::pair<qsizetype, qsizetype> clampedStretch(qsizetype total, qsizetype start, qsizetype length)
{
    const qsizetype from = std::clamp<qsizetype>(start, 0, total);
    return {from, std::clamp<qsizetype>(length, 0, total - from)};
}

} // namespace

ShareableText::ShareableText(QString text)
    : m_source(std::move(text))
    , m_length(std::get<QString>(m_source).size())
{
}

ShareableText::ShareableText(NoteText text, qsizetype start, qsizetype length)
{
    std::tie(m_start, m_length) = clampedStretch(text.length(), start, length);
    m_source = std::move(text);
}

ShareableText::ShareableText(NoteTextPatch text, qsizetype start, qsizetype length)
{
    std::tie(m_start, m_length) = clampedStretch(text.length(), start, length);
    m_source = std::move(text);
}

QString ShareableText::text() const
{
    if (const auto *atHand = std::get_if<QString>(&m_source))
        return *atHand;
    QString whole;
    if (const auto *kept = std::get_if<NoteText>(&m_source)) {
        // A Latin-1 text converts only the stretch meant.
        if (kept->isLatin1())
            return QString::fromLatin1(QByteArrayView(kept->latin1()).sliced(m_start, m_length));
        whole = kept->toString();
    } else {
        // The patch is this value's own copy: putting it together leaves the parts it shares
        // with other copies as they are.
        whole = std::get<NoteTextPatch>(m_source).documentText();
    }
    if (m_start == 0 && m_length == whole.size())
        return whole;
    return whole.mid(m_start, m_length);
}
