/*
 * Lists the notes folder and its note folders, and reports facts about single note files.
 * listNotes() takes the folder names, lists the notes folder and each folder in parallel through
 * notesIn(), and joins the results with the notes folder's own notes first. notesIn() keeps
 * visible regular files with a recognised extension and builds each NoteFileInfo through info(),
 * which reads the file's status once. A note's folder is found by comparing its parent directory
 * with m_directory, so paths are standardized before every comparison.
 */
#include "NoteFileStore.h"

#include "NoteFileName.h"
#include "NoteFileSystem.h"
#include "QuilloryCore/Support/ParallelLoop.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Absolute, with "." and ".." resolved and no trailing slash: the same form as m_directory, so a
// plain string comparison against it holds.
QString standardized(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isHidden(const QString &name)
{
    return name.startsWith(u'.');
}

bool hasNoteExtension(const QString &name)
{
    // The extension is lowercased before the lookup, so its letter case on disk does not matter.
    return NoteFormat::recognizedExtensions().contains(NoteFileName::extension(name).toLower());
}

} // namespace

NoteFileStore::NoteFileStore(const QString &directory)
    : m_directory(standardized(directory))
{
}

Expected<void, NoteFileStoreFailure> NoteFileStore::ensureDirectoryExists() const
{
    if (Expected<void, FileSystemError> made = NoteFileSystem::makePath(m_directory); !made)
        return Unexpected{NoteFileStoreFailure(made.error())};
    return {};
}

Expected<QList<NoteFileInfo>, NoteFileStoreFailure> NoteFileStore::listNotes() const
{
    // A failure here is held back until the notes folder's own listing is known, whose error takes
    // precedence.
    const Expected<QStringList, NoteFileStoreFailure> folders = listFolders();
    QStringList directories{m_directory};
    if (folders) {
        for (const QString &name : *folders)
            directories.append(NoteFileName::childPath(m_directory, name));
    }
    // Each file costs a status and an attribute read; a large folder's tens of thousands of
    // them are shared among threads, one directory each at a time, and put back in order.
    std::vector<Expected<QList<NoteFileInfo>, NoteFileStoreFailure>> listed(size_t(directories.size()),
                                                                        Unexpected{NoteFileStoreFailure()});
    // Each iteration writes only its own slot of listed, which starts filled with failures.
    ParallelLoop::run(directories.size(), 1, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            listed[size_t(i)] = notesIn(directories[i]);
    });
    // Slot 0 is the notes folder itself: its failure, then the folder listing's failure, are the
    // only errors listNotes() returns.
    Expected<QList<NoteFileInfo>, NoteFileStoreFailure> &notes = listed.front();
    if (!notes)
        return notes;
    if (!folders)
        return Unexpected{folders.error()};
    qsizetype total = 0;
    for (const auto &directory : listed)
        total += directory ? directory->size() : 0;
    notes->reserve(total);
    for (size_t i = 1; i < listed.size(); ++i) {
        // A folder that cannot be listed contributes nothing, and is no reason to hide the rest.
        if (listed[i])
            notes->append(std::move(*listed[i]));
    }
    // notes is a reference into listed, so it is moved out rather than copied.
    return std::move(notes);
}

Expected<QList<NoteFileInfo>, NoteFileStoreFailure> NoteFileStore::listNotes(const std::optional<QString> &folder) const
{
    const Expected<QString, NoteFileStoreFailure> path = targetDirectory(folder);
    if (!path)
        return Unexpected{path.error()};
    return notesIn(*path);
}

Expected<QList<NoteFileInfo>, NoteFileStoreFailure> NoteFileStore::notesIn(const QString &path) const
{
    const Expected<QList<NoteFileSystem::Entry>, FileSystemError> entries = NoteFileSystem::listDirectory(path);
    if (!entries)
        return Unexpected{NoteFileStoreFailure(entries.error())};
    QList<NoteFileInfo> notes;
    // One folder, and one string of its name, for every note of the directory.
    const std::optional<QString> folder = folderOfDirectory(standardized(path));
    for (const NoteFileSystem::Entry &entry : *entries) {
        // The entry's type comes from the listing; info() checks it again against the file's
        // current status.
        if (!entry.isRegularFile || isHidden(entry.name) || !hasNoteExtension(entry.name))
            continue;
        // A file that vanished or changed type since the listing is simply not a note.
        if (Expected<NoteFileInfo, NoteFileStoreFailure> note = info(NoteFileName::childPath(path, entry.name), folder))
            notes.append(*std::move(note));
    }
    return notes;
}

Expected<QStringList, NoteFileStoreFailure> NoteFileStore::listFolders() const
{
    const Expected<QList<NoteFileSystem::Entry>, FileSystemError> entries = NoteFileSystem::listDirectory(m_directory);
    if (!entries)
        return Unexpected{NoteFileStoreFailure(entries.error())};
    QStringList folders;
    for (const NoteFileSystem::Entry &entry : *entries) {
        if (entry.isDirectory && !isHidden(entry.name))
            folders.append(entry.name);
    }
    return folders;
}

Expected<QString, NoteFileStoreFailure> NoteFileStore::folderURL(const QString &name) const
{
    // Anything but a single directory component would reach outside the notes folder or onto
    // the notes folder itself.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        return Unexpected{NoteFileStoreFailure(NoteStoreError::makeInvalidName())};
    return NoteFileName::childPath(m_directory, name);
}

Expected<QString, NoteFileStoreFailure> NoteFileStore::targetDirectory(const std::optional<QString> &folder) const
{
    // None means the notes folder itself, which needs no name check.
    return folder ? folderURL(*folder) : Expected<QString, NoteFileStoreFailure>(m_directory);
}

Expected<NoteFileInfo, NoteFileStoreFailure> NoteFileStore::info(const QString &url) const
{
    // Derives the folder from url's parent directory; the overload below takes it ready-made.
    return info(url, folder(url));
}

Expected<NoteFileInfo, NoteFileStoreFailure> NoteFileStore::info(const QString &url,
                                                            const std::optional<QString> &folder) const
{
    const Expected<NoteFileSystem::Status, FileSystemError> status = NoteFileSystem::status(url);
    if (!status)
        return Unexpected{NoteFileStoreFailure(status.error())};
    // A directory, device or other non-regular file gets notReadable (code 0) for url.
    if (!status->isRegularFile)
        return Unexpected{NoteFileStoreFailure(FileSystemError{FileSystemError::notReadable, url})};
    // A missing timestamp becomes distantPast(), so undated files sort before every dated one.
    const auto date = [](const std::optional<qint64> &nanoseconds) {
        return nanoseconds ? NoteFileSystem::dateFromNanoseconds(*nanoseconds) : NoteFileInfo::distantPast();
    };
    return NoteFileInfo{url,           date(status->createdNanoseconds), date(status->modifiedNanoseconds),
                        status->size,  folder,                           status->stamp(),
                        status->createdNanoseconds};
}

std::optional<QString> NoteFileStore::folder(const QString &url) const
{
    // Standardizing first lets a relative path or one holding ".." still match m_directory:
    // "/n/a/../x.md" with directory "/n" has parent "/n" and no folder.
    return folderOfDirectory(QFileInfo(standardized(url)).path());
}

std::optional<QString> NoteFileStore::folderOfDirectory(const QString &directory) const
{
    if (directory == m_directory)
        return std::nullopt;
    // Any other directory is named by its last component alone: "/n/work" gives "work".
    return NoteFileName::lastComponent(directory);
}
