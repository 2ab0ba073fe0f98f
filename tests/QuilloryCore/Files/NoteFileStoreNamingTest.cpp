/*
 * Tests how NoteFileStore turns typed titles into file and folder names, and how each operation
 * that creates, renames, moves, converts, imports or deletes picks a free name by adding " 2", "
 * 3" and so on instead of replacing anything. Each fixture test runs in a
 * TestSupport::TemporaryHome whose notes folder backs the store. Results are checked as paths
 * relative to that folder. Failures are checked through the error kind, errno or Italian
 * description.
 */
#include "QuilloryCore/Files/NoteFileName.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

class NoteFileStoreNamingTest : public ::testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    // Declared after home, so the notes folder path exists when the store is built; swapping the
    // two members would build the store first.
    NoteFileStore store{home.notesPath()};

    QString notePath(const QString &relative) const { return home.notesPath() + u'/' + relative; }
    // An ASSERT in this void helper returns only from the helper, so the calling test goes on
    // after a failed write.
    void makeNote(const QString &relative, const QByteArray &bytes = "x") { ASSERT_TRUE(writeFile(notePath(relative), bytes)); }
    QString name(const QString &path) const { return QDir(home.notesPath()).relativeFilePath(path); }
    QStringList entries(const QString &relative = {}) const
    {
        // Hidden and system entries are listed too, so dot files and dangling links also show;
        // results are sorted by name.
        return QDir(notePath(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                  QDir::Name);
    }
    // Creates a markdown note with body "body" and returns its path relative to the notes folder.
    // If creation fails, it records a test failure and returns an empty string.
    QString create(const QString &title, const std::optional<QString> &folder = std::nullopt)
    {
        const auto path = store.createNote(title, NoteFormat::markdown, QStringLiteral("body"), folder);
        EXPECT_TRUE(path.hasValue()) << title.toStdString();
        return path ? name(*path) : QString();
    }
    static qint64 inode(const QString &path)
    {
        struct stat status;
        // lstat does not follow links; -1 means the path could not be read. Used to show that a
        // folder was renamed in place rather than copied.
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_ino) : -1;
    }
};

// The value of a store result, or a failure naming the store's reason and an empty value.
template<typename T>
T must(Expected<T, NoteFileStoreFailure> result)
{
    // On failure, the store's description goes into the test output and a default T is returned,
    // so the test can go on.
    if (!result) {
        ADD_FAILURE() << result.error().description().toStdString();
        return T();
    }
    return std::move(result).value();
}

QString repeated(const QString &unit, int count)
{
    return unit.repeated(count);
}

} // namespace

