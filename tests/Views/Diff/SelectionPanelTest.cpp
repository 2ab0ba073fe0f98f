/*
 * Tests the panel that the detail pane shows while several notes are multi-selected. With two
 * notes they stand as cards A and B, which can be swapped, and Return compares them. With more
 * notes they pile up under a list of names, and Return puts them in a new folder. The fixture
 * writes the notes, loads and shows the view, and builds the selection through the store. Keys are
 * sent to the activated window.
 */
#include "tests/support/DetailViewFixture.h"

#include "Views/Detail/DetailToolbar.h"
#include "Views/Diff/CardPile.h"
#include "Views/Diff/DiffView.h"
#include "Views/Diff/NoteCard.h"
#include "Views/Diff/SelectionPanel.h"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

namespace {

class SelectionPanelTest : public DetailViewFixture
{
protected:
    // count notes "Nota 1" … in creation order, all multi-selected.
    void selectNotes(int count)
    {
        for (int i = 1; i <= count; ++i)
            writeNote(QStringLiteral("Nota %1.txt").arg(i), "testo " + QByteArray::number(i), i);
        load();
        show();
        QList<QUuid> ids;
        NoteItem *first = note(QStringLiteral("Nota 1"));
        // The first note becomes the selected one, and each later note is toggled into the
        // multi-selection. The cards therefore follow the numbering, so card A is Nota 1.
        store->setSelectedID(first->id());
        for (int i = 2; i <= count; ++i)
            store->toggleInSelection(note(QStringLiteral("Nota %1").arg(i)));
    }
    SelectionPanel *panel() const { return child<SelectionPanel>(QStringLiteral("selectionPanel")); }
    bool showsPanel() const
    {
        // The panel counts as shown only when it is the detail stack's current page, not merely
        // when it exists as a child.
        return child<QStackedWidget>(QStringLiteral("detailContent"))->currentWidget() == panel();
    }
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }
    // A key pressed in the active window, wherever the focus is.
    void press(Qt::Key key) const
    {
        view->activateWindow();
        // Waiting for activation stops the key click from arriving before the window can take it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        QTest::keyClick(view.get(), key);
    }
};

TEST_F(SelectionPanelTest, TwoNotesStandAsAAndBAndReturnCompares)
{
    selectNotes(2);
    ASSERT_TRUE(showsPanel());
    auto *a = child<NoteCard>(QStringLiteral("cardA"));
    auto *b = child<NoteCard>(QStringLiteral("cardB"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->note()->title(), QStringLiteral("Nota 1"));
    EXPECT_EQ(a->label(), QStringLiteral("A"));
    EXPECT_EQ(b->note()->title(), QStringLiteral("Nota 2"));
    EXPECT_TRUE(isShown(QStringLiteral("compareSelection")));
    // The hint's "Invio" is replaced with the platform's native name for Return, so the expected
    // text holds on every platform.
    EXPECT_EQ(labelText(QStringLiteral("selectionHint")),
              QStringLiteral("Invio confronta  ·  Ctrl+G nuova cartella  ·  Ctrl-clic per cambiare selezione  ·  Esc annulla")
                  .replace(QStringLiteral("Invio"), QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)));
    EXPECT_EQ(labelText(QStringLiteral("selectionTitle")), QStringLiteral("2 note selezionate"));

    // Swapped, then compared: the note that was B is the old side.
    child<QAbstractButton>(QStringLiteral("swapCards"))->click();
    EXPECT_EQ(child<NoteCard>(QStringLiteral("cardA"))->note()->title(), QStringLiteral("Nota 2"));
    // Since the swap, Nota 2 is the old side, and it now heads the multi-selection.
    press(Qt::Key_Return);
    EXPECT_TRUE(store->isShowingDiff());
    EXPECT_EQ(child<QStackedWidget>(QStringLiteral("detailContent"))->currentWidget()->objectName(),
              QStringLiteral("diffView"));
    EXPECT_EQ(store->multiSelection().first(), note(QStringLiteral("Nota 2"))->id());
}

TEST_F(SelectionPanelTest, SeveralNotesPileUpWithTheirNamesAndReturnMakesAFolder)
{
    selectNotes(7);
    ASSERT_TRUE(showsPanel());
    // Seven selected notes are drawn as a pile of three cards.
    EXPECT_EQ(child<CardPile>(QStringLiteral("cardPile"))->cardCount(), 3);
    EXPECT_FALSE(isShown(QStringLiteral("compareSelection")));
    // The label shows six titles and then an ellipsis, while names() over the first six items
    // gives the same titles without one.
    EXPECT_EQ(labelText(QStringLiteral("selectionNames")),
              QStringLiteral("Nota 1 · Nota 2 · Nota 3 · Nota 4 · Nota 5 · Nota 6 · …"));
    EXPECT_TRUE(labelText(QStringLiteral("selectionHint")).contains(QStringLiteral(" nuova cartella con le note  ·  ")));
    EXPECT_EQ(SelectionPanel::names(panel()->items().first(6)),
              QStringLiteral("Nota 1 · Nota 2 · Nota 3 · Nota 4 · Nota 5 · Nota 6"));

    // With more than two notes, Return creates the folder on disk and moves every selected note
    // into it, Nota 7 included.
    press(Qt::Key_Return);
    EXPECT_TRUE(QDir(path(QStringLiteral("Nuova cartella"))).exists());
    EXPECT_EQ(note(QStringLiteral("Nota 7"))->folder(), QStringLiteral("Nuova cartella"));
}

TEST_F(SelectionPanelTest, EscapeCancelsAndTheMoveMenuOffersTheDestinations)
{
    // A note with empty text in folder Lavoro: its card falls back to the title as snippet.
    writeNote(QStringLiteral("Lavoro/Vuota.txt"), "", 50);
    selectNotes(3);
    store->toggleInSelection(note(QStringLiteral("Vuota")));
    ASSERT_TRUE(showsPanel());
    EXPECT_EQ(labelText(QStringLiteral("selectionTitle")), QStringLiteral("4 note selezionate"));
    EXPECT_EQ(NoteCard::texts(*note(QStringLiteral("Vuota"))).snippet, QStringLiteral("Vuota"));
    EXPECT_EQ(NoteCard::texts(*note(QStringLiteral("Vuota"))).folder, QStringLiteral("Lavoro"));

    QMenu *menu = child<QMenu>(QStringLiteral("moveSelectionMenu"));
    // Emitting aboutToShow by hand fills the menu's actions without opening the menu.
    Q_EMIT menu->aboutToShow();
    QStringList labels;
    for (const QAction *action : menu->actions())
        labels.append(action->isSeparator() ? QStringLiteral("—") : action->text());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Note (nessuna cartella)"), QStringLiteral("—"),
                                   QStringLiteral("Lavoro"), QStringLiteral("—"), QStringLiteral("Nuova cartella…")}));
    // Notes in two places: every destination is open.
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    EXPECT_TRUE(menu->actions().at(2)->isEnabled());

    // Escape clears the multi-selection, and the panel is no longer the current page.
    press(Qt::Key_Escape);
    EXPECT_TRUE(store->multiSelection().isEmpty());
    EXPECT_FALSE(showsPanel());
}

} // namespace
