/*
 * Exercises NoteFileStore on a real temporary notes folder: which entries count as notes and
 * folders, how paths and folder names are checked, and how reads refuse links, pipes, folders and
 * oversized files. It also checks that writes and saves replace a note's bytes in full, keeping
 * its mode and creation date and leaving no temporary file behind, even when the disk limit is hit
 * mid-write or the folder is read-only. Errors are compared both by kind and by their Italian
 * description. Tests that need root-only flags or user extended attributes skip themselves where
 * the file system cannot provide them.
 */
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/NoteFileSystem.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

class NoteFileStoreTest : public ::testing::Test
{
protected:
    TestSupport::TemporaryHome home;
    NoteFileStore store{home.notesPath()};

    QString notePath(const QString &relative) const { return home.notesPath() + u'/' + relative; }
    void makeNote(const QString &relative, const QByteArray &bytes = "x") { ASSERT_TRUE(writeFile(notePath(relative), bytes)); }

    // Returns the notes as paths relative to the notes folder, sorted. A failed listing is
    // reported through EXPECT and yields an empty list.
    QStringList listedNames() const
    {
        const auto notes = store.listNotes();
        EXPECT_TRUE(notes.hasValue());
        QStringList names;
        if (notes) {
            for (const NoteFileInfo &note : *notes)
                names.append(QDir(home.notesPath()).relativeFilePath(note.url));
        }
        names.sort();
        return names;
    }

    // Probes support by setting a throwaway user attribute on the file; a refusal means the file
    // system keeps none.
    static bool hasUserAttributes(const QString &path)
    {
        return ::setxattr(QFile::encodeName(path).constData(), "user.quillory.probe", "1", 1, 0) == 0;
    }
};

} // namespace

