#pragma once

// Flattens a JSON value into the rows the preview shows: one row per visible value, depth-first
// in document order, each identified by its path from the root ("$"). Which containers are open
// is asked of the caller, and only containers that are reached are asked about, so a collapsed
// document costs its visible rows only. A key repeated within one object keeps the plain path
// for its first occurrence; each later one gets "#" and its member index appended.

#include "JSONTreeRow.h"

#include <QList>
#include <functional>

namespace JSONTree {

// isExpanded(path, depth) is called once per container reached, in row order, never for a
// scalar.
QList<JSONTreeRow> rows(const JSONValue &value, const std::function<bool(const QString &path, int depth)> &isExpanded);

} // namespace JSONTree
