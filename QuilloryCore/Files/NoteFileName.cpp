#include "NoteFileName.h"

#include <QTextBoundaryFinder>

namespace {

// The segmenter of Qt 6.4 reports a boundary between the two halves of a character beyond the
// BMP in some contexts (an emoji modifier after marks that began the text, say): a name cut
// there held a lone surrogate and no longer fitted in 255 bytes once written to disk.
bool splitsPair(QStringView text, qsizetype position)
{
    return position > 0 && position < text.size() && text[position - 1].isHighSurrogate()
            && text[position].isLowSurrogate();
}

// The first length units of text, one more when they would end between the halves of a pair:
// the segmenter must see whole characters, or it finds a boundary before a lone half.
QStringView wholeCharacters(QStringView text, qsizetype length)
{
    if (length >= text.size())
        return text;
    return text.first(splitsPair(text, length) ? length + 1 : length);
}

} // namespace

QString NoteFileName::extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

QString NoteFileName::baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString NoteFileName::lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

qsizetype NoteFileName::graphemePrefixLength(const QString &text, qsizetype count)
{
    // A grapheme boundary depends only on the text before it and the one code point after it,
    // so boundaries found before the end of a slice are boundaries of the whole text. Growing
    // the slice geometrically keeps the work linear however long one character is.
    qsizetype sliceLength = std::max<qsizetype>(4 * count, 64);
    for (;;) {
        const QStringView slice = wholeCharacters(text, sliceLength);
        const bool wholeText = slice.size() == text.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, slice.data(), slice.size());
        qsizetype seen = 0;
        for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary()) {
            if (position == slice.size() && !wholeText)
                break;
            if (splitsPair(slice, position))
                continue;
            if (++seen == count)
                return position < text.size() ? position : -1;
        }
        if (wholeText)
            return -1;
        sliceLength *= 2;
    }
}

QString NoteFileName::candidate(const QString &base, int number, const QString &extension)
{
    QString suffix = number > 1 ? QStringLiteral(" %1").arg(number) : QString();
    if (!extension.isEmpty())
        suffix += u'.' + extension;
    const qsizetype budget = maxNameBytes - suffix.toUtf8().size();
    if (budget < 0)
        return {};
    // One UTF-16 unit is at least one UTF-8 byte, so the base that fits lies within the first
    // budget units (plus one, to see whether a character ends right there).
    const QStringView slice = wholeCharacters(base, budget + 1);
    if (base.isEmpty() || (slice.size() == base.size() && slice.toUtf8().size() <= budget))
        return base + suffix;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, slice.data(), slice.size());
    qsizetype fitting = 0;
    qsizetype bytes = 0;
    qsizetype previous = 0;
    for (qsizetype position = finder.toNextBoundary(); position > 0; position = finder.toNextBoundary()) {
        if (position == slice.size() && slice.size() < base.size())
            break;
        if (splitsPair(slice, position))
            continue;
        bytes += slice.mid(previous, position - previous).toUtf8().size();
        if (bytes > budget)
            break;
        fitting = position;
        previous = position;
    }
    // A single character too long for any name (a letter with hundreds of combining marks)
    // cannot be cut; dropping it would leave a hidden ".ext" name.
    if (fitting == 0)
        return {};
    return QStringView(base).left(fitting).toString() + suffix;
}
