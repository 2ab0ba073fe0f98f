#pragma once

// Writes a JSONValue back as JSON text, indented or minified, keeping member order, duplicate
// keys and number lexemes exactly as parsed, so that reformatting never changes what a document
// says. Walks with an explicit stack, so any depth is safe. Pure functions.

#include "JSONValue.h"

#include <QString>
#include <QStringView>

namespace JSONFormatter {

// Each level on its own lines, indented by `indent` more spaces; empty containers as "[]" and
// "{}"; no line break after the last bracket.
QString prettyPrinted(const JSONValue &value, int indent);
// Whether text is exactly prettyPrinted(value, indent), found without building that text.
bool isPrettyPrinted(QStringView text, const JSONValue &value, int indent);
// No whitespace outside strings.
QString minified(const JSONValue &value);
// The JSON string literal of text, quotes included: the short escapes where JSON has them,
// \u00XX (lower-case hex) for the other control characters, everything else as it is.
QString quoted(QStringView text);

} // namespace JSONFormatter
