// Reading a note's bytes into text and saving text back.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

Expected<NoteFileContents, NoteFileStoreFailure> NoteFileStore::readContents(const QString &url) const
{
    return readContents(url, {});
}

Expected<NoteFileContents, NoteFileStoreFailure> NoteFileStore::readContents(const QString &url,
                                                                         const HeadReader &onHead,
                                                                         TextForm form) const
{
    NoteFileSystem::FirstBytes onFirstBytes;
    if (onHead) {
        onFirstBytes = [&onHead](QByteArrayView bytes, const NoteFileStamp &stamp) {
            if (const std::optional<QString> head = NoteTextDecoder::decodeHead(bytes))
                onHead(*head, stamp);
        };
    }
    Expected<NoteFileSystem::ReadResult, FileSystemError> file =
        NoteFileSystem::readRegularFile(url, maxReadableBytes, headReadBytes, onFirstBytes);
    if (!file)
        return Unexpected{NoteFileStoreFailure(file.error())};
    if (file->size > maxReadableBytes)
        return Unexpected{NoteFileStoreFailure(NoteStoreError::makeFileTooLarge(NoteFileName::lastComponent(url), file->size))};
    const quint64 digest = NoteFileVersion::digestOf(file->bytes);
    if (form == TextForm::latin1WhereItFits && NoteTextDecoder::narrowLatin1Utf8(file->bytes))
        return NoteFileContents{{}, {file->stamp, {NoteTextEncoding::Kind::utf8, {}}, digest}, std::move(file->bytes)};
    NoteTextDecoder::Result decoded = NoteTextDecoder::decodeFile(file->bytes);
    return NoteFileContents{std::move(decoded.text), {file->stamp, std::move(decoded.encoding), digest}, std::nullopt};
}

Expected<QString, NoteFileStoreFailure> NoteFileStore::read(const QString &url) const
{
    Expected<NoteFileContents, NoteFileStoreFailure> contents = readContents(url);
    if (!contents)
        return Unexpected{contents.error()};
    return std::move(contents->text);
}

namespace {

// A file rewritten again and again while its version is being copied is not copied forever:
// the save fails, and its retry finds the file at rest.
constexpr int outsideCopyAttempts = 3;

// Makes the file's bytes, handing them to the sink as it makes them; returns their encoding.
using EncodeTo = std::function<NoteTextEncoding(const NoteTextEncoder::Sink &sink)>;

Expected<NoteFileVersion, NoteFileStoreFailure> writeNote(const EncodeTo &encode, const QString &url,
                                                      const NoteFileSystem::BeforeRename &beforeRename)
{
    // The save makes a new inode, so the creation date the old file had is carried over; a
    // new file has none and takes its birth time.
    std::optional<qint64> created;
    if (const auto old = NoteFileSystem::status(url); old && old->isRegularFile)
        created = old->createdNanoseconds;
    // Each piece is digested and written as it is made: a long note's bytes are never all in
    // memory at once.
    NoteTextEncoding encoding;
    NoteFileVersion::Digester digester;
    const Expected<NoteFileSystem::Status, FileSystemError> written = NoteFileSystem::writeAtomically(
        url,
        [&](const NoteFileSystem::ByteSink &write) {
            encoding = encode([&](QByteArrayView piece) {
                digester.add(piece);
                return write(piece);
            });
        },
        created, beforeRename);
    if (!written)
        return Unexpected{NoteFileStoreFailure(written.error())};
    return NoteFileVersion{written->stamp(), std::move(encoding), digester.value()};
}

} // namespace

Expected<NoteFileVersion, NoteFileStoreFailure>
NoteFileStore::write(const QString &text, const QString &url, const NoteTextEncoding &encoding,
                     const std::optional<NoteTextEncoder::UntouchedLines> &untouched) const
{
    return writeNote(
        [&](const NoteTextEncoder::Sink &sink) { return NoteTextEncoder::encodeTo(text, encoding, untouched, sink); },
        url, {});
}

NoteFileStore::Saved NoteFileStore::save(const QString &text, const QString &url, const Replacing &replacing,
                                         const std::optional<NoteTextEncoder::UntouchedLines> &untouched) const
{
    return saveEncoded(
        [&](const NoteTextEncoding &encoding, const NoteTextEncoder::Sink &sink) {
            return NoteTextEncoder::encodeTo(text, encoding, untouched, sink);
        },
        url, replacing);
}

