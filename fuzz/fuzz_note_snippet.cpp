// The snippet of any text equals the one a plain reading gives: cut the text to its first
// 4000 user-perceived characters, split, trim, take the first visible line, cut it to the
// limit. The first byte chooses the limit; the rest is the note's text in UTF-8.
#include "QuilloryCore/Text/NoteSnippet.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    return text.first(end);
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
            return firstCharacters(line, limit);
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
