#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A short line, a line of 60,000 characters wrapped into about a thousand lines, and another
// short line, in the editor; the long paragraph's rectangle is the one the layout keeps.
class NoteDocumentLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString text = QStringLiteral("prima riga\n");
        while (text.size() < 60000)
            text += QStringLiteral("parola ");
        text += QStringLiteral("\nultima riga");
        document.setPlainText(text);
        layout = new NoteDocumentLayout(&document);
        document.setDocumentLayout(layout);
        view = std::make_unique<ZoomableTextView>(&document);
        view->resize(400, 300);
        view->show();
        QApplication::processEvents();
    }

    QTextBlock longBlock() const { return document.findBlockByNumber(1); }

    // The editor reads every paragraph's rectangle, painting and placing the caret, and gets
    // what Qt's own computation gives now.
    void expectCurrentRectangles(const char *step)
    {
        view->repaint();
        (void)view->cursorRect();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            EXPECT_EQ(layout->blockBoundingRect(block), layout->QPlainTextDocumentLayout::blockBoundingRect(block))
                    << step << ", paragraph " << block.blockNumber();
        }
    }

    void moveCaret(int position)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        view->setTextCursor(cursor);
    }

    QTextDocument document;
    NoteDocumentLayout *layout = nullptr;
    std::unique_ptr<ZoomableTextView> view;
};

TEST_F(NoteDocumentLayoutTest, ALongParagraphsRectangleFollowsEveryChangeOfItsLines)
{
    ASSERT_GE(longBlock().layout()->lineCount(), NoteDocumentLayout::keptLineCount);
    expectCurrentRectangles("shown");

    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    const Step steps[] = {
            {"a character typed in the long line",
             [this] {
                 moveCaret(longBlock().position() + 30000);
                 view->textCursor().insertText(QStringLiteral("x"));
             }},
            {"a long word that moves the wrapping",
             [this] { view->textCursor().insertText(QString(120, u'w')); }},
            {"the window narrower", [this] { view->resize(300, 300); }},
            {"the window wider", [this] { view->resize(640, 300); }},
            {"a larger font",
             [this] {
                 QFont font = view->font();
                 font.setPointSizeF(font.pointSizeF() + 5);
                 view->setFont(font);
             }},
            {"wrapping off", [this] { view->applyWrap(false); }},
            {"wrapping on", [this] { view->applyWrap(true); }},
            {"a wider document margin", [this] { document.setDocumentMargin(12); }},
            {"the long line split in two", [this] { view->textCursor().insertText(QStringLiteral("\n")); }},
            {"the split undone", [this] { document.undo(); }},
            {"the paragraphs after it removed",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.setPosition(longBlock().position() + longBlock().length() - 1);
                 cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
            {"a paragraph added after it",
             [this] {
                 QTextCursor cursor(&document);
                 cursor.movePosition(QTextCursor::End);
                 cursor.insertText(QStringLiteral("\nnuova"));
             }},
            {"the long line shortened",
             [this] {
                 QTextCursor cursor(longBlock());
                 cursor.setPosition(cursor.position() + 100, QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }},
    };
    for (const Step &step : steps) {
        step.change();
        QApplication::processEvents();
        expectCurrentRectangles(step.name);
    }
}

} // namespace
