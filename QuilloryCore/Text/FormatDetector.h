#pragma once

// Guesses the format of a pasted or typed text: PHP, HTML, JSON or CSV, or nothing (the note
// then keeps its format). It never answers Markdown, plain text, CSS or JavaScript. Looks at a
// bounded head of the text for the tags, parses it as JSON only when it opens like JSON (a text
// of over a million code units on its first million and its last character), and judges CSV on
// at most the first 20,000 characters. Pure, usable on any thread.

#include "QuilloryCore/Files/NoteFormat.h"

#include <QStringView>
#include <optional>

struct FormatDetector final
{
    // php, html, json or csv; nothing for anything else, and for blank text.
    static std::optional<NoteFormat> detect(QStringView text);

private:
    static bool looksLikeCSV(QStringView text);
};
