/*
 * Builds preview paths one step at a time; each appending call returns the parent path plus one
 * step, in dot form only for keys that isIdentifier accepts.
 */
#include "JSONPath.h"

#include "JSONFormatter.h"

namespace {

bool isIdentifierStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

} // namespace

namespace JSONPath {

QString appending(QStringView key, const QString &path)
{
    if (isIdentifier(key))
        return QString(path).append(u'.').append(key);
    // Any other key, the empty one included, is quoted in brackets: "first name" under "$" gives
    // $["first name"].
    return path + u'[' + JSONFormatter::quoted(key) + u']';
}

QString appending(qsizetype index, const QString &path)
{
    return path + u'[' + QString::number(index) + u']';
}

bool isIdentifier(QStringView key)
{
    if (key.isEmpty() || !isIdentifierStart(key.front().unicode()))
        return false;
    for (QChar c : key.mid(1)) {
        if (!isIdentifierStart(c.unicode()) && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

} // namespace JSONPath