TEST(SanitizedTitle, TurnsTypedTextIntoASafeName)
{
    const QString a120 = repeated(QStringLiteral("a"), 120);
    const QString combined = repeated(QStringLiteral("e\u0301"), 120);
    // The cases show the order of steps: separators and controls become "-" before spaces are
    // trimmed, and leading dots go after the trim, so ". title" keeps its space. The limit is 120
    // characters, counted as user-perceived ones. Trace of the last case: ". .." plus 130 d loses
    // the first dot, is cut to " .." plus 117 d, is trimmed to ".." plus 117 d, then loses the
    // dots, leaving 117 d.
    const struct
    {
        const char *label;
        QString title;
        QString expected;
    } cases[] = {
        {"separators", QStringLiteral("a/b:c\\d"), QStringLiteral("a-b-c-d")},
        {"tab and newline inside", QStringLiteral("a\tb\nc"), QStringLiteral("a-b-c")},
        {"surrounding spaces", QStringLiteral("  title  "), QStringLiteral("title")},
        {"three leading dots", QStringLiteral("...title"), QStringLiteral("title")},
        {"dot then space", QStringLiteral(". title"), QStringLiteral(" title")},
        {"dots only", QStringLiteral("..."), QString()},
        {"replacement before trimming", QStringLiteral("\ttitle\n"), QStringLiteral("-title-")},
        {"zero-width joiner", QStringLiteral("👨\u200D👩"), QStringLiteral("👨-👩")},
        {"other newlines and controls", QStringLiteral("a\u2028b\u0085c\u0000d\u007Fe\uFEFF"), QStringLiteral("a-b-c-d-e-")},
        {"lone surrogate", QString(QChar(0xD800)) + u'x', QStringLiteral("-x")},
        {"121 letters", repeated(QStringLiteral("a"), 121), a120},
        {"space at the 120th character", repeated(QStringLiteral("b"), 119) + u' ' + repeated(QStringLiteral("c"), 10),
         repeated(QStringLiteral("b"), 119)},
        {"120 characters of combining marks", combined, combined},
        {"flags count as one character each", repeated(QStringLiteral("🇮🇹"), 121), repeated(QStringLiteral("🇮🇹"), 120)},
        // Cut long, the dots behind the leading space would start the name: a hidden file.
        {"dot, space, dots and a long title", QStringLiteral(". ..") + repeated(QStringLiteral("d"), 130),
         repeated(QStringLiteral("d"), 117)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteFileStore::sanitizedTitle(c.title), c.expected) << c.label;
}

TEST(SanitizedTitle, StaysLinearOnAHugeSingleCharacter)
{
    // One base letter with a million combining marks is one character: nothing is cut.
    const QString huge = u'a' + repeated(QStringLiteral("\u0301"), 1'000'000) + QStringLiteral("b");
    // Equal sizes mean nothing was cut or replaced, even though the single character is over a
    // million code units long.
    EXPECT_EQ(NoteFileStore::sanitizedTitle(huge).size(), huge.size());
}

TEST_F(NoteFileStoreNamingTest, CreatingNumbersTakenNamesAndReusesFreedOnes)
{
    EXPECT_EQ(create(QStringLiteral("Idea")), QStringLiteral("Idea.md"));
    EXPECT_EQ(create(QStringLiteral("Idea")), QStringLiteral("Idea 2.md"));
    EXPECT_EQ(create(QStringLiteral("Idea")), QStringLiteral("Idea 3.md"));
    ASSERT_TRUE(QFile::remove(notePath("Idea 2.md")));
    // A freed number is reused: the lowest free one wins.
    EXPECT_EQ(create(QStringLiteral("Idea")), QStringLiteral("Idea 2.md"));
    // "..." sanitizes to nothing, so the default title is used.
    EXPECT_EQ(create(QStringLiteral("...")), QStringLiteral("Senza titolo.md"));
    // Trace: "../.." becomes "..-.." once the separator is replaced, and losing the leading dots
    // leaves "-..", so the file is "-.." plus ".md".
    EXPECT_EQ(create(QStringLiteral("../..")), QStringLiteral("-...md"));
    EXPECT_EQ(create(QStringLiteral("a/b")), QStringLiteral("a-b.md"));
    // A folder or a dangling link at the name is as taken as a file.
    QDir(home.notesPath()).mkdir(QStringLiteral("Dir.md"));
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(notePath("Link.md")).constData()), 0);
    // A folder and a dangling link each make their name taken, so both get numbered.
    EXPECT_EQ(create(QStringLiteral("Dir")), QStringLiteral("Dir 2.md"));
    EXPECT_EQ(create(QStringLiteral("Link")), QStringLiteral("Link 2.md"));
    EXPECT_EQ(readFile(notePath("Idea.md")), QByteArray("body"));
}

TEST_F(NoteFileStoreNamingTest, CreatingInAFolderNeedsTheFolder)
{
    QDir(home.notesPath()).mkdir(QStringLiteral("Work"));
    EXPECT_EQ(create(QStringLiteral("Plan"), QStringLiteral("Work")), QStringLiteral("Work/Plan.md"));

    // The folder does not exist, so creation fails; the message names the file with the plain-text
    // extension.
    const auto missing = store.createNote(QStringLiteral("Plan"), NoteFormat::plain, {}, QStringLiteral("Gone"));
    ASSERT_FALSE(missing.hasValue());
    EXPECT_EQ(missing.error().description(), QStringLiteral("Impossibile creare «Plan.txt»."));
    EXPECT_TRUE(store.createNote(QStringLiteral("x"), NoteFormat::plain, {}, QStringLiteral("../escape"))
                    .error()
                    .is(NoteStoreError::invalidName));
    // A refused folder leaves nothing named "escape" in the home folder.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/escape")));
}

