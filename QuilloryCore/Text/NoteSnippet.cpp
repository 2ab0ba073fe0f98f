#include "NoteSnippet.h"

#include "LineBreak.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The code-unit offset just after the first `count` user-perceived characters of text, or its
// size when it holds fewer. Counts inside a window that doubles until the count ends strictly
// inside it (a boundary at the window's edge may be an artefact of the cut), so the work stays
// proportional to the part counted, not to the whole text.
qsizetype graphemeEnd(QStringView text, qsizetype count)
{
    if (count <= 0)
        return 0;
    qsizetype window = std::min(text.size(), std::max<qsizetype>(2 * count, 64));
    for (;;) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), window);
        qsizetype seen = 0;
        qsizetype position = 0;
        for (qsizetype next = 0; seen < count && (next = finder.toNextBoundary()) >= 0;) {
            // A cluster of thousands of marks would be a snippet of megabytes, shaped whole at
            // every paint of the sidebar: it counts as one character per longestCharacter units.
            while (seen < count && next - position > NoteSnippet::longestCharacter) {
                position += NoteSnippet::longestCharacter;
                if (text[position - 1].isHighSurrogate() && text[position].isLowSurrogate())
                    --position;
                ++seen;
            }
            if (seen < count) {
                position = next;
                ++seen;
            }
        }
        if (window == text.size())
            return seen == count ? position : text.size();
        if (seen == count && position < window)
            return position;
        window = std::min(text.size(), 2 * window);
    }
}

// The text with each grapheme cluster longer than longestCharacter code units cut to its first
// piece (one unit less where the piece would end inside a surrogate pair). Counting a long
// cluster as several characters bounds the snippet's length, not what drawing it costs: the
// pieces still stand together as one cluster, HarfBuzz places each mark of a cluster against
// every one before it, and a snippet of 3,200 stacked marks held the window about 100 ms each
// time the sidebar drew the note's row (on every key and every save of the note).
QString withShortClusters(QStringView text)
{
    // Every unit of a cluster after its first stands at U+0300 or above (CR LF aside), so a text
    // with no such run as long as a piece holds no long cluster: most snippets are told so at
    // a glance, without a boundary finder.
    qsizetype run = 0;
    const bool mayHoldLongCluster = std::any_of(text.cbegin(), text.cend(), [&run](QChar c) {
        run = c.unicode() >= 0x300 ? run + 1 : 0;
        return run >= NoteSnippet::longestCharacter;
    });
    if (!mayHoldLongCluster)
        return text.toString();
    QString shortened;
    shortened.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        qsizetype kept = end;
        if (end - start > NoteSnippet::longestCharacter) {
            kept = start + NoteSnippet::longestCharacter;
            if (text[kept - 1].isHighSurrogate() && text[kept].isLowSurrogate())
                --kept;
        }
        shortened += text.sliced(start, kept - start);
        start = end;
    }
    return shortened;
}

QStringView withoutHeadingMarks(QStringView line)
{
    line = line.trimmed();
    if (!line.startsWith(u'#'))
        return line;
    qsizetype marks = 0;
    while (marks < line.size() && line.at(marks) == u'#')
        ++marks;
    return line.sliced(marks).trimmed();
}

} // namespace

QString NoteSnippet::make(QStringView text, qsizetype limit)
{
    // A cluster holds at least one code unit, so the first examinedCharacters code units always
    // lie inside the examined part; its exact end is counted only when a line reaches past them.
    qsizetype examinedEnd = std::min(text.size(), examinedCharacters);
    bool examinedEndIsExact = text.size() <= examinedCharacters;
    qsizetype start = 0;
    for (;;) {
        qsizetype stop = start;
        while (stop < examinedEnd && !LineBreak::isBreak(text.at(stop)))
            ++stop;
        if (stop == examinedEnd && !examinedEndIsExact) {
            examinedEnd = graphemeEnd(text, examinedCharacters);
            examinedEndIsExact = true;
            continue;
        }
        const QStringView line = withoutHeadingMarks(text.sliced(start, stop - start));
        if (!line.isEmpty())
            return withShortClusters(line.first(line.size() <= limit ? line.size() : graphemeEnd(line, limit)));
        if (stop >= examinedEnd)
            return QString();
        start = stop + 1;
    }
}

QString NoteSnippet::make(QLatin1StringView text, qsizetype limit)
{
    // The text up to a line break that follows a character neither white space nor "#" holds
    // the line make() picks (that line, or an earlier one), and every line break before it: so
    // up to there the snippet is the same as of the whole text, as long as that is within
    // the first examinedCharacters code units. Otherwise, as far as make() can count: in Latin-1
    // a user-perceived character is one code unit, or two for CR LF, and make() counts them in
    // windows of at most twice the code units counted.
    qsizetype needed = std::min(text.size(), 4 * examinedCharacters + 1);
    bool seenVisible = false;
    for (qsizetype i = 0; i < std::min(text.size(), examinedCharacters); ++i) {
        const QChar c = text.at(i);
        if (seenVisible && LineBreak::isBreak(c)) {
            needed = i + 1;
            break;
        }
        seenVisible = seenVisible || (!c.isSpace() && c != u'#');
    }
    return make(QStringView(QString::fromLatin1(text.first(needed))), limit);
}
