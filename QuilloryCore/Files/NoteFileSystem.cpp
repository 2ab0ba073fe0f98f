/*
 * Wraps the POSIX calls behind the note store. Reads open a path once, check from the descriptor
 * that it is a regular file, and stop at a size limit, optionally handing over the first bytes
 * early. Saves write a hidden temporary file beside the target, flush it, and only then rename it
 * into place. Creation is exclusive, copies keep dates, and renames refuse to replace. A note's
 * creation date travels as a decimal extended attribute that both status functions read back
 * before falling back to birth time. The only shared state is two process-wide test hooks kept in
 * function-local statics.
 */
#include "NoteFileSystem.h"

#include "QuilloryCore/Support/HugePages.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Closes a descriptor on every path out of a function.
class FileDescriptor final
{
public:
    // Takes ownership of fd; the default of -1 owns nothing.
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    // Copying is deleted so that each descriptor is closed exactly once.
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Hands the descriptor to the caller and leaves -1, so the destructor no longer closes it;
    // createExclusiveUnsynced passes it to UnsyncedFile this way.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the held descriptor when valid, then takes fd. createTemporaryFile calls it on each
    // attempt, so a failed open (-1) leaves the object invalid.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The local 8-bit encoding the system calls expect; listDirectory turns names back with
// QFile::decodeName.
QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Reads errno when called, so it must run before any other system call can overwrite it;
// listDirectory saves errno across closedir for this reason.
FileSystemError lastError(const QString &path)
{
    return FileSystemError::fromErrno(path);
}

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

// For example, tv_sec 2 and tv_nsec 5 give 2000000005.
qint64 nanoseconds(const struct statx_timestamp &time)
{
    return qint64(time.tv_sec) * nanosecondsPerSecond + time.tv_nsec;
}

// A failed read (-1) and an empty attribute (0) both give no date. Text such as " 123\n" is
// trimmed to 123, and anything that is not a whole number gives nullopt.
std::optional<qint64> parseNanoseconds(const char *buffer, ssize_t length)
{
    if (length <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 value = QByteArrayView(buffer, length).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The stored creation date, from the attribute read by readAttribute (path or descriptor).
template<typename ReadAttribute>
std::optional<qint64> storedCreationDate(ReadAttribute readAttribute)
{
    // 32 bytes hold any decimal qint64. A longer attribute makes the read fail, which
    // parseNanoseconds turns into no date.
    char buffer[32];
    const ssize_t length = readAttribute(NoteFileSystem::creationDateAttribute, buffer, sizeof buffer);
    return parseNanoseconds(buffer, length);
}

// A stored attribute wins over the birth time, and a birth time of exactly zero counts as absent.
// Each time is taken only when stx_mask says the kernel filled it.
NoteFileSystem::Status statusFrom(const struct statx &info, std::optional<qint64> storedCreated)
{
    NoteFileSystem::Status status;
    status.isRegularFile = S_ISREG(info.stx_mode);
    status.isDirectory = S_ISDIR(info.stx_mode);
    // Rebuilds the dev_t from its major and minor parts, so device has the same form as the st_dev
    // used in readRegularFile's stamp.
    status.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    status.inode = info.stx_ino;
    status.size = qint64(info.stx_size);
    status.mode = info.stx_mode;
    if (info.stx_mask & STATX_MTIME)
        status.modifiedNanoseconds = nanoseconds(info.stx_mtime);
    if (storedCreated)
        status.createdNanoseconds = storedCreated;
    else if ((info.stx_mask & STATX_BTIME) && (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0))
        status.createdNanoseconds = nanoseconds(info.stx_btime);
    return status;
}

// Basic stats plus birth time; a kernel or file system may leave the birth time out, hence the
// mask check in statusFrom.
constexpr unsigned statxMask = STATX_BASIC_STATS | STATX_BTIME;

// With an empty path and AT_EMPTY_PATH, statx describes the open descriptor itself, so the status
// is of the file written even after a rename; path only labels errors.
Expected<NoteFileSystem::Status, FileSystemError> statusOfDescriptor(int fd, const QString &path)
{
    struct statx info;
    if (::statx(fd, "", AT_EMPTY_PATH, statxMask, &info) != 0)
        return Unexpected{lastError(path)};
    const auto created = storedCreationDate(
        [fd](const char *name, char *buffer, size_t size) { return ::fgetxattr(fd, name, buffer, size); });
    return statusFrom(info, created);
}

// write may take fewer bytes than asked, so the loop advances past what was written and retries
// EINTR. For example, 100 bytes written as 60 then asks for the remaining 40.
Expected<void, FileSystemError> writeAll(int fd, QByteArrayView bytes, const QString &path)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Unexpected{lastError(path)};
        }
        data += written;
        left -= written;
    }
    return {};
}

