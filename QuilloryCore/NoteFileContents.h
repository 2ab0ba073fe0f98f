#pragma once

// A note file as read: its text, and the version of the file it came from.

#include "NoteFileVersion.h"

#include <QString>

struct NoteFileContents
{
    QString text;
    NoteFileVersion version;
};
