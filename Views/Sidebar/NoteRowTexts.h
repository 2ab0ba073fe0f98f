#pragma once

// What a note row shows, worked out once and kept until the note or the day changes, so that
// painting a row only reads strings: the title (the file name without its last extension, as
// it is), the short date, the format and its badge, and the snippet ("Vuota" when the note's
// text is empty or not read yet).

#include "QuilloryCore/Files/NoteFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

class NoteItem;

struct NoteRowTexts
{
    QString title;
    QString dateText;
    NoteFormat format;
    QString badge;
    QString snippet;

    // date is the one the row shows (the model's display date of the note).
    static NoteRowTexts make(const NoteItem &note, const QDateTime &date, const QDateTime &now,
                             const QTimeZone &timeZone, const QLocale &locale);

    friend bool operator==(const NoteRowTexts &, const NoteRowTexts &) = default;
};
