// Turning typed titles into file names, and the operations that give a note a new name: create,
// import, rename, change of format and move. None of them ever replaces an existing entry: the
// creation or move itself refuses a taken name (O_EXCL, RENAME_NOREPLACE) and the next number
// is tried, so another program that takes a name in between is never overwritten.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QDir>
#include <QFileInfo>

namespace {

// How many characters of a title make a file name; longer titles are cut.
constexpr qsizetype maxTitleCharacters = 120;
// How far the numbered names go before giving up: far beyond any real folder, but a bound on
// the attempts when something refuses every name.
constexpr int maxNameNumber = 1'000'000;

// Line breaks of every kind: LF, VT, FF and CR (0x0A to 0x0D), NEL, and the Unicode line and
// paragraph separators.
bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A character that is not kept in a file name: '/', ':', '\\', any line break, and control or
// format characters.
bool isReplaced(char32_t c)
{
    if (c == u'/' || c == u':' || c == u'\\' || isNewline(c))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Tab or any Unicode space separator. It is used to trim the cut title, since trimmed() only ran
// on the whole one.
bool isPlainSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Builds an absolute path with '.', '..' and doubled separators removed, so that two spellings of
// one path compare equal as strings.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString parentDirectory(const QString &path)
{
    return QFileInfo(standardized(path)).path();
}

// Only EEXIST counts as a taken name. The loops below try the next number on it and stop on
// anything else.
bool isClash(const FileSystemError &error)
{
    return error.code == EEXIST;
}

} // namespace

// Translated once, on the first call, and shared by every later call.
const QString &NoteFileStore::fallbackTitle()
{
    static const QString title = tr("Senza titolo");
    return title;
}

const QString &NoteFileStore::defaultFolderName()
{
    static const QString name = tr("Nuova cartella");
    return name;
}

// Each unusable character becomes '-', surrounding whitespace is trimmed, leading dots are
// stripped, and the result is cut by graphemes. For example, "  ..Plan: v2\n" becomes "..Plan-
// v2-" after replacing and trimming, then "Plan- v2-" once the dots go.
QString NoteFileStore::sanitizedTitle(const QString &title)
{
    QString result;
    result.reserve(title.size());
    const qsizetype length = title.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar unit = title.at(i);
        // A valid surrogate pair is judged as one code point. If it is replaced, it becomes a
        // single '-' rather than two.
        if (unit.isHighSurrogate() && i + 1 < length && title.at(i + 1).isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(unit, title.at(i + 1));
            if (isReplaced(c)) {
                result += u'-';
            } else {
                result += unit;
                result += title.at(i + 1);
            }
            ++i;
        } else if (unit.isSurrogate() || isReplaced(unit.unicode())) {
            // A lone surrogate has no UTF-8 form, so it cannot be part of a file name either.
            result += u'-';
        } else {
            result += unit;
        }
    }
    // The trim comes before the dot stripping, so dots behind leading whitespace are reached too:
    // "  .x" gives "x".
    result = result.trimmed();
    qsizetype dots = 0;
    while (dots < result.size() && result.at(dots) == u'.')
        ++dots;
    result.remove(0, dots);

    // The cut is counted by NoteFileName::graphemePrefixLength against maxTitleCharacters. When it
    // returns a negative value, the result is returned as it stands.
    const qsizetype cut = NoteFileName::graphemePrefixLength(result, maxTitleCharacters);
    if (cut < 0)
        return result;
    qsizetype begin = 0;
    qsizetype end = cut;
    // Dots that the spaces in front of them kept from the start go too: a name that began with
    // a dot would be hidden, and the note would vanish from the list.
    while (begin < end && (isPlainSpace(result.at(begin)) || result.at(begin) == u'.'))
        ++begin;
    // A cut can end just after a space inside the title, so trailing spaces of the prefix are
    // dropped as well.
    while (end > begin && isPlainSpace(result.at(end - 1)))
        --end;
    return result.mid(begin, end - begin);
}

// Creates a note holding the encoded contents under a free name in folder, or in the root when
// folder is nullopt, and returns its path.
Expected<QString, NoteFileStoreFailure> NoteFileStore::createNote(const QString &title, NoteFormat format,
                                                              const QString &contents,
                                                              const std::optional<QString> &folder) const
{
    // The contents are encoded once, before the name search, so every attempt writes the same
    // bytes.
    const QByteArray bytes = NoteTextEncoder::encode(contents, {}).bytes;
    return createUnderFreeName(title, format, folder,
                               [&bytes](const QString &path) { return NoteFileSystem::createExclusive(path, bytes); });
}

