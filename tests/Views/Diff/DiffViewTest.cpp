#include "tests/support/DetailViewFixture.h"

#include "Views/Diff/ComparedTexts.h"
#include "Views/Diff/DiffComputation.h"
#include "Views/Diff/DiffStatsView.h"
#include "Views/Diff/DiffView.h"
#include "Views/Diff/NotePill.h"
#include "Views/Diff/OverviewRuler.h"
#include "Views/Shared/Theme.h"

#include <QCheckBox>
#include <QWheelEvent>
#include <QFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

namespace {

QByteArray numberedLines(int count, const std::function<QByteArray(int)> &line = {})
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += (line ? line(i) : QByteArray("riga ") + QByteArray::number(i)) + '\n';
    return text;
}

class DiffViewTest : public DetailViewFixture
{
protected:
    // Two notes, the older one first, compared in the detail pane.
    DiffView &compare(const QByteArray &oldText, const QByteArray &newText)
    {
        writeNote(QStringLiteral("Prima.txt"), oldText, 0);
        writeNote(QStringLiteral("Seconda.txt"), newText, 10);
        load();
        show();
        store->compare(note(QStringLiteral("Prima")), note(QStringLiteral("Seconda")));
        EXPECT_TRUE(waitForComparison());
        return *diffView();
    }

    DiffView *diffView() const { return child<DiffView>(QStringLiteral("diffView")); }
    bool waitForComparison() const
    {
        return QTest::qWaitFor([this] { return diffView()->texts() != nullptr; }, 10000);
    }
    QWidget *currentPage() const
    {
        return diffView()->findChild<QStackedWidget *>()->currentWidget();
    }
    QList<DiffDisplayItem::Entry> entries() const { return diffView()->rowsView()->entries(); }
    void click(const QString &name) const
    {
        QAbstractButton *button = child<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    QString pill(const QString &name) const { return child<NotePill>(name)->title(); }
};

using Entry = DiffDisplayItem::Entry;

TEST_F(DiffViewTest, FoldsUnchangedRunsAndOpensThemOnAClick)
{
    // Twenty lines, only the eleventh changed: rows 0–6 and 14–19 fold.
    DiffView &view = compare(numberedLines(20), numberedLines(20, [](int i) {
        return i == 11 ? QByteArray("riga undici") : QByteArray("riga ") + QByteArray::number(i);
    }));
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("diffRowsPage"));
    EXPECT_EQ(pill(QStringLiteral("oldPill")), QStringLiteral("Prima"));
    EXPECT_EQ(pill(QStringLiteral("newPill")), QStringLiteral("Seconda"));
    EXPECT_EQ(child<DiffStatsView>(QStringLiteral("diffStats"))->texts(),
              (QStringList{QStringLiteral("+0"), QStringLiteral("\u22120"), QStringLiteral("~1")}));
    QList<Entry> shown = entries();
    ASSERT_EQ(shown.size(), 9);
    EXPECT_EQ(shown.front(), (Entry{0, 7}));
    EXPECT_EQ(shown.back(), (Entry{14, 6}));

    DiffRowsView *rows = view.rowsView();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->entryRect(shown.size() - 1).center());
    EXPECT_TRUE(view.expanded().contains(14));
    shown = entries();
    ASSERT_EQ(shown.size(), 14);
    EXPECT_EQ(shown.back(), (Entry{19, 0}));

    // Every line, then folded again with the opened run still open.
    child<QCheckBox>(QStringLiteral("showAllLines"))->click();
    EXPECT_EQ(entries().size(), 20);
    child<QCheckBox>(QStringLiteral("showAllLines"))->click();
    EXPECT_EQ(entries(), shown);
}

