#pragma once

// A note file as read: its text, and the version of the file it came from.

#include "NoteFileVersion.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct NoteFileContents
{
    QString text;
    NoteFileVersion version;
    // For a reader that asked for it (NoteFileStore::TextForm::latin1WhereItFits): a text whose
    // every character is in Latin-1, one byte per character, in place of text (left empty), so
    // that no UTF-16 copy of it is made.
    std::optional<QByteArray> latin1Text;
};
