/*
 * Fills a NoteRowTexts from the note and the date to show. The short date comes from NoteDateText,
 * the badge from the note's format, and an empty snippet is replaced by the translated "Vuota".
 */
#include "NoteRowTexts.h"

#include "Model/NoteItem.h"
#include "QuilloryCore/Text/NoteDateText.h"

#include <QCoreApplication>

NoteRowTexts NoteRowTexts::make(const NoteItem &note, const QDateTime &date, const QDateTime &now,
                                const QTimeZone &timeZone, const QLocale &locale)
{
    NoteRowTexts texts;
    texts.title = note.title();
    texts.dateText = NoteDateText::shortText(date, now, timeZone, locale);
    texts.format = note.format();
    texts.badge = texts.format.badge();
    texts.snippet = note.snippet().isEmpty() ? QCoreApplication::translate("NoteRow", "Vuota") : note.snippet();
    return texts;
}