TEST_F(DiffViewTest, UnifiedLayoutStacksAChangedPairAndSwapStartsAfresh)
{
    DiffView &view = compare("uno\ndue\ntre\n", "uno\nDUE e mezzo\ntre\n");
    DiffRowsView *rows = view.rowsView();
    ASSERT_EQ(entries().size(), 3);
    const int sideBySide = rows->entryRect(1).height();
    EXPECT_EQ(rows->entryRect(0).height(), sideBySide);

    click(QStringLiteral("modeUnified"));
    EXPECT_EQ(view.mode(), DiffView::Mode::unified);
    EXPECT_EQ(rows->entryRect(1).height(), 2 * sideBySide);
    EXPECT_EQ(rows->entryRect(0).height(), sideBySide);
    view.expand(99);

    // The other way round: new names, comparison again, states back to their start.
    click(QStringLiteral("swapSides"));
    EXPECT_EQ(pill(QStringLiteral("oldPill")), QStringLiteral("Seconda"));
    EXPECT_EQ(pill(QStringLiteral("newPill")), QStringLiteral("Prima"));
    ASSERT_TRUE(waitForComparison());
    EXPECT_EQ(view.mode(), DiffView::Mode::sideBySide);
    EXPECT_TRUE(view.expanded().isEmpty());
    EXPECT_TRUE(child<QAbstractButton>(QStringLiteral("modeSideBySide"))->isChecked());
    const DiffRow &changed = view.texts()->result().rows().at(1);
    EXPECT_EQ(changed.oldSide()->text(), QStringLiteral("DUE e mezzo"));
}

TEST_F(DiffViewTest, CtrlWheelOverTheRowsZoomsThemWithTheEditor)
{
    DiffView &view = compare("uno\ndue\n", "uno\nDUE\n");
    DiffRowsView *rows = view.rowsView();
    const double size = settings->fontSize();
    const int height = rows->entryRect(0).height();
    QWheelEvent wheel(QPointF(10, 10), rows->viewport()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows->viewport(), &wheel);
    EXPECT_GT(settings->fontSize(), size);
    EXPECT_GT(rows->entryRect(0).height(), height);
}

TEST_F(DiffViewTest, LongLinesWrapAndRowsTakeTheTallerSide)
{
    const QByteArray longLine(600, 'x');
    DiffView &view = compare("corta\n", longLine + "\n");
    DiffRowsView *rows = view.rowsView();
    ASSERT_EQ(entries().size(), 1);
    const int oneLine = QFontMetrics(Theme::monospacedFont(settings->fontSize() * 0.95)).lineSpacing();
    EXPECT_GT(rows->entryRect(0).height(), 4 * oneLine);
}

TEST_F(DiffViewTest, ALongLineScrolledAnywhereShowsTextOnEveryLineOfTheScreen)
{
    // A line of thousands of characters is an entry many screens tall, of which each paint lays
    // out and draws only the lines on screen: none of them may be left blank.
    DiffView &view = compare("corta\n", QByteArray(8000, 'x') + "\n");
    DiffRowsView *rows = view.rowsView();
    ASSERT_EQ(entries().size(), 1);
    QScrollBar *bar = rows->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 4 * rows->viewport()->height());
    const int lineSpacing = QFontMetrics(Theme::monospacedFont(settings->fontSize() * 0.95)).lineSpacing();
    const auto hasInk = [](const QImage &image, const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
            }
        }
        return false;
    };
    for (const int value : {0, bar->maximum() / 2 + 7, bar->maximum()}) {
        bar->setValue(value);
        const QImage image = rows->viewport()->grab().toImage();
        const QRect entry = rows->entryRect(0);
        // The new side's text, short of the last line (which ends where the text does).
        const int left = image.width() * 3 / 4 - 20;
        const int bottom = std::min(image.height(), entry.bottom() - lineSpacing);
        int top = entry.top() + 2;
        if (top < 0)
            top += (-top / lineSpacing + 1) * lineSpacing;
        for (; top + lineSpacing <= bottom; top += lineSpacing)
            EXPECT_TRUE(hasInk(image, QRect(left, top, 40, lineSpacing))) << "scrolled to " << value << ", line at " << top;
    }
}

