#pragma once

// Why a note store operation failed: either the store's own refusal (NoteStoreError) or the
// file system's error, passed on with its errno and path. The error type of every fallible
// NoteFileStore operation.

#include "FileSystemError.h"
#include "NoteStoreError.h"

#include <variant>

class NoteFileStoreFailure final
{
public:
    NoteFileStoreFailure() = default;
    NoteFileStoreFailure(NoteStoreError error)
        : m_value(std::move(error))
    {
    }
    NoteFileStoreFailure(FileSystemError error)
        : m_value(std::move(error))
    {
    }

    const NoteStoreError *storeError() const { return std::get_if<NoteStoreError>(&m_value); }
    const FileSystemError *fileSystemError() const { return std::get_if<FileSystemError>(&m_value); }
    bool is(NoteStoreError::Kind kind) const { return storeError() && storeError()->kind == kind; }
    bool isErrno(int code) const { return fileSystemError() && fileSystemError()->code == code; }

    QString description() const
    {
        return std::visit([](const auto &error) { return error.description(); }, m_value);
    }

    friend bool operator==(const NoteFileStoreFailure &, const NoteFileStoreFailure &) = default;

private:
    std::variant<NoteStoreError, FileSystemError> m_value;
};
