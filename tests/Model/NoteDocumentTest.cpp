#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "tests/support/FakePlatform.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

NoteDocument::LayoutFactory plainLayout(FakePlatform &platform)
{
    return [&platform](QTextDocument *document) { return platform.makePlainTextLayout(document); };
}

// Types text at a position the way an editor does: through a cursor on the storage.
void typeAt(NoteDocument &document, int position, const QString &text)
{
    QTextCursor cursor(document.textDocument());
    cursor.setPosition(position);
    cursor.insertText(text);
}

} // namespace

TEST(NoteDocumentTest, FileTextSurvivesAnEditElsewhereByteForByte)
{
    struct Case
    {
        const char *name;
        QString fileText;
    };
    const Case cases[] = {
        // U+00A0 and U+2028 are what the plain-text export would change.
        {"crlf", QStringLiteral("Spesa\r\nlatte\u00A0e pane\r\nriga\u2028spezzata\r\n")},
        {"cr", QStringLiteral("uno\rdue\u00A0\r")},
        {"lf", QStringLiteral("uno\ndue\u2028\n\n")},
        {"no line end", QStringLiteral("solo\u00A0una riga")},
        {"empty", QString()},
        // Characters the text document would take for its own block and frame breaks, beside
        // a letter whose low surrogate is the one the paragraph separator stands as.
        {"separators", QStringLiteral("uno\u2029due\r\ntre\uFDD0\uFDD1\r\n\u2029\U00010429\u2029")},
    };
    FakePlatform platform;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoteDocument document(c.fileText, plainLayout(platform));
        typeAt(document, 0, QStringLiteral("# "));
        EXPECT_EQ(document.textForSave().toUtf8(), (QStringLiteral("# ") + c.fileText).toUtf8());
    }
}

TEST(NoteDocumentTest, HoldsLineFeedsAndTheFirstLineEndDecidesTheStyle)
{
    NoteDocument mixed(QStringLiteral("a\r\nb\nc\rd"));
    EXPECT_EQ(mixed.lineEnding(), NoteDocument::LineEnding::crlf);
    EXPECT_EQ(mixed.text(), QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(mixed.length(), mixed.text().size());
    EXPECT_EQ(mixed.textForSave(), QStringLiteral("a\r\nb\r\nc\r\nd"));

    EXPECT_EQ(NoteDocument::detectLineEnding(u"x\ry\r\n"), NoteDocument::LineEnding::cr);
    EXPECT_EQ(NoteDocument::detectLineEnding(u"x\r"), NoteDocument::LineEnding::cr);
    EXPECT_EQ(NoteDocument::detectLineEnding(u"x\ny\r\n"), NoteDocument::LineEnding::lf);
    EXPECT_EQ(NoteDocument::detectLineEnding(u"x"), NoteDocument::LineEnding::lf);
}

TEST(NoteDocumentTest, OnlyLineEndsBreakTheFilesTextIntoBlocks)
{
    const QString fileText = QStringLiteral("a\r\nb\rc\nd\u2029e\uFDD0f\uFDD1g\u2028h\r");
    FakePlatform platform;
    NoteDocument document(fileText, plainLayout(platform));
    EXPECT_EQ(document.text(), QStringLiteral("a\nb\nc\nd\u2029e\uFDD0f\uFDD1g\u2028h\n"));
    EXPECT_EQ(document.text(), NoteDocument::documentForm(fileText));
    EXPECT_EQ(document.textDocument()->blockCount(), 5);
    EXPECT_EQ(document.length(), document.text().size());

    // A paragraph separator typed or pasted breaks the line, as in any editor.
    typeAt(document, 0, QStringLiteral("x\u2029y"));
    EXPECT_TRUE(document.text().startsWith(QStringLiteral("x\nya\n")));
}

TEST(NoteDocumentTest, OnlyUserEditsAreReported)
{
    FakePlatform platform;
    NoteDocument document(QStringLiteral("uno\r\ndue"), plainLayout(platform));
    QSignalSpy edited(&document, &NoteDocument::textEdited);
    QSignalSpy replaced(&document, &NoteDocument::textReplaced);

    document.replaceAll(QStringLiteral("tre"));
    document.replaceText(QStringLiteral("quattro"));
    {
        const NoteDocument::ProgrammaticChange colouring(document);
        document.textDocument()->markContentsDirty(0, 3);
    }
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(replaced.count(), 2);

    typeAt(document, 7, QStringLiteral("!"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0), (QVariantList{7, 0, 1}));
}

TEST(NoteDocumentTest, ReplacingTheWholeTextForgetsHistoryAndStyle)
{
    FakePlatform platform;
    NoteDocument document(QStringLiteral("prima\r\nriga"), plainLayout(platform));
    typeAt(document, 0, QStringLiteral("x"));
    ASSERT_TRUE(document.textDocument()->isUndoAvailable());
    document.setAppliedStyle(EditorStyle{15, EditorFontStyle::system});

    document.replaceText(QStringLiteral("{\n  \"a\": 1\n}"));
    EXPECT_FALSE(document.textDocument()->isUndoAvailable());
    EXPECT_FALSE(document.appliedStyle().has_value());
    // A replacement made by the program keeps the file's line ends.
    EXPECT_EQ(document.textForSave(), QStringLiteral("{\r\n  \"a\": 1\r\n}"));

    typeAt(document, 0, QStringLiteral("y"));
    document.setAppliedStyle(EditorStyle{});
    document.replaceAll(QStringLiteral("da\ndisco"));
    EXPECT_FALSE(document.textDocument()->isUndoAvailable());
    EXPECT_FALSE(document.appliedStyle().has_value());
    // A reload takes the line ends of the file as it now is.
    EXPECT_EQ(document.lineEnding(), NoteDocument::LineEnding::lf);
    EXPECT_EQ(document.textForSave(), QStringLiteral("da\ndisco"));
}

TEST(NoteDocumentTest, UserEditsCanBeUndone)
{
    FakePlatform platform;
    NoteDocument document(QString(), plainLayout(platform));
    EXPECT_EQ(document.length(), 0);
    typeAt(document, 0, QStringLiteral("ciao"));
    EXPECT_EQ(document.text(), QStringLiteral("ciao"));
    document.textDocument()->undo();
    EXPECT_EQ(document.text(), QString());
}

TEST(NoteDocumentTest, ComparesWithAFileTextAsTheDocumentWouldHoldIt)
{
    const NoteDocument document(QStringLiteral("caff\u00E8\r\nlatte"));
    struct Case
    {
        const char *name;
        QString fileText;
        bool matches;
    };
    const Case cases[] = {
        {"same", QStringLiteral("caff\u00E8\r\nlatte"), true},
        {"canonically equivalent", QStringLiteral("caffe\u0300\r\nlatte"), true},
        {"other line ends", QStringLiteral("caff\u00E8\nlatte"), false},
        {"other text", QStringLiteral("caff\u00E8\r\nlatte!"), false},
    };
    // The same beside a kept text, one byte per character or composed otherwise, and for a file's
    // text read as the model keeps it (a reload read on another thread).
    const NoteText kept[] = {NoteText::fromFileText(QStringLiteral("caff\u00E8\r\nlatte")),
                             NoteText::fromFileText(QStringLiteral("caffe\u0300\r\nlatte"))};
    ASSERT_TRUE(kept[0].isLatin1());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NoteText read = NoteText::fromFileText(c.fileText);
        EXPECT_EQ(document.matchesFileText(c.fileText), c.matches);
        EXPECT_EQ(document.matchesFileText(read), c.matches);
        for (const NoteText &text : kept) {
            EXPECT_EQ(NoteDocument::fileTextMatches(c.fileText, text), c.matches);
            EXPECT_EQ(NoteDocument::textsMatch(read, text), c.matches);
        }
    }
}