NoteFileStore::Saved NoteFileStore::saveDocumentText(const QString &documentText, QLatin1StringView lineEnd,
                                                     const QString &url, const Replacing &replacing,
                                                     const std::optional<NoteTextEncoder::UntouchedLines> &untouched) const
{
    return saveEncoded(
        [&](const NoteTextEncoding &encoding, const NoteTextEncoder::Sink &sink) {
            return NoteTextEncoder::encodeDocumentTo(documentText, lineEnd, encoding, untouched, sink);
        },
        url, replacing);
}

NoteFileStore::Saved NoteFileStore::saveLatin1(const QByteArray &latin1DocumentText, QLatin1StringView lineEnd,
                                               const QString &url, const Replacing &replacing,
                                               const std::optional<NoteTextEncoder::UntouchedLines> &untouched) const
{
    return saveEncoded(
        [&](const NoteTextEncoding &encoding, const NoteTextEncoder::Sink &sink) {
            return NoteTextEncoder::encodeLatin1DocumentTo(latin1DocumentText, lineEnd, encoding, untouched, sink);
        },
        url, replacing);
}

NoteFileStore::Saved NoteFileStore::saveEncoded(const Encode &encode, const QString &url,
                                                const Replacing &replacing) const
{
    // What keepOutsideVersion found, until the write's outcome joins it.
    struct
    {
        std::optional<QString> outsideCopy;
        std::optional<NoteFileVersion> outsideVersion;
    } saved;
    std::optional<NoteFileStoreFailure> copyFailure;
    const NoteFileVersion &known = replacing.known;
    // Runs on the writing thread with our bytes already on disk, so that the only window left
    // for another program's change to go unseen is between this look and the rename.
    const auto keepOutsideVersion = [&]() -> bool {
        if (!known.stamp.isValid())
            return true;
        for (int attempt = 0; attempt < outsideCopyAttempts; ++attempt) {
            const Expected<NoteFileSystem::Status, FileSystemError> current = NoteFileSystem::status(url);
            // Gone, or not a file the rename could replace: nothing of another program's to keep.
            if (!current || !current->isRegularFile)
                return true;
            NoteFileStamp stamp = current->stamp();
            if (stamp == known.stamp || (saved.outsideVersion && stamp == saved.outsideVersion->stamp))
                return true;
            std::optional<quint64> digest;
            const Expected<NoteFileSystem::ReadResult, FileSystemError> theirs =
                NoteFileSystem::readRegularFile(url, maxReadableBytes);
            if (theirs)
                stamp = theirs->stamp;
            if (theirs && theirs->size <= maxReadableBytes) {
                digest = NoteFileVersion::digestOf(theirs->bytes);
                // Touched, or written with the same bytes: nothing to keep.
                if (known.digest && *digest == *known.digest)
                    return true;
            }
            const Expected<QString, NoteFileStoreFailure> copy = copyBeside(url, replacing.outsideCopyTitle);
            if (!copy) {
                copyFailure = copy.error();
                return false;
            }
            saved.outsideCopy = *copy;
            saved.outsideVersion = NoteFileVersion{stamp, known.encoding, digest};
            // Looked at again: the file may have changed while it was being copied.
        }
        copyFailure = NoteFileStoreFailure(FileSystemError{EBUSY, url});
        return false;
    };
    Expected<NoteFileVersion, NoteFileStoreFailure> written =
        writeNote([&](const NoteTextEncoder::Sink &sink) { return encode(known.encoding, sink); }, url,
                  keepOutsideVersion);
    if (copyFailure)
        written = Unexpected{*std::move(copyFailure)};
    return Saved{std::move(written), std::move(saved.outsideCopy), std::move(saved.outsideVersion)};
}

Expected<NoteFileStamp, NoteFileStoreFailure> NoteFileStore::stamp(const QString &url) const
{
    const Expected<NoteFileSystem::Status, FileSystemError> status = NoteFileSystem::status(url);
    if (!status)
        return Unexpected{NoteFileStoreFailure(status.error())};
    return status->stamp();
}
