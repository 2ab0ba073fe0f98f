/*
 * Implements the sidebar layout's ordering queries, the edits that keep it in step with renames,
 * moves and removals, and its JSON round trip. ordered() and manuallyOrdered() merge a saved list
 * with the names actually present. They drop saved entries that no longer exist and repeated ones,
 * and leave the layout itself unchanged. The edit methods change the four members in place, so
 * later queries see the new state. toJson() writes every key; fromJson() reads a missing or null
 * key as empty and rejects any other shape by returning a default layout.
 */
#include "SidebarLayout.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

const QString folderOrderKey = QStringLiteral("folderOrder");
const QString collapsedFoldersKey = QStringLiteral("collapsedFolders");
const QString folderColorsKey = QStringLiteral("folderColors");
const QString noteOrderKey = QStringLiteral("noteOrder");

// The order a file browser gives names: digit runs by value, letter case weighed last.
QCollator nameCollator()
{
    // The collator follows the current locale; numeric mode compares digit runs by value, so "Note
    // 2" sorts before "Note 10".
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

// One element that is not a string rejects the whole list instead of being skipped; an empty array
// gives an empty list.
std::optional<QStringList> stringList(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

QJsonArray jsonArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

} // namespace

QStringList SidebarLayout::ordered(const QStringList &names) const
{
    // existing skips saved folders that are gone, and arranged stops a name saved twice from
    // appearing twice. Example: folderOrder [B, X, B] with names [C, A, B] gives [B] and then the
    // sorted rest [A, C], so the result is [B, A, C].
    const QSet<QString> existing(names.cbegin(), names.cend());
    QStringList result;
    QSet<QString> arranged;
    for (const QString &name : folderOrder) {
        if (existing.contains(name) && !arranged.contains(name)) {
            result.append(name);
            arranged.insert(name);
        }
    }
    QStringList rest;
    for (const QString &name : names) {
        if (!arranged.contains(name))
            rest.append(name);
    }
    const QCollator collator = nameCollator();
    // stable_sort keeps the input order of names that the collator ranks as equal.
    std::stable_sort(rest.begin(), rest.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return result + rest;
}

QStringList SidebarLayout::manuallyOrdered(const QStringList &names, const std::optional<QString> &folder) const
{
    // value() gives an empty list for a folder with no saved order, and then names come back
    // unchanged. Example: names [a, b, c] with saved [c, x, a] keeps [c, a] and returns [b, c, a].
    const QStringList saved = noteOrder.value(key(folder));
    const QSet<QString> present(names.cbegin(), names.cend());
    QStringList kept;
    QSet<QString> keptSet;
    for (const QString &name : saved) {
        if (present.contains(name) && !keptSet.contains(name)) {
            kept.append(name);
            keptSet.insert(name);
        }
    }
    QStringList result;
    result.reserve(names.size());
    for (const QString &name : names) {
        if (!keptSet.contains(name))
            result.append(name);
    }
    return result + kept;
}

void SidebarLayout::placeNote(const QString &name, const std::optional<QString> &from,
                              const std::optional<QString> &to, const std::optional<QString> &before)
{
    // The removal from the source happens before the target is read, so when from and to are the
    // same folder the copied target already lacks the name.
    const auto source = noteOrder.find(key(from));
    if (source != noteOrder.end())
        source->removeAll(name);
    QStringList target = noteOrder.value(key(to));
    // This also drops a copy of the name that is already in the target when it differs from the
    // source.
    target.removeAll(name);
    // A before that is absent, or not in the target, appends the name. Example: target [a, b, c]
    // with x before b gives [a, x, b, c]; with before z it gives [a, b, c, x].
    const qsizetype position = before ? target.indexOf(*before) : -1;
    target.insert(position >= 0 ? position : target.size(), name);
    // This creates the target folder's entry if it had none.
    noteOrder.insert(key(to), target);
}

void SidebarLayout::renameNote(const QString &oldName, const QString &newName, const std::optional<QString> &folder)
{
    const auto list = noteOrder.find(key(folder));
    if (list == noteOrder.end())
        return;
    // Only the first occurrence is renamed. A folder or note that has no saved entry is left
    // alone, since its fallback order needs no update.
    const qsizetype index = list->indexOf(oldName);
    if (index >= 0)
        (*list)[index] = newName;
}

void SidebarLayout::removeNote(const QString &name, const std::optional<QString> &folder)
{
    // A missing folder key is a no-op; an entry emptied here stays in the map as an empty list.
    const auto list = noteOrder.find(key(folder));
    if (list != noteOrder.end())
        list->removeAll(name);
}

void SidebarLayout::renameFolder(const QString &oldName, const QString &newName)
{
    // std::replace renames every occurrence and keeps each one's position in the list.
    std::replace(folderOrder.begin(), folderOrder.end(), oldName, newName);
    std::replace(collapsedFolders.begin(), collapsedFolders.end(), oldName, newName);
    if (folderColors.contains(oldName))
        folderColors.insert(newName, folderColors.take(oldName));
    if (noteOrder.contains(oldName))
        noteOrder.insert(newName, noteOrder.take(oldName));
}

void SidebarLayout::removeFolder(const QString &name)
{
    // This clears every trace of the folder from all four members.
    folderOrder.removeAll(name);
    collapsedFolders.removeAll(name);
    folderColors.remove(name);
    noteOrder.remove(name);
}

QByteArray SidebarLayout::toJson() const
{
    // QJsonObject keeps its keys sorted, which gives the file its stable key order.
    QJsonObject colors;
    for (auto it = folderColors.cbegin(); it != folderColors.cend(); ++it)
        colors.insert(it.key(), it.value().rawValue());
    QJsonObject notes;
    for (auto it = noteOrder.cbegin(); it != noteOrder.cend(); ++it)
        notes.insert(it.key(), jsonArray(it.value()));
    QJsonObject root;
    root.insert(collapsedFoldersKey, jsonArray(collapsedFolders));
    root.insert(folderColorsKey, colors);
    root.insert(folderOrderKey, jsonArray(folderOrder));
    root.insert(noteOrderKey, notes);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SidebarLayout SidebarLayout::fromJson(QByteArrayView json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    // A root that is not an object, such as an array or a scalar, also gives the empty layout.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject root = document.object();
    // A missing key and an explicit null both mean "empty"; anything else must have the shape.
    const auto absent = [&root](const QString &key) {
        const QJsonValue value = root.value(key);
        return value.isUndefined() || value.isNull();
    };

    SidebarLayout layout;
    // Pairs of key and member pointers let both string-list members share one decoding path. A bad
    // list returns the empty layout and discards whatever was already decoded.
    for (const auto &[key, list] : {std::pair{&folderOrderKey, &layout.folderOrder},
                                    std::pair{&collapsedFoldersKey, &layout.collapsedFolders}}) {
        if (absent(*key))
            continue;
        std::optional<QStringList> values = stringList(root.value(*key));
        if (!values)
            return {};
        *list = *std::move(values);
    }
    if (!absent(folderColorsKey)) {
        const QJsonValue value = root.value(folderColorsKey);
        if (!value.isObject())
            return {};
        const QJsonObject colors = value.toObject();
        for (auto it = colors.constBegin(); it != colors.constEnd(); ++it) {
            // A colour that is not a string, or a raw value that fromRawValue() rejects, fails the
            // whole layout.
            const std::optional<FolderColor> color =
                it.value().isString() ? FolderColor::fromRawValue(it.value().toString()) : std::nullopt;
            if (!color)
                return {};
            layout.folderColors.insert(it.key(), *color);
        }
    }
    if (!absent(noteOrderKey)) {
        const QJsonValue value = root.value(noteOrderKey);
        if (!value.isObject())
            return {};
        const QJsonObject notes = value.toObject();
        // Each folder's entry must be an array of strings; empty arrays are kept as entries.
        for (auto it = notes.constBegin(); it != notes.constEnd(); ++it) {
            std::optional<QStringList> names = stringList(it.value());
            if (!names)
                return {};
            layout.noteOrder.insert(it.key(), *std::move(names));
        }
    }
    return layout;
}
