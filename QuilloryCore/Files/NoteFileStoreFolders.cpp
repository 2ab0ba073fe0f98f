// Creating, renaming and deleting note folders, and moving items to the Trash.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"
#include "QuilloryCore/Support/ParallelLoop.h"

#include <QDir>
#include <algorithm>
#include <atomic>

namespace {

// See NoteFileStoreNaming.cpp: a bound on numbered names, far beyond any real folder.
constexpr int maxFolderNumber = 1'000'000;

} // namespace

// Makes a new folder in the root directory and returns the name it actually got, not its path. It
// tries numbered variants of the sanitized name until makeDirectory succeeds.
Expected<QString, NoteFileStoreFailure> NoteFileStore::createFolder(const QString &name) const
{
    if (Expected<void, NoteFileStoreFailure> ensured = ensureDirectoryExists(); !ensured)
        return Unexpected{ensured.error()};
    QString base = sanitizedTitle(name);
    if (base.isEmpty())
        base = defaultFolderName();
    for (int number = 1; number <= maxFolderNumber; ++number) {
        const QString candidate = NoteFileName::candidate(base, number, QString());
        // An empty candidate means NoteFileName::candidate can make no name for this number. That
        // ends the search and leads to the ENAMETOOLONG failure below.
        if (candidate.isEmpty())
            break;
        const Expected<void, FileSystemError> made =
            NoteFileSystem::makeDirectory(NoteFileName::childPath(m_directory, candidate));
        if (made)
            return candidate;
        // Only EEXIST means the name is taken and the next number is worth trying. Any other error
        // is returned at once with its errno and path.
        if (made.error().code != EEXIST)
            return Unexpected{NoteFileStoreFailure(made.error())};
    }
    return Unexpected{NoteFileStoreFailure(FileSystemError{ENAMETOOLONG, m_directory})};
}

// Renames a folder within the root to the first free numbered variant of the sanitized new name
// and returns that name. If the search reaches a candidate equal to the current name, nothing
// moves and the same name comes back.
Expected<QString, NoteFileStoreFailure> NoteFileStore::renameFolder(const QString &name, const QString &newName) const
{
    // This is checked before the folder is looked up. An empty or all-invalid new name therefore
    // fails with InvalidName instead of falling back to the default folder name as createFolder
    // does.
    const QString base = sanitizedTitle(newName);
    if (base.isEmpty())
        return Unexpected{NoteFileStoreFailure(NoteStoreError::makeInvalidName())};
    const Expected<QString, NoteFileStoreFailure> current = folderURL(name);
    if (!current)
        return current;
    // The folder's own status is read once, so that each candidate's status can be compared with
    // it by identity.
    const Expected<NoteFileSystem::Status, FileSystemError> self = NoteFileSystem::status(*current);
    if (!self)
        return Unexpected{NoteFileStoreFailure(self.error())};
    for (int number = 1; number <= maxFolderNumber; ++number) {
        const QString candidate = NoteFileName::candidate(base, number, QString());
        if (candidate.isEmpty())
            break;
        if (candidate == name)
            return name;
        const QString destination = NoteFileName::childPath(m_directory, candidate);
        // Only the folder itself (the same inode) may be "taken" by the new name: a change of
        // letter case on a file system that ignores case.
        if (const auto taken = NoteFileSystem::status(destination); taken && taken->isSameFile(*self)) {
            // The destination already resolves to this folder, so a no-replace rename would see it
            // as taken. renameOntoItself gives the folder the new spelling instead.
            if (Expected<void, FileSystemError> moved = NoteFileSystem::renameOntoItself(*current, destination); !moved)
                return Unexpected{NoteFileStoreFailure(moved.error())};
            return candidate;
        }
        const Expected<void, FileSystemError> moved = NoteFileSystem::renameNoReplace(*current, destination);
        if (moved)
            return candidate;
        if (moved.error().code != EEXIST)
            return Unexpected{NoteFileStoreFailure(moved.error())};
    }
    return Unexpected{NoteFileStoreFailure(FileSystemError{ENAMETOOLONG, *current})};
}

