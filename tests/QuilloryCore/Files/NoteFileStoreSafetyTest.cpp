/*
 * Checks three safety promises of NoteFileStore against real files in a temporary home: moving
 * notes and folders into the freedesktop Trash under XDG_DATA_HOME, removing only stale save
 * files, and copying a note beside itself under a free name. Each test gets a fresh fixture whose
 * store is rooted at the home's notes folder. setModified and entries let a test backdate files
 * and then check exactly what is left on disk. WorkingDirectory moves the process into an empty
 * folder, so a test can prove that no stray relative path was written.
 */
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/NoteFileSystem.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The store is declared after home, so it is built from a notes path that already exists.
class NoteFileStoreSafetyTest : public ::testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    NoteFileStore store{home.notesPath()};

    QString notePath(const QString &relative) const { return home.notesPath() + u'/' + relative; }

    // Sets only the modification time and leaves the access time as it is (UTIME_OMIT). For
    // example, 1500 ms becomes {1 s, 500000000 ns}. AT_SYMLINK_NOFOLLOW stamps a link itself
    // rather than its target.
    static void setModified(const QString &path, const QDateTime &when)
    {
        const qint64 ms = when.toMSecsSinceEpoch();
        const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Lists hidden and system entries as well, sorted by name, so an empty result shows the folder
    // really holds nothing.
    QStringList entries(const QString &relative = {}) const
    {
        return QDir(notePath(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
    }
};

// Runs the rest of a test in a fresh working directory, and goes back afterwards.
class WorkingDirectory final
{
public:
    // m_dir is declared first, so the temporary folder exists before setCurrent switches to it.
    WorkingDirectory()
        : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    // The destructor body runs before m_dir is destroyed, so the process leaves the folder before
    // it is deleted.
    ~WorkingDirectory() { QDir::setCurrent(m_old); }
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

} // namespace

TEST_F(NoteFileStoreSafetyTest, TrashIsTheFreedesktopTrashOfTheDataHomeAndNothingLandsInTheWorkingDirectory)
{
    const WorkingDirectory cwd;
    // A new user's data folder does not exist yet: the Trash must still not end up relative
    // to the working directory.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // Points the data home at a path that does not exist yet, so moveToTrash has to create the
    // Trash folders itself.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/nuovo/.local/share")));
    // Puts back the previous value even when an ASSERT ends the test early.
    const auto restore = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
    ASSERT_TRUE(writeFile(notePath(QStringLiteral("Spesa.md")), "latte"));
    ASSERT_TRUE(QDir(home.notesPath()).mkpath(QStringLiteral("Vecchie/dentro")));
    ASSERT_TRUE(store.moveToTrash(notePath(QStringLiteral("Spesa.md"))).hasValue());
    ASSERT_TRUE(store.moveToTrash(notePath(QStringLiteral("Vecchie"))).hasValue());

    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    EXPECT_EQ(readFile(trash + QStringLiteral("/files/Spesa.md")), QByteArray("latte"));
    EXPECT_TRUE(QFileInfo(trash + QStringLiteral("/files/Vecchie/dentro")).isDir());
    const QByteArray info = readFile(trash + QStringLiteral("/info/Spesa.md.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.constData();
    EXPECT_TRUE(info.contains("Spesa.md\nDeletionDate=")) << info.constData();
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/Vecchie.trashinfo")));
    // Both the file and the folder (with its subfolder) left the notes folder; the working
    // directory stays empty too.
    EXPECT_EQ(entries(), QStringList());
    EXPECT_EQ(cwd.entries(), QStringList());

    // The note is already in the Trash, so a second move must fail with the Italian "does not
    // exist" text.
    const auto missing = store.moveToTrash(notePath(QStringLiteral("Spesa.md")));
    ASSERT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error().description(), QStringLiteral("Il file o la cartella non esiste."));
}

TEST_F(NoteFileStoreSafetyTest, OnlyOurOwnSaveFilesOlderThanTheCutoffAreRemoved)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const struct
    {
        const char *name;
        int ageSeconds;
        bool removed;
    } cases[] = {
        {".quillory-save-1a2b3c", 61, true},
        {".quillory-save-old", 3600, true},
        {"Cartella/.quillory-save-9f", 120, true},
        {".quillory-save-fresh", 5, false},
        {".quillory-saved-by-someone", 3600, false},
        {".hidden.md", 3600, false},
        {"quillory-save-1", 3600, false},
        {"Nota.md", 3600, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeFile(notePath(QString::fromLatin1(c.name)), "x"));
        setModified(notePath(QString::fromLatin1(c.name)), now.addSecs(-c.ageSeconds));
    }
    // The cutoff is 60 s ago, so ages of 61, 3600 and 120 s are old enough, while 5 s is not. Only
    // names that begin exactly with ".quillory-save-" count, in the notes folder or one folder
    // down, which gives a count of 3.
    EXPECT_EQ(store.removeStaleSaveFiles(now.addSecs(-60)), 3);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(notePath(QString::fromLatin1(c.name))), !c.removed) << c.name;
}

TEST_F(NoteFileStoreSafetyTest, ACopyBesideANoteKeepsItsBytesAndTakesTheNextFreeName)
{
    // Arbitrary bytes including a zero byte, so any text decoding or re-encoding of the copy would
    // show.
    ASSERT_TRUE(writeFile(notePath(QStringLiteral("Lavoro/Piano.txt")), QByteArray("\xFF\xFE" "a\0", 4)));
    const auto first = store.copyBeside(notePath(QStringLiteral("Lavoro/Piano.txt")), QStringLiteral("Piano (copia)"));
    const auto second = store.copyBeside(notePath(QStringLiteral("Lavoro/Piano.txt")), QStringLiteral("Piano (copia)"));
    ASSERT_TRUE(first.hasValue());
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(*first, notePath(QStringLiteral("Lavoro/Piano (copia).txt")));
    // The first name is taken, so the second copy gets " 2" placed before the kept extension.
    EXPECT_EQ(*second, notePath(QStringLiteral("Lavoro/Piano (copia) 2.txt")));
    EXPECT_EQ(readFile(*second), QByteArray("\xFF\xFE" "a\0", 4));
    // The copy keeps the source's modification date as well as its bytes.
    EXPECT_EQ(store.info(*first)->modified, store.info(notePath(QStringLiteral("Lavoro/Piano.txt")))->modified);
}