// Shout.MD shows the extension check ignores case. Hidden entries, other extensions, second-level
// notes, folders named like notes and both symbolic links are all left out.
TEST_F(NoteFileStoreTest, ListsNoteFilesOfTheFolderAndItsFirstLevelOnly)
{
    makeNote(QStringLiteral("top.md"));
    makeNote(QStringLiteral("Shout.MD"));
    makeNote(QStringLiteral("image.png"));
    makeNote(QStringLiteral(".hidden.md"));
    makeNote(QStringLiteral(".quillory.json"), "{}");
    makeNote(QStringLiteral("Work/plan.txt"));
    makeNote(QStringLiteral("Work/Deeper/lost.md"));
    makeNote(QStringLiteral(".secret/inside.md"));
    QDir(home.notesPath()).mkpath(QStringLiteral("dir.md"));
    ASSERT_EQ(::symlink(QFile::encodeName(notePath("top.md")).constData(), QFile::encodeName(notePath("link.md")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(notePath("Work")).constData(), QFile::encodeName(notePath("LinkedFolder")).constData()), 0);

    EXPECT_EQ(listedNames(), QStringList({"Shout.MD", "Work/plan.txt", "top.md"}));
    const auto folders = store.listFolders();
    ASSERT_TRUE(folders.hasValue());
    QStringList sorted = *folders;
    sorted.sort();
    // dir.md counts as a folder, while .secret and the link LinkedFolder do not.
    EXPECT_EQ(sorted, QStringList({"Work", "dir.md"}));

    const auto notes = store.listNotes();
    ASSERT_TRUE(notes.hasValue());
    // The notes folder's own notes come before those of its folders.
    EXPECT_EQ(notes->last().folder, std::optional<QString>(QStringLiteral("Work")));
    EXPECT_EQ(notes->first().folder, std::nullopt);
    // makeNote's default content is the single byte "x".
    EXPECT_EQ(notes->first().size, 1);
    EXPECT_GT(notes->first().modified, NoteFileInfo::distantPast());
}

TEST_F(NoteFileStoreTest, ANotesFolderThatIsNotAFolderFailsWithAnItalianReason)
{
    QDir(home.notesPath()).removeRecursively();
    ASSERT_TRUE(writeFile(home.notesPath(), "not a folder"));

    const auto notes = store.listNotes();
    ASSERT_FALSE(notes.hasValue());
    EXPECT_TRUE(notes.error().isErrno(ENOTDIR));
    EXPECT_EQ(notes.error().description(), QStringLiteral("Il percorso non indica una cartella."));
    // Neither ensureDirectoryExists nor createNote may replace the file that sits where the folder
    // should be; the next line shows its bytes are untouched.
    EXPECT_TRUE(store.ensureDirectoryExists().error().isErrno(ENOTDIR));
    EXPECT_FALSE(store.createNote(QStringLiteral("a"), NoteFormat::plain, {}, std::nullopt).hasValue());
    EXPECT_EQ(readFile(home.notesPath()), QByteArray("not a folder"));

    QDir(home.path()).rmdir(QStringLiteral("Notes"));
    // Two missing levels above the notes folder: listing reports ENOENT, and ensureDirectoryExists
    // creates the whole chain.
    NoteFileStore missing(home.path() + QStringLiteral("/a/b/Notes"));
    EXPECT_TRUE(missing.listFolders().error().isErrno(ENOENT));
    EXPECT_TRUE(missing.ensureDirectoryExists().hasValue());
    // A second call on a folder that now exists must also succeed.
    EXPECT_TRUE(missing.ensureDirectoryExists().hasValue());
    EXPECT_TRUE(missing.listNotes()->isEmpty());
}

TEST_F(NoteFileStoreTest, DirectoryIsStandardizedAndFolderOfAgreesWithListing)
{
    // "." and ".." are resolved, so this path names the same folder as the fixture's store.
    NoteFileStore dotted(home.notesPath() + QStringLiteral("/./Work/.."));
    EXPECT_EQ(dotted.directory(), home.notesPath());
    EXPECT_EQ(store.folder(home.notesPath() + QStringLiteral("/./a.md")), std::nullopt);
    EXPECT_EQ(store.folder(home.notesPath() + QStringLiteral("/Work/a.md")), std::optional<QString>(QStringLiteral("Work")));
    // The path is resolved before the folder is taken, so "Work/.." leaves the note at the top
    // level.
    EXPECT_EQ(store.folder(home.notesPath() + QStringLiteral("/Work/../a.md")), std::nullopt);

    makeNote(QStringLiteral("Work/a.md"));
    const auto info = store.info(notePath("Work/a.md"));
    ASSERT_TRUE(info.hasValue());
    EXPECT_EQ(info->folder, store.folder(info->url));
}

TEST_F(NoteFileStoreTest, FolderUrlRefusesNamesThatAreNotOneComponent)
{
    // Empty, dot names, anything with a slash, and an embedded NUL are all refused.
    for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
                                QStringLiteral("/etc"), QString::fromUtf16(u"a\0b", 3)})
        EXPECT_TRUE(store.folderURL(name).error().is(NoteStoreError::invalidName)) << name.toStdString();
    EXPECT_EQ(store.folderURL(QStringLiteral("Work")).value(), home.notesPath() + QStringLiteral("/Work"));
}

TEST_F(NoteFileStoreTest, InfoRefusesWhatIsNotARegularFile)
{
    // A folder and a FIFO that carry note names must both be refused by info.
    QDir(home.notesPath()).mkpath(QStringLiteral("folder.md"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(notePath("pipe.md")).constData(), 0600), 0);
    EXPECT_FALSE(store.info(notePath("folder.md")).hasValue());
    EXPECT_FALSE(store.info(notePath("pipe.md")).hasValue());
    EXPECT_TRUE(store.info(notePath("gone.md")).error().isErrno(ENOENT));
}

TEST_F(NoteFileStoreTest, ReadRefusesFilesAboveTheLimitAndNamesTheirSize)
{
    const QString exact = notePath("exact.txt");
    const QString over = notePath("over.txt");
    {
        QFile file(exact);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize fills the file with zero bytes up to exactly the limit.
        ASSERT_TRUE(file.resize(NoteFileStore::maxReadableBytes));
    }
    ASSERT_TRUE(QFile::copy(exact, over));
    {
        QFile file(over);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("!"), 1);
    }

    const auto text = store.read(exact);
    ASSERT_TRUE(text.hasValue());
    // Zero bytes decode one character each, so the text length equals the byte count.
    EXPECT_EQ(text->size(), NoteFileStore::maxReadableBytes);

    const auto refused = store.read(over);
    ASSERT_FALSE(refused.hasValue());
    // One byte over the limit gives 33,554,433 bytes, which the description shows in decimal
    // megabytes with an Italian comma: 33,6 MB.
    EXPECT_EQ(*refused.error().storeError(), NoteStoreError::makeFileTooLarge(QStringLiteral("over.txt"), 33'554'433));
    EXPECT_EQ(refused.error().description(), QStringLiteral("«over.txt» è troppo grande per essere aperto (33,6 MB)."));
}

