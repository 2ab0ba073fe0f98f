// A save after a change of megabytes whose text only the editor holds (what undo put back) reads
// it out of the editor a slice per turn: the editor waits meanwhile and holds the keys typed, and
// the file gets the text of one moment, byte for byte, or the latest text when quitting.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "tests/support/DetailViewFixture.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// An odd length, so that slices end inside lines and inside surrogate pairs.
constexpr qsizetype sliceLength = 4097;

struct Case {
    const char *name;
    QByteArray file;
};

class SliceReadBackTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        NoteDocument::setPasteSliceLengthForTesting(sliceLength);
    }

    void TearDown() override
    {
        DetailViewFixture::TearDown();
        NoteDocument::setPasteSliceLengthForTesting(0);
    }

    NoteItem *nota() const { return note(QStringLiteral("Nota")); }
    NoteDocument *document() const { return nota()->builtDocument(); }

    bool waitForSave()
    {
        platform.advance(500ms);
        return QTest::qWaitFor([this] { return !nota()->isDirty(); }, 20000);
    }

    // The case's note opened anew, all of it cut and saved so, and put back by undo, the caret
    // at its start; returns its text. Replayed, the cut goes a stretch per turn and its undo
    // replays those a share of a turn at a time, as for any removal longer than a slice;
    // otherwise each is one step of the text document.
    QString cutSaveAndUndo(const Case &c, bool replayed)
    {
        view.reset();
        store.reset();
        showNote(c.file, 0);
        const QString text = textView()->text();
        if (!replayed)
            NoteDocument::setPasteSliceLengthForTesting(textView()->document()->characterCount());
        textView()->selectAll();
        textView()->cut();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !document()->isPasting(); }, 20000));
        EXPECT_TRUE(waitForSave());
        EXPECT_EQ(noteOnDisk(), QByteArray());
        textView()->undo();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !document()->isPasting(); }, 20000));
        NoteDocument::setPasteSliceLengthForTesting(sliceLength);
        EXPECT_EQ(textView()->text(), text);
        textView()->selectClamped({0, 0});
        return text;
    }
};

} // namespace

TEST_F(SliceReadBackTest, TheAutosaveAfterUndoWritesTheTextOfOneMomentAndTheKeysAfterIt)
{
    const Case cases[] = {
            {"many lines", QByteArray("id;nome;valore\n17;riga;3,5\n").repeated(3400)},
            {"one line of continuation blocks", QByteArray("{\"id\":7,\"a\":[1,2]},").repeated(5000)},
            {"CRLF", QByteArray("una riga\r\ne un'altra un po' pi\xC3\xB9 lunga\r\n").repeated(2500)},
            {"Windows-1252", QByteArray("caff\xE8 perch\xE9 \x80 5\r\n").repeated(5000)},
            {"surrogate pairs on slice edges", QByteArray("\xF0\x9F\x98\x80x\xF0\x9F\x90\xA9").repeated(17000)},
    };
    for (const Case &c : cases) {
        for (const auto [quitting, replayed] : {std::pair(false, false), std::pair(true, false), std::pair(false, true)}) {
            SCOPED_TRACE(std::string(c.name) + (quitting ? ", quitting" : ", saving") + (replayed ? ", undo replayed" : ""));
            const QString text = cutSaveAndUndo(c, replayed);
            const quint64 wholeReads = ContinuationBlocks::wholeReads();
            platform.advance(500ms);
            // Read a slice per turn: the editor waits, holding what is typed.
            ASSERT_TRUE(document()->isPasting());
            EXPECT_TRUE(textView()->isReadOnly());
            QTest::keyClicks(textView(), QStringLiteral("Z"));
            QCoreApplication::processEvents();
            ASSERT_TRUE(document()->isPasting());
            QTest::keyClicks(textView(), QStringLiteral("y"));

            const QString withKeys = QStringLiteral("Zy") + text;
            if (quitting) {
                EXPECT_TRUE(store->saveAllBeforeQuit());
                EXPECT_EQ(noteOnDisk(), "Zy" + c.file);
                continue;
            }
            // The save writes the text as it stood when the reading began; the keys go in after.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !document()->isPasting() && !textView()->isHoldingKeys(); }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return noteOnDisk() == c.file; }, 20000));
            EXPECT_EQ(ContinuationBlocks::wholeReads(), wholeReads);
            EXPECT_EQ(textView()->text(), withKeys);
            ASSERT_TRUE(waitForSave());
            EXPECT_EQ(noteOnDisk(), "Zy" + c.file);
        }
    }
}
