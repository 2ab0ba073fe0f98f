// The snippet of any text equals the one a plain reading gives: cut the text to its first
// 4000 user-perceived characters (a cluster of more than 32 code units counting as several),
// split, trim, take the first visible line, cut it to the limit, keep the first piece of each
// cluster. The first byte chooses the limit; the rest is the note's text in UTF-8.
#include "QuilloryCore/Text/NoteSnippet.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The ends of the user-perceived characters: grapheme clusters, a long one split into pieces of
// NoteSnippet::longestCharacter code units (one less where that would split a surrogate pair).
QList<qsizetype> characterEnds(const QString &text)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        while (end - start > NoteSnippet::longestCharacter) {
            qsizetype piece = start + NoteSnippet::longestCharacter;
            if (QChar::isHighSurrogate(text[piece - 1].unicode()) && QChar::isLowSurrogate(text[piece].unicode()))
                --piece;
            ends.append(piece);
            start = piece;
        }
        ends.append(end);
        start = end;
    }
    return ends;
}

QString firstCharacters(const QString &text, qsizetype count)
{
    const QList<qsizetype> ends = characterEnds(text);
    return count <= 0 || ends.isEmpty() ? QString() : text.first(ends[std::min(count, ends.size()) - 1]);
}

// Each grapheme cluster of text cut to the first of its pieces.
QString firstPieces(const QString &text)
{
    QString kept;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        const QList<qsizetype> pieces = characterEnds(text.sliced(start, end - start));
        kept += text.sliced(start, pieces.front());
        start = end;
    }
    return kept;
}

QString reference(const QString &text, qsizetype limit)
{
    const QString examined = firstCharacters(text, NoteSnippet::examinedCharacters);
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    for (QString line : examined.split(lineBreak, Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.startsWith(u'#')) {
            qsizetype marks = 0;
            while (marks < line.size() && line.at(marks) == u'#')
                ++marks;
            line = line.sliced(marks).trimmed();
        }
        if (!line.isEmpty())
            return firstPieces(firstCharacters(line, limit));
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype limit = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (NoteSnippet::make(text, limit) != reference(text, limit))
        std::abort();
    return 0;
}