TEST(NoteDocumentTest, ComparesALineOfMarksAloneWithoutPuttingThemInOrder)
{
    // Marks of two combining classes, as a line of them typed or pasted: putting a run of them in
    // canonical order takes a time growing with the square of its length (minutes for these).
    // Outside the first plane each mark is two UTF-16 units.
    const struct {
        const char *name;
        char32_t first;
        char32_t second;
    } cases[] = {{"first plane", 0x0301, 0x0323}, {"musical symbols", 0x1D16D, 0x1D167}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString marks = QStringLiteral("a");
        for (int i = 0; i < 300'000; ++i)
            marks += QString::fromUcs4(i % 2 ? &c.second : &c.first, 1);
        const NoteText current = NoteText::fromFileText(marks);
        EXPECT_TRUE(NoteDocument::textsMatch(current, current));
        EXPECT_FALSE(NoteDocument::textsMatch(NoteText::fromFileText(QStringLiteral("X") + marks), current));
        EXPECT_FALSE(NoteDocument::fileTextMatches(marks + QStringLiteral("!"), current));
    }
}

TEST(NoteDocumentTest, PlainTextEditorAcceptsTheStorage)
{
    FakePlatform platform;
    NoteDocument document(QStringLiteral("testo"), plainLayout(platform));
    EXPECT_NE(qobject_cast<QPlainTextDocumentLayout *>(document.textDocument()->documentLayout()),
              nullptr);
    QPlainTextEdit editor;
    editor.setDocument(document.textDocument());
    EXPECT_EQ(editor.document(), document.textDocument());
}

TEST(NoteDocumentTest, WithoutFactoryNoLayoutIsMadeBehindTheEditorsBack)
{
    NoteDocument document(QStringLiteral("a\nb"));
    typeAt(document, 1, QStringLiteral("x"));
    document.replaceAll(QStringLiteral("c\r\nd"));
    (void)document.text();
    EXPECT_TRUE(document.textDocument()->findChildren<QAbstractTextDocumentLayout *>().isEmpty());
}
