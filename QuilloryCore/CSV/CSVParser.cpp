/*
 * Splits delimited text into rows of fields in a single walk over its UTF-16 units. The delimiter
 * is either the one given or chosen beforehand by detectDelimiter, which counts candidates over
 * the first non-empty lines. RowReader keeps plain text as a pending slice starting at m_runStart.
 * It appends that slice to the field only when a quote, delimiter or line break ends it. Fields
 * then join the row, and rows join the table.
 */
#include "CSVParser.h"

#include <algorithm>

namespace {

// Detection judges the layout from the head of the text only.
constexpr int linesForDetection = 10;

// Detection takes LF, VT, FF, CR, NEL, LS and PS as line breaks, more than the reader, which ends
// rows only on LF and CR.
bool isLineBreakForDetection(char16_t c)
{
    return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

class RowReader final
{
public:
    RowReader(QStringView text, char32_t delimiter)
        : m_text(text)
    {
        // A delimiter outside the BMP is matched as its surrogate pair, and m_delimiterLength says
        // how many units to step over.
        if (QChar::requiresSurrogates(delimiter)) {
            m_delimiter[0] = QChar::highSurrogate(delimiter);
            m_delimiter[1] = QChar::lowSurrogate(delimiter);
            m_delimiterLength = 2;
        } else {
            m_delimiter[0] = char16_t(delimiter);
        }
    }

    QList<QStringList> read()
    {
        const char16_t *units = m_text.utf16();
        const qsizetype size = m_text.size();
        qsizetype i = 0;
        bool inQuotes = false;
        while (i < size) {
            const char16_t c = units[i];
            // Inside quotes, delimiters and line breaks are plain field text until the next quote.
            if (inQuotes) {
                if (c != u'"') {
                    ++i;
                    continue;
                }
                takeRun(i);
                // For "a""b", the pair appends one quote and the last quote closes quoting, giving
                // a"b.
                if (i + 1 < size && units[i + 1] == u'"') {
                    m_field.append(u'"');
                    i += 2;
                } else {
                    inQuotes = false;
                    ++i;
                }
                m_runStart = i;
            } else if (c == u'"' && m_field.isEmpty() && m_runStart == i) {
                inQuotes = true;
                m_runStart = ++i;
            } else if (c == m_delimiter[0] && (m_delimiterLength == 1 || (i + 1 < size && units[i + 1] == m_delimiter[1]))) {
                takeRun(i);
                m_row.append(std::move(m_field));
                m_field = QString();
                i += m_delimiterLength;
                m_runStart = i;
            } else if (c == u'\n' || c == u'\r') {
                takeRun(i);
                endRow();
                i += (c == u'\r' && i + 1 < size && units[i + 1] == u'\n') ? 2 : 1;
                m_runStart = i;
            } else {
                ++i;
            }
        }
        // The last field is kept, and a trailing line break adds no empty row.
        takeRun(size);
        if (!m_field.isEmpty() || !m_row.isEmpty())
            endRow();
        return std::move(m_rows);
    }

private:
    // Plain text is appended to the field as one slice when something special ends it.
    void takeRun(qsizetype end)
    {
        if (end > m_runStart)
            m_field.append(m_text.mid(m_runStart, end - m_runStart));
    }

    void endRow()
    {
        m_row.append(std::move(m_field));
        m_field = QString();
        // A row of one empty field is a blank line and is dropped, while "," gives two empty
        // fields and is kept.
        if (m_row.size() != 1 || !m_row.front().isEmpty())
            m_rows.append(std::move(m_row));
        m_row = QStringList();
    }

    QStringView m_text;
    char16_t m_delimiter[2] = {};
    qsizetype m_delimiterLength = 1;
    qsizetype m_runStart = 0;
    QString m_field;
    QStringList m_row;
    QList<QStringList> m_rows;
};

} // namespace

CSVTable CSVParser::parse(QStringView text, std::optional<char32_t> delimiter)
{
    const char32_t used = delimiter ? *delimiter : detectDelimiter(text);
    return CSVTable{RowReader(text, used).read(), used};
}

char32_t CSVParser::detectDelimiter(QStringView text)
{
    // counts[line][candidate], outside quotes; a quote toggles the state, which every line starts
    // outside of. All candidates and the quote are ASCII, so code units are walked as they come.
    std::array<std::array<qsizetype, candidateDelimiters.size()>, linesForDetection> counts{};
    int lineCount = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && lineCount < linesForDetection) {
        // Blank lines are skipped, so each of the ten counted lines has text.
        while (i < size && isLineBreakForDetection(text[i].unicode()))
            ++i;
        if (i == size)
            break;
        auto &line = counts[size_t(lineCount++)];
        bool inQuotes = false;
        for (; i < size && !isLineBreakForDetection(text[i].unicode()); ++i) {
            const char16_t c = text[i].unicode();
            if (c == u'"') {
                inQuotes = !inQuotes;
                continue;
            }
            if (inQuotes)
                continue;
            for (size_t k = 0; k < candidateDelimiters.size(); ++k) {
                if (c == candidateDelimiters[k])
                    ++line[k];
            }
        }
    }

    // The comma wins when there are no lines or when no candidate occurs in every line.
    char32_t best = U',';
    qsizetype bestScore = 0;
    for (size_t k = 0; k < candidateDelimiters.size(); ++k) {
        if (lineCount == 0)
            break;
        qsizetype smallest = counts[0][k];
        bool allEqual = true;
        for (int line = 1; line < lineCount; ++line) {
            smallest = std::min(smallest, counts[size_t(line)][k]);
            allEqual = allEqual && counts[size_t(line)][k] == counts[0][k];
        }
        if (smallest == 0)
            continue;
        // Example: comma counts 3, 3, 3 score 30, and semicolon counts 5, 4, 6 score 4, so the
        // comma wins. The strict > keeps the earlier candidate on ties.
        const qsizetype score = allEqual ? smallest * 10 : smallest;
        if (score > bestScore) {
            best = candidateDelimiters[k];
            bestScore = score;
        }
    }
    return best;
}
