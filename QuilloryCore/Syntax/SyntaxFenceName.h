#pragma once

// The language of a Markdown code fence or a file type name ("tsx", "SCSS", "geojson"): the
// name is lower-cased and compared exactly, so a name with spaces or an unknown name has no
// language.

#include "SyntaxLanguage.h"

#include <QStringView>
#include <optional>

namespace SyntaxLanguages {
std::optional<SyntaxLanguage> fromFenceName(QStringView name);
} // namespace SyntaxLanguages