// Stores the date as decimal text, e.g. 1500000000123456789. The result of fsetxattr is not
// checked.
void setCreationDate(int fd, std::optional<qint64> createdNanoseconds)
{
    if (!createdNanoseconds)
        return;
    // Without user extended attributes the date falls back to the birth time, silently.
    const QByteArray value = QByteArray::number(*createdNanoseconds);
    ::fsetxattr(fd, NoteFileSystem::creationDateAttribute, value.constData(), size_t(value.size()), 0);
}

// Creates a new file with O_EXCL; permissions follow the umask as for any new file.
int createNewFile(const QString &path)
{
    // With O_CREAT and O_EXCL, the open fails with EEXIST when anything, a symbolic link included,
    // is at path; createTemporaryFile retries on exactly that error.
    return ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// Bounds the search for a free temporary name; a clash is already a one-in-2^48 event.
constexpr int temporaryNameAttempts = 16;

// One hook for the whole process, set through setTemporaryFileWrittenHook; it is empty until set,
// so writes skip it.
std::function<void(const QString &)> &temporaryFileWrittenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The same pattern for the hook that setSlowDiskHook sets and that UnsyncedFile::sync and
// copyUnderFreeName call before flushing.
std::function<void(const QString &)> &slowDiskHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// A new temporary file in folder, its failures told as path's. A short fixed-length name, so
// that it fits beside a target whose name is already 255 bytes; hidden, so that a listing never
// takes it for a note.
Expected<void, FileSystemError> createTemporaryFile(const QString &folder, const QString &path, QString &temporaryPath,
                                                    FileDescriptor &fd)
{
    // Ends at the first successful open or after 16 names. Only EEXIST leads to another name; any
    // other open error fails at once, reported as path's.
    for (int attempt = 0; attempt < temporaryNameAttempts && !fd.isValid(); ++attempt) {
        temporaryPath = folder + u'/' + NoteFileSystem::temporaryFilePrefix.toString()
            + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 16);
        fd.reset(createNewFile(temporaryPath));
        if (!fd.isValid() && errno != EEXIST)
            return Unexpected{lastError(path)};
    }
    // All 16 names were taken, reported as EEXIST for path.
    if (!fd.isValid())
        return Unexpected{FileSystemError{EEXIST, path}};
    return {};
}

// Opens a copy's source, which must be a regular file; its status for the copy's dates.
Expected<NoteFileSystem::Status, FileSystemError> openForCopy(const QString &source, FileDescriptor &in)
{
    // O_NONBLOCK keeps a named pipe from hanging the open. There is no O_NOFOLLOW here, so a
    // symbolic link source is followed, and the type test below judges its target.
    in.reset(::open(nativePath(source).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!in.isValid())
        return Unexpected{lastError(source)};
    // Checks the type on the descriptor, so the file whose type is checked is the same one whose
    // bytes are copied.
    Expected<NoteFileSystem::Status, FileSystemError> sourceStatus = statusOfDescriptor(in.get(), source);
    if (!sourceStatus)
        return Unexpected{sourceStatus.error()};
    if (!sourceStatus->isRegularFile)
        return Unexpected{FileSystemError{FileSystemError::notReadable, source}};
    return sourceStatus;
}

// Copies the bytes of the open source into the new file at destination; on failure the new
// file is removed.
Expected<void, FileSystemError> copyBytes(int in, const QString &source, int out, const QString &destination)
{
    // Removes only the destination's name; the descriptors are closed by their owners in the
    // caller.
    const auto fail = [&](FileSystemError error) -> Expected<void, FileSystemError> {
        ::unlink(nativePath(destination).constData());
        return Unexpected{std::move(error)};
    };
    // A 64 KiB buffer on the stack, refilled on each read.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(lastError(source));
        }
        if (count == 0)
            break;
        if (Expected<void, FileSystemError> written = writeAll(out, QByteArrayView(buffer, count), destination);
            !written)
            return fail(written.error());
    }
    return {};
}

