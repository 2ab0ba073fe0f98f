// Any title becomes a safe file name: no separator, no control character, no leading dot, at
// most 120 user-perceived characters; every numbered candidate fits one path component.
#include "QuilloryCore/Files/NoteFileName.h"
#include "QuilloryCore/Files/NoteFileStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the number; the rest is the title, and after a NUL the extension.
    const int number = 1 + data[0] * 4099;
    const QByteArrayView rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype split = rest.indexOf('\0');
    const QString title = QString::fromUtf8(split < 0 ? rest : rest.first(split));
    const QString extension = split < 0 ? QStringLiteral("md") : QString::fromUtf8(rest.sliced(split + 1));

    const QString base = NoteFileStore::sanitizedTitle(title);
    if (base.startsWith(u'.') || base.contains(u'/') || base.contains(QChar(0)))
        std::abort();
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control || c == u'\n' || c == u'\r')
            std::abort();
    }
    if (NoteFileName::graphemePrefixLength(base, 120) >= 0)
        std::abort();
    if (base.isEmpty() || extension.contains(u'/') || extension.contains(QChar(0)))
        return 0;
    const QString name = NoteFileName::candidate(base, number, extension);
    if (name.toUtf8().size() > NoteFileName::maxNameBytes || name.contains(u'/'))
        std::abort();
    if (!name.isEmpty() && NoteFileName::extension(name) != extension && !extension.isEmpty()
        && !extension.contains(u'.'))
        std::abort();
    return 0;
}
