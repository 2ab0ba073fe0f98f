// Reading a note's bytes into text and saving text back.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"
#include "NoteTextDecoder.h"

Expected<QString, NoteStoreFailure> NoteFileStore::read(const QString &url) const
{
    Expected<NoteFileSystem::ReadResult, FileSystemError> file = NoteFileSystem::readRegularFile(url, maxReadableBytes);
    if (!file)
        return Unexpected{NoteStoreFailure(file.error())};
    if (file->size > maxReadableBytes)
        return Unexpected{NoteStoreFailure(NoteStoreError::makeFileTooLarge(NoteFileName::lastComponent(url), file->size))};
    return NoteTextDecoder::decode(file->bytes);
}

Expected<QDateTime, NoteStoreFailure> NoteFileStore::write(const QString &text, const QString &url) const
{
    // The save makes a new inode, so the creation date the old file had is carried over; a
    // new file has none and takes its birth time.
    std::optional<qint64> created;
    if (const auto old = NoteFileSystem::status(url); old && old->isRegularFile)
        created = old->createdNanoseconds;
    const Expected<NoteFileSystem::Status, FileSystemError> written =
        NoteFileSystem::writeAtomically(url, text.toUtf8(), created);
    if (!written)
        return Unexpected{NoteStoreFailure(written.error())};
    if (!written->modifiedNanoseconds)
        return QDateTime::currentDateTimeUtc();
    return NoteFileSystem::dateFromNanoseconds(*written->modifiedNanoseconds);
}