// times[0] leaves the access time unchanged through UTIME_OMIT, and times[1] sets the modification
// time. For example, 1500000000123456789 splits into 1500000000 s and 123456789 ns.
void keepModificationDate(int out, const NoteFileSystem::Status &sourceStatus)
{
    if (!sourceStatus.modifiedNanoseconds)
        return;
    const qint64 modified = *sourceStatus.modifiedNanoseconds;
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {time_t(modified / nanosecondsPerSecond), long(modified % nanosecondsPerSecond)},
    };
    ::futimens(out, times);
}

} // namespace

// AT_SYMLINK_NOFOLLOW and lgetxattr both look at the entry itself. The attribute is read only for
// regular files and directories, so any other entry gets at most its birth time.
Expected<NoteFileSystem::Status, FileSystemError> NoteFileSystem::status(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct statx info;
    if (::statx(AT_FDCWD, native.constData(), AT_SYMLINK_NOFOLLOW, statxMask, &info) != 0)
        return Unexpected{lastError(path)};
    std::optional<qint64> created;
    if (S_ISREG(info.stx_mode) || S_ISDIR(info.stx_mode)) {
        created = storedCreationDate([&native](const char *name, char *buffer, size_t size) {
            return ::lgetxattr(native.constData(), name, buffer, size);
        });
    }
    return statusFrom(info, created);
}

// lstat succeeds for a symbolic link whose target is missing, so that still counts as existing.
bool NoteFileSystem::exists(const QString &path)
{
    struct stat info;
    return ::lstat(nativePath(path).constData(), &info) == 0;
}

Expected<NoteFileSystem::ReadResult, FileSystemError> NoteFileSystem::readRegularFile(const QString &path,
                                                                                       qint64 limit)
{
    // With zero headBytes and no callback, the first bytes are never handed over early.
    return readRegularFile(path, limit, 0, {});
}

Expected<NoteFileSystem::ReadResult, FileSystemError> NoteFileSystem::readRegularFile(const QString &path,
                                                                                       qint64 limit,
                                                                                       qsizetype headBytes,
                                                                                       const FirstBytes &onFirstBytes)
{
    // O_NONBLOCK so that a named pipe put where a note was expected cannot hang the open; it is
    // refused below like every other entry that is not a regular file.
    FileDescriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // With O_NOFOLLOW, opening a symbolic link fails with ELOOP, which becomes notReadable like
    // every other entry that is not a regular file.
    if (!fd.isValid())
        return Unexpected{errno == ELOOP ? FileSystemError{FileSystemError::notReadable, path} : lastError(path)};
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return Unexpected{lastError(path)};
    if (!S_ISREG(info.st_mode))
        return Unexpected{FileSystemError{FileSystemError::notReadable, path}};
    // The stamp comes from fstat on the open descriptor, so it names the file actually read even
    // if path is replaced meanwhile.
    const NoteFileStamp stamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                              qint64(info.st_mtim.tv_sec) * nanosecondsPerSecond + info.st_mtim.tv_nsec};
    // Too large: nothing is read, and a size above limit tells the caller that bytes is empty for
    // that reason.
    if (info.st_size > limit)
        return ReadResult{{}, qint64(info.st_size), stamp};

    // Read at most limit + 1 bytes: a file that grew past the limit since fstat is caught
    // without reading all of it.
    QByteArray bytes;
    // One byte past the size fstat gave, so a file that grew is noticed; a 10-byte file gets an
    // 11-byte buffer.
    bytes.resize(qsizetype(info.st_size) + 1);
    HugePages::advise(bytes.data(), bytes.size());
    qsizetype total = 0;
    // The head is handed over only when there is a callback, headBytes is positive and the file is
    // strictly longer than headBytes; a file of exactly headBytes is read whole without a
    // callback.
    bool headPending = onFirstBytes && headBytes > 0 && info.st_size > headBytes;
    while (total <= limit) {
        if (total == bytes.size())
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(bytes.size()) * 2)));
        // While the head is pending, each read stops at headBytes. With headBytes 4096 and 1000
        // bytes already read, the next read asks for 3096.
        const qsizetype wanted = headPending ? headBytes - total : bytes.size() - total;
        const ssize_t count = ::read(fd.get(), bytes.data() + total, size_t(wanted));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Unexpected{lastError(path)};
        }
        if (count == 0)
            break;
        total += count;
        if (headPending && total == headBytes) {
            headPending = false;
            // Runs on this thread before the rest is read; the view points into bytes, which later
            // reads may resize, so it holds only during the call.
            onFirstBytes(QByteArrayView(bytes).first(total), stamp);
        }
        // Short of the byte after the size fstat gave: the end of the file as the stamp knows
        // it, so the read of nothing that would confirm it is spared (one system call in two
        // for a folder of small notes). A file that grew meanwhile fills that byte and is read
        // on; one written after this read has another stamp.
        if (count < wanted && total == qsizetype(info.st_size))
            break;
    }
    // The file grew past limit during the read: the bytes are dropped and total is reported as the
    // size.
    if (total > limit)
        return ReadResult{{}, total, stamp};
    // Drops the spare byte kept beyond the data.
    bytes.truncate(total);
    return ReadResult{std::move(bytes), total, stamp};
}

