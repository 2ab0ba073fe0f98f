// A long text put into its document a slice at a time: the document answers for the whole text
// meanwhile, holds only whole lines or whole blocks of a long one, makes no edit and no undo step
// of the loaded text, and starts again when the text is replaced before it is all in.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "tests/support/FakePlatform.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString linesOf(const QString &line, qsizetype length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += line.arg(i);
    return text;
}

// What the text document holds, read without the cuts of its long lines.
QString rawText(const NoteDocument &document)
{
    return ContinuationBlocks::of(document.textDocument()).text();
}

bool waitUntilComplete(const NoteDocument &document)
{
    return QTest::qWaitFor([&document] { return document.isComplete(); }, 20000);
}

class NoteDocumentSlicesTest : public ::testing::Test
{
protected:
    std::unique_ptr<NoteDocument> makeDocument(NoteDocument::LineEnding lineEnding = NoteDocument::LineEnding::lf)
    {
        return std::make_unique<NoteDocument>(QString(), lineEnding, [this](QTextDocument *document) {
            return platform.makePlainTextLayout(document);
        });
    }

    FakePlatform platform;
};

} // namespace

TEST_F(NoteDocumentSlicesTest, ALongTextArrivesInWholeLinesAndIsTheWholeTextMeanwhile)
{
    struct Case
    {
        const char *name;
        QString text;
        NoteDocument::LineEnding lineEnding;
        bool wholeLines = true;
    };
    const QString longLine = QString(100'000, u'x');
    const Case cases[] = {
        {"latin-1, crlf", linesOf(QStringLiteral("riga %1 caff\u00E8\u00A0latte\n"), 900'000), NoteDocument::LineEnding::crlf},
        {"utf-16", linesOf(QStringLiteral("\u03B1\u03B2 %1 \U0001F600 \u2028 ok\n"), 700'000), NoteDocument::LineEnding::lf},
        // Lines longer than a block go in a block at a time, each laid out once: a line laid out
        // again for each slice would cost its whole length every time.
        {"long lines", linesOf(longLine + QStringLiteral(" %1\n"), 600'000), NoteDocument::LineEnding::lf, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = makeDocument(c.lineEnding);
        QSignalSpy edits(document.get(), &NoteDocument::textEdited);
        QSignalSpy completions(document.get(), &NoteDocument::completed);

        document->buildFrom(NoteText::fromDocumentText(c.text, c.lineEnding));
        ASSERT_FALSE(document->isComplete());
        const QString arrived = rawText(*document);
        EXPECT_TRUE(c.text.startsWith(arrived));
        EXPECT_TRUE(!c.wholeLines || arrived.endsWith(u'\n'));
        EXPECT_LT(arrived.size(), c.text.size());
        EXPECT_EQ(document->text(), c.text);
        EXPECT_EQ(document->length(), c.text.size());
        EXPECT_EQ(document->textForSave(), NoteDocument::withLineEnding(c.text, c.lineEnding));

        ASSERT_TRUE(waitUntilComplete(*document));
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(rawText(*document), c.text);
        EXPECT_EQ(document->text(), c.text);
        EXPECT_EQ(edits.count(), 0);
        for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
            ASSERT_LE(block.length() - 1, ContinuationBlocks::chunkLength);
        EXPECT_FALSE(document->textDocument()->isUndoAvailable());
        EXPECT_FALSE(document->textDocument()->isModified());

        // The history starts here: an edit is one step, and undoing it gives the loaded text.
        QTextCursor cursor(document->textDocument());
        cursor.insertText(QStringLiteral("# "));
        EXPECT_EQ(edits.count(), 1);
        document->textDocument()->undo();
        EXPECT_EQ(document->text(), c.text);
        EXPECT_FALSE(document->textDocument()->isUndoAvailable());
    }
}

TEST_F(NoteDocumentSlicesTest, AShortTextGoesInAtOnce)
{
    auto document = makeDocument();
    QSignalSpy completions(document.get(), &NoteDocument::completed);
    const QString text = linesOf(QStringLiteral("riga %1\n"), NoteDocument::sliceBuildLength - 20);
    document->buildFrom(NoteText::fromDocumentText(text, NoteDocument::LineEnding::lf));
    EXPECT_TRUE(document->isComplete());
    EXPECT_EQ(rawText(*document), text);
    EXPECT_EQ(completions.count(), 0);
}

TEST_F(NoteDocumentSlicesTest, CompleteAndReplacementsWhileArriving)
{
    const QString first = linesOf(QStringLiteral("prima %1\n"), 800'000);
    const QString second = linesOf(QStringLiteral("seconda %1\r\n"), 700'000);
    const QString shortText = QStringLiteral("breve\r\n");
    {
        SCOPED_TRACE("complete at once");
        auto document = makeDocument();
        QSignalSpy completions(document.get(), &NoteDocument::completed);
        document->buildFrom(NoteText::fromDocumentText(first, NoteDocument::LineEnding::lf));
        document->complete();
        EXPECT_TRUE(document->isComplete());
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(rawText(*document), first);
    }
    {
        SCOPED_TRACE("a new file text starts again");
        auto document = makeDocument();
        QSignalSpy edits(document.get(), &NoteDocument::textEdited);
        QSignalSpy completions(document.get(), &NoteDocument::completed);
        document->buildFrom(NoteText::fromDocumentText(first, NoteDocument::LineEnding::lf));
        document->replaceAll(second);
        EXPECT_FALSE(document->isComplete());
        EXPECT_EQ(document->lineEnding(), NoteDocument::LineEnding::crlf);
        EXPECT_EQ(document->textForSave(), second);
        ASSERT_TRUE(waitUntilComplete(*document));
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(document->textForSave(), second);
        EXPECT_EQ(rawText(*document), NoteDocument::documentForm(second));
        EXPECT_EQ(edits.count(), 0);
        EXPECT_FALSE(document->textDocument()->isUndoAvailable());
    }
    {
        SCOPED_TRACE("a short replacement completes it");
        auto document = makeDocument();
        QSignalSpy completions(document.get(), &NoteDocument::completed);
        document->buildFrom(NoteText::fromDocumentText(first, NoteDocument::LineEnding::lf));
        document->replaceText(shortText);
        EXPECT_TRUE(document->isComplete());
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(document->text(), QStringLiteral("breve\n"));
        // Nothing of the first text arrives later.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(rawText(*document), QStringLiteral("breve\n"));
    }
}

// A text taken from outside the editor once the document is complete: a long one arrives by
// slices as at a load, and either way the old text cannot come back through undo, the line ends
// are the file's (a reload) or stay (a replacement), and a reload is where the next save starts,
// so that it reads only what is typed after.
TEST_F(NoteDocumentSlicesTest, AReplacementOfACompleteTextTakesTheSameWayAsALoad)
{
    struct Case
    {
        const char *name;
        QString text;
        bool fromFile;
        bool arrivesInSlices;
        NoteDocument::LineEnding lineEnding;
    };
    const QString lines = linesOf(QStringLiteral("nuova %1\n"), 600'000);
    const QString crlf = linesOf(QStringLiteral("nuova %1\r\n"), 600'000);
    const QString oneLine = linesOf(QStringLiteral("{\"v\":%1},"), 600'000);
    const Case cases[] = {
        {"reload, lines", lines, true, true, NoteDocument::LineEnding::lf},
        {"reload, one long line", oneLine, true, true, NoteDocument::LineEnding::lf},
        {"reload, crlf", crlf, true, true, NoteDocument::LineEnding::crlf},
        {"reload, short crlf", QStringLiteral("breve\r\ntesto\r\n"), true, false, NoteDocument::LineEnding::crlf},
        // A replacement is written in the file's style, and is not the file's text.
        {"replacement, crlf", crlf, false, true, NoteDocument::LineEnding::cr},
        {"replacement, short", QStringLiteral("breve\ntesto"), false, false, NoteDocument::LineEnding::cr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = makeDocument(NoteDocument::LineEnding::cr);
        document->buildFrom(NoteText::fromDocumentText(linesOf(QStringLiteral("vecchia %1\n"), 400'000),
                                                       NoteDocument::LineEnding::cr));
        document->complete();
        QTextCursor(document->textDocument()).insertText(QStringLiteral("modifica "));
        ASSERT_TRUE(document->textDocument()->isUndoAvailable());
        QSignalSpy edits(document.get(), &NoteDocument::textEdited);
        QSignalSpy replacements(document.get(), &NoteDocument::textReplaced);
        QSignalSpy completions(document.get(), &NoteDocument::completed);

        if (c.fromFile)
            document->replaceAll(c.text);
        else
            document->replaceText(c.text);
        const QString expected = NoteDocument::documentForm(c.text);
        EXPECT_EQ(replacements.count(), 1);
        EXPECT_EQ(document->isComplete(), !c.arrivesInSlices);
        EXPECT_EQ(document->lineEnding(), c.lineEnding);
        EXPECT_EQ(document->text(), expected);
        ASSERT_TRUE(waitUntilComplete(*document));
        EXPECT_EQ(completions.count(), c.arrivesInSlices ? 1 : 0);
        EXPECT_EQ(rawText(*document), expected);
        EXPECT_EQ(document->textForSave(), NoteDocument::withLineEnding(expected, c.lineEnding));
        EXPECT_EQ(edits.count(), 0);
        EXPECT_FALSE(document->textDocument()->isUndoAvailable());
        EXPECT_FALSE(document->textDocument()->isModified());

        // The next save of a reload reads only the edit.
        const std::optional<NoteTextPatch> unedited = document->trackedSnapshot();
        ASSERT_EQ(unedited.has_value(), c.fromFile);
        if (!c.fromFile)
            continue;
        QTextCursor(document->textDocument()).insertText(QStringLiteral("# "));
        EXPECT_EQ(edits.count(), 1);
        const quint64 reads = ContinuationBlocks::wholeReads();
        const NoteTextPatch patch = document->takeSaveSnapshot();
        EXPECT_EQ(ContinuationBlocks::wholeReads(), reads);
        EXPECT_EQ(patch.documentText(), QStringLiteral("# ") + expected);
        EXPECT_EQ(patch.lineEnding(), c.lineEnding);
    }
}

TEST_F(NoteDocumentSlicesTest, ANoteShownWhileItsTextArrivesAnswersWithItsWholeText)
{
    const QString text = linesOf(QStringLiteral("riga %1\n"), 900'000);
    const QString newer = linesOf(QStringLiteral("nuova %1\r\n"), 600'000);
    NoteItem item(NoteFileInfo{QStringLiteral("/n/Grande.txt"), {}, {}, 0, std::nullopt});
    item.setText(NoteText::fromDocumentText(text, NoteDocument::LineEnding::lf),
                 [this](QTextDocument *document) { return platform.makePlainTextLayout(document); });

    NoteDocument *document = item.displayDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isComplete());
    EXPECT_EQ(item.builtDocument(), document);
    EXPECT_EQ(item.text().toString(), text);
    EXPECT_EQ(item.plainText(), text);
    EXPECT_EQ(item.textLength(), text.size());

    // The file changed meanwhile: the new text is what the note has, and what arrives.
    item.reloadFileText(newer);
    EXPECT_EQ(item.textForSave(), newer);
    EXPECT_EQ(item.text().textForSave(), newer);
    QCoreApplication::processEvents();
    EXPECT_EQ(item.text().textForSave(), newer);

    // Whoever needs the document itself gets it whole.
    EXPECT_EQ(item.document(), document);
    EXPECT_TRUE(document->isComplete());
    EXPECT_EQ(rawText(*document), NoteDocument::documentForm(newer));
    EXPECT_EQ(item.text().textForSave(), newer);
}

TEST_F(NoteDocumentSlicesTest, ANoteShownBeforeItsTextIsReadWaitsForIt)
{
    // The text that comes decides the line ends, whatever its length; a short one completes the
    // waiting document at once, which is what lets a view play the keys it holds.
    struct Case
    {
        const char *name;
        QString fileText;
        bool arrivesInSlices;
    };
    const Case cases[] = {
        {"long, crlf", linesOf(QStringLiteral("riga %1\r\n"), 900'000), true},
        {"short, crlf", QStringLiteral("breve\r\ntesto\r\n"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoteItem item(NoteFileInfo{QStringLiteral("/n/Grande.txt"), {}, {}, 0, std::nullopt, {}, std::nullopt});
        QSignalSpy documentChanges(&item, &NoteItem::documentChanged);
        item.awaitText([this](QTextDocument *document) { return platform.makePlainTextLayout(document); });
        EXPECT_EQ(documentChanges.count(), 1);
        NoteDocument *document = item.displayDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->textDocument()->documentLayout(), nullptr);
        QSignalSpy completions(document, &NoteDocument::completed);
        QSignalSpy edits(document, &NoteDocument::textEdited);

        // Nothing to show, save or finish yet; whoever needs the whole text gets none.
        EXPECT_FALSE(item.isLoaded());
        EXPECT_FALSE(document->isComplete());
        EXPECT_EQ(item.document(), nullptr);
        document->complete();
        EXPECT_FALSE(document->isComplete());
        EXPECT_EQ(completions.count(), 0);
        EXPECT_EQ(item.textForSave(), QString());

        // The text comes into the same document.
        item.setText(NoteText::fromFileText(c.fileText),
                     [this](QTextDocument *document) { return platform.makePlainTextLayout(document); });
        EXPECT_TRUE(item.isLoaded());
        EXPECT_FALSE(item.isAwaitingText());
        EXPECT_EQ(item.displayDocument(), document);
        EXPECT_EQ(document->lineEnding(), NoteDocument::LineEnding::crlf);
        EXPECT_EQ(item.textForSave(), c.fileText);
        EXPECT_EQ(document->isComplete(), !c.arrivesInSlices);
        ASSERT_TRUE(waitUntilComplete(*document));
        EXPECT_EQ(completions.count(), 1);
        EXPECT_EQ(rawText(*document), NoteDocument::documentForm(c.fileText));
        EXPECT_EQ(document->textForSave(), c.fileText);
        EXPECT_EQ(edits.count(), 0);
        EXPECT_FALSE(document->textDocument()->isUndoAvailable());
    }
}