Expected<void, NoteFileStoreFailure> NoteFileStore::deleteFolder(const QString &name, bool keepingNotes) const
{
    const Expected<QString, NoteFileStoreFailure> path = folderURL(name);
    if (!path)
        return Unexpected{path.error()};
    if (keepingNotes) {
        const Expected<QList<NoteFileInfo>, NoteFileStoreFailure> notes = notesIn(*path);
        if (!notes)
            return Unexpected{notes.error()};
        // Notes are moved one at a time, and the first failure stops the loop. Notes already moved
        // stay in the root, and the folder itself is not trashed.
        for (const NoteFileInfo &note : *notes) {
            if (Expected<QString, NoteFileStoreFailure> moved = moveNote(note.url, std::nullopt); !moved)
                return Unexpected{moved.error()};
        }
    }
    return moveToTrash(*path);
}

// Counts the entries in a folder that are not notes, hidden and system entries included.
Expected<qsizetype, NoteFileStoreFailure> NoteFileStore::otherEntryCount(const QString &name) const
{
    const Expected<QString, NoteFileStoreFailure> path = folderURL(name);
    if (!path)
        return Unexpected{path.error()};
    const Expected<QList<NoteFileInfo>, NoteFileStoreFailure> notes = notesIn(*path);
    if (!notes)
        return Unexpected{notes.error()};
    const qsizetype entries =
        QDir(*path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
    // For example, 5 entries of which 3 are notes gives 2. The clamp to zero covers the two
    // listings, taken at different moments, disagreeing.
    return std::max<qsizetype>(0, entries - notes->size());
}

Expected<void, NoteFileStoreFailure> NoteFileStore::moveToTrash(const QString &url) const
{
    if (Expected<void, FileSystemError> trashed = NoteFileSystem::moveToTrash(url); !trashed)
        return Unexpected{NoteFileStoreFailure(trashed.error())};
    return {};
}

int NoteFileStore::removeStaleSaveFiles(const QDateTime &cutoff) const
{
    // Converts the cutoff to nanoseconds since the epoch, the unit of Status::modifiedNanoseconds,
    // by scaling its milliseconds.
    const qint64 cutoffNanoseconds = cutoff.toMSecsSinceEpoch() * NoteFileStamp::nanosecondsPerMillisecond;
    QStringList directories{m_directory};
    // If the folders cannot be listed, only the root is swept.
    if (const Expected<QStringList, NoteFileStoreFailure> folders = listFolders()) {
        for (const QString &folder : *folders)
            directories.append(NoteFileName::childPath(m_directory, folder));
    }
    // Every directory is listed again: spread over threads like the listing of the notes.
    std::atomic<int> removed = 0;
    // Each worker gets a [begin, end) range of directory indices. The counter is atomic because
    // those ranges may run on several threads at once.
    ParallelLoop::run(directories.size(), 1, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const QString &directory = directories[i];
            const Expected<QList<NoteFileSystem::Entry>, FileSystemError> entries = NoteFileSystem::listDirectory(directory);
            if (!entries)
                continue;
            for (const NoteFileSystem::Entry &entry : *entries) {
                if (!entry.isRegularFile || !entry.name.startsWith(NoteFileSystem::temporaryFilePrefix))
                    continue;
                // A save in progress (ours or another instance's on a shared folder) writes its
                // file within moments; one untouched for a minute was left by a crash.
                const QString path = NoteFileName::childPath(directory, entry.name);
                // The entry is checked again through status. It must still be a regular file whose
                // modification time is known and earlier than the cutoff, and only a successful
                // removal is counted.
                const Expected<NoteFileSystem::Status, FileSystemError> status = NoteFileSystem::status(path);
                if (status && status->isRegularFile && status->modifiedNanoseconds
                    && *status->modifiedNanoseconds < cutoffNanoseconds && NoteFileSystem::removeFile(path))
                    ++removed;
            }
        }
    });
    return removed.load();
}
