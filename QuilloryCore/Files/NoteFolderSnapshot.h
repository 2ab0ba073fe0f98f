#pragma once

// What a notes folder holds at one moment, as the notes model starts from it: the sidebar
// layout kept beside the notes, the note folders and every note's facts. Taking it touches
// nothing but the disk (it makes the notes folder when missing), so it may run on another
// thread while the window is being made; ten thousand notes take as long to list as Qt takes
// to reach the display.

#include "NoteFileInfo.h"
#include "NoteFileStore.h"
#include "NoteFileStoreFailure.h"
#include "SidebarLayout.h"

#include <QList>
#include <QStringList>
#include <optional>

struct NoteFolderSnapshot
{
    // The folder it was taken of (NoteFileStore::directory()).
    QString directory;
    SidebarLayout layout;
    QStringList folders;
    QList<NoteFileInfo> notes;
    // The first step that failed; nothing after it was read.
    std::optional<NoteFileStoreFailure> failure;

    static NoteFolderSnapshot take(const NoteFileStore &store);
};
