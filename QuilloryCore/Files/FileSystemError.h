#pragma once

// A failure reported by the file system: the errno value and the path it concerns. Its
// description is always Italian: a text for every error the file operations can give, and a
// generic one naming the number for anything else. Code 0 stands for "this is not a file that
// can be read" (a directory, a device, a pipe or a symbolic link where a note file was
// expected); noTrash for a volume without a Trash.

#include <QCoreApplication>
#include <QString>

class FileSystemError final
{
    Q_DECLARE_TR_FUNCTIONS(FileSystemError)

public:
    static constexpr int notReadable = 0;
    static constexpr int noTrash = -1;

    int code = notReadable;
    QString path;

    // The failure of the last system call (errno) on path.
    static FileSystemError fromErrno(const QString &path);

    QString description() const;

    friend bool operator==(const FileSystemError &, const FileSystemError &) = default;
};
