/*
 * Walks a JSON value depth-first with an explicit stack and emits one row per visited value. The
 * caller's isExpanded decides for each container whether its children are pushed, so a closed
 * subtree is never visited.
 */
#include "JSONTree.h"

#include "JSONPath.h"

#include <QSet>
#include <vector>

namespace JSONTree {

QList<JSONTreeRow> rows(const JSONValue &value, const std::function<bool(const QString &path, int depth)> &isExpanded)
{
    QList<JSONTreeRow> result;
    // Pending rows, last to be visited first: an explicit stack keeps any depth off the call stack.
    std::vector<JSONTreeRow> pending;
    pending.push_back({QStringLiteral("$"), 0, JSONTreeRow::Label::root(), value, false});
    while (!pending.empty()) {
        JSONTreeRow row = std::move(pending.back());
        pending.pop_back();
        // Scalars are never expanded, and isExpanded is not called for them because && stops at
        // isContainer.
        row.isExpanded = row.value.isContainer() && isExpanded(row.id, row.depth);
        // Children are pushed above this mark and then reversed, so the first child is popped
        // first and rows come out in document order.
        const size_t firstChild = pending.size();
        if (row.isExpanded) {
            const int childDepth = row.depth + 1;
            if (row.value.isArray()) {
                const auto &elements = row.value.elements();
                for (size_t i = 0; i < elements.size(); ++i) {
                    const qsizetype index = qsizetype(i);
                    pending.push_back({JSONPath::appending(index, row.id), childDepth, JSONTreeRow::Label::fromIndex(index),
                                       elements[i], false});
                }
            } else {
                QSet<QString> seenKeys;
                const auto &members = row.value.members();
                for (size_t i = 0; i < members.size(); ++i) {
                    const JSONMember &member = members[i];
                    QString path = JSONPath::appending(member.key, row.id);
                    // For keys a, b, a under the root the paths are $.a, $.b and $.a#2: the suffix
                    // is the member index, so the repeated key gets an id of its own.
                    if (seenKeys.contains(member.key))
                        path += u'#' + QString::number(i);
                    else
                        seenKeys.insert(member.key);
                    pending.push_back({std::move(path), childDepth, JSONTreeRow::Label::fromKey(member.key), member.value, false});
                }
            }
            std::reverse(pending.begin() + qsizetype(firstChild), pending.end());
        }
        result.append(std::move(row));
    }
    return result;
}

} // namespace JSONTree