void NoteFileSystem::setTemporaryFileWrittenHook(std::function<void(const QString &path)> hook)
{
    // Replaces the process-wide hook; an empty function turns it off.
    temporaryFileWrittenHook() = std::move(hook);
}

Expected<NoteFileSystem::Status, FileSystemError> NoteFileSystem::writeAtomically(
    const QString &path, QByteArrayView bytes, std::optional<qint64> createdNanoseconds,
    const BeforeRename &beforeRename)
{
    // Wraps the fixed bytes as a source that hands the sink one piece.
    return writeAtomically(path, [bytes](const ByteSink &sink) { sink(bytes); }, createdNanoseconds, beforeRename);
}

Expected<NoteFileSystem::Status, FileSystemError> NoteFileSystem::writeAtomically(
    const QString &path, const ByteSource &source, std::optional<qint64> createdNanoseconds,
    const BeforeRename &beforeRename)
{
    QString temporaryPath;
    FileDescriptor fd;
    // The temporary file sits in path's own directory, so the rename stays within one file system;
    // its errors are reported as path's.
    if (Expected<void, FileSystemError> created = createTemporaryFile(QFileInfo(path).path(), path, temporaryPath, fd);
        !created)
        return Unexpected{created.error()};

    const auto fail = [&](FileSystemError error) -> Expected<Status, FileSystemError> {
        ::unlink(nativePath(temporaryPath).constData());
        return Unexpected{std::move(error)};
    };

    Expected<void, FileSystemError> written;
    // written starts as success. After a piece fails, no later piece is written and the sink
    // returns false, so the source can stop.
    source([&](QByteArrayView piece) {
        if (written)
            written = writeAll(fd.get(), piece, path);
        return written.hasValue();
    });
    if (!written)
        return fail(written.error());
    // Copies the permission bits only when an existing regular file is at path; otherwise the new
    // file keeps its umask-derived mode. lstat keeps a symbolic link from lending its target's
    // mode.
    struct stat old;
    if (::lstat(nativePath(path).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);
    setCreationDate(fd.get(), createdNanoseconds);
    // The rename must not reach the disk before the bytes do, or a crash could leave an empty
    // note in place of the old one.
    if (::fsync(fd.get()) != 0)
        return fail(lastError(path));
    // The test hook runs after the flush and before beforeRename is asked.
    if (const auto &hook = temporaryFileWrittenHook())
        hook(path);
    // A refusal leaves path untouched, removes the temporary file and fails with ECANCELED.
    if (beforeRename && !beforeRename())
        return fail(FileSystemError{ECANCELED, path});
    if (::rename(nativePath(temporaryPath).constData(), nativePath(path).constData()) != 0)
        return fail(lastError(path));
    // The status comes through the descriptor that is still open, so it describes the file just
    // renamed into place.
    return statusOfDescriptor(fd.get(), path);
}

Expected<void, FileSystemError> NoteFileSystem::createExclusive(const QString &path, QByteArrayView bytes)
{
    // Creates and writes through createExclusiveUnsynced, then flushes at once; a failed flush
    // removes the file and returns the flush's error.
    Expected<std::shared_ptr<UnsyncedFile>, FileSystemError> created = createExclusiveUnsynced(path, bytes);
    if (!created)
        return Unexpected{created.error()};
    Expected<void, FileSystemError> synced = (*created)->sync();
    if (!synced)
        ::unlink(nativePath(path).constData());
    return synced;
}

Expected<std::shared_ptr<NoteFileSystem::UnsyncedFile>, FileSystemError>
NoteFileSystem::createExclusiveUnsynced(const QString &path, QByteArrayView bytes)
{
    // Fails with EEXIST when anything is already at path.
    FileDescriptor fd(createNewFile(path));
    if (!fd.isValid())
        return Unexpected{lastError(path)};
    if (Expected<void, FileSystemError> written = writeAll(fd.get(), bytes, path); !written) {
        ::unlink(nativePath(path).constData());
        return Unexpected{written.error()};
    }
    // The descriptor moves to UnsyncedFile; the shared_ptr lets another thread hold the object and
    // call sync later.
    return std::make_shared<UnsyncedFile>(fd.release(), path);
}

NoteFileSystem::UnsyncedFile::UnsyncedFile(int fd, QString path)
    : m_fd(fd)
    , m_path(std::move(path))
{
}

// Closes the descriptor without flushing, so bytes never synced may still be only in the page
// cache.
NoteFileSystem::UnsyncedFile::~UnsyncedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The hook runs before fsync. fsync on the kept descriptor reaches this file even if its name has
// changed since.
Expected<void, FileSystemError> NoteFileSystem::UnsyncedFile::sync()
{
    if (const auto &hook = slowDiskHook())
        hook(m_path);
    if (::fsync(m_fd) != 0)
        return Unexpected{lastError(m_path)};
    return {};
}

// Replaces the process-wide slow-disk hook; an empty function turns it off.
void NoteFileSystem::setSlowDiskHook(std::function<void(const QString &path)> hook)
{
    slowDiskHook() = std::move(hook);
}

// Opens and checks the source, creates the destination exclusively, copies, sets both dates, then
// flushes. A failed flush removes the destination.
Expected<void, FileSystemError> NoteFileSystem::copyExclusive(const QString &source, const QString &destination)
{
    FileDescriptor in;
    Expected<Status, FileSystemError> sourceStatus = openForCopy(source, in);
    if (!sourceStatus)
        return Unexpected{sourceStatus.error()};
    FileDescriptor out(createNewFile(destination));
    if (!out.isValid())
        return Unexpected{lastError(destination)};
    if (Expected<void, FileSystemError> copied = copyBytes(in.get(), source, out.get(), destination); !copied)
        return copied;
    // The source's date, whether from its attribute or its birth time, is stored as the copy's
    // attribute, because the copy's own birth time is new.
    setCreationDate(out.get(), sourceStatus->createdNanoseconds);
    // Set after all writes, since each write would move the modification time again.
    keepModificationDate(out.get(), *sourceStatus);
    if (::fsync(out.get()) != 0) {
        const FileSystemError error = lastError(destination);
        ::unlink(nativePath(destination).constData());
        return Unexpected{error};
    }
    return {};
}

// folder holds the temporary copy and also labels its creation errors.
Expected<QString, FileSystemError> NoteFileSystem::copyUnderFreeName(const QString &source, const QString &folder,
                                                                     const std::function<QString(int number)> &candidate)
{
    FileDescriptor in;
    Expected<Status, FileSystemError> sourceStatus = openForCopy(source, in);
    if (!sourceStatus)
        return Unexpected{sourceStatus.error()};
    QString temporaryPath;
    FileDescriptor out;
    if (Expected<void, FileSystemError> created = createTemporaryFile(folder, folder, temporaryPath, out); !created)
        return Unexpected{created.error()};
    const auto fail = [&](FileSystemError error) -> Expected<QString, FileSystemError> {
        ::unlink(nativePath(temporaryPath).constData());
        return Unexpected{std::move(error)};
    };
    // copyBytes already removed the temporary file on failure, so fail is not called here.
    if (Expected<void, FileSystemError> copied = copyBytes(in.get(), source, out.get(), temporaryPath); !copied)
        return Unexpected{copied.error()};
    setCreationDate(out.get(), sourceStatus->createdNanoseconds);
    // The source's modification date only once the copy has its name: before, a refresh during
    // the flush would take the copy for a save file a crash left long ago, and remove it.
    if (const auto &hook = slowDiskHook())
        hook(temporaryPath);
    if (::fsync(out.get()) != 0)
        return fail(lastError(temporaryPath));
    // For example, candidate(1) taken gives EEXIST and the loop moves on; candidate(2) free is
    // renamed to and returned. An empty candidate ends with ENAMETOOLONG, and any other rename
    // error removes the temporary file.
    for (int number = 1;; ++number) {
        const QString path = candidate(number);
        if (path.isEmpty())
            return fail(FileSystemError{ENAMETOOLONG, source});
        // Renaming without replacing means a note that appears at the candidate meanwhile is never
        // overwritten; it just moves the search on.
        const Expected<void, FileSystemError> moved = renameNoReplace(temporaryPath, path);
        if (moved) {
            keepModificationDate(out.get(), *sourceStatus);
            ::fsync(out.get());
            return path;
        }
        if (moved.error().code != EEXIST)
            return fail(moved.error());
    }
}

// With RENAME_NOREPLACE, the kernel checks and renames in one step. EINVAL is taken to mean the
// flag is unsupported, and any other error is returned as is.
Expected<void, FileSystemError> NoteFileSystem::renameNoReplace(const QString &source, const QString &destination)
{
    const QByteArray from = nativePath(source);
    const QByteArray to = nativePath(destination);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL)
        return Unexpected{lastError(destination)};
    // A file system without RENAME_NOREPLACE (some network and FUSE ones): test, then rename.
    if (exists(destination))
        return Unexpected{FileSystemError{EEXIST, destination}};
    if (::rename(from.constData(), to.constData()) != 0)
        return Unexpected{lastError(destination)};
    return {};
}

