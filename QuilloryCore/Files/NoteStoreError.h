#pragma once

// The store's own refusals: a note too large to open, a note file that could not be created,
// and a name that sanitizes to nothing (or names no folder). A value compared member by member;
// description() is the Italian message shown to the user.

#include <QCoreApplication>
#include <QString>

class NoteStoreError final
{
    Q_DECLARE_TR_FUNCTIONS(NoteStoreError)

public:
    enum Kind : quint8 {
        fileTooLarge,
        creationFailed,
        invalidName,
    };

    static NoteStoreError makeFileTooLarge(const QString &name, qint64 bytes) { return {fileTooLarge, name, bytes}; }
    static NoteStoreError makeCreationFailed(const QString &name) { return {creationFailed, name, 0}; }
    static NoteStoreError makeInvalidName() { return {invalidName, {}, 0}; }

    Kind kind = invalidName;
    // The file's name for fileTooLarge and creationFailed.
    QString name;
    // The file's size for fileTooLarge.
    qint64 bytes = 0;

    QString description() const;
    // A byte count as file sizes are shown: decimal units (1000-based) in the current locale.
    static QString byteCountText(qint64 bytes);

    friend bool operator==(const NoteStoreError &, const NoteStoreError &) = default;
};
