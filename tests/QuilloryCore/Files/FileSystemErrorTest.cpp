/*
 * Checks that FileSystemError::description gives its own Italian text, ending in a full stop, for
 * each errno in the list. Any other code gets a fallback that names the number.
 */
#include "QuilloryCore/Files/FileSystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(FileSystemError, EveryErrorOfTheFileOperationsReadsInItalian)
{
    // The errno values the file operations can report; each must have a text of its own.
    const int codes[] = {ENOENT, EACCES, EPERM,  EEXIST, ENOSPC, EDQUOT,  EROFS,  ENAMETOOLONG, EXDEV,
                         ENOTDIR, EISDIR, ENOTEMPTY, EIO, ELOOP, EBUSY,  ETXTBSY, EFBIG, EOVERFLOW,
                         EMFILE, ENFILE, EMLINK, EINVAL, EILSEQ, ENOMEM, EAGAIN, EINTR, ENOTSUP, ENXIO,
                         ENODEV, ESTALE, ENOTCONN, ETIMEDOUT, ENOLCK, EBADF, ECANCELED};
    for (const int code : codes) {
        const QString text = FileSystemError{code, QStringLiteral("/x")}.description();
        EXPECT_FALSE(text.startsWith(QStringLiteral("Errore di sistema"))) << code;
        // The text must differ from the system's strerror message.
        EXPECT_NE(text, QString::fromLocal8Bit(std::strerror(code))) << code;
        EXPECT_TRUE(text.endsWith(u'.')) << code;
    }
    // Anything else names its number, never the system's English text.
    EXPECT_EQ((FileSystemError{EPROTO, {}}.description()), QStringLiteral("Errore di sistema (errno %1)").arg(EPROTO));
    // A number that no errno uses takes the same fallback.
    EXPECT_EQ((FileSystemError{4242, {}}.description()), QStringLiteral("Errore di sistema (errno 4242)"));
}
