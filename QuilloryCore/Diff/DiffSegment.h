#pragma once

// One run of a compared line: a stretch of its text and whether the word-level comparison marks
// it as part of the change. The runs of a line, concatenated, give the line exactly.

#include <QString>

class DiffSegment final
{
public:
    DiffSegment(QString text, bool isChanged)
        : m_text(std::move(text))
        , m_isChanged(isChanged)
    {
    }

    const QString &text() const noexcept { return m_text; }
    bool isChanged() const noexcept { return m_isChanged; }

    friend bool operator==(const DiffSegment &, const DiffSegment &) = default;

private:
    QString m_text;
    bool m_isChanged;
};
