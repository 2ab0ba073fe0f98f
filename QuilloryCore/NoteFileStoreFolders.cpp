// Creating, renaming and deleting note folders, and moving items to the Trash.
#include "NoteFileName.h"
#include "NoteFileStore.h"
#include "NoteFileSystem.h"

#include <QDir>
#include <algorithm>

namespace {

// See NoteFileStoreNaming.cpp: a bound on numbered names, far beyond any real folder.
constexpr int maxFolderNumber = 1'000'000;

} // namespace

Expected<QString, NoteStoreFailure> NoteFileStore::createFolder(const QString &name) const
{
    if (Expected<void, NoteStoreFailure> ensured = ensureDirectoryExists(); !ensured)
        return Unexpected{ensured.error()};
    QString base = sanitizedTitle(name);
    if (base.isEmpty())
        base = defaultFolderName();
    // Each candidate is tried by making the directory itself, not by checking first, so a name
    // that appears meanwhile only fails with EEXIST and the next number is tried. For example, if
    // the candidate for number 1 already exists, makeDirectory reports EEXIST and number 2 is
    // tried. Any other error ends the call. When NoteFileName::candidate gives an empty name, the
    // loop stops.
    for (int number = 1; number <= maxFolderNumber; ++number) {
        const QString candidate = NoteFileName::candidate(base, number, QString());
        if (candidate.isEmpty())
            break;
        const Expected<void, FileSystemError> made =
            NoteFileSystem::makeDirectory(NoteFileName::childPath(m_directory, candidate));
        if (made)
            return candidate;
        if (made.error().code != EEXIST)
            return Unexpected{NoteStoreFailure(made.error())};
    }
    // Reached only when every numbered candidate was taken or the candidate came back empty. Both
    // cases are reported as ENAMETOOLONG on the notes directory.
    return Unexpected{NoteStoreFailure(FileSystemError{ENAMETOOLONG, m_directory})};
}

Expected<QString, NoteStoreFailure> NoteFileStore::renameFolder(const QString &name, const QString &newName) const
{
    // The new name is cleaned before anything on disk is touched, and a name that cleans to
    // nothing is refused outright rather than given a default.
    const QString base = sanitizedTitle(newName);
    if (base.isEmpty())
        return Unexpected{NoteStoreFailure(NoteStoreError::makeInvalidName())};
    const Expected<QString, NoteStoreFailure> current = folderURL(name);
    if (!current)
        return current;
    // The folder's own status is read once so that each candidate's destination can be compared
    // with it by inode.
    const Expected<NoteFileSystem::Status, FileSystemError> self = NoteFileSystem::status(*current);
    if (!self)
        return Unexpected{NoteStoreFailure(self.error())};
    for (int number = 1; number <= maxFolderNumber; ++number) {
        const QString candidate = NoteFileName::candidate(base, number, QString());
        if (candidate.isEmpty())
            break;
        // A candidate equal to the current name means the folder already has the wanted name, so
        // it is returned unchanged without any rename.
        if (candidate == name)
            return name;
        const QString destination = NoteFileName::childPath(m_directory, candidate);
        // Only the folder itself (the same inode) may be "taken" by the new name: a change of
        // letter case on a file system that ignores case.
        if (const auto taken = NoteFileSystem::status(destination); taken && taken->isSameFile(*self)) {
            if (Expected<void, FileSystemError> moved = NoteFileSystem::renameOntoItself(*current, destination); !moved)
                return Unexpected{NoteStoreFailure(moved.error())};
            return candidate;
        }
        // renameNoReplace never overwrites, so an existing destination shows up as EEXIST and
        // moves the loop on to the next number. For example, when the candidate for number 1
        // belongs to another folder, the candidate for number 2 is tried.
        const Expected<void, FileSystemError> moved = NoteFileSystem::renameNoReplace(*current, destination);
        if (moved)
            return candidate;
        if (moved.error().code != EEXIST)
            return Unexpected{NoteStoreFailure(moved.error())};
    }
    return Unexpected{NoteStoreFailure(FileSystemError{ENAMETOOLONG, *current})};
}

// With keepingNotes, every note is moved out with moveNote before the folder goes to the Trash.
// The first failing move ends the call, leaving the folder in place but keeping the notes already
// moved.
Expected<void, NoteStoreFailure> NoteFileStore::deleteFolder(const QString &name, bool keepingNotes) const
{
    const Expected<QString, NoteStoreFailure> path = folderURL(name);
    if (!path)
        return Unexpected{path.error()};
    if (keepingNotes) {
        const Expected<QList<NoteFileInfo>, NoteStoreFailure> notes = notesIn(*path);
        if (!notes)
            return Unexpected{notes.error()};
        for (const NoteFileInfo &note : *notes) {
            if (Expected<QString, NoteStoreFailure> moved = moveNote(note.url, std::nullopt); !moved)
                return Unexpected{moved.error()};
        }
    }
    return moveToTrash(*path);
}

// The count is every entry, including hidden and system ones, minus the notes notesIn reports,
// held at zero or above. For example, 5 entries holding 3 notes give 2.
Expected<qsizetype, NoteStoreFailure> NoteFileStore::otherEntryCount(const QString &name) const
{
    const Expected<QString, NoteStoreFailure> path = folderURL(name);
    if (!path)
        return Unexpected{path.error()};
    const Expected<QList<NoteFileInfo>, NoteStoreFailure> notes = notesIn(*path);
    if (!notes)
        return Unexpected{notes.error()};
    const qsizetype entries =
        QDir(*path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size();
    return std::max<qsizetype>(0, entries - notes->size());
}

// Wraps the file system's Trash move so that its error becomes a NoteStoreFailure like every other
// method here.
Expected<void, NoteStoreFailure> NoteFileStore::moveToTrash(const QString &url) const
{
    if (Expected<void, FileSystemError> trashed = NoteFileSystem::moveToTrash(url); !trashed)
        return Unexpected{NoteStoreFailure(trashed.error())};
    return {};
}
