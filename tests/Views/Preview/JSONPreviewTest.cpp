/*
 * Drives a JSONPreview through small and large documents. It checks the summary, the tree's rows,
 * the copy and format requests the preview emits, the view of invalid text, and how trees are
 * built in the background for texts over immediateLimit. The fixture stores each copyRequested
 * text in copied and each formatRequested text in formatted, so tests read what the preview asked
 * for instead of the clipboard or the note. Rows are compared by id, with "+" marking an open
 * container. awaitShown is true only if work was under way when it was called, and that work then
 * ended in contentShown.
 */
#include "Views/Preview/JSONPreview.h"
#include "Views/Preview/JSONTreeView.h"
#include "Views/Preview/PreviewHeader.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class JSONPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QObject::connect(&preview, &JSONPreview::copyRequested, [this](const QString &text) { copied = text; });
        QObject::connect(&preview, &JSONPreview::formatRequested, [this](const QString &text) { formatted.append(text); });
        preview.resize(600, 400);
        preview.show();
    }

    QStringList ids() const
    {
        QStringList result;
        for (const JSONTreeRow &row : preview.rows())
            result.append(row.id + (row.isExpanded ? QStringLiteral("+") : QString()));
        return result;
    }
    int row(const QString &id) const
    {
        for (int i = 0; i < preview.rows().size(); ++i) {
            if (preview.rows().at(i).id == id)
                return i;
        }
        // Returns -1 when no row on show has that id.
        return -1;
    }
    QPushButton *button(const char *name) const { return preview.findChild<QPushButton *>(QLatin1String(name)); }
    // Waits for the tree (or fault) being made off the window's thread to be shown.
    static bool awaitShown(JSONPreview &preview)
    {
        QSignalSpy shown(&preview, &JSONPreview::contentShown);
        // Returns false at once if nothing is being built, so a call made after the work is done
        // fails instead of waiting. Otherwise it waits up to 60 s and then requires that no
        // further work is running.
        return preview.isBuilding() && shown.wait(60'000) && !preview.isBuilding();
    }
    // A document long enough to be made off the window's thread, its first member naming it.
    static QString large(const char *name)
    {
        QStringList items;
        // 1,000 small objects push the text past immediateLimit. The name in "nome" tells which
        // text's tree is on show.
        for (int i = 0; i < 1000; ++i)
            items.append(QStringLiteral(R"({"i":%1,"v":"valore %1"})").arg(i));
        return QStringLiteral(R"({"nome":"%1","voci":[%2]})").arg(QLatin1String(name), items.join(u','));
    }

    JSONPreview preview;
    QString copied;
    QStringList formatted;
};

TEST_F(JSONPreviewTest, SummaryAndRowsOfSmallDocuments)
{
    // Ids start at "$", and members add ".key" while items add "[i]". The root is open even when
    // empty, as "$+" for {} shows.
    const std::tuple<const char *, const char *, QStringList> cases[] = {
            {"{}", "Oggetto · 0 chiavi", {QStringLiteral("$+")}},
            {"[1]", "Array · 1 elementi", {QStringLiteral("$+"), QStringLiteral("$[0]")}},
            {"42", "Valore singolo", {QStringLiteral("$")}},
    };
    for (const auto &[text, summary, rows] : cases) {
        preview.setText(QString::fromUtf8(text));
        EXPECT_EQ(preview.summary(), QString::fromUtf8(summary)) << text;
        EXPECT_EQ(preview.findChild<PreviewHeader *>()->summary(), preview.summary());
        EXPECT_EQ(ids(), rows) << text;
    }
    // After the loop the last text, 42, is on show as a single scalar row.
    EXPECT_EQ(JSONTreeView::valueText(preview.rows().at(0).value), QStringLiteral("42"));
}

