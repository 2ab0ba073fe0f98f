#pragma once

// The thin POSIX layer under the note file store: every system call the store makes, with the
// guarantees the store relies on. Reads never follow a symbolic link, never block on a pipe and
// never read more than asked; writes are atomic (temporary file, then rename) and keep the
// creation date in an extended attribute, because Linux cannot set a file's birth time and an
// atomic save makes a new inode; nothing is ever created or moved over an existing entry.
// Stateless; safe to call from any thread.

#include "FileSystemError.h"
#include "NoteFileStamp.h"
#include "QuilloryCore/Support/Expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

struct NoteFileSystem final
{
    // The extended attribute holding a note's creation date: nanoseconds since the epoch,
    // written in decimal.
    static constexpr const char *creationDateAttribute = "user.quillory.created";

    struct Status
    {
        bool isRegularFile = false;
        bool isDirectory = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        // Nanoseconds since the epoch; absent when the file system keeps none.
        std::optional<qint64> createdNanoseconds;
        std::optional<qint64> modifiedNanoseconds;
        mode_t mode = 0;

        bool isSameFile(const Status &other) const { return device == other.device && inode == other.inode; }
        NoteFileStamp stamp() const
        {
            return {quint64(device), quint64(inode), size, modifiedNanoseconds.value_or(0)};
        }
    };

    // Facts about the entry at path itself (a symbolic link is reported as such, not followed).
    // The creation date comes from the extended attribute, else a non-zero birth time.
    static Expected<Status, FileSystemError> status(const QString &path);
    // Whether anything (even a dangling symbolic link) exists at path.
    static bool exists(const QString &path);

    struct ReadResult
    {
        QByteArray bytes;
        // The size the file had when opened; more than limit means bytes were not read.
        qint64 size = 0;
        // The file that was opened, as it was when opened.
        NoteFileStamp stamp;
    };
    // Opens a regular file once without following a symbolic link or blocking on a pipe, and
    // reads it whole when it holds at most limit bytes. A larger file gives its size and no
    // bytes. Anything but a regular file is FileSystemError::notReadable.
    static Expected<ReadResult, FileSystemError> readRegularFile(const QString &path, qint64 limit);
    // Called on the reading thread with a file's first bytes and its stamp, before the rest.
    using FirstBytes = std::function<void(QByteArrayView bytes, const NoteFileStamp &stamp)>;
    // The same, and a file longer than headBytes (and read) hands its first headBytes bytes to
    // onFirstBytes first, so that they can be shown while the rest is read.
    static Expected<ReadResult, FileSystemError> readRegularFile(const QString &path, qint64 limit,
                                                                 qsizetype headBytes, const FirstBytes &onFirstBytes);

    // Called once the new bytes are on disk under their temporary name, immediately before the
    // rename: the last moment to look at what the rename replaces. False leaves path as it is
    // and fails the write with ECANCELED.
    using BeforeRename = std::function<bool()>;
    // Writes bytes to a new temporary file beside path, flushes it, gives it the creation date
    // (when present) and path's current permissions, then renames it over path. On failure path
    // is untouched and the temporary file removed. Returns the written file's status.
    static Expected<Status, FileSystemError> writeAtomically(const QString &path, QByteArrayView bytes,
                                                             std::optional<qint64> createdNanoseconds,
                                                             const BeforeRename &beforeRename = {});
    // Takes the next piece of a file's bytes; false when it could not be written, and the rest
    // need not be made.
    using ByteSink = std::function<bool(QByteArrayView bytes)>;
    // Makes a file's bytes and hands them to the sink in order, a piece at a time.
    using ByteSource = std::function<void(const ByteSink &sink)>;
    // The same with the bytes made while they are written, so that a long file needs no buffer
    // of its whole size.
    static Expected<Status, FileSystemError> writeAtomically(const QString &path, const ByteSource &source,
                                                             std::optional<qint64> createdNanoseconds,
                                                             const BeforeRename &beforeRename = {});
    // Tests only: runs on the writing thread after every atomic write's temporary file is
    // written and before anything looks at the target, so that a test can play another program
    // writing the note meanwhile. Set it only while no write runs.
    static void setTemporaryFileWrittenHook(std::function<void(const QString &path)> hook);