TEST_F(NoteFileStoreTest, ReadNeverFollowsLinksOrBlocksOnPipes)
{
    makeNote(QStringLiteral("real.md"), "secret");
    ASSERT_EQ(::symlink(QFile::encodeName(notePath("real.md")).constData(), QFile::encodeName(notePath("link.md")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(notePath("pipe.md")).constData(), 0600), 0);
    QDir(home.notesPath()).mkpath(QStringLiteral("dir.md"));

    // Reading the FIFO with an ordinary blocking open would wait forever, since nothing writes to
    // it; all three must fail at once as not readable.
    for (const char *name : {"link.md", "pipe.md", "dir.md"}) {
        const auto text = store.read(notePath(name));
        ASSERT_FALSE(text.hasValue()) << name;
        EXPECT_EQ(text.error().fileSystemError()->code, FileSystemError::notReadable) << name;
    }
    EXPECT_EQ(store.read(notePath("real.md")).value(), QStringLiteral("secret"));
    EXPECT_EQ(store.read(notePath("none.md")).error().description(), QStringLiteral("Il file o la cartella non esiste."));
}

TEST_F(NoteFileStoreTest, WriteReplacesAtomicallyAsUtf8AndReportsTheRecordedDate)
{
    const QString path = notePath("note.md");
    makeNote(QStringLiteral("note.md"), "old");
    // The mode is set to something other than the default, so the test can check that the
    // replacement keeps it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    const auto written = store.write(QStringLiteral("caffè\r\n😀"), path);
    ASSERT_TRUE(written.hasValue());
    // "è" and the emoji turn into their UTF-8 bytes, and the CRLF passes through unchanged.
    EXPECT_EQ(readFile(path), QByteArray("caff\xC3\xA8\r\n\xF0\x9F\x98\x80"));
    EXPECT_EQ(written->stamp, store.info(path)->stamp);
    EXPECT_EQ(written->stamp.modifiedDate(), store.info(path)->modified);
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);

    // An empty text must truncate the file to zero bytes, not fail.
    ASSERT_TRUE(store.write(QString(), path).hasValue());
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // Nothing but the note is left behind.
    EXPECT_EQ(QDir(home.notesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"note.md"}));
}

TEST_F(NoteFileStoreTest, FailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    // A non-empty folder sits where the note should be, so the replace step cannot succeed.
    QDir(home.notesPath()).mkpath(QStringLiteral("folder.md/inside"));
    const auto written = store.write(QStringLiteral("text"), notePath("folder.md"));
    EXPECT_FALSE(written.hasValue());
    EXPECT_TRUE(QFileInfo(notePath("folder.md/inside")).isDir());
    EXPECT_EQ(QDir(home.notesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"folder.md"}));

    // The parent folder is missing, and the error keeps the system's ENOENT.
    EXPECT_TRUE(store.write(QStringLiteral("text"), notePath("Missing/a.md")).error().isErrno(ENOENT));
}