TEST_F(JSONPreviewTest, RowsOpenToDepthTwoAndFollowClicksAndButtons)
{
    preview.setText(QStringLiteral(R"({"a":{"b":{"c":1}},"d":[2]})"));
    // Rows at depths 0 and 1 open on their own, while $.a.b, a container at depth 2, stays closed.
    EXPECT_EQ(ids(), (QStringList{"$+", "$.a+", "$.a.b", "$.d+", "$.d[0]"}));

    button("jsonCollapse")->click();
    EXPECT_EQ(ids(), (QStringList{"$+", "$.a", "$.d"}));
    // A click on a container row opens it alone.
    auto *tree = preview.findChild<JSONTreeView *>();
    const int a = row(QStringLiteral("$.a"));
    // The click lands at the middle of the row's height. The top padding is added because rowTop
    // is measured inside it.
    const int y = int(JSONTreeView::verticalPadding + tree->rowTop(a) + tree->rowHeight(a) / 2);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, y));
    EXPECT_EQ(ids(), (QStringList{"$+", "$.a+", "$.a.b", "$.d"}));
    // A click on a scalar row does nothing.
    preview.toggle(row(QStringLiteral("$.a.b")));
    preview.toggle(row(QStringLiteral("$.a.b.c")));
    EXPECT_EQ(ids(), (QStringList{"$+", "$.a+", "$.a.b+", "$.a.b.c", "$.d"}));

    button("jsonExpandAll")->click();
    EXPECT_EQ(ids(), (QStringList{"$+", "$.a+", "$.a.b+", "$.a.b.c", "$.d+", "$.d[0]"}));
    // Collapsing, clicking and expanding all work on the document already parsed, so the one
    // setText is the one parse.
    EXPECT_EQ(preview.parseCount(), 1);
}

TEST_F(JSONPreviewTest, CopiesValuesAndPaths)
{
    // The key "a" appears twice. The second one gets the id "$.a#2" and the first keeps "$.a". The
    // number 2.50 keeps its written digits.
    preview.setText(QStringLiteral(R"({"a":1,"s":"riga\nnuova","a":[true,null],"o":{"k":2.50}})"));
    button("jsonExpandAll")->click();
    const std::pair<const char *, const char *> values[] = {
            {"$.a", "1"},
            {"$.s", "riga\nnuova"},
            {"$.a#2", "[\n  true,\n  null\n]"},
            {"$.a#2[1]", "null"},
            {"$.o.k", "2.50"},
    };
    // Containers copy as JSON indented by two spaces. Strings copy unquoted, with their real line
    // break.
    for (const auto &[id, value] : values) {
        preview.copyValue(row(QString::fromUtf8(id)));
        EXPECT_EQ(copied, QString::fromUtf8(value)) << id;
    }
    // The duplicate's own path copies as "$.a", while its item's path keeps the "#2".
    preview.copyPath(row(QStringLiteral("$.a#2")));
    EXPECT_EQ(copied, QStringLiteral("$.a"));
    preview.copyPath(row(QStringLiteral("$.a#2[0]")));
    EXPECT_EQ(copied, QStringLiteral("$.a#2[0]"));
}

TEST_F(JSONPreviewTest, FormatIsOfferedOnlyWhenItChangesTheText)
{
    // This is exactly the formatted form, with no trailing newline. A trailing newline alone is
    // therefore enough to enable Format.
    const QString pretty = QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}");
    preview.setText(pretty);
    EXPECT_FALSE(button("jsonFormat")->isEnabled());
    preview.setText(pretty + u'\n');
    EXPECT_TRUE(button("jsonFormat")->isEnabled());
    button("jsonFormat")->click();
    // Format emits the reformatted text, not the current one.
    EXPECT_EQ(formatted, QStringList{pretty});
    preview.setText(pretty);
    EXPECT_FALSE(button("jsonFormat")->isEnabled());
    // Three setText calls make three parses, and the Format click adds none.
    EXPECT_EQ(preview.parseCount(), 3);
}