TEST_F(NoteFileStoreNamingTest, LongNamesAreCutToFitTheFileSystemAtCharacterBoundaries)
{
    // 120 characters of four UTF-8 bytes each: 480 bytes, far over the 255-byte limit.
    const QString emoji = repeated(QStringLiteral("😀"), 120);
    const QString first = create(emoji);
    const QString second = create(emoji);
    ASSERT_FALSE(first.isEmpty());
    // 255 bytes is the limit on one file name's UTF-8 length.
    EXPECT_LE(first.toUtf8().size(), 255);
    EXPECT_LE(second.toUtf8().size(), 255);
    EXPECT_TRUE(first.endsWith(QStringLiteral("😀.md")));
    // The second name must also fit with " 2" added, so its base is cut further, still at whole
    // emoji.
    EXPECT_TRUE(second.endsWith(QStringLiteral("😀 2.md")));

    // 100 two-byte letters and 100 x make 300 bytes; the cut falls among the x, so every é and at
    // least one x stay.
    const QString name300 = repeated(QStringLiteral("é"), 100) + repeated(QStringLiteral("x"), 100);
    const QString cut = create(name300);
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.startsWith(repeated(QStringLiteral("é"), 100) + u'x'));

    // One character of 401 bytes fits no name: refused, never cut to a hidden ".md".
    const QString giant = u'a' + repeated(QStringLiteral("\u0301"), 200);
    const auto refused = store.createNote(giant, NoteFormat::markdown, {}, std::nullopt);
    ASSERT_FALSE(refused.hasValue());
    // 'a' with 200 combining marks is 401 bytes and cannot be cut, so creation is refused and
    // rename reports the name as too long.
    EXPECT_TRUE(refused.error().is(NoteStoreError::creationFailed));
    makeNote(QStringLiteral("short.md"));
    EXPECT_EQ(store.rename(notePath("short.md"), giant).error().description(), QStringLiteral("Il nome è troppo lungo."));
    // The refused rename leaves the file where it was.
    EXPECT_TRUE(QFileInfo::exists(notePath("short.md")));

    // A character of several code points (skin tone, flag, combining marks) is never split.
    for (const QString &cluster : {QStringLiteral("👍🏽"), QStringLiteral("🇮🇹"), QStringLiteral("e\u0301\u0302\u0303")}) {
        // chopped(3) strips ".md"; the base must be whole repeats of the cluster.
        const QString base = create(repeated(cluster, 100)).chopped(3);
        EXPECT_FALSE(base.isEmpty());
        EXPECT_EQ(base, repeated(cluster, int(base.size() / cluster.size())));
        EXPECT_LE(base.toUtf8().size() + 3, 255);
    }

    // Qt's segmenter finds a boundary inside the pair of an emoji modifier that follows marks at
    // the start; a cut there left a lone surrogate, and a number made the name 257 bytes long.
    const QString marks = QString::fromUcs4(U"\U0001F3FD\u0A3E\u0A70\u0A4D");
    const QString tangut = QString::fromUcs4(U"\u0A2A\u0A4D\U00018018\u0A3C\uFFFD\U0001F600");
    for (const QString &title : {marks + repeated(tangut, 30), repeated(tangut, 30) + marks}) {
        for (const int number : {1, 2, 664'039}) {
            const QString candidate = NoteFileName::candidate(NoteFileStore::sanitizedTitle(title), number, QStringLiteral("md"));
            // Each candidate, numbered or not, must fit in 255 bytes. It must also come back
            // unchanged through UTF-8, which fails if it holds a lone surrogate.
            EXPECT_LE(candidate.toUtf8().size(), 255) << number;
            EXPECT_EQ(QString::fromUtf8(candidate.toUtf8()), candidate) << "a lone surrogate in the name";
        }
    }
}

TEST_F(NoteFileStoreNamingTest, RenamingKeepsOwnNameChangesCaseAndNeverOverwrites)
{
    makeNote(QStringLiteral("Note.MD"), "mine");
    const QString note = notePath("Note.MD");

    // Renaming to the note's own title returns the same path and touches nothing.
    EXPECT_EQ(must(store.rename(note, QStringLiteral("Note"))), note);
    const auto lower = store.rename(note, QStringLiteral("note"));
    ASSERT_TRUE(lower.hasValue());
    EXPECT_EQ(name(*lower), QStringLiteral("note.MD"));
    // A change of case only renames the file itself and keeps its ".MD" extension; just one entry
    // remains.
    EXPECT_EQ(entries(), QStringList({"note.MD"}));

    // "Other" next to an existing "other.MD" that is a different file: never replaced.
    makeNote(QStringLiteral("Other.MD"), "other");
    makeNote(QStringLiteral("other.MD"), "different");
    // Both files exist side by side, so the rename is numbered and the other file keeps its bytes.
    const auto renamed = store.rename(notePath("Other.MD"), QStringLiteral("other"));
    ASSERT_TRUE(renamed.hasValue());
    EXPECT_EQ(name(*renamed), QStringLiteral("other 2.MD"));
    EXPECT_EQ(readFile(notePath("other.MD")), QByteArray("different"));

    // Empty and dot-only titles are refused, and the note keeps its content.
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("..."), QStringLiteral(" . ")})
        EXPECT_TRUE(store.rename(*lower, bad).error().is(NoteStoreError::invalidName));
    EXPECT_EQ(readFile(*lower), QByteArray("mine"));
}

