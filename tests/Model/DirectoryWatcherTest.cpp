/*
 * Checks that DirectoryWatcher emits directoryChanged with the path of the watched directory whose
 * contents changed, and never with a path it was not told about. The fixture builds a temporary
 * Note folder holding a.md and a nested Lavoro folder, then watches both. Each test takes a
 * QSignalSpy on the signal, makes a change on disk, and polls the spy with waitForChange. It then
 * uses reported to check that the other directory got no report. Watching is per directory, so a
 * change inside Lavoro must not be reported for Note.
 */
#include "Model/DirectoryWatcher.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Waits (bounded) for a change report about the given directory.
bool waitForChange(QSignalSpy &spy, const QString &directory)
{
    // There are at most 20 rounds. Each round first scans every report already caught, then waits
    // up to 250 ms for another. Timeouts in the first nine rounds are tolerated, so a slow first
    // event still gets in. After that, one quiet wait ends the search, which caps the worst case
    // near 5 s.
    for (int attempt = 0; attempt < 20; ++attempt) {
        for (const QList<QVariant> &report : std::as_const(spy)) {
            if (report.at(0).toString() == directory)
                return true;
        }
        if (!spy.wait(250) && attempt > 8)
            break;
    }
    return false;
}

// This does not wait, so it only sees reports already delivered. The tests call it after a
// successful waitForChange on the other directory.
bool reported(const QSignalSpy &spy, const QString &directory)
{
    return std::any_of(spy.begin(), spy.end(),
                       [&](const QList<QVariant> &report) { return report.at(0).toString() == directory; });
}

class DirectoryWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The folder is nested inside notes, so these tests also show that a change in the child
        // is not reported as a change in the parent.
        notes = m_dir.path() + QStringLiteral("/Note");
        folder = notes + QStringLiteral("/Lavoro");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(TestSupport::writeFile(notes + QStringLiteral("/a.md"), "uno\n"));
        ASSERT_TRUE(watcher.isValid());
        // setDirectories returns the directories it actually watches, so comparing the result
        // confirms that both watches took.
        ASSERT_EQ(watcher.setDirectories({notes, folder}), (QStringList{notes, folder}));
    }

    QTemporaryDir m_dir;
    QString notes;
    QString folder;
    DirectoryWatcher watcher;
};

} // namespace

TEST_F(DirectoryWatcherTest, ReportsEveryKindOfOutsideChange)
{
    const QString note = notes + QStringLiteral("/a.md");
    // The temporary file sits in the same directory, so the rename replaces the note in one step
    // rather than writing into it.
    const QString temporary = notes + QStringLiteral("/.a.md.tmp");
    struct Step
    {
        const char *name;
        std::function<bool()> change;
    };
    const Step steps[] = {
        {"append in place",
         [&] {
             QFile file(note);
             return file.open(QIODevice::Append) && file.write("due\n") == 4;
         }},
        {"replace by rename",
         [&] { return TestSupport::writeFile(temporary, "nuovo\n") && ::rename(QFile::encodeName(temporary), QFile::encodeName(note)) == 0; }},
        {"create", [&] { return TestSupport::writeFile(notes + QStringLiteral("/b.txt"), "b"); }},
        {"delete", [&] { return QFile::remove(notes + QStringLiteral("/b.txt")); }},
        {"sub-folder appears", [&] { return QDir(notes).mkdir(QStringLiteral("Nuova cartella")); }},
        {"permissions", [&] { return QFile::setPermissions(note, QFile::ReadOwner | QFile::WriteOwner); }},
    };
    // The steps run in order and depend on each other: "delete" removes the b.txt that "create"
    // made. A fresh spy per step keeps one step's report from counting for the next.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QSignalSpy spy(&watcher, &DirectoryWatcher::directoryChanged);
        ASSERT_TRUE(step.change());
        EXPECT_TRUE(waitForChange(spy, notes));
        EXPECT_FALSE(reported(spy, folder));
    }
}

TEST_F(DirectoryWatcherTest, ReportsTheNoteFolderWhereTheChangeHappened)
{
    QSignalSpy spy(&watcher, &DirectoryWatcher::directoryChanged);
    ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/c.md"), "c"));
    EXPECT_TRUE(waitForChange(spy, folder));
    EXPECT_FALSE(reported(spy, notes));
}

TEST_F(DirectoryWatcherTest, ReadingIsNoChange)
{
    QSignalSpy spy(&watcher, &DirectoryWatcher::directoryChanged);
    EXPECT_EQ(TestSupport::readFile(notes + QStringLiteral("/a.md")), QByteArray("uno\n"));
    // Events of one descriptor arrive in order: once the marker's is in, a read would have been
    // reported before it.
    ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/marker"), "m"));
    ASSERT_TRUE(waitForChange(spy, folder));
    EXPECT_FALSE(reported(spy, notes));
}

TEST_F(DirectoryWatcherTest, WatchesAreCountedAndReplacedWithoutGaps)
{
    // One extra reference outlives the list's own.
    ASSERT_TRUE(watcher.addDirectory(folder));
    // Two references were taken on folder, and the new list drops only one, so folder stays
    // watched. The returned list still names only notes.
    EXPECT_EQ(watcher.setDirectories({notes}), QStringList{notes});
    EXPECT_EQ(watcher.directories().size(), 2);
    // This drops the last reference, so the watch on folder ends.
    watcher.removeDirectory(folder);
    EXPECT_EQ(watcher.directories(), QStringList{notes});

    QSignalSpy spy(&watcher, &DirectoryWatcher::directoryChanged);
    ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/ignorata.md"), "x"));
    // The marker in notes gives the test a report to wait for before it checks that the write in
    // folder went unreported.
    ASSERT_TRUE(TestSupport::writeFile(notes + QStringLiteral("/marker.md"), "m"));
    ASSERT_TRUE(waitForChange(spy, notes));
    EXPECT_FALSE(reported(spy, folder));
}

TEST_F(DirectoryWatcherTest, MissingPathsAndFilesCannotBeWatched)
{
    EXPECT_FALSE(watcher.addDirectory(notes + QStringLiteral("/manca")));
    EXPECT_FALSE(watcher.addDirectory(notes + QStringLiteral("/a.md")));
    // A missing path is left out of the returned list while the valid one is kept.
    EXPECT_EQ(watcher.setDirectories({notes + QStringLiteral("/manca"), folder}), QStringList{folder});
}

TEST_F(DirectoryWatcherTest, ADeletedFolderIsReportedAndCanBeWatchedAgain)
{
    QSignalSpy spy(&watcher, &DirectoryWatcher::directoryChanged);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_TRUE(waitForChange(spy, folder));
    // The kernel ends the watch a moment later.
    for (int i = 0; i < 20 && watcher.directories().contains(folder); ++i)
        spy.wait(50);
    // The polling loop above allows up to 20 × 50 ms for the removed folder to drop out of
    // directories().
    EXPECT_EQ(watcher.directories(), QStringList{notes});

    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(watcher.setDirectories({notes, folder}), (QStringList{notes, folder}));
    // Clearing keeps the earlier deletion report from satisfying the wait below.
    spy.clear();
    ASSERT_TRUE(TestSupport::writeFile(folder + QStringLiteral("/d.md"), "d"));
    EXPECT_TRUE(waitForChange(spy, folder));
}
