// Reading any file where a note is expected: what is not a regular file (a symbolic link, a
// pipe, a folder) is refused without blocking, a file over the limit gives its size and no
// bytes, and every note read is written back byte for byte when its text is unchanged, in
// whichever encoding it was found.
#include "QuilloryCore/Files/NoteFileSystem.h"
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static QTemporaryDir directory;
    const QString path = directory.path() + QStringLiteral("/nota.md");
    const QString target = directory.path() + QStringLiteral("/vera.md");
    ::unlink(QFile::encodeName(path).constData());
    QDir(path).removeRecursively();

    // The first byte picks what lies at the path, the second the read limit.
    const int kind = data[0] % 4;
    const qint64 limit = data[1] * 16;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2));
    {
        QFile file(kind == 1 ? target : path);
        if (kind <= 1 && (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()))
            return 0;
    }
    if (kind == 1 && ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        return 0;
    if (kind == 2 && ::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return 0;
    if (kind == 3 && !QDir().mkdir(path))
        return 0;

    const auto read = NoteFileSystem::readRegularFile(path, limit);
    if (kind != 0) {
        if (read || read.error().code != FileSystemError::notReadable)
            std::abort();
        return 0;
    }
    if (!read || read->size != bytes.size())
        std::abort();
    if (bytes.size() > limit) {
        if (!read->bytes.isEmpty())
            std::abort();
        return 0;
    }
    if (read->bytes != bytes || read->stamp.size != bytes.size())
        std::abort();
    const NoteTextDecoder::Result decoded = NoteTextDecoder::decodeFile(bytes);
    if (NoteTextEncoder::encode(decoded.text, decoded.encoding).bytes != bytes)
        std::abort();
    return 0;
}
