#pragma once

// One line as seen on one side of a comparison: its 1-based number in its own text and its runs.

#include "DiffSegment.h"

#include <QList>
#include <QString>

class DiffSide final
{
public:
    DiffSide(qsizetype number, QList<DiffSegment> segments)
        : m_number(number)
        , m_segments(std::move(segments))
    {
    }

    qsizetype number() const noexcept { return m_number; }
    const QList<DiffSegment> &segments() const noexcept { return m_segments; }
    // The runs concatenated: the line as it is in its text.
    QString text() const
    {
        if (m_segments.size() == 1)
            return m_segments.front().text();
        QString line;
        for (const DiffSegment &segment : m_segments)
            line += segment.text();
        return line;
    }

    friend bool operator==(const DiffSide &, const DiffSide &) = default;

private:
    qsizetype m_number;
    QList<DiffSegment> m_segments;
};