// A long note's bytes are made and written a piece at a time: the file holds what one conversion
// of the whole text gives, and reading it back gives the digest its save computed, or the next
// save would take our own file for another program's version.
TEST_F(NoteFileStoreTest, ALongNoteWrittenInPiecesHoldsItsWholeTextAndTheDigestItsSaveComputed)
{
    const QString path = notePath("Lunga.txt");
    makeNote(QStringLiteral("Lunga.txt"), "old");
    QString wide;
    // Makes a text at least four pieces long, so the encoder must handle several pieces and a last
    // partial one.
    while (wide.size() < 4 * NoteTextEncoder::pieceLength)
        wide += QStringLiteral("una riga con l'emoji 😀 e “virgolette”\n");
    QByteArray latin1 = QByteArray(3 * NoteTextEncoder::pieceLength, 'a');
    // Puts a non-ASCII byte right at a piece boundary, where a per-piece conversion to UTF-8 would
    // be checked.
    latin1[NoteTextEncoder::pieceLength] = '\xE8';
    // The version to replace is read before any save, from the file holding "old".
    const NoteFileStore::Replacing replacing{store.readContents(path)->version, QStringLiteral("Lunga (altro)")};

    const struct
    {
        const char *label;
        std::function<Expected<NoteFileVersion, NoteFileStoreFailure>()> save;
        QByteArray expected;
    } cases[] = {
        {"write", [&] { return store.write(wide, path); }, NoteTextEncoder::encode(wide, {}).bytes},
        {"save", [&] { return store.save(wide, path, replacing).written; }, NoteTextEncoder::encode(wide, {}).bytes},
        {"save of a Latin-1 text", [&] { return store.saveLatin1(latin1, QLatin1StringView("\n"), path, replacing).written; },
         QString::fromLatin1(latin1).toUtf8()},
        // A document's text with its file's own line ends put in on the way.
        {"save of a text with CRLF line ends",
         [&] { return store.saveDocumentText(wide, QLatin1StringView("\r\n"), path, replacing).written; },
         NoteTextEncoder::encode(QString(wide).replace(u'\n', QStringLiteral("\r\n")), {}).bytes},
        {"save of a Latin-1 text with CR line ends",
         [&] { return store.saveLatin1(latin1 + "\nfine\n", QLatin1StringView("\r"), path, replacing).written; },
         QString::fromLatin1(latin1 + "\rfine\r").toUtf8()},
    };
    for (const auto &c : cases) {
        // Each save replaces the file its predecessor wrote.
        makeNote(QStringLiteral("Lunga.txt"), "old");
        const auto written = c.save();
        ASSERT_TRUE(written.hasValue()) << c.label;
        EXPECT_TRUE(readFile(path) == c.expected) << c.label;
        // The digest returned by the save must equal the digest of the bytes read back from the
        // file.
        EXPECT_EQ(written->digest, store.readContents(path)->version.digest) << c.label;
    }
}

