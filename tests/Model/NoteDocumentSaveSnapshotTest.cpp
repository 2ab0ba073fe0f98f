#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"
#include "tests/support/FakePlatform.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

// A save takes the text as the last save's text and the stretch edited since; whatever the
// edits, the text it puts together is exactly the document's.

namespace {

struct Saves
{
    NoteDocument &document;

    // What a save writes: taken, put together on "the save's thread" and handed back. A text
    // of Latin-1 characters is put together one byte per character too, and the next save
    // starts from that form, as the save's thread does.
    QString save()
    {
        NoteTextPatch patch = document.takeSaveSnapshot();
        const quint64 snapshot = document.changeCount();
        const QString text = patch.documentText();
        // Edited in place: the patch is the saved text's only holder here.
        if (std::optional<QByteArray> latin1 = patch.takeLatin1DocumentText()) {
            EXPECT_EQ(QString::fromLatin1(*latin1), text);
            document.adoptSavedText(NoteText::fromLatin1DocumentText(*std::move(latin1), patch.lineEnding()), snapshot);
        } else {
            QString taken = patch.takeDocumentText();
            EXPECT_EQ(taken, text);
            document.adoptSavedText(NoteText::fromDocumentText(std::move(taken), patch.lineEnding()), snapshot);
        }
        return text;
    }
};

// The editor's commands never cut a character in two: an edit here moves off the middle of a
// surrogate pair as they do. (A lone surrogate is no text a file or a key can bring.)
int wholeCharacter(const NoteDocument &document, int position)
{
    const QString text = document.textDocument()->toRawText();
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

void insertAt(NoteDocument &document, int position, const QString &text)
{
    QTextCursor cursor(document.textDocument());
    cursor.setPosition(wholeCharacter(document, position));
    cursor.insertText(text);
}

void removeRange(NoteDocument &document, int from, int to)
{
    QTextCursor cursor(document.textDocument());
    cursor.setPosition(wholeCharacter(document, from));
    cursor.setPosition(wholeCharacter(document, to), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// As the editor pastes: the note may take the text as it is, without reading it back.
void paste(NoteDocument &document, int from, int to, const QString &text)
{
    QTextCursor cursor(document.textDocument());
    cursor.setPosition(wholeCharacter(document, from));
    cursor.setPosition(wholeCharacter(document, to), QTextCursor::KeepAnchor);
    ContinuationBlocks::insertPasted(cursor, text);
}

// How many units of a snapshot's edited stretches are held elsewhere than in text's own memory:
// copies of it, or text read back.
qsizetype unitsNotSharedWith(const NoteTextPatch &patch, const QString &text)
{
    const auto address = [](const QChar *c) { return reinterpret_cast<quintptr>(c); };
    qsizetype elsewhere = 0;
    for (const NoteTextPatch::Piece &piece : patch.pieces()) {
        piece.edited.forEachStretch([&](QStringView stretch) {
            if (address(stretch.data()) < address(text.constData())
                || address(stretch.data() + stretch.size()) > address(text.constData() + text.size()))
                elsewhere += stretch.size();
        });
    }
    return elsewhere;
}

// One line longer than a block: it goes in as continuations.
QString longLine()
{
    return QStringLiteral("0123456789, ").repeated(3 * ContinuationBlocks::cutLength() / 12 + 5);
}

QString lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        // With the characters the text document would take for block and frame breaks.
        text += QStringLiteral("riga %1 con “città”\u2029e 😀\uFDD0\uFDD1\n").arg(i);
    return text;
}

struct EditCase
{
    const char *name;
    std::function<void(NoteDocument &)> edit;
    // The document can tell its text after the edit without reading it whole: not after the
    // program put a text of its own in.
    bool tracked = true;
};


} // namespace

class NoteDocumentSaveSnapshotTest : public ::testing::TestWithParam<EditCase>
{
protected:
    FakePlatform platform;
    NoteDocument::LayoutFactory layout = [this](QTextDocument *d) { return platform.makePlainTextLayout(d); };
};

TEST_P(NoteDocumentSaveSnapshotTest, TheSavedTextIsTheDocumentsAfterEachEdit)
{
    // Kept in UTF-16, and one byte per character.
    const QString latin1 = QString::fromLatin1(lines(40).toLatin1().replace('?', "\xE8"));
    for (const QString &start : {lines(40), latin1}) {
        NoteDocument document(start, NoteDocument::LineEnding::crlf, layout);
        Saves saves{document};
        EXPECT_EQ(saves.save(), document.text());
        for (int round = 0; round < 3; ++round) {
            GetParam().edit(document);
            EXPECT_EQ(saves.save(), document.text()) << GetParam().name << ", round " << round;
        }
        EXPECT_EQ(saves.save(), document.text()) << "no edit since";

        // The same edit while a save writes: a reader of the text (the find bar's copy) starts
        // from the text being saved and the stretches edited since, and reads no more of the
        // document than those, whether it or the save's thread puts the saved text together.
        for (const bool readerFirst : {true, false}) {
            SCOPED_TRACE(readerFirst ? "the reader first" : "the save first");
            NoteTextPatch writing = document.takeSaveSnapshot();
            const quint64 snapshot = document.changeCount();
            GetParam().edit(document);
            const QString expected = document.text();
            const quint64 reads = ContinuationBlocks::wholeReads();
            std::optional<NoteTextPatch> reader = document.trackedSnapshot();
            ASSERT_EQ(reader.has_value(), GetParam().tracked) << GetParam().name;
            NoteText written;
            if (!readerFirst)
                written = writing.takeText();
            if (reader) {
                EXPECT_EQ(reader->length(), expected.size()) << GetParam().name;
                EXPECT_EQ(reader->documentText(), expected) << GetParam().name;
            }
            if (readerFirst)
                written = writing.takeText();
            EXPECT_EQ(ContinuationBlocks::wholeReads(), reads) << GetParam().name;
            document.adoptSavedText(written, snapshot);
            EXPECT_EQ(saves.save(), expected) << GetParam().name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, NoteDocumentSaveSnapshotTest,
    ::testing::Values(
        EditCase{"a key in the middle", [](NoteDocument &d) { insertAt(d, 300, QStringLiteral("x")); }},
        EditCase{"a key at the start", [](NoteDocument &d) { insertAt(d, 0, QStringLiteral("x")); }},
        EditCase{"a key at the end", [](NoteDocument &d) { insertAt(d, int(d.length()), QStringLiteral("x")); }},
        EditCase{"a line end at the end", [](NoteDocument &d) { insertAt(d, int(d.length()), QStringLiteral("\n")); }},
        EditCase{"the last character removed",
                 [](NoteDocument &d) { removeRange(d, int(d.length()) - 1, int(d.length())); }},
        EditCase{"lines joined", [](NoteDocument &d) { removeRange(d, 100, 260); }},
        EditCase{"separators pasted",
                 [](NoteDocument &d) {
                     insertAt(d, 50, QStringLiteral("a\r\nb\rc") + QChar(QChar::ParagraphSeparator)
                                  + QChar(0xFDD0) + QChar(QChar::LineSeparator) + QChar(0xA0) + QStringLiteral("😀"));
                 }},
        EditCase{"two stretches far apart",
                 [](NoteDocument &d) {
                     insertAt(d, 10, QStringLiteral("primo"));
                     removeRange(d, int(d.length()) - 20, int(d.length()) - 5);
                 }},
        EditCase{"keys in more places than are kept apart",
                 [](NoteDocument &d) {
                     for (int place = 11; place >= 0; --place)
                         insertAt(d, int(d.length()) * place / 12, QStringLiteral("k"));
                 }},
        EditCase{"one edit block in two places",
                 [](NoteDocument &d) {
                     QTextCursor cursor(d.textDocument());
                     cursor.beginEditBlock();
                     cursor.setPosition(int(d.length()) - 3);
                     cursor.insertText(QStringLiteral("fine\n"));
                     cursor.setPosition(2);
                     cursor.insertText(QStringLiteral("inizio"));
                     cursor.endEditBlock();
                 }},
        EditCase{"a long line pasted, typed on after, in and before it",
                 [](NoteDocument &d) {
                     paste(d, 300, 300, longLine() + QStringLiteral("\nfine"));
                     const int end = 300 + int(longLine().size()) + 5;
                     insertAt(d, end, QStringLiteral("dopo"));
                     removeRange(d, end - 8, end - 2);
                     insertAt(d, 1000, QStringLiteral("dentro"));
                     insertAt(d, 299, QStringLiteral("prima"));
                 }},
        EditCase{"a paste over a selection, then one over its end",
                 [](NoteDocument &d) {
                     paste(d, 100, 260, longLine());
                     paste(d, 90, 110, QStringLiteral("x\ny"));
                     paste(d, 100 + int(longLine().size()) - 4, 100 + int(longLine().size()) + 20,
                           QStringLiteral("😀"));
                 }},
        EditCase{"separators pasted as the editor pastes",
                 [](NoteDocument &d) {
                     paste(d, 50, 60, QStringLiteral("a\r\nb\rc") + QChar(QChar::ParagraphSeparator) + QChar(0xFDD1)
                                   + QChar(0xDC29) + longLine());
                 }},
        EditCase{"everything replaced",
                 [](NoteDocument &d) {
                     QTextCursor cursor(d.textDocument());
                     cursor.select(QTextCursor::Document);
                     cursor.insertText(QStringLiteral("nuovo\ntesto"));
                 }},
        EditCase{"everything removed",
                 [](NoteDocument &d) {
                     QTextCursor cursor(d.textDocument());
                     cursor.select(QTextCursor::Document);
                     cursor.removeSelectedText();
                 }},
        EditCase{"typed, undone and redone",
                 [](NoteDocument &d) {
                     insertAt(d, 120, QStringLiteral("abc\ndef"));
                     removeRange(d, 5, 40);
                     d.textDocument()->undo();
                     d.textDocument()->undo();
                     d.textDocument()->redo();
                 }},
        EditCase{"replaced by the program", [](NoteDocument &d) { d.replaceText(QStringLiteral("dal programma\n")); },
                 false},
        EditCase{"reloaded from the file", [](NoteDocument &d) { d.replaceAll(lines(3)); }}),
    [](const ::testing::TestParamInfo<EditCase> &info) {
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A paste of megabytes is saved from its own text: reading it back out of the document held the
// window for seconds at the save after it. Keys typed in and around it before that save keep it
// so, and a paste into a long line, whose blocks are cut anew around it, is taken the same. Nor
// does a key copy it: the first key beside a paste of 5 MB copied all of it, 60 ms and more.
TEST_F(NoteDocumentSaveSnapshotTest, ASaveAfterAPasteReadsNoneOfItBack)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    ContinuationBlocks::setCutLengthForTesting(16);
    const QString pasted = longLine().repeated(40) + QStringLiteral("\nseconda riga\n") + longLine().repeated(40);
    // What follows the paste, the cursor after it.
    const struct
    {
        const char *name;
        int selected;
        std::function<void(QTextCursor &)> then;
    } cases[] = {
        {"pasted into a long line", 0, [](QTextCursor &) {}},
        {"over a selection of cuts", 250, [](QTextCursor &) {}},
        {"keys typed after it", 0,
         [](QTextCursor &c) {
             for (const QChar key : QStringLiteral("abc"))
                 c.insertText(QString(key));
         }},
        {"its last character deleted, then a key", 0,
         [](QTextCursor &c) {
             c.deletePreviousChar();
             c.insertText(QStringLiteral("z"));
         }},
        {"keys typed in it and at its start", 0,
         [](QTextCursor &c) {
             c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 5000);
             c.insertText(QStringLiteral("d"));
             c.insertText(QStringLiteral("entro"));
             c.deletePreviousChar();
             c.setPosition(205);
             c.insertText(QStringLiteral("p"));
             c.insertText(QStringLiteral("rima"));
         }},
        {"a selection over its end replaced", 0,
         [](QTextCursor &c) {
             c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 10);
             c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 20);
             c.insertText(QStringLiteral("x"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NoteDocument document(longLine().repeated(2) + QStringLiteral("\nfine"), NoteDocument::LineEnding::crlf, layout);
        Saves saves{document};
        saves.save();
        QTextCursor cursor(document.textDocument());
        cursor.setPosition(205 + c.selected);
        cursor.setPosition(205, QTextCursor::KeepAnchor);
        ContinuationBlocks::insertPasted(cursor, pasted);
        c.then(cursor);
        const QString expected = document.text();
        const std::optional<NoteTextPatch> tracked = document.trackedSnapshot();
        ASSERT_TRUE(tracked.has_value());
        EXPECT_LT(unitsNotSharedWith(*tracked, pasted), pasted.size() / 20);
        const quint64 read = ContinuationBlocks::unitsRead();
        EXPECT_EQ(saves.save(), expected);
        EXPECT_LT(ContinuationBlocks::unitsRead() - read, quint64(pasted.size() / 20));
        document.textDocument()->undo();
        EXPECT_EQ(saves.save(), document.text());
    }
}

TEST_F(NoteDocumentSaveSnapshotTest, EditsWhileASaveIsWritingAreTheNextSavesOwn)
{
    NoteDocument document(lines(40), NoteDocument::LineEnding::lf, layout);
    Saves saves{document};
    saves.save();
    insertAt(document, 200, QStringLiteral("prima"));
    const NoteTextPatch writing = document.takeSaveSnapshot();
    const quint64 snapshot = document.changeCount();
    const QString written = document.text();
    insertAt(document, 10, QStringLiteral("durante\n"));
    removeRange(document, 400, 420);
    EXPECT_EQ(writing.documentText(), written);
    document.adoptSavedText(NoteText::fromDocumentText(writing.documentText(), writing.lineEnding()), snapshot);
    EXPECT_EQ(saves.save(), document.text());

    // A second save begun while the first writes starts from the first one's text, without
    // reading the document whole; the first one's text, handed back after, is not taken.
    insertAt(document, 30, QStringLiteral("uno"));
    NoteTextPatch first = document.takeSaveSnapshot();
    const quint64 firstSnapshot = document.changeCount();
    const QString firstText = document.text();
    insertAt(document, 300, QStringLiteral("due"));
    const QString secondText = document.text();
    quint64 reads = ContinuationBlocks::wholeReads();
    NoteTextPatch second = document.takeSaveSnapshot();
    const quint64 secondSnapshot = document.changeCount();
    insertAt(document, 3, QStringLiteral("tre"));
    EXPECT_EQ(document.trackedSnapshot().value_or(NoteTextPatch()).length(), secondText.size() + 3);
    EXPECT_EQ(ContinuationBlocks::wholeReads(), reads);
    // The second save's thread gets there first and puts the first one's text together too.
    EXPECT_EQ(second.documentText(), secondText);
    EXPECT_EQ(first.documentText(), firstText);
    document.adoptSavedText(first.takeText(), firstSnapshot);
    document.adoptSavedText(second.takeText(), secondSnapshot);
    EXPECT_EQ(saves.save(), document.text());

    // A save whose text never comes back leaves the next one to put it together.
    insertAt(document, 5, QStringLiteral("perso"));
    const NoteTextPatch lost = document.takeSaveSnapshot();
    insertAt(document, 7, QStringLiteral("dopo"));
    reads = ContinuationBlocks::wholeReads();
    const NoteTextPatch next = document.takeSaveSnapshot();
    EXPECT_EQ(ContinuationBlocks::wholeReads(), reads);
    EXPECT_EQ(next.documentText(), document.text());
}

TEST_F(NoteDocumentSaveSnapshotTest, RandomEditsUndoAndRedoBetweenSaves)
{
    NoteDocument document(lines(60), NoteDocument::LineEnding::lf, layout);
    Saves saves{document};
    QRandomGenerator random(20261215);
    const QStringList pieces{QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("ciao\nmondo"),
                             QStringLiteral("😀"), QStringLiteral("\r\n"), QString(QChar(QChar::ParagraphSeparator))};
    for (int step = 0; step < 400; ++step) {
        const int length = int(document.length());
        switch (random.bounded(5)) {
        case 0:
        case 1:
            insertAt(document, int(random.bounded(length + 1)), pieces.at(random.bounded(int(pieces.size()))));
            break;
        case 2: {
            const int from = int(random.bounded(length + 1));
            removeRange(document, from, std::min(length, from + int(random.bounded(30))));
            break;
        }
        case 3:
            document.textDocument()->undo();
            break;
        default:
            document.textDocument()->redo();
            break;
        }
        if (random.bounded(4) == 0)
            ASSERT_EQ(saves.save(), document.text()) << "step " << step;
    }
}

// A save edits the saved text's bytes in place only when nothing else holds them: a reader of
// that text (the note's kept copy, a search) keeps reading the text as it was.
TEST_F(NoteDocumentSaveSnapshotTest, AReaderOfTheSavedTextKeepsItWhileASaveTakesIt)
{
    const QByteArray saved = "prima riga\nseconda riga\n";
    const struct
    {
        const char *label;
        qsizetype start, baseEnd;
        QString edited;
        QByteArray expected;
    } cases[] = {
        {"a longer stretch", 6, 6, QStringLiteral("è "), "prima \xE8 riga\nseconda riga\n"},
        {"a shorter one", 0, 6, QString(), "riga\nseconda riga\n"},
        {"at the end", 24, 24, QStringLiteral("fine"), "prima riga\nseconda riga\nfine"},
    };
    const QString emoji = QStringLiteral("😀");
    for (const auto &c : cases) {
        for (const bool shared : {false, true}) {
            NoteText base = NoteText::fromLatin1DocumentText(QByteArray(saved), NoteDocument::LineEnding::lf);
            const NoteText reader = shared ? base : NoteText();
            NoteTextPatch patch(std::move(base), c.start, c.baseEnd, c.edited, NoteDocument::LineEnding::lf);
            EXPECT_EQ(patch.takeLatin1DocumentText(), std::optional<QByteArray>(c.expected)) << c.label;
            if (shared)
                EXPECT_EQ(reader.latin1(), saved) << c.label;

            // The same kept in UTF-16: a letter beyond Latin-1 after the edits.
            NoteText wide = NoteText::fromDocumentText(QString::fromLatin1(saved) + emoji, NoteDocument::LineEnding::lf);
            const NoteText wideReader = shared ? wide : NoteText();
            NoteTextPatch widePatch(std::move(wide), c.start, c.baseEnd, c.edited, NoteDocument::LineEnding::lf);
            EXPECT_EQ(widePatch.takeLatin1DocumentText(), std::nullopt) << c.label;
            EXPECT_EQ(widePatch.takeDocumentText(), QString::fromLatin1(c.expected) + emoji) << c.label;
            if (shared)
                EXPECT_EQ(wideReader.toString(), QString::fromLatin1(saved) + emoji) << c.label;
        }
    }
}

// Stretches edited far apart (the start and the end of a long line) are put in the saved text
// where it is, whichever way the text between them moves: the bytes are those put together afresh.
TEST_F(NoteDocumentSaveSnapshotTest, StretchesEditedApartAreEditedInPlace)
{
    using Piece = NoteTextPatch::Piece;
    const QByteArray saved = "0123456789abcdefghijklmnopqrstuvwxyz";
    const struct
    {
        const char *label;
        QList<Piece> pieces;
    } cases[] = {
        {"at both ends", {{0, 0, QStringLiteral("AB")}, {36, 36, QStringLiteral("CD")}}},
        {"each longer", {{0, 0, QStringLiteral("AB")}, {10, 10, QStringLiteral("CD")}, {20, 21, QStringLiteral("EFG")}}},
        {"each shorter", {{0, 3, QString()}, {12, 15, QStringLiteral("x")}, {30, 36, QStringLiteral("x")}}},
        {"longer, then shorter", {{2, 2, QStringLiteral("+++")}, {10, 20, QStringLiteral("-")}, {25, 25, QStringLiteral("*")}}},
        {"shorter, then longer", {{1, 9, QString()}, {12, 12, QStringLiteral("LONGER")}, {20, 22, QStringLiteral("y")}}},
        {"same length between", {{0, 1, QStringLiteral("Z")}, {5, 5, QStringLiteral("++")}, {8, 10, QString()}, {35, 36, QStringLiteral("!")}}},
    };
    for (const auto &c : cases) {
        NoteTextPatch fresh(NoteText::fromLatin1DocumentText(QByteArray(saved), NoteDocument::LineEnding::lf), c.pieces,
                            NoteDocument::LineEnding::lf);
        NoteTextPatch owned(NoteText::fromLatin1DocumentText(QByteArray(saved), NoteDocument::LineEnding::lf), c.pieces,
                            NoteDocument::LineEnding::lf);
        EXPECT_EQ(owned.takeLatin1DocumentText(), fresh.latin1DocumentText()) << c.label;

        const QString wideSaved = QString::fromLatin1(saved).replace(u'x', QChar(0x263A));
        NoteTextPatch wideFresh(NoteText::fromDocumentText(wideSaved, NoteDocument::LineEnding::lf), c.pieces,
                                NoteDocument::LineEnding::lf);
        NoteTextPatch wideOwned(NoteText::fromDocumentText(QString(wideSaved.constData(), wideSaved.size()),
                                                           NoteDocument::LineEnding::lf),
                                c.pieces, NoteDocument::LineEnding::lf);
        EXPECT_EQ(wideOwned.takeDocumentText(), wideFresh.documentText()) << c.label;
    }
}

TEST_F(NoteDocumentSaveSnapshotTest, ALongTextBuiltBySlicesIsTheFirstSavesBase)
{
    const QString text = lines(int(NoteDocument::sliceBuildLength / 20));
    NoteDocument document(QString(), NoteDocument::LineEnding::lf, layout);
    document.buildFrom(NoteText::fromDocumentText(text, NoteDocument::LineEnding::lf));
    document.complete();
    ASSERT_TRUE(document.isComplete());
    insertAt(document, 1000, QStringLiteral("nuovo"));
    Saves saves{document};
    EXPECT_EQ(saves.save(), QString(text).insert(1000, QStringLiteral("nuovo")));
}

// In a file of UTF-8 with stray Windows-1252 bytes, two lines may read the same in different
// bytes: the lines a save tells as untouched keep their own, where matching by text would give
// one the bytes of the other.
TEST_F(NoteDocumentSaveSnapshotTest, TheLinesAroundTheEditedStretchKeepTheirBytes)
{
    const QByteArray file = "caff\xC3\xA8\ncaff\xE8\nfine\n";
    const struct
    {
        const char *label;
        std::function<void(NoteDocument &)> edit;
        QByteArray expected;
    } cases[] = {
        {"the first of the two lines deleted", [](NoteDocument &d) { removeRange(d, 0, 6); }, "caff\xE8\nfine\n"},
        {"a third line typed between them", [](NoteDocument &d) { insertAt(d, 6, QStringLiteral("caffè\n")); },
         "caff\xC3\xA8\ncaff\xC3\xA8\ncaff\xE8\nfine\n"},
    };
    for (const auto &c : cases) {
        // The save's thread asks for the lines first; a reader of the text (the find bar) may
        // have put it together before.
        for (const bool readerFirst : {false, true}) {
            const NoteTextDecoder::Result read = NoteTextDecoder::decodeFile(file);
            ASSERT_EQ(read.encoding.kind, NoteTextEncoding::Kind::utf8WithStrayBytes);
            NoteDocument document(read.text, NoteDocument::LineEnding::lf, layout);
            Saves{document}.save();
            c.edit(document);
            const NoteTextPatch patch = document.takeSaveSnapshot();
            if (readerFirst)
                EXPECT_EQ(document.trackedSnapshot().value_or(NoteTextPatch()).documentText(), document.text());
            const std::optional<NoteTextEncoder::UntouchedLines> untouched = patch.untouchedLines();
            const NoteTextEncoder::Result written = NoteTextEncoder::encode(patch.documentText(), read.encoding, untouched);
            EXPECT_EQ(written.bytes, c.expected) << c.label << (readerFirst ? ", the reader first" : "");
        }
    }
}
