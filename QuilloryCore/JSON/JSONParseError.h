#pragma once

// The first fault found in a JSON text: its Italian message and where it lies, as a 1-based line
// (line feeds only) and a 1-based column counted in user-perceived characters.

#include <QString>

struct JSONParseError
{
    QString message;
    qsizetype line = 1;
    qsizetype column = 1;

    // "Riga 2, colonna 8: Valore non valido, atteso «true»"
    QString description() const;

    friend bool operator==(const JSONParseError &, const JSONParseError &) = default;
};
