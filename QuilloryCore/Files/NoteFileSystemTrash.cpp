// Moving to the Trash through GIO, as the desktop's file managers do: the home Trash for files
// on the home volume, the volume's own Trash (".Trash/<uid>" or ".Trash-<uid>") elsewhere.
// QFile::moveToTrash is not used: when Qt 6.4 cannot find a file's mount point it falls back to
// a Trash relative to the working directory, and reports success.

// GIO first: its headers name a struct member "signals", which Qt's keyword macro would break.
#include <gio/gio.h>

#include "NoteFileSystem.h"

#include <QFile>
#include <cerrno>
#include <memory>

namespace {

int errnoOfGioError(const GError *error)
{
    if (error->domain != G_IO_ERROR)
        return EIO;
    switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    case G_IO_ERROR_TOO_MANY_LINKS:
        return ELOOP;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    case G_IO_ERROR_NOT_SUPPORTED:
        // GIO's answer when the volume has no Trash and none can be made.
        return FileSystemError::noTrash;
    default:
        return EIO;
    }
}

} // namespace

Expected<void, FileSystemError> NoteFileSystem::moveToTrash(const QString &path)
{
    if (!exists(path))
        return Unexpected{FileSystemError::fromErrno(path)};
    const std::unique_ptr<GFile, decltype(&g_object_unref)> file(
        g_file_new_for_path(QFile::encodeName(path).constData()), &g_object_unref);
    GError *error = nullptr;
    if (g_file_trash(file.get(), nullptr, &error))
        return {};
    const int code = errnoOfGioError(error);
    g_error_free(error);
    return Unexpected{FileSystemError{code, path}};
}
