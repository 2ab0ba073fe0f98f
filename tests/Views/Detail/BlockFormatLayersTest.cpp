#include "QuilloryCore/Syntax/SyntaxToken.h"
#include "QuilloryCore/Text/TextRange.h"
#include "Views/Detail/BlockFormatLayers.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Rows of an unwrapped view with a find highlight each. A block given new highlights loses its
// lines and is shaped again when shown: a change of the highlights must neither lay rows out
// before the paint that draws them nor take their lines from rows whose highlights stay.
TEST(BlockFormatLayersTest, ChangingHighlightsReshapesOnlyTheRowsWhoseHighlightsChanged)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("riga %1 con qualche parola").arg(i);
    QTextDocument document;
    document.setPlainText(lines.join(u'\n'));
    document.setDocumentLayout(new NoteDocumentLayout(&document));
    ZoomableTextView view(&document);
    view.applyWrap(false);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();

    const auto isLaidOut = [&document](int number) { return document.findBlockByNumber(number).layout()->lineCount() > 0; };
    ASSERT_TRUE(isLaidOut(1) && isLaidOut(3));
    const auto matchIn = [&document](int number) { return TextRange{document.findBlockByNumber(number).position(), 4}; };
    const QList<TextRange> matches{matchIn(1), matchIn(2), matchIn(3)};

    // A row on screen newly coloured waits for the paint to be laid out; finding what is shown laid
    // out every row on screen, and the highlights then took their lines again.
    const QTextBlock coloured = document.findBlockByNumber(5);
    view.layers()->setSyntax({coloured.position(), coloured.length() - 1},
                             {SyntaxToken{SyntaxTokenKind::keyword, {coloured.position(), 4}}});
    ASSERT_FALSE(isLaidOut(5));
    view.layers()->setFindMatches(matches, 0);
    EXPECT_FALSE(isLaidOut(5));
    EXPECT_FALSE(isLaidOut(1));
    EXPECT_FALSE(isLaidOut(3));
    EXPECT_EQ(view.layers()->findMarkAt(matches[1].location), BlockFormatLayers::FindMark::match);
    QApplication::processEvents();
    ASSERT_TRUE(isLaidOut(1) && isLaidOut(2) && isLaidOut(3));

    // The current match moves from the first row to the third: the one between keeps its lines.
    view.layers()->setCurrentFindMatch(2);
    EXPECT_FALSE(isLaidOut(1));
    EXPECT_TRUE(isLaidOut(2));
    EXPECT_FALSE(isLaidOut(3));
    EXPECT_EQ(view.layers()->findMarkAt(matches[0].location), BlockFormatLayers::FindMark::match);
    EXPECT_EQ(view.layers()->findMarkAt(matches[2].location), BlockFormatLayers::FindMark::current);
    QApplication::processEvents();

    // The same matches found again change nothing; no matches take every highlight away.
    view.layers()->setFindMatches(matches, 2);
    EXPECT_TRUE(isLaidOut(1) && isLaidOut(2) && isLaidOut(3));
    view.layers()->setFindMatches({}, std::nullopt);
    EXPECT_FALSE(isLaidOut(1));
    EXPECT_FALSE(isLaidOut(3));
    EXPECT_EQ(view.layers()->findMarkAt(matches[2].location), BlockFormatLayers::FindMark::none);
}

} // namespace