// A plain rename, which replaces whatever is at destination.
Expected<void, FileSystemError> NoteFileSystem::renameOntoItself(const QString &source, const QString &destination)
{
    if (::rename(nativePath(source).constData(), nativePath(destination).constData()) != 0)
        return Unexpected{lastError(destination)};
    return {};
}

// Mode 0777 is reduced by the umask.
Expected<void, FileSystemError> NoteFileSystem::makeDirectory(const QString &path)
{
    if (::mkdir(nativePath(path).constData(), 0777) != 0)
        return Unexpected{lastError(path)};
    return {};
}

// Creates parents first by recursion. For a/b/c where only a exists: c is ENOENT, makePath(a/b) is
// ENOENT, a exists, a/b is made, then c. stat follows links, so a link to a directory counts as
// one, and EEXIST at mkdir is accepted.
Expected<void, FileSystemError> NoteFileSystem::makePath(const QString &path)
{
    struct stat info;
    const QByteArray native = nativePath(path);
    if (::stat(native.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return {};
        return Unexpected{FileSystemError{ENOTDIR, path}};
    }
    if (errno != ENOENT)
        return Unexpected{lastError(path)};
    const QString parent = QFileInfo(path).path();
    // QFileInfo gives a path its own parent only at the top (such as "/" or "."), which ends the
    // recursion.
    if (parent != path) {
        if (Expected<void, FileSystemError> made = makePath(parent); !made)
            return made;
    }
    if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST)
        return Unexpected{lastError(path)};
    return {};
}

