/*
 * Finds each listed file's known note by path through a hash of the known URLs, collects the files
 * unknown or changed, then reports the known paths no listed file matched.
 */
#include "NoteListingChanges.h"

#include <QHash>

namespace {

bool sameVersion(const NoteListingChanges::Known &known, const NoteFileInfo &listed)
{
    // Known keeps only the nanoseconds beyond the millisecond, so the listed value is reduced the
    // same way; a listing without them compares as zero.
    const qint32 createdNanoseconds = listed.createdNanoseconds
        ? NoteFileStamp::nanosecondsBeyondMillisecond(*listed.createdNanoseconds)
        : 0;
    return known.stamp.isValid() && known.stamp == listed.stamp && known.created == listed.created
        && known.createdNanoseconds == createdNanoseconds;
}

} // namespace

NoteListingChanges NoteListingChanges::between(const QList<Known> &known, const QList<NoteFileInfo> &listed)
{
    QHash<QStringView, qsizetype> knownAt;
    knownAt.reserve(known.size());
    // The first of two notes with one path wins, as the model's own path index has it.
    for (qsizetype i = known.size() - 1; i >= 0; --i)
        knownAt.insert(known[i].url, i);
    std::vector<bool> seen(size_t(known.size()), false);

    NoteListingChanges changes;
    for (const NoteFileInfo &info : listed) {
        if (info.folder)
            changes.foldersWithNotes.insert(*info.folder);
        const auto found = knownAt.constFind(info.url);
        if (found == knownAt.cend()) {
            changes.listedChanged.append(info);
            continue;
        }
        seen[size_t(*found)] = true;
        if (!sameVersion(known[*found], info))
            changes.listedChanged.append(info);
    }
    for (qsizetype i = 0; i < known.size(); ++i) {
        // The hash check passes only the first of duplicate paths, so a later duplicate is never
        // reported as unlisted.
        if (!seen[size_t(i)] && knownAt.value(known[i].url) == i)
            changes.unlisted.append(known[i].url);
    }
    return changes;
}
