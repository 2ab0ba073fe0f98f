#pragma once

// The path steps that name a value inside a JSON document for the preview ("$.items[2].name",
// "$[\"first name\"]"): identifier keys with a dot, every other key quoted in brackets, array
// indices in brackets. Pure functions.

#include <QString>
#include <QStringView>

namespace JSONPath {

QString appending(QStringView key, const QString &path);
QString appending(qsizetype index, const QString &path);
// [A-Za-z_$][A-Za-z0-9_$]* and nothing else (no non-ASCII letters).
bool isIdentifier(QStringView key);

} // namespace JSONPath
