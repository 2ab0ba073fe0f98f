#include "FindFixture.h"
#include "tests/support/DrawnColours.h"

#include "Views/Shared/Theme.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using DrawnColours::distance;

namespace {

class FindBarTest : public FindFixture
{
protected:
    FindBar *bar() const { return view->findBar(); }
    template<typename T = QWidget>
    T *control(const char *name) const { return bar()->findChild<T *>(QLatin1String(name)); }
    QString status() const { return control<QLabel>("findStatus")->text(); }
};

TEST_F(FindBarTest, TheCounterAndTheButtonsFollowTheSearch)
{
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += "gatto ";
    open(QStringLiteral("Nota.txt"), text);
    EXPECT_FALSE(isShown(QStringLiteral("findBar")));
    find->show(false);
    EXPECT_TRUE(isShown(QStringLiteral("findBar")));
    EXPECT_EQ(status(), QStringLiteral(" "));
    EXPECT_FALSE(control("nextButton")->isEnabled());

    QTest::keyClicks(control<QLineEdit>("findField"), QStringLiteral("gatto"));
    EXPECT_EQ(find->query(), QStringLiteral("gatto"));
    find->step(1);
    find->step(1);
    EXPECT_EQ(status(), QStringLiteral("3 di 12"));
    EXPECT_TRUE(control("previousButton")->isEnabled());

    find->setQuery(QStringLiteral("cane"));
    EXPECT_EQ(status(), QStringLiteral("Nessun risultato"));
    for (const char *name : {"previousButton", "nextButton", "replaceButton", "replaceAllButton"})
        EXPECT_FALSE(control(name)->isEnabled()) << name;

    control<QToolButton>("regexToggle")->click();
    EXPECT_TRUE(find->options().regex);
    find->setQuery(QStringLiteral("[gatto"));
    EXPECT_EQ(status(), QStringLiteral("Espressione regolare non valida"));

    EXPECT_TRUE(control("closeButton")->toolTip().startsWith(QStringLiteral("Chiudi (")));
    EXPECT_TRUE(control("previousButton")->toolTip().startsWith(QStringLiteral("Precedente (")));
    EXPECT_EQ(control<QLineEdit>("findField")->placeholderText(), QStringLiteral("Trova"));
    EXPECT_FALSE(control<QToolButton>("closeButton")->icon().isNull());
}

// The error reads in the accent colour and the counter in the secondary one, as drawn, in either
// palette and after a switch between them.
TEST_F(FindBarTest, TheCounterIsDrawnInItsColours)
{
    const QPalette saved = QApplication::palette();
    open(QStringLiteral("Nota.txt"), "gatto gatto");
    find->show(false);
    auto *label = control<QLabel>("findStatus");
    const auto expectInk = [&](const ThemeColor &colour, const char *what) {
        QCoreApplication::sendPostedEvents();
        const QColor background = bar()->palette().color(QPalette::Base);
        const QColor drawn = DrawnColours::strongestInk(DrawnColours::grab(label), background);
        const QColor wanted = DrawnColours::over(colour.resolved(bar()->palette()), background);
        EXPECT_LE(distance(drawn, wanted), 24) << what << ": " << drawn.name().toStdString() << " for "
                                               << wanted.name().toStdString();
    };
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette(), Theme::lightPalette()}) {
        QApplication::setPalette(palette);
        find->setOptions({});
        find->setQuery(QStringLiteral("gatto"));
        expectInk(Theme::secondaryText(), "counter");
        find->setOptions({.regex = true});
        find->setQuery(QStringLiteral("[gatto"));
        ASSERT_EQ(status(), QStringLiteral("Espressione regolare non valida"));
        expectInk(Theme::accentDot(), "error");
    }
    QApplication::setPalette(saved);
}

TEST_F(FindBarTest, KeysStepReplaceAndClose)
{
    open(QStringLiteral("Nota.txt"), "gatto gatto gatto");
    find->show(true);
    auto *field = control<QLineEdit>("findField");
    QTest::keyClicks(field, QStringLiteral("gatto"));
    ASSERT_EQ(find->currentIndex(), 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(find->currentIndex(), 1);
    // Shift+Return goes back once and not forward as well.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(find->currentIndex(), 0);

    auto *replace = control<QLineEdit>("replaceField");
    QTest::keyClicks(replace, QStringLiteral("cane"));
    QTest::keyClick(replace, Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("cane gatto gatto"));
    find->setQuery(QStringLiteral("topo"));
    QTest::keyClick(replace, Qt::Key_Return);
    EXPECT_EQ(platform.beeps, 1);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    EXPECT_FALSE(isShown(QStringLiteral("findBar")));
}

TEST_F(FindBarTest, AnInterruptedSearchShowsWhatItFoundAsIncomplete)
{
    // A pattern that backtracks without end on a long line of "a"s: the window's thread gives it
    // up at once, and the worker runs it out of its work limit.
    // The worker's work is cut to about a tenth of a second of its processor time: the default
    // runs seconds, which a loaded machine stretches past any wait.
    FindController::setWorkerWorkLimitForTesting(400);
    const auto restore = qScopeGuard([] { FindController::setWorkerWorkLimitForTesting(0); });
    open(QStringLiteral("Nota.txt"), "aaa" + QByteArray(40000, 'a') + "!");
    find->show(false);
    find->setOptions({true, false, true});
    find->setQuery(QStringLiteral("(a|aa)*(a|aa)*b|aaa"));
    EXPECT_TRUE(find->isSearchPending());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !find->isSearchPending(); }, 20000));
    ASSERT_TRUE(find->isIncomplete());
    EXPECT_TRUE(status().endsWith(u'+')) << status().toStdString();
    EXPECT_NE(status(), QStringLiteral("Nessun risultato"));
}

} // namespace

// Keys queued behind one another reach the widget that has the focus when each is handled: the
// focus a key hands on must be given at once, not at a later turn that would take it from the
// field the next key opened.
TEST_F(FindBarTest, KeysQueuedBehindFindAndEscapeGoWhereEachKeyPutTheFocus)
{
    open(QStringLiteral("Nota.txt"), "gatto");
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    textView()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return textView()->hasFocus(); }, 1000));

    // Ctrl+F, then a word typed before the next turn: the word is the query, the note keeps its text.
    find->show(false);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("topo"));
    QCoreApplication::processEvents();
    EXPECT_EQ(find->query(), QStringLiteral("topo"));
    EXPECT_EQ(text(), QStringLiteral("gatto"));

    // Escape, then the rename command and a name before the next turn: the note is renamed.
    QTest::keyClick(control<QLineEdit>("findField"), Qt::Key_Escape);
    store->requestTitleRename();
    QCoreApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Pane"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(notesPath() + QStringLiteral("/Pane.txt")); }, 1000));
    EXPECT_EQ(text(), QStringLiteral("gatto"));
}