TEST_F(NoteFileStoreNamingTest, RenamingCollidesOnlyWithinTheSameFolder)
{
    makeNote(QStringLiteral("Work/a.md"));
    makeNote(QStringLiteral("Work/taken.md"));
    makeNote(QStringLiteral("free.md"));
    EXPECT_EQ(name(must(store.rename(notePath("Work/a.md"), QStringLiteral("taken")))), QStringLiteral("Work/taken 2.md"));
    // "free.md" at the top level does not clash with a name inside Work.
    EXPECT_EQ(name(must(store.rename(notePath("Work/taken 2.md"), QStringLiteral("free")))), QStringLiteral("Work/free.md"));
    // A source that does not exist reports ENOENT.
    EXPECT_TRUE(store.rename(notePath("Work/none.md"), QStringLiteral("x")).error().isErrno(ENOENT));
}

TEST_F(NoteFileStoreNamingTest, ChangingFormatRenamesOnlyTheExtension)
{
    makeNote(QStringLiteral("server.log"), "log bytes");
    makeNote(QStringLiteral("server.md"));
    // A .log file already counts as plain text, so asking for plain keeps its path.
    EXPECT_EQ(must(store.changeFormat(notePath("server.log"), NoteFormat::plain)), notePath("server.log"));
    const auto converted = store.changeFormat(notePath("server.log"), NoteFormat::markdown);
    ASSERT_TRUE(converted.hasValue());
    // Only the extension changes, but server.md is taken, so the file becomes "server 2.md" with
    // its bytes kept.
    EXPECT_EQ(name(*converted), QStringLiteral("server 2.md"));
    EXPECT_EQ(readFile(*converted), QByteArray("log bytes"));
}

TEST_F(NoteFileStoreNamingTest, MovingNumbersClashesAndLeavesNotesInPlace)
{
    makeNote(QStringLiteral("Work/a.md"), "moved");
    makeNote(QStringLiteral("a.md"), "stays");
    const QString inWork = notePath("Work/a.md");
    // Moving a note into its own folder keeps its path.
    EXPECT_EQ(must(store.moveNote(inWork, QStringLiteral("Work"))), inWork);
    // No folder means the top level, where a.md is taken, so the moved note becomes "a 2.md".
    const auto moved = store.moveNote(inWork, std::nullopt);
    ASSERT_TRUE(moved.hasValue());
    EXPECT_EQ(name(*moved), QStringLiteral("a 2.md"));
    EXPECT_EQ(readFile(notePath("a.md")), QByteArray("stays"));
    EXPECT_TRUE(store.moveNote(*moved, QStringLiteral("..")).error().is(NoteStoreError::invalidName));
    // A target folder that does not exist reports ENOENT and leaves the note in place.
    EXPECT_TRUE(store.moveNote(*moved, QStringLiteral("Gone")).error().isErrno(ENOENT));
    EXPECT_TRUE(QFileInfo::exists(*moved));
}

TEST_F(NoteFileStoreNamingTest, ImportingCopiesUnderAFreeName)
{
    ASSERT_TRUE(writeFile(home.path() + QStringLiteral("/out/Report.MD"), "report"));
    ASSERT_TRUE(writeFile(home.path() + QStringLiteral("/out/data.bin"), "bin"));
    makeNote(QStringLiteral("Report.md"));

    const auto imported = store.importFile(home.path() + QStringLiteral("/out/Report.MD"));
    ASSERT_TRUE(imported.hasValue());
    // The copy takes a lowercase ".md" extension, and "Report.md" is taken, so it is numbered.
    EXPECT_EQ(name(*imported), QStringLiteral("Report 2.md"));
    EXPECT_EQ(readFile(*imported), QByteArray("report"));
    // The copy keeps the source's modification time.
    EXPECT_EQ(QFileInfo(*imported).lastModified(), QFileInfo(home.path() + QStringLiteral("/out/Report.MD")).lastModified());
    // An unknown extension is imported as a .txt note, and the source stays in place.
    EXPECT_EQ(name(must(store.importFile(home.path() + QStringLiteral("/out/data.bin")))), QStringLiteral("data.txt"));
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/out/data.bin")));
    EXPECT_TRUE(store.importFile(home.path() + QStringLiteral("/out/none.md")).error().isErrno(ENOENT));
    // A folder cannot be imported.
    EXPECT_FALSE(store.importFile(home.path() + QStringLiteral("/out")).hasValue());
    EXPECT_EQ(entries(), QStringList({"Report 2.md", "Report.md", "data.txt"}));
}