Expected<NoteFileStore::CreatedNote, NoteFileStoreFailure>
NoteFileStore::createNoteUnsynced(const QString &title, NoteFormat format, QByteArrayView bytes,
                                  const std::optional<QString> &folder) const
{
    std::shared_ptr<NoteFileSystem::UnsyncedFile> file;
    const Expected<QString, NoteFileStoreFailure> path =
        createUnderFreeName(title, format, folder, [&](const QString &path) -> Expected<void, FileSystemError> {
            auto created = NoteFileSystem::createExclusiveUnsynced(path, bytes);
            if (!created)
                return Unexpected{created.error()};
            // file is set only by the attempt that succeeds; a clash returns before this line, and
            // the next number is tried.
            file = std::move(*created);
            return {};
        });
    if (!path)
        return Unexpected{path.error()};
    return CreatedNote{*path, std::move(file)};
}

// Calls create on numbered paths built from the sanitized title and the format's extension until
// one succeeds, then returns that path. create must report a taken path as EEXIST to move the
// search on.
Expected<QString, NoteFileStoreFailure>
NoteFileStore::createUnderFreeName(const QString &title, NoteFormat format, const std::optional<QString> &folder,
                                   const std::function<Expected<void, FileSystemError>(const QString &path)> &create) const
{
    if (Expected<void, NoteFileStoreFailure> ensured = ensureDirectoryExists(); !ensured)
        return Unexpected{ensured.error()};
    const Expected<QString, NoteFileStoreFailure> directory = targetDirectory(folder);
    if (!directory)
        return Unexpected{directory.error()};
    QString base = sanitizedTitle(title);
    if (base.isEmpty())
        base = fallbackTitle();
    const QString extension = format.fileExtension();
    for (int number = 1; number <= maxNameNumber; ++number) {
        const QString name = NoteFileName::candidate(base, number, extension);
        if (name.isEmpty())
            break;
        const QString path = NoteFileName::childPath(*directory, name);
        const Expected<void, FileSystemError> created = create(path);
        if (created)
            return path;
        // Any other failure is reported as CreationFailed for this name, so the file system's
        // errno does not reach the caller.
        if (!isClash(created.error()))
            return Unexpected{NoteFileStoreFailure(NoteStoreError::makeCreationFailed(name))};
    }
    // The numbers or candidates ran out. The error names the base with the extension rather than a
    // numbered form.
    return Unexpected{NoteFileStoreFailure(NoteStoreError::makeCreationFailed(base + u'.' + extension))};
}

// Copies an outside file into the root directory under a free name made from its own base name,
// and returns the new path.
Expected<QString, NoteFileStoreFailure> NoteFileStore::importFile(const QString &source) const
{
    if (Expected<void, NoteFileStoreFailure> ensured = ensureDirectoryExists(); !ensured)
        return Unexpected{ensured.error()};
    const QString sourceName = NoteFileName::lastComponent(source);
    // The extension is lower-cased and kept only if NoteFormat recognizes it; any other extension
    // becomes txt.
    QString extension = NoteFileName::extension(sourceName).toLower();
    if (!NoteFormat::recognizedExtensions().contains(extension))
        extension = QStringLiteral("txt");
    QString base = sanitizedTitle(NoteFileName::baseName(sourceName));
    if (base.isEmpty())
        base = fallbackTitle();
    const Expected<QString, FileSystemError> copied =
        NoteFileSystem::copyUnderFreeName(source, m_directory, [&](int number) {
            if (number > maxNameNumber)
                return QString();
            const QString name = NoteFileName::candidate(base, number, extension);
            return name.isEmpty() ? QString() : NoteFileName::childPath(m_directory, name);
        });
    if (!copied)
        return Unexpected{NoteFileStoreFailure(copied.error())};
    return *copied;
}

Expected<QString, NoteFileStoreFailure> NoteFileStore::rename(const QString &url, const QString &title) const
{
    // This is checked here because moveToFreeName would turn an empty title into the fallback
    // title. A rename to nothing fails with InvalidName instead.
    if (sanitizedTitle(title).isEmpty())
        return Unexpected{NoteFileStoreFailure(NoteStoreError::makeInvalidName())};
    // The note stays in the directory that holds it, whatever that is.
    const QString extension = NoteFileName::extension(NoteFileName::lastComponent(url));
    return moveToFreeName(url, title, extension, parentDirectory(url), true);
}