    // Creates path with bytes, failing with EEXIST when anything is there. A partly written
    // file is removed again.
    static Expected<void, FileSystemError> createExclusive(const QString &path, QByteArrayView bytes);
    // A new file whose bytes are written but perhaps not yet on the disk. Flushing them can take
    // a second on a busy disk, and the file is whole for every reader before it: sync() may run
    // later, on another thread. The descriptor stays open until the object goes, so the sync
    // reaches this file even when its name has moved on meanwhile.
    class UnsyncedFile final
    {
    public:
        UnsyncedFile(int fd, QString path);
        ~UnsyncedFile();
        Q_DISABLE_COPY_MOVE(UnsyncedFile)
        const QString &path() const { return m_path; }
        // Makes the bytes durable; once is enough.
        Expected<void, FileSystemError> sync();

    private:
        int m_fd = -1;
        const QString m_path;
    };
    // The same as createExclusive(), leaving the flush to the caller.
    static Expected<std::shared_ptr<UnsyncedFile>, FileSystemError> createExclusiveUnsynced(const QString &path,
                                                                                           QByteArrayView bytes);
    // Tests only: runs on the flushing thread before an UnsyncedFile's flush and before the flush
    // of copyUnderFreeName()'s copy, so that a test can play a disk that holds them. Set it only
    // while none runs.
    static void setSlowDiskHook(std::function<void(const QString &path)> hook);
    // Copies the regular file at source to a new file at destination (EEXIST when taken),
    // keeping its modification and creation dates.
    static Expected<void, FileSystemError> copyExclusive(const QString &source, const QString &destination);
    // Copies the regular file at source, dates kept and flushed, into the first free path that
    // candidate(1, 2, ...) gives (an empty path: none is left), and gives the path. The copy is
    // made under a hidden temporary name in folder first, so that one that takes a while is never
    // seen half made under a note's name.
    static Expected<QString, FileSystemError> copyUnderFreeName(const QString &source, const QString &folder,
                                                                const std::function<QString(int number)> &candidate);
    // Renames without replacing: EEXIST when destination is taken.
    static Expected<void, FileSystemError> renameNoReplace(const QString &source, const QString &destination);
    // Renames onto another name of the same file (a change of letter case on a file system
    // that ignores case), where a no-replace rename would refuse.
    static Expected<void, FileSystemError> renameOntoItself(const QString &source, const QString &destination);
    // Creates one directory level; EEXIST when anything is there.
    static Expected<void, FileSystemError> makeDirectory(const QString &path);
    // Creates the directory and every missing parent; an existing directory is fine.
    static Expected<void, FileSystemError> makePath(const QString &path);

    struct Entry
    {
        QString name;
        bool isRegularFile = false;
        bool isDirectory = false;
    };
    // One level of a directory in the order the file system lists it, without "." and "..";
    // types come from the entry itself (symbolic links are neither files nor directories).
    static Expected<QList<Entry>, FileSystemError> listDirectory(const QString &path);

    // Moves the item to the user's Trash (freedesktop Trash, never an outright deletion): the
    // home Trash, or the volume's own one; noTrash when the volume has none and none can be made.
    static Expected<void, FileSystemError> moveToTrash(const QString &path);
    // Deletes one file outright: only ever used for our own leftover temporary save files.
    static Expected<void, FileSystemError> removeFile(const QString &path);
    // The name prefix of the temporary files that atomic writes rename into place.
    static constexpr QStringView temporaryFilePrefix = u".quillory-save-";

    static QDateTime dateFromNanoseconds(qint64 nanoseconds) { return NoteFileStamp::dateFromNanoseconds(nanoseconds); }
};
