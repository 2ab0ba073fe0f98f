/*
 * Answers every conversion of EditorFontStyle from one two-row table of raw values and
 * translatable display names. allCases() copies the table's order into a static list once and
 * returns that same list on each call.
 */
#include "EditorFontStyle.h"

#include "QuilloryCore/Support/RawValueTable.h"

namespace {

const RawValueTable<EditorFontStyle, 2> fontStyleTable("EditorFontStyle", {{
    {u"monospaced", QT_TRANSLATE_NOOP("EditorFontStyle", "Monospazio")},
    {u"system", QT_TRANSLATE_NOOP("EditorFontStyle", "Sistema")},
}});

} // namespace

std::optional<EditorFontStyle> EditorFontStyle::fromRawValue(QStringView raw)
{
    return fontStyleTable.fromRawValue(raw);
}

const QList<EditorFontStyle> &EditorFontStyle::allCases()
{
    static const QList<EditorFontStyle> cases = fontStyleTable.allCases();
    return cases;
}

QString EditorFontStyle::rawValue() const
{
    return fontStyleTable.rawValue(*this);
}

QString EditorFontStyle::displayName() const
{
    return fontStyleTable.displayName(*this);
}