// Gives the note the new format's extension under its current base name in the same directory. If
// the current extension already maps to that format, url is returned without touching the file.
Expected<QString, NoteFileStoreFailure> NoteFileStore::changeFormat(const QString &url, NoteFormat format) const
{
    const QString name = NoteFileName::lastComponent(url);
    if (NoteFormat::fromFileExtension(NoteFileName::extension(name)) == format)
        return url;
    return moveToFreeName(url, NoteFileName::baseName(name), format.fileExtension(), parentDirectory(url), true);
}

// Moves a note into folder, or into the root for nullopt, keeping its name where it is free. A
// note already in that folder is returned unchanged.
Expected<QString, NoteFileStoreFailure> NoteFileStore::moveNote(const QString &url,
                                                            const std::optional<QString> &folder) const
{
    if (this->folder(url) == folder)
        return url;
    const Expected<QString, NoteFileStoreFailure> directory = targetDirectory(folder);
    if (!directory)
        return Unexpected{directory.error()};
    const QString name = NoteFileName::lastComponent(url);
    // keepingOwnName is false here, so no same-file check is made in the target directory, and any
    // taken name moves on to the next number.
    return moveToFreeName(url, NoteFileName::baseName(name), NoteFileName::extension(name), *directory, false);
}

// Moves url to the first free numbered name in targetDirectory and returns the new path. With
// keepingOwnName, a candidate that is this very file counts as free, which covers a change of
// letter case on a file system that ignores case.
Expected<QString, NoteFileStoreFailure> NoteFileStore::moveToFreeName(const QString &url, const QString &wantedBase,
                                                                  const QString &extension,
                                                                  const QString &targetDirectory,
                                                                  bool keepingOwnName) const
{
    QString base = sanitizedTitle(wantedBase);
    if (base.isEmpty())
        base = fallbackTitle();
    const QString source = standardized(url);
    // A taken name is the note's own only when it is the very same file: comparing names
    // without case would let "Note" -> "note" replace a different "note.md" on Linux.
    std::optional<NoteFileSystem::Status> self;
    if (keepingOwnName) {
        Expected<NoteFileSystem::Status, FileSystemError> status = NoteFileSystem::status(source);
        if (!status)
            return Unexpected{NoteFileStoreFailure(status.error())};
        self = *status;
    }
    for (int number = 1; number <= maxNameNumber; ++number) {
        const QString name = NoteFileName::candidate(base, number, extension);
        if (name.isEmpty())
            break;
        const QString destination = NoteFileName::childPath(targetDirectory, name);
        // The comparison uses the standardized source, so it holds however url was spelled; the
        // caller still gets url back.
        if (destination == source)
            return url;
        if (self) {
            const auto taken = NoteFileSystem::status(destination);
            if (taken && taken->isSameFile(*self)) {
                // A no-replace rename would see its own entry as taken, so renameOntoItself gives
                // the note the new spelling.
                if (Expected<void, FileSystemError> moved = NoteFileSystem::renameOntoItself(source, destination); !moved)
                    return Unexpected{NoteFileStoreFailure(moved.error())};
                return destination;
            }
        }
        const Expected<void, FileSystemError> moved = NoteFileSystem::renameNoReplace(source, destination);
        if (moved)
            return destination;
        if (!isClash(moved.error()))
            return Unexpected{NoteFileStoreFailure(moved.error())};
    }
    // Every number was taken or the candidates ran out; the error is ENAMETOOLONG with the note's
    // path.
    return Unexpected{NoteFileStoreFailure(FileSystemError{ENAMETOOLONG, url})};
}

// Copies a note beside itself under a free name made from title, keeping its extension.
// saveEncoded uses it to keep another program's version before replacing the file.
Expected<QString, NoteFileStoreFailure> NoteFileStore::copyBeside(const QString &url, const QString &title) const
{
    QString base = sanitizedTitle(title);
    if (base.isEmpty())
        base = fallbackTitle();
    const QString extension = NoteFileName::extension(NoteFileName::lastComponent(url));
    const QString directory = parentDirectory(url);
    for (int number = 1; number <= maxNameNumber; ++number) {
        const QString name = NoteFileName::candidate(base, number, extension);
        if (name.isEmpty())
            break;
        const QString path = NoteFileName::childPath(directory, name);
        const Expected<void, FileSystemError> copied = NoteFileSystem::copyExclusive(url, path);
        if (copied)
            return path;
        // EEXIST counts as a clash only when it concerns this destination. An EEXIST reported for
        // any other path is returned as a failure.
        if (!isClash(copied.error()) || copied.error().path != path)
            return Unexpected{NoteFileStoreFailure(copied.error())};
    }
    return Unexpected{NoteFileStoreFailure(FileSystemError{ENAMETOOLONG, url})};
}