// A disk that fills up, or a size limit reached, part-way through a long note's bytes.
TEST_F(NoteFileStoreTest, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile)
{
    const QString path = notePath("Lunga.txt");
    makeNote(QStringLiteral("Lunga.txt"), "old");
    // "è " is three UTF-8 bytes, so this text is 12 pieces long, four times the limit set below.
    const QString text = QStringLiteral("è ").repeated(4 * NoteTextEncoder::pieceLength);
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Past the limit, a write fails with EFBIG instead of ending the process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // rlim_cur is counted in bytes: three pieces' worth, which the write passes part-way through.
    limited.rlim_cur = 3 * NoteTextEncoder::pieceLength;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit and the handler are restored right after the call and before any ASSERT, so a
    // failed assertion cannot leave them in place for later tests.
    const auto written = store.write(text, path);
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(written.hasValue());
    EXPECT_TRUE(written.error().isErrno(EFBIG));
    // The old bytes stay, and the listing shows that the partly written temporary file was
    // removed.
    EXPECT_EQ(readFile(path), QByteArray("old"));
    EXPECT_EQ(QDir(home.notesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Lunga.txt"}));
}

// Makes a folder unwritable for the test's lifetime: by its mode for an ordinary user, by the
// immutable flag for root (whom permissions do not bind).
class ReadOnlyFolder final
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        // An ordinary user is locked out just by removing the write bits.
        if (::geteuid() != 0) {
            m_locked = ::chmod(m_path.constData(), 0555) == 0;
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The flag is added to the current ones; m_locked is true only when setting it succeeded.
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_locked = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~ReadOnlyFolder()
    {
        // Only a lock this object made is undone, so a failed lock never changes the folder's mode
        // or flags.
        if (!m_locked)
            return;
        if (::geteuid() != 0) {
            ::chmod(m_path.constData(), 0755);
            return;
        }
        const int fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    bool isLocked() const { return m_locked; }

private:
    QByteArray m_path;
    bool m_locked = false;
};

TEST_F(NoteFileStoreTest, ReadOnlyFolderRefusesChangesAndKeepsEverything)
{
    makeNote(QStringLiteral("a.md"), "old");
    // The layout file is written before the lock, so the test can show it stays as it was.
    ASSERT_TRUE(store.saveLayout(SidebarLayout{{QStringLiteral("Work")}, {}, {}, {}}).hasValue());
    const QByteArray layout = readFile(notePath(".quillory.json"));
    ReadOnlyFolder locked(home.notesPath());
    if (!locked.isLocked())
        GTEST_SKIP() << "the notes folder cannot be made read-only here";

    const auto written = store.write(QStringLiteral("new"), notePath("a.md"));
    ASSERT_FALSE(written.hasValue());
    EXPECT_FALSE(written.error().description().isEmpty());
    EXPECT_EQ(readFile(notePath("a.md")), QByteArray("old"));
    EXPECT_FALSE(store.saveLayout(SidebarLayout()).hasValue());
    EXPECT_EQ(readFile(notePath(".quillory.json")), layout);
    // Creating a note in the read-only folder fails with creationFailed, not a raw errno.
    EXPECT_TRUE(store.createNote(QStringLiteral("b"), NoteFormat::plain, {}, std::nullopt).error().is(NoteStoreError::creationFailed));
    EXPECT_FALSE(store.createFolder(QStringLiteral("New")).hasValue());
    EXPECT_FALSE(store.rename(notePath("a.md"), QStringLiteral("c")).hasValue());
    // No note, folder, renamed file or temporary file appeared.
    EXPECT_EQ(QDir(home.notesPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({".quillory.json", "a.md"}));
}

TEST_F(NoteFileStoreTest, CreationDateSurvivesRepeatedSaves)
{
    const QString path = notePath("kept.md");
    makeNote(QStringLiteral("kept.md"), "one");
    if (!hasUserAttributes(path))
        GTEST_SKIP() << "the file system keeps no user extended attributes";
    // A date no save could produce, so that a fallback to the birth time would show.
    const QByteArray created = QByteArray::number(qint64(1'500'000'000'123'456'789));
    ASSERT_EQ(::setxattr(QFile::encodeName(path).constData(), NoteFileSystem::creationDateAttribute,
                         created.constData(), size_t(created.size()), 0), 0);

    ASSERT_TRUE(store.write(QStringLiteral("two"), path).hasValue());
    ASSERT_TRUE(store.write(QStringLiteral("three"), path).hasValue());

    const auto info = store.info(path);
    ASSERT_TRUE(info.hasValue());
    // The millisecond date drops the last six digits: 1'500'000'000'123'456'789 ns gives
    // 1'500'000'000'123 ms.
    EXPECT_EQ(info->created, QDateTime::fromMSecsSinceEpoch(1'500'000'000'123, QTimeZone::utc()));
    // The full nanosecond value survives two saves through the attribute.
    EXPECT_EQ(info->createdNanoseconds, 1'500'000'000'123'456'789);
    EXPECT_EQ(readFile(path), QByteArray("three"));
}

TEST(NoteStoreErrorText, ByteCountsReadLikeFileSizes)
{
    const struct
    {
        qint64 bytes;
        const char *expected;
    } cases[] = {{512, "512 byte"}, {1'500, "2 kB"}, {33'554'433, "33,6 MB"}, {2'500'000'000, "2,50 GB"}};
    for (const auto &c : cases)
        EXPECT_EQ(NoteStoreError::byteCountText(c.bytes), QString::fromUtf8(c.expected)) << c.bytes;
    EXPECT_EQ(NoteStoreError::makeCreationFailed(QStringLiteral("a.md")).description(), QStringLiteral("Impossibile creare «a.md»."));
    // The file system's errors read in Italian too, never in the system's English.
    EXPECT_EQ(NoteFileStoreFailure(FileSystemError{ELOOP, {}}).description(),
              QStringLiteral("Il percorso contiene un collegamento simbolico."));
}
