#pragma once

// The core library's gateway to the notes folder: finds the note files and note folders,
// reports facts about a note file, reads a note's bytes into text and saves text back, names,
// creates, renames, converts and moves notes and folders, moves them to the Trash, and reads and
// writes the hidden layout file. A plain value holding the folder's path and nothing else; every
// operation is synchronous, touches no shared state, and reports failure as a NoteFileStoreFailure.
// Nothing it does ever overwrites an existing note or folder. What the notes mean to the user
// (selection, order, dirty state) is the model's business.

#include "NoteFileContents.h"
#include "NoteFileInfo.h"
#include "NoteFileStoreFailure.h"
#include "NoteFileSystem.h"
#include "NoteFormat.h"
#include "SidebarLayout.h"
#include "QuilloryCore/Support/Expected.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class NoteFileStore final
{
    Q_DECLARE_TR_FUNCTIONS(NoteFileStore)

public:
    // A note file larger than this is never read (a file of exactly this size is).
    static constexpr qint64 maxReadableBytes = 33'554'432;
    // The hidden file in the notes folder that holds the sidebar's layout.
    static constexpr QStringView layoutFileName = u".quillory.json";

    // Keeps the absolute, standardized path ("." and ".." resolved, no trailing slash).
    explicit NoteFileStore(const QString &directory);

    const QString &directory() const { return m_directory; }

    // --- Listing and facts (NoteFileStore.cpp) ---

    // Creates the notes folder and its missing parents; an existing folder is no error.
    Expected<void, NoteFileStoreFailure> ensureDirectoryExists() const;
    // The notes directly in the notes folder in listing order, then each folder's notes in
    // listFolders() order. Hidden entries, symbolic links and deeper levels are never notes.
    Expected<QList<NoteFileInfo>, NoteFileStoreFailure> listNotes() const;
    // The notes of one note folder (none: the notes folder itself), in listing order; unlike
    // listNotes(), a folder that cannot be listed is an error here.
    Expected<QList<NoteFileInfo>, NoteFileStoreFailure> listNotes(const std::optional<QString> &folder) const;
    // The note folders' names in listing order, unsorted.
    Expected<QStringList, NoteFileStoreFailure> listFolders() const;
    // The path of the note folder name; invalidName for a name that is not one directory
    // component ("", ".", ".." or holding "/"). Whether it exists is not checked.
    Expected<QString, NoteFileStoreFailure> folderURL(const QString &name) const;
    // Fresh facts about one note file; a non-regular file (or a symbolic link) is an error.
    Expected<NoteFileInfo, NoteFileStoreFailure> info(const QString &url) const;
    // The note folder holding url, or none when its parent is the notes folder itself.
    std::optional<QString> folder(const QString &url) const;

    // --- Reading and writing (NoteFileStoreReading.cpp) ---

    // The whole text of a note with the version of the file it came from; fileTooLarge above
    // maxReadableBytes. Safe off the main thread.
    Expected<NoteFileContents, NoteFileStoreFailure> readContents(const QString &url) const;
    // Called on the reading thread with the text of a long file's first lines and the stamp of
    // the file they come from, which the whole text read after them shares.
    using HeadReader = std::function<void(const QString &headText, const NoteFileStamp &stamp)>;
    // How the reader takes the text: always in NoteFileContents::text, or in latin1Text where
    // every character is in Latin-1 (most notes), which costs a third of the memory traffic.
    enum class TextForm : quint8 { utf16, latin1WhereItFits };
    // The same, and a file longer than headReadBytes hands the text of its first lines
    // (NoteTextDecoder::decodeHead()) to onHead before the rest is read.
    Expected<NoteFileContents, NoteFileStoreFailure> readContents(const QString &url, const HeadReader &onHead,
                                                              TextForm form = TextForm::utf16) const;
    // How much of a long file is read and decoded first for onHead: more than a screenful.
    static constexpr qsizetype headReadBytes = 64 * 1024;
    // The text alone.
    Expected<QString, NoteFileStoreFailure> read(const QString &url) const;
    // Saves the whole text in the given encoding (UTF-8 where that cannot hold it), atomically,
    // keeping the file's creation date; returns the version now on disk. untouched tells which
    // lines an edit left alone (NoteTextEncoder).
    Expected<NoteFileVersion, NoteFileStoreFailure>
    write(const QString &text, const QString &url, const NoteTextEncoding &encoding = {},
          const std::optional<NoteTextEncoder::UntouchedLines> &untouched = std::nullopt) const;
    // What a save of a note replaces: the version of its file last read or written, and the
    // title under which another program's version found in its place is kept.
    struct Replacing
    {
        NoteFileVersion known;
        QString outsideCopyTitle;
    };
    struct Saved
    {
        Expected<NoteFileVersion, NoteFileStoreFailure> written;
        // Another program's version, found in place of the known one, kept beside the note as
        // a note of its own at this path.
        std::optional<QString> outsideCopy;
        // The version kept, now the one the note has seen whether or not its text was written.
        std::optional<NoteFileVersion> outsideVersion;
    };
    // write() in the known version's encoding, which never replaces another program's version
    // unseen: immediately before the rename it compares the file with the known version, and
    // a file another program changed meanwhile (other bytes, not a mere touch) is first copied
    // beside it under replacing's title. When that copy fails nothing is written. A file that
    // is gone has nothing to keep. Safe off the main thread.
    Saved save(const QString &text, const QString &url, const Replacing &replacing,
               const std::optional<NoteTextEncoder::UntouchedLines> &untouched = std::nullopt) const;
    // save() of a note's text as its document holds it, every line ending in "\n", written with
    // lineEnd ("\n", "\r\n" or "\r") at each line end (NoteTextEncoder::encodeDocumentTo()).
    Saved saveDocumentText(const QString &documentText, QLatin1StringView lineEnd, const QString &url,
                           const Replacing &replacing,
                           const std::optional<NoteTextEncoder::UntouchedLines> &untouched = std::nullopt) const;
    // The same for a text of Latin-1 characters, one byte each (NoteTextEncoder::encodeLatin1DocumentTo()).
    Saved saveLatin1(const QByteArray &latin1DocumentText, QLatin1StringView lineEnd, const QString &url,
                     const Replacing &replacing,
                     const std::optional<NoteTextEncoder::UntouchedLines> &untouched = std::nullopt) const;
    // The stamp of the file at url now (a symbolic link is not followed).
    Expected<NoteFileStamp, NoteFileStoreFailure> stamp(const QString &url) const;

    // --- Naming and note operations (NoteFileStoreNaming.cpp) ---

    // The base name used when a note's sanitized title comes out empty.
    static const QString &fallbackTitle();
    // The folder name used when a sanitized folder name comes out empty.
    static const QString &defaultFolderName();
    // Free text to a safe file name: separators, controls and newlines become "-", ends are
    // trimmed, leading dots dropped, and at most 120 user-perceived characters kept.
    static QString sanitizedTitle(const QString &title);

    // A new note file named after title (numbered when taken); creationFailed when it cannot
    // be created.
    Expected<QString, NoteFileStoreFailure> createNote(const QString &title, NoteFormat format, const QString &contents,
                                                   const std::optional<QString> &folder) const;
    struct CreatedNote
    {
        QString path;
        // Whole for every reader, not yet flushed to the disk.
        std::shared_ptr<NoteFileSystem::UnsyncedFile> file;
    };
    // The same with the note's bytes, leaving the flush to the caller: on a busy disk it takes
    // long enough to hold the window.
    Expected<CreatedNote, NoteFileStoreFailure> createNoteUnsynced(const QString &title, NoteFormat format,
                                                               QByteArrayView bytes,
                                                               const std::optional<QString> &folder) const;
    // Copies an outside file into the notes folder under a free name; an unrecognised
    // extension becomes "txt".
    Expected<QString, NoteFileStoreFailure> importFile(const QString &source) const;
    // Renames a note within its folder, keeping its extension; invalidName for an empty title.
    Expected<QString, NoteFileStoreFailure> rename(const QString &url, const QString &title) const;
    // Gives the note the extension of format; the input when it already has that format.
    Expected<QString, NoteFileStoreFailure> changeFormat(const QString &url, NoteFormat format) const;
    // Moves a note to a note folder, or to the notes folder for none; the input when it is
    // already there.
    Expected<QString, NoteFileStoreFailure> moveNote(const QString &url, const std::optional<QString> &folder) const;

    // --- Folder operations and the Trash (NoteFileStoreFolders.cpp) ---

    // Creates a note folder; returns the name actually used.
    Expected<QString, NoteFileStoreFailure> createFolder(const QString &name) const;
    // Renames a note folder; returns the name now on disk (the current one when nothing moved).
    Expected<QString, NoteFileStoreFailure> renameFolder(const QString &name, const QString &newName) const;
    // Moves the folder to the Trash, first moving its notes to the notes folder when asked.
    Expected<void, NoteFileStoreFailure> deleteFolder(const QString &name, bool keepingNotes) const;
    // How many entries of a note folder are not notes (other files, hidden ones, subfolders,
    // links): they go to the Trash with the folder.
    Expected<qsizetype, NoteFileStoreFailure> otherEntryCount(const QString &name) const;
    // Moves one file or folder to the user's Trash; nothing is ever deleted outright.
    Expected<void, NoteFileStoreFailure> moveToTrash(const QString &url) const;
    // Copies a note file, bytes and dates, to a new note beside it named after title (numbered
    // when taken, with the note's extension); returns the copy's path.
    Expected<QString, NoteFileStoreFailure> copyBeside(const QString &url, const QString &title) const;
    // Removes the temporary files that an interrupted save left in the notes folder and its
    // note folders, when last written before cutoff; nothing else is touched. Returns how many.
    int removeStaleSaveFiles(const QDateTime &cutoff) const;

    // --- Layout file (NoteFileStoreLayout.cpp) ---

    // The saved layout; the empty layout when the file is missing, unreadable or malformed.
    SidebarLayout loadLayout() const;
    // Writes the whole layout file atomically; on failure the old file stays as it was.
    Expected<void, NoteFileStoreFailure> saveLayout(const SidebarLayout &layout) const;

    friend bool operator==(const NoteFileStore &, const NoteFileStore &) = default;

private:
    // Hands the file's bytes in an encoding to the sink as it makes them, and returns the
    // encoding they are in: the one asked for, or UTF-8 where it cannot hold the text.
    using Encode = std::function<NoteTextEncoding(const NoteTextEncoding &encoding, const NoteTextEncoder::Sink &sink)>;
    Saved saveEncoded(const Encode &encode, const QString &url, const Replacing &replacing) const;
    // The notes of one directory, in listing order.
    Expected<QList<NoteFileInfo>, NoteFileStoreFailure> notesIn(const QString &path) const;
    // info() for a file of a note folder already known.
    Expected<NoteFileInfo, NoteFileStoreFailure> info(const QString &url, const std::optional<QString> &folder) const;
    // The note folder a standardized directory is, or none for the notes folder itself.
    std::optional<QString> folderOfDirectory(const QString &directory) const;
    // The directory for a folder (none: the notes folder itself).
    Expected<QString, NoteFileStoreFailure> targetDirectory(const std::optional<QString> &folder) const;
    // Moves url under the first free "base.ext", "base 2.ext", ... in targetDirectory. With
    // keepingOwnName, a candidate that is url's own file (the same inode) counts as free: a
    // note keeps its name or changes only its letter case. Returns the path now on disk.
    // Creates a note under the first free name after title with create(path), which answers
    // EEXIST when the name is taken.
    Expected<QString, NoteFileStoreFailure>
    createUnderFreeName(const QString &title, NoteFormat format, const std::optional<QString> &folder,
                        const std::function<Expected<void, FileSystemError>(const QString &path)> &create) const;
    Expected<QString, NoteFileStoreFailure> moveToFreeName(const QString &url, const QString &wantedBase,
                                                       const QString &extension, const QString &targetDirectory,
                                                       bool keepingOwnName) const;

    QString m_directory;
};
