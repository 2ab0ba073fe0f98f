#include "SplicedText.h"

SplicedText::SplicedText(QString text)
{
    const qsizetype size = text.size();
    appendStretch(Stretch{std::move(text), 0, size});
}

char16_t SplicedText::at(qsizetype position) const
{
    Q_ASSERT(0 <= position && position < m_size);
    for (const Stretch &stretch : m_stretches) {
        if (position < stretch.size)
            return stretch.text.at(stretch.from + position).unicode();
        position -= stretch.size;
    }
    return 0;
}

SplicedText SplicedText::sliced(qsizetype position, qsizetype count) const
{
    Q_ASSERT(0 <= position && 0 <= count && position + count <= m_size);
    SplicedText slice;
    qsizetype start = 0;
    const qsizetype end = position + count;
    for (const Stretch &stretch : m_stretches) {
        if (start >= end)
            break;
        const qsizetype from = std::max(position, start);
        const qsizetype to = std::min(end, start + stretch.size);
        if (from < to)
            slice.appendStretch(Stretch{stretch.text, stretch.from + (from - start), to - from});
        start += stretch.size;
    }
    return slice;
}

void SplicedText::append(const SplicedText &text)
{
    for (const Stretch &stretch : text.m_stretches)
        appendStretch(stretch);
}

void SplicedText::replace(qsizetype position, qsizetype removed, const SplicedText &added)
{
    // A paste going in a slice at a time adds at the end at each slice: rebuilt from its
    // stretches each time, a paste of thousands of slices cost their square.
    if (position == m_size && removed == 0) {
        append(added);
        return;
    }
    SplicedText edited = first(position);
    edited.append(added);
    edited.append(sliced(position + removed));
    *this = std::move(edited);
}

void SplicedText::appendStretch(const Stretch &stretch)
{
    if (stretch.size == 0)
        return;
    m_size += stretch.size;
    // The next stretch of the same string (a paste told slice by slice) lengthens the last.
    if (!m_stretches.isEmpty()) {
        Stretch &last = m_stretches.last();
        if (last.text.constData() == stretch.text.constData() && last.from + last.size == stretch.from) {
            last.size += stretch.size;
            return;
        }
    }
    if (m_stretches.isEmpty() || m_stretches.constLast().size >= joinLength || stretch.size >= joinLength) {
        m_stretches.append(stretch);
        return;
    }
    Stretch &last = m_stretches.last();
    // A string of its own grows where it is; one shared, or a slice of a longer one, is copied.
    if (last.from != 0 || last.size != last.text.size() || !last.text.isDetached())
        last.text = last.view().toString();
    last.text.append(stretch.view());
    last.from = 0;
    last.size = last.text.size();
}

void SplicedText::appendTo(QString &text) const
{
    for (const Stretch &stretch : m_stretches)
        text.append(stretch.view());
}

QString SplicedText::toString() const
{
    if (m_stretches.size() == 1 && m_stretches.constFirst().from == 0
        && m_stretches.constFirst().size == m_stretches.constFirst().text.size())
        return m_stretches.constFirst().text;
    QString text;
    text.reserve(m_size);
    appendTo(text);
    return text;
}
