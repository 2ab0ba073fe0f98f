// Any link a note can hold resolves to one target without crashing; every heading gets one
// anchor, and a slug never holds a space, "#" or "/". (Anchors follow the usual numbering, so
// a heading whose own slug looks like a numbered one, "a-1", may share it.)
#include "QuilloryCore/Markdown/MarkdownLinks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)MarkdownLinks::target(QUrl::fromEncoded(bytes));
    (void)MarkdownLinks::target(QUrl(QString::fromUtf8(bytes)));

    const QStringList headings = QString::fromUtf8(bytes).split(u'\n');
    const QStringList slugs = MarkdownLinks::uniqueSlugs(headings);
    if (slugs.size() != headings.size())
        std::abort();
    for (const QString &slug : slugs) {
        if (slug.contains(u' ') || slug.contains(u'#') || slug.contains(u'/'))
            std::abort();
    }
    return 0;
}
