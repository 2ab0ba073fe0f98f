/*
 * Maps each appearance case to its stored raw value and translatable display name through one
 * table, one row per case, that every method below consults.
 */
#include "AppAppearance.h"

#include "QuilloryCore/Support/RawValueTable.h"

namespace {

const RawValueTable<AppAppearance, 3> appearanceTable("AppAppearance", {{
    {u"system", QT_TRANSLATE_NOOP("AppAppearance", "Sistema")},
    {u"light", QT_TRANSLATE_NOOP("AppAppearance", "Chiaro")},
    {u"dark", QT_TRANSLATE_NOOP("AppAppearance", "Scuro")},
}});

} // namespace

std::optional<AppAppearance> AppAppearance::fromRawValue(QStringView raw)
{
    return appearanceTable.fromRawValue(raw);
}

const QList<AppAppearance> &AppAppearance::allCases()
{
    // Built once, on the first call, so callers may keep the returned reference.
    static const QList<AppAppearance> cases = appearanceTable.allCases();
    return cases;
}

QString AppAppearance::rawValue() const
{
    return appearanceTable.rawValue(*this);
}

QString AppAppearance::displayName() const
{
    return appearanceTable.displayName(*this);
}