TEST_F(DiffViewTest, ScrollingALongLineLaysOutOnlyTheLinesItBringsOnScreenAndDrawsAsAFreshPaint)
{
    // Right-to-left words with digit groups, changed in the middle: bidi analysis and shaping make
    // each wrapped line dear, so a scroll must not lay out again the lines above the screen, nor
    // the old half of a unified row once it has gone above the screen.
    const QStringList words = {QStringLiteral("שלום"), QStringLiteral("مرحبا"), QStringLiteral("123"),
                               QStringLiteral("ספר"), QStringLiteral("كتاب"), QStringLiteral("2026")};
    QString line;
    for (int i = 0; line.size() < 9000; ++i)
        line += words[(i * 7 + i / 3) % words.size()] + QLatin1Char(' ');
    QString changed = line;
    changed.replace(line.size() / 2, 3, QStringLiteral("XYZ"));
    DiffView &view = compare(line.toUtf8() + '\n', changed.toUtf8() + '\n');
    DiffRowsView *rows = view.rowsView();
    ASSERT_EQ(entries().size(), 1);
    QScrollBar *bar = rows->verticalScrollBar();
    const int lineSpacing = QFontMetrics(Theme::monospacedFont(settings->fontSize() * 0.95)).lineSpacing();
    const int wheelLines = bar->singleStep() / lineSpacing;
    for (const DiffRowsView::Mode mode : {DiffRowsView::Mode::sideBySide, DiffRowsView::Mode::unified}) {
        rows->setMode(mode);
        bar->setValue(0);
        rows->viewport()->repaint();
        ASSERT_GT(bar->maximum(), 3 * rows->viewport()->height());
        for (int value = bar->singleStep(); value <= bar->maximum(); value += bar->singleStep()) {
            bar->setValue(value);
            const qsizetype before = rows->wrappedLinesLaidOut();
            rows->viewport()->repaint();
            // Two sides, each with the lines the wheel brought and one at either edge.
            EXPECT_LE(rows->wrappedLinesLaidOut() - before, 2 * (wheelLines + 2))
                << "mode " << int(mode) << ", scrolled to " << value;
        }
        for (const int value : {bar->maximum() / 2 + 5, bar->maximum()}) {
            bar->setValue(value);
            const QImage scrolled = rows->viewport()->grab().toImage();
            // The same entries again drop what earlier paints kept: this paint starts afresh.
            rows->setContent(view.texts(), entries());
            ASSERT_EQ(bar->value(), value);
            const qsizetype before = rows->wrappedLinesLaidOut();
            EXPECT_EQ(rows->viewport()->grab().toImage(), scrolled) << "mode " << int(mode) << ", scrolled to " << value;
            // At the end, unified, the old half (as tall as the new) is wholly above the screen.
            if (mode == DiffRowsView::Mode::unified && value == bar->maximum())
                EXPECT_LE(rows->wrappedLinesLaidOut() - before, rows->entryRect(0).height() / 2 / lineSpacing + 2);
        }
    }
}

TEST_F(DiffViewTest, IdenticalNotesShowTheNoticeWithoutCounts)
{
    // CR LF against LF and one final line feed more still count as the same text.
    compare("uno\r\ndue", "uno\ndue\n");
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("diffIdentical"));
    EXPECT_EQ(labelText(QStringLiteral("diffIdenticalText")), QStringLiteral("Le due note sono identiche"));
    EXPECT_FALSE(isShown(QStringLiteral("diffStats")));
    EXPECT_TRUE(isShown(QStringLiteral("modeUnified")));
    EXPECT_TRUE(isShown(QStringLiteral("closeComparison")));
}

TEST_F(DiffViewTest, CloseEndsTheComparisonAndTheMultiSelection)
{
    compare("a\n", "b\n");
    EXPECT_EQ(child<QToolButton>(QStringLiteral("closeComparison"))->toolTip(),
              QStringLiteral("Chiudi il confronto (Esc)"));
    click(QStringLiteral("closeComparison"));
    EXPECT_TRUE(store->multiSelection().isEmpty());
    EXPECT_FALSE(store->isShowingDiff());
    EXPECT_FALSE(diffView()->isVisibleTo(view.get()));
}

TEST_F(DiffViewTest, ARenamedNoteKeepsItsSideAndADeletedOneEndsTheComparison)
{
    compare("a\n", "b\n");
    store->rename(note(QStringLiteral("Seconda")), QStringLiteral("Terza"));
    EXPECT_EQ(pill(QStringLiteral("newPill")), QStringLiteral("Terza"));

    // Deleted by another program while shown: what remains of the selection is shown instead,
    // and nothing of the freed note is drawn.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Prima.txt"))));
    store->refreshFromDisk();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !note(QStringLiteral("Prima")); }, 5000));
    EXPECT_NE(child<QStackedWidget>(QStringLiteral("detailContent"))->currentWidget(), diffView());
    view->grab();
}

