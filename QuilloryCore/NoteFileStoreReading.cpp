// Reading a note's bytes into text and saving text back.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"
#include "NoteTextDecoder.h"
#include "NoteTextEncoder.h"

Expected<NoteFileContents, NoteStoreFailure> NoteFileStore::readContents(const QString &url) const
{
    // Passes an empty HeadReader, so no head callback is made and the form is the default.
    return readContents(url, {});
}

Expected<NoteFileContents, NoteStoreFailure> NoteFileStore::readContents(const QString &url,
                                                                         const HeadReader &onHead,
                                                                         TextForm form) const
{
    NoteFileSystem::FirstBytes onFirstBytes;
    // The head callback is wired in only when a reader was given. Its first bytes are decoded with
    // decodeHead, and a head that does not decode is skipped rather than treated as a failure.
    if (onHead) {
        onFirstBytes = [&onHead](QByteArrayView bytes, const NoteFileStamp &stamp) {
            if (const std::optional<QString> head = NoteTextDecoder::decodeHead(bytes))
                onHead(*head, stamp);
        };
    }
    Expected<NoteFileSystem::ReadResult, FileSystemError> file =
        NoteFileSystem::readRegularFile(url, maxReadableBytes, headReadBytes, onFirstBytes);
    if (!file)
        return Unexpected{NoteStoreFailure(file.error())};
    if (file->size > maxReadableBytes)
        return Unexpected{NoteStoreFailure(NoteStoreError::makeFileTooLarge(NoteFileName::lastComponent(url), file->size))};
    // The digest is taken from the raw bytes before any decoding, the same input that write hashes
    // after encoding.
    const quint64 digest = NoteFileVersion::digestOf(file->bytes);
    // In the Latin-1 form, bytes that narrowLatin1Utf8 accepts are returned as bytes with an empty
    // text and a UTF-8 encoding, and full decoding is skipped.
    if (form == TextForm::latin1WhereItFits && NoteTextDecoder::narrowLatin1Utf8(file->bytes))
        return NoteFileContents{{}, {file->stamp, {NoteTextEncoding::Kind::utf8, {}}, digest}, std::move(file->bytes)};
    NoteTextDecoder::Result decoded = NoteTextDecoder::decodeFile(file->bytes);
    return NoteFileContents{std::move(decoded.text), {file->stamp, std::move(decoded.encoding), digest}, std::nullopt};
}

Expected<QString, NoteStoreFailure> NoteFileStore::read(const QString &url) const
{
    Expected<NoteFileContents, NoteStoreFailure> contents = readContents(url);
    if (!contents)
        return Unexpected{contents.error()};
    return std::move(contents->text);
}

Expected<NoteFileVersion, NoteStoreFailure> NoteFileStore::write(const QString &text, const QString &url,
                                                                 const NoteTextEncoding &encoding) const
{
    // The save makes a new inode, so the creation date the old file had is carried over; a
    // new file has none and takes its birth time.
    std::optional<qint64> created;
    if (const auto old = NoteFileSystem::status(url); old && old->isRegularFile)
        created = old->createdNanoseconds;
    // The version records the encoding the encoder reports and the digest of the bytes actually
    // written, so it matches what a later read computes from the file.
    NoteTextEncoder::Result encoded = NoteTextEncoder::encode(text, encoding);
    const Expected<NoteFileSystem::Status, FileSystemError> written =
        NoteFileSystem::writeAtomically(url, encoded.bytes, created);
    if (!written)
        return Unexpected{NoteStoreFailure(written.error())};
    return NoteFileVersion{written->stamp(), std::move(encoded.encoding), NoteFileVersion::digestOf(encoded.bytes)};
}

Expected<NoteFileStamp, NoteStoreFailure> NoteFileStore::stamp(const QString &url) const
{
    // Only the file's status is read, not its contents, so this gives the stamp without a digest.
    const Expected<NoteFileSystem::Status, FileSystemError> status = NoteFileSystem::status(url);
    if (!status)
        return Unexpected{NoteStoreFailure(status.error())};
    return status->stamp();
}