TEST_F(NoteFileStoreNamingTest, FoldersAreCreatedAndRenamedWithoutReplacingAnything)
{
    // An empty or blank folder name falls back to "Nuova cartella", numbered when that name is
    // taken.
    EXPECT_EQ(must(store.createFolder(QString())), QStringLiteral("Nuova cartella"));
    EXPECT_EQ(must(store.createFolder(QStringLiteral(" "))), QStringLiteral("Nuova cartella 2"));
    makeNote(QStringLiteral("Plain"), "a file");
    // A file named "Plain" makes the folder name taken too.
    EXPECT_EQ(must(store.createFolder(QStringLiteral("Plain"))), QStringLiteral("Plain 2"));
    EXPECT_EQ(must(store.createFolder(QStringLiteral("a/b"))), QStringLiteral("a-b"));

    makeNote(QStringLiteral("Work/n.md"));
    const qint64 work = inode(notePath("Work"));
    EXPECT_EQ(must(store.renameFolder(QStringLiteral("Work"), QStringLiteral("Work"))), QStringLiteral("Work"));
    EXPECT_EQ(must(store.renameFolder(QStringLiteral("Work"), QStringLiteral("work"))), QStringLiteral("work"));
    // The same inode shows that the case-only rename moved the folder in place.
    EXPECT_EQ(inode(notePath("work")), work);
    // "Plain" is a file and "Plain 2" a folder, so the third free name is used, and the note moves
    // with the folder.
    EXPECT_EQ(must(store.renameFolder(QStringLiteral("work"), QStringLiteral("Plain"))), QStringLiteral("Plain 3"));
    EXPECT_EQ(readFile(notePath("Plain 3/n.md")), QByteArray("x"));
    EXPECT_EQ(readFile(notePath("Plain")), QByteArray("a file"));

    EXPECT_TRUE(store.renameFolder(QStringLiteral("Plain 3"), QStringLiteral(" .. ")).error().is(NoteStoreError::invalidName));
    // ".." is refused as a source as well as a target.
    EXPECT_TRUE(store.renameFolder(QStringLiteral(".."), QStringLiteral("x")).error().is(NoteStoreError::invalidName));
    EXPECT_TRUE(store.renameFolder(QStringLiteral("Gone"), QStringLiteral("x")).error().isErrno(ENOENT));
}

TEST_F(NoteFileStoreNamingTest, DeletingAFolderSendsItToTheTrashOptionallyRescuingNotes)
{
    makeNote(QStringLiteral("Old/a.md"), "rescued");
    makeNote(QStringLiteral("Old/b.txt"), "also");
    makeNote(QStringLiteral("Old/picture.png"), "png");
    makeNote(QStringLiteral("a.md"), "present");
    // With rescue on, the .md and .txt notes move to the top level, numbered on clashes, while
    // other files go to the trash with the folder.
    ASSERT_TRUE(store.deleteFolder(QStringLiteral("Old"), true).hasValue());
    EXPECT_EQ(entries(), QStringList({"a 2.md", "a.md", "b.txt"}));
    EXPECT_EQ(readFile(notePath("a 2.md")), QByteArray("rescued"));
    // The folder's trash under the temporary home.
    const QString trash = home.path() + QStringLiteral("/.local/share/Trash/files/");
    EXPECT_EQ(readFile(trash + QStringLiteral("Old/picture.png")), QByteArray("png"));

    makeNote(QStringLiteral("Drop/c.md"), "c");
    // Without rescue, the whole folder goes to the trash, notes included.
    ASSERT_TRUE(store.deleteFolder(QStringLiteral("Drop"), false).hasValue());
    EXPECT_EQ(readFile(trash + QStringLiteral("Drop/c.md")), QByteArray("c"));

    ASSERT_TRUE(store.moveToTrash(notePath("a.md")).hasValue());
    EXPECT_EQ(readFile(trash + QStringLiteral("a.md")), QByteArray("present"));
    // The note is already in the trash, so a second move reports ENOENT.
    EXPECT_TRUE(store.moveToTrash(notePath("a.md")).error().isErrno(ENOENT));
    EXPECT_TRUE(store.deleteFolder(QStringLiteral("."), false).error().is(NoteStoreError::invalidName));
    // The notes folder itself cannot be deleted through ".".
    EXPECT_TRUE(QFileInfo(home.notesPath()).isDir());
}