// An entry of type DT_UNKNOWN is resolved with fstatat relative to the open directory, without
// following links; if that fails, it stays neither file nor directory.
Expected<QList<NoteFileSystem::Entry>, FileSystemError> NoteFileSystem::listDirectory(const QString &path)
{
    DIR *directory = ::opendir(nativePath(path).constData());
    if (!directory)
        return Unexpected{lastError(path)};
    QList<Entry> entries;
    for (;;) {
        // readdir reports an error only through errno, so it must be clear before each call.
        errno = 0;
        const struct dirent *entry = ::readdir(directory);
        if (!entry)
            break;
        const char *name = entry->d_name;
        // Skips exactly "." and ".."; other hidden names, temporary save files included, are
        // listed.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(::dirfd(directory), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        entries.append({QFile::decodeName(name), type == DT_REG, type == DT_DIR});
    }
    // errno is saved before closedir can change it. A nonzero value means readdir failed, and the
    // partial list is discarded.
    const int readError = errno;
    ::closedir(directory);
    if (readError != 0) {
        errno = readError;
        return Unexpected{lastError(path)};
    }
    return entries;
}

// unlink removes a symbolic link itself, never its target.
Expected<void, FileSystemError> NoteFileSystem::removeFile(const QString &path)
{
    if (::unlink(nativePath(path).constData()) != 0)
        return Unexpected{lastError(path)};
    return {};
}
