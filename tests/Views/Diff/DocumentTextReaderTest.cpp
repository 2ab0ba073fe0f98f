#include "Model/NoteItem.h"
#include "Views/Diff/ComparedTexts.h"
#include "Views/Diff/DiffComputation.h"
#include "Views/Diff/DocumentTextReader.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString readOut(DocumentTextReader &reader)
{
    QSignalSpy finished(&reader, &DocumentTextReader::finished);
    reader.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.isFinished(); }, 10000));
    EXPECT_EQ(finished.count(), 1);
    return reader.takeText();
}

void typeAt(QTextDocument *document, int position, const QString &text)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.insertText(text);
}

} // namespace

// The text as the note's own reading gives it: line ends of every kind, the characters the
// plain-text export alters, empty lines, and a line far longer than one piece.
TEST(DocumentTextReaderTest, ReadsTheTextTheDocumentHolds)
{
    const QString longLine(700'000, u'x');
    const QString texts[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("uno\r\ndue\rtre\n\nquattro\u00A0cinque\u2028sei \U0001F600 e\u0301\n"),
        QStringLiteral("prima\n") + longLine + QStringLiteral("\nultima"),
        longLine,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        for (const auto slice : {std::chrono::milliseconds(0), DocumentTextReader::defaultSliceDuration}) {
            NoteDocument document(text);
            DocumentTextReader reader(document.textDocument());
            reader.setSliceDuration(slice);
            EXPECT_EQ(readOut(reader), document.text());
        }
    }
}

// Each turn reads one line here, and the edit comes after the first turn (zero timers fire in the
// order they were started): a change before or after the part already read starts again.
TEST(DocumentTextReaderTest, AChangeBetweenTurnsStartsAgain)
{
    for (const int position : {1, 9}) {
        SCOPED_TRACE(position);
        NoteDocument document(QStringLiteral("uno\ndue\ntre\n"));
        DocumentTextReader reader(document.textDocument());
        reader.setSliceDuration(std::chrono::milliseconds(0));
        reader.start();
        // A timer of its own: a zero single shot would be posted and run before any turn.
        QTimer edit;
        edit.setSingleShot(true);
        bool editedBeforeTheEnd = false;
        QObject::connect(&edit, &QTimer::timeout, [&] {
            editedBeforeTheEnd = !reader.isFinished();
            typeAt(document.textDocument(), position, QStringLiteral("X"));
        });
        edit.start(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reader.isFinished(); }, 5000));
        EXPECT_TRUE(editedBeforeTheEnd);
        EXPECT_EQ(reader.takeText(), document.text());
    }
}

// A note edited in a document that was never shown (no layout, so no change is reported) is
// compared as it is now, not as it was last kept.
TEST(DocumentTextReaderTest, AComparisonReadsAnEditedNoteAsItIsNow)
{
    NoteFileInfo info;
    info.url = QStringLiteral("/n/Prima.txt");
    NoteItem older(info);
    info.url = QStringLiteral("/n/Seconda.txt");
    NoteItem newer(info);
    older.setText(NoteText::fromFileText(QStringLiteral("uno\ndue\n")));
    newer.setText(NoteText::fromFileText(QStringLiteral("uno\ndue\n")));
    (void)newer.text();
    typeAt(newer.document()->textDocument(), 8, QStringLiteral("tre\n"));
    ASSERT_FALSE(newer.hasCurrentText());

    DiffComputation computation;
    QSignalSpy finished(&computation, &DiffComputation::finished);
    computation.request(&older, &newer);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_NE(computation.result(), nullptr);
    EXPECT_EQ(computation.result()->result().stats(), DiffStats(1, 0, 0));
}