TEST_F(JSONPreviewTest, InvalidTextShowsTheFaultAndItsLines)
{
    preview.setText(QString());
    EXPECT_FALSE(preview.isValid());
    EXPECT_EQ(preview.summary(), QStringLiteral("JSON non valido — Riga 1, colonna 1: Fine inattesa del testo"));
    EXPECT_FALSE(button("jsonFormat")->isVisibleTo(&preview));
    EXPECT_EQ(JSONPreview::contextLines(QString(), 1), (QList<JSONPreview::ContextLine>{{1, QString()}}));

    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("l%1").arg(i));
    const auto numbers = [&twelve](qsizetype line) {
        QList<qsizetype> result;
        for (const JSONPreview::ContextLine &context : JSONPreview::contextLines(twelve.join(u'\n'), line))
            result.append(context.number);
        return result;
    };
    EXPECT_EQ(numbers(2), (QList<qsizetype>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(numbers(10), (QList<qsizetype>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Lines split on \n alone, so a CRLF line keeps its \r.
    EXPECT_EQ(JSONPreview::contextLines(QStringLiteral("a\r\nb"), 2).at(0).text, QStringLiteral("a\r"));
}

TEST_F(JSONPreviewTest, ALongInvalidLineNeverPushesTheLineNumbersAway)
{
    preview.setText(QStringLiteral("{\n\"a\": ") + QString(5000, u'x') + QStringLiteral("\n}"));
    ASSERT_FALSE(preview.isValid());
    auto *numbers = preview.findChild<QTextBrowser *>(QStringLiteral("jsonInvalidNumbers"));
    auto *lines = preview.findChild<QTextBrowser *>(QStringLiteral("jsonInvalidLines"));
    ASSERT_TRUE(numbers && lines);
    lines->viewport()->repaint();
    // The line scrolls sideways in its own column; the numbers stay where they are, all shown.
    EXPECT_EQ(numbers->width(), int(JSONPreview::numberColumnWidth));
    EXPECT_GT(lines->horizontalScrollBar()->maximum(), 0);
    lines->horizontalScrollBar()->setValue(lines->horizontalScrollBar()->maximum());
    EXPECT_EQ(numbers->horizontalScrollBar()->value(), 0);
    // Three lines of text give three numbers, in a separate browser beside the lines.
    EXPECT_EQ(numbers->document()->toPlainText(), QStringLiteral("1\n2\n3"));
    EXPECT_EQ(lines->document()->blockCount(), 3);
}

TEST_F(JSONPreviewTest, LongValuesWrapOntoMoreLines)
{
    preview.setText(QStringLiteral("[\"%1\", 1]").arg(QString(5000, u'x')));
    auto *tree = preview.findChild<JSONTreeView *>();
    // Row 1 is the long string and row 2 is the 1. The wrapped row is more than ten times as tall.
    EXPECT_GT(tree->rowHeight(1), 10 * tree->rowHeight(2));
    // rowAt takes a viewport point, so the padding is added back before asking about the pixel
    // just below row 2's top.
    EXPECT_EQ(tree->rowAt(int(JSONTreeView::verticalPadding + tree->rowTop(2) + 1)), 2);
    tree->viewport()->repaint();
}

TEST_F(JSONPreviewTest, ALargeTextIsMadeOffTheWindowsTurnWhileTheShownTreeStays)
{
    preview.setText(QStringLiteral("[1]"));
    const QList<JSONTreeRow> small = preview.rows();
    const QString text = large("a");
    ASSERT_GT(text.size(), JSONPreview::immediateLimit);

    preview.setText(text);
    // While the worker builds, the rows and summary stay those of "[1]", not an empty or partial
    // tree.
    EXPECT_EQ(preview.rows(), small);
    EXPECT_EQ(preview.summary(), QStringLiteral("Array · 1 elementi"));
    ASSERT_TRUE(awaitShown(preview));
    EXPECT_EQ(preview.summary(), QStringLiteral("Oggetto · 2 chiavi"));
    EXPECT_EQ(preview.rows().size(), 1003); // $, nome, voci and its 1,000 closed items

    // Opening every row is made off the window's turn too.
    button("jsonExpandAll")->click();
    EXPECT_EQ(preview.rows().size(), 1003);
    ASSERT_TRUE(awaitShown(preview));
    // 3003 rows, because each of the 1,000 items opens onto its two members.
    EXPECT_EQ(preview.rows().size(), 3003);
    // Expanding all reused the parsed document: two texts, so two parses.
    EXPECT_EQ(preview.parseCount(), 2);
}

TEST_F(JSONPreviewTest, TreesMadeOffTheWindowsTurnAreTheOnesMadeInIt)
{
    // Spaces after the document make the same tree long enough to be made by a worker.
    const QString padding(JSONPreview::immediateLimit, u' ');
    const char *documents[] = {
            R"({"a":{"b":{"c":1}},"d":[2,{"e":[]}],"a":"di nuovo"})",
            R"([[["profondo"]],{"k\nriga":null},true,-1.5e3])",
            R"("solo una stringa")",
    };
    // Each document is built once on the window's turn and once by a worker. The two previews'
    // rows must match after every step taken on both.
    for (const char *document : documents) {
        JSONPreview immediate;
        JSONPreview worked;
        immediate.setText(QString::fromUtf8(document));
        worked.setText(QString::fromUtf8(document) + padding);
        ASSERT_TRUE(awaitShown(worked)) << document;
        EXPECT_EQ(worked.rows(), immediate.rows()) << document;
        const auto steps = {&JSONPreview::collapseAll, &JSONPreview::expandAll};
        for (const auto step : steps) {
            (immediate.*step)();
            (worked.*step)();
            ASSERT_TRUE(awaitShown(worked)) << document;
            EXPECT_EQ(worked.rows(), immediate.rows()) << document;
        }
        // Closing the last container, or nothing for a single value.
        int last = -1;
        // The index is valid in both previews, because their rows were just found equal.
        for (int i = 0; i < immediate.rows().size(); ++i) {
            if (immediate.rows().at(i).value.isContainer())
                last = i;
        }
        if (last < 0)
            continue;
        immediate.toggle(last);
        worked.toggle(last);
        ASSERT_TRUE(awaitShown(worked)) << document;
        EXPECT_EQ(worked.rows(), immediate.rows()) << document;
    }
}

TEST_F(JSONPreviewTest, TheNewestTextOrChoiceWinsOverWorkUnderWay)
{
    preview.setText(large("a"));
    ASSERT_TRUE(awaitShown(preview));
    // Counts contentShown from here on. The two later rounds of background work must end in just
    // the newest results.
    QSignalSpy shown(&preview, &JSONPreview::contentShown);

    // A row closed on the tree still shown while a newer text is parsed: the newer text's tree
    // comes, with the row closed.
    preview.setText(large("b"));
    preview.toggle(row(QStringLiteral("$.voci")));
    // Formatting now would put the previous text's indented form in the note.
    button("jsonFormat")->click();
    ASSERT_TRUE(awaitShown(preview));
    // The Format click made while the tree was building emitted nothing.
    EXPECT_TRUE(formatted.isEmpty());
    // The closed state of $.voci carried over onto the new text's tree.
    EXPECT_EQ(ids(), (QStringList{"$+", "$.nome", "$.voci"}));
    EXPECT_EQ(preview.rows().at(1).value.text(), QStringLiteral("b"));

    preview.setText(large("c"));
    preview.setText(large("d"));
    preview.expandAll();
    ASSERT_TRUE(awaitShown(preview));
    QCoreApplication::processEvents();
    // Two shows in all: the tree for b, then the tree for d with every row open. The parse for c
    // never shows.
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(preview.rows().at(1).value.text(), QStringLiteral("d"));
    EXPECT_EQ(preview.rows().size(), 3003);
    button("jsonFormat")->click();
    // With the tree built, Format emits exactly once.
    EXPECT_EQ(formatted.size(), 1);
}

} // namespace
