/*
 * Exercises NoteListingChanges::between. It compares the notes the model already knows with a
 * fresh listing and reports three things: the listed notes that are new or differ, the known urls
 * no longer listed, and the folders that hold listed notes. The helpers build a listing entry and
 * its matching Known entry from a url and nanosecond times. Each case can then differ from its
 * known twin in exactly one field.
 */
#include "QuilloryCore/Files/NoteListingChanges.h"

#include <gtest/gtest.h>

namespace {

// The stamp's second value is the url's hash with its low bit forced to 1, so it is never zero and
// it depends on the url. Both dates are derived from the same nanosecond counts that the stamp and
// createdNanoseconds hold.
NoteFileInfo listed(const QString &url, qint64 modified, qint64 created, std::optional<QString> folder = {})
{
    NoteFileInfo info;
    info.url = url;
    info.stamp = NoteFileStamp{1, quint64(qHash(url)) | 1, 10, modified};
    info.createdNanoseconds = created;
    info.created = NoteFileStamp::dateFromNanoseconds(created);
    info.modified = NoteFileStamp::dateFromNanoseconds(modified);
    info.folder = std::move(folder);
    return info;
}

// Reduces a listed entry to what the model remembers: the url, the stamp, the creation date and
// the part of the creation time finer than a millisecond. It dereferences createdNanoseconds, so
// the entry must have one, as every listed() entry does.
NoteListingChanges::Known known(const NoteFileInfo &info)
{
    return {info.url, info.stamp, info.created, NoteFileStamp::nanosecondsBeyondMillisecond(*info.createdNanoseconds)};
}

QStringList urls(const QList<NoteFileInfo> &infos)
{
    QStringList result;
    for (const NoteFileInfo &info : infos)
        result.append(info.url);
    return result;
}

} // namespace

TEST(NoteListingChangesTest, ReportsOnlyWhatDiffersFromTheKnownNotes)
{
    const NoteFileInfo same = listed(QStringLiteral("/n/Uguale.md"), 5'000'000'123, 1'000'000'007, QStringLiteral("A"));
    const NoteFileInfo saved = listed(QStringLiteral("/n/Salvata.md"), 6'000'000'000, 1'000'000'000);
    NoteFileInfo savedBefore = saved;
    // A one-nanosecond shift in the stored modification time is enough for the note to count as
    // changed.
    savedBefore.stamp.modifiedNanoseconds -= 1;
    const NoteFileInfo recreated = listed(QStringLiteral("/n/Data.md"), 7'000'000'000, 2'000'000'001);
    NoteFileInfo createdBefore = recreated;
    // Both creation times fall in the same millisecond and differ by one nanosecond (2'000'000'001
    // against 2'000'000'000). The change shows only in the sub-millisecond part that Known keeps.
    createdBefore.createdNanoseconds = 2'000'000'000;
    const NoteFileInfo unstamped = listed(QStringLiteral("/n/Senza.md"), 8'000'000'000, 1);
    NoteListingChanges::Known unstampedKnown = known(unstamped);
    // A known note with an empty stamp is reported as changed, although every other field matches.
    unstampedKnown.stamp = {};
    const NoteFileInfo added = listed(QStringLiteral("/n/Nuova.md"), 9'000'000'000, 1, QStringLiteral("B"));
    const NoteFileInfo gone = listed(QStringLiteral("/n/Via.md"), 1, 1);

    // The second known note with the same path is the model's shadow of the first.
    const QList<NoteListingChanges::Known> knownNotes{known(same),          known(savedBefore), known(createdBefore),
                                                      unstampedKnown,       known(gone),        known(gone)};
    const NoteListingChanges changes =
        NoteListingChanges::between(knownNotes, {same, saved, recreated, unstamped, added});

    // Changed notes come out in listing order, and the unchanged note "same" is left out.
    EXPECT_EQ(urls(changes.listedChanged), (QStringList{saved.url, recreated.url, unstamped.url, added.url}));
    // "gone" is known twice but reported once.
    EXPECT_EQ(changes.unlisted, QStringList{gone.url});
    // Folders come from every listed note, changed or not: "A" belongs only to the unchanged note.
    EXPECT_EQ(changes.foldersWithNotes, (QSet<QString>{QStringLiteral("A"), QStringLiteral("B")}));

    const NoteListingChanges none = NoteListingChanges::between({known(same)}, {same});
    EXPECT_TRUE(none.listedChanged.isEmpty());
    EXPECT_TRUE(none.unlisted.isEmpty());
}
