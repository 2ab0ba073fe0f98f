#pragma once

// The sidebar's arrangement that the file system cannot hold: folder order, collapsed folders,
// folder colours and the hand-made note order per folder. A plain value with the pure
// operations that keep it in step with renames, moves and drags, and its JSON form as kept in
// the hidden layout file. Reading and writing the file is the note file store's job.

#include "FolderColor.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <optional>

struct SidebarLayout
{
    // Folder names in the order the user arranged them.
    QStringList folderOrder;
    QStringList collapsedFolders;
    // Folders without a label have no entry.
    QMap<QString, FolderColor> folderColors;
    // Per folder key (see key()), note file names with extension in hand-made order.
    QMap<QString, QStringList> noteOrder;

    // The noteOrder key of a folder: its name, or "" for the notes folder itself.
    static QString key(const std::optional<QString> &folder) { return folder.value_or(QString()); }

    // The existing folders to show: arranged ones in saved order, then the others by name.
    QStringList ordered(const QStringList &names) const;
    // names (one folder's notes in fallback order): never-placed ones first, in input order,
    // then the hand-placed ones in saved order.
    QStringList manuallyOrdered(const QStringList &names, const std::optional<QString> &folder) const;

    void placeNote(const QString &name, const std::optional<QString> &from, const std::optional<QString> &to,
                   const std::optional<QString> &before);
    void renameNote(const QString &oldName, const QString &newName, const std::optional<QString> &folder);
    void removeNote(const QString &name, const std::optional<QString> &folder);
    void renameFolder(const QString &oldName, const QString &newName);
    void removeFolder(const QString &name);

    // The file's contents: pretty-printed, keys sorted, all four keys present.
    QByteArray toJson() const;
    // Any decoding failure (not JSON, wrong shape, unknown colour) gives the empty layout.
    static SidebarLayout fromJson(QByteArrayView json);

    friend bool operator==(const SidebarLayout &, const SidebarLayout &) = default;
};
