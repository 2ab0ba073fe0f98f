#pragma once

// Whether a text holds a needle regardless of case, with exactly the answer of
// QStringView::contains(needle, Qt::CaseInsensitive), but without widening a one-byte text and
// at the speed of a plain byte search. The sidebar filter runs it over every kept note text on
// each new query, so it must cost about what reading the bytes costs.
//
// Qt compares the simple case folding of each UTF-16 unit (QChar::toCaseFolded), a surrogate
// pair folding as its code point. A needle without surrogates therefore matches where every
// text unit folds to the needle unit's folding; this is answered here through a table of every
// unit's folding, filtering candidate positions by their first and last unit sixteen or eight
// at a time. A needle holding a surrogate goes to Qt itself. Latin-1 text is read as bytes: the
// micro sign folds to Greek mu, and the Kelvin sign or a capital Y with diaeresis in the needle
// reach Latin-1 letters, which the table handles like any other folding.

#include <QByteArrayView>
#include <QStringView>

struct CaseFoldSearch
{
    // text holds one character per byte (Latin-1).
    static bool containsLatin1(QByteArrayView text, QStringView needle);
    static bool contains(QStringView text, QStringView needle);
};