TEST_F(DiffViewTest, ANewTextOfAComparedNoteIsComparedAgain)
{
    DiffView &view = compare("uno\n", "uno\n");
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("diffIdentical"));
    NoteItem *second = note(QStringLiteral("Seconda"));
    second->document()->replaceText(QStringLiteral("uno\ndue\n"));
    ASSERT_TRUE(waitForComparison());
    EXPECT_EQ(view.texts()->result().stats(), DiffStats(1, 0, 0));
    EXPECT_EQ(currentPage()->objectName(), QStringLiteral("diffRowsPage"));
}

TEST_F(DiffViewTest, TheRulerJumpsToTheNearestChange)
{
    // Changes at rows 10 and 30 of 60, everything shown.
    DiffView &view = compare(numberedLines(60), numberedLines(60, [](int i) {
        return i == 11 || i == 31 ? QByteArray("cambiata ") + QByteArray::number(i) : QByteArray("riga ") + QByteArray::number(i);
    }));
    child<QCheckBox>(QStringLiteral("showAllLines"))->click();
    DiffRowsView *rows = view.rowsView();
    rows->setAnimated(false);
    OverviewRuler *ruler = view.ruler();
    ASSERT_GT(ruler->height(), 0);
    const qreal step = OverviewRuler::step(60, ruler->height(), settings->fontSize() * 1.45);
    // Just below row 30's mark: row 30 comes to the middle of the list.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(6, int(step * 29.5)));
    const QRect target = rows->entryRect(*rows->entryOfRow(30));
    EXPECT_LE(std::abs(target.center().y() - rows->viewport()->height() / 2), target.height());
}

TEST(OverviewRulerTest, StepsAndTargets)
{
    EXPECT_DOUBLE_EQ(OverviewRuler::step(10, 400, 18.85), 18.85);
    EXPECT_DOUBLE_EQ(OverviewRuler::step(1000, 400, 18.85), 0.4);
    // A collapsed window: no step, and a click divides by nothing.
    EXPECT_EQ(OverviewRuler::step(10, 0, 18.85), 0);
    EXPECT_EQ(OverviewRuler::rowAt(0, {3}, 10, 0, 18.85), std::nullopt);
    EXPECT_EQ(OverviewRuler::rowAt(5, {}, 10, 400, 18.85), std::nullopt);

    const std::vector<qsizetype> changes{2, 6};
    struct Case
    {
        qreal y;
        qsizetype row;
    };
    // Step 10 (1,000 points over 100 rows): y / 10 is the target row.
    for (const Case &c : {Case{0, 2}, Case{25, 2}, Case{40, 2}, Case{41, 2}, Case{50, 6}, Case{999, 6}}) {
        EXPECT_EQ(OverviewRuler::rowAt(c.y, changes, 100, 1000, 10), c.row) << "y " << c.y;
    }
}

TEST(DiffStatsViewTest, BarSharesOutFiftyFourPoints)
{
    const std::array<qreal, 3> widths = DiffStatsView::barWidths(DiffStats(3, 1, 0));
    EXPECT_DOUBLE_EQ(widths[0], 40.5);
    EXPECT_DOUBLE_EQ(widths[1], 0);
    EXPECT_DOUBLE_EQ(widths[2], 13.5);
    EXPECT_EQ(DiffStatsView::barWidths(DiffStats()), (std::array<qreal, 3>{0, 0, 0}));
}

TEST(ComparedTextsTest, ColumnsAndBadInput)
{
    EXPECT_EQ(ComparedTexts::columns(u"abc"), 3u);
    EXPECT_EQ(ComparedTexts::columns(u"\t"), 4u);
    EXPECT_EQ(ComparedTexts::columns(u"日本"), 4u);
    EXPECT_EQ(ComparedTexts::columns(u"e\u0301"), 1u);
    EXPECT_EQ(ComparedTexts::columns(u"\U0001F600"), 1u);

    // A megabyte line against a short one, NULs, and a cancelled comparison.
    const QString huge(1 << 20, u'a');
    const auto texts = ComparedTexts::compute(huge + QStringLiteral("\nb\n"), QString::fromUtf16(u"a\0b\n", 4));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->oldColumns(0), quint32(ComparedTexts::drawnLineLimit + 1));
    std::atomic_bool cancelled{true};
    EXPECT_EQ(ComparedTexts::compute(huge, QStringLiteral("b"), &cancelled), nullptr);
}

} // namespace
