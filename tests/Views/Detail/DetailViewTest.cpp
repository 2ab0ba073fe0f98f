/*
 * Checks DetailView, the editor pane, through DetailViewFixture, which writes notes, loads the
 * store, builds and shows the view, selects notes and finds child widgets by object name. The
 * tests cover the placeholder for an empty or unreadable state, the status bar's format and
 * length, the zoom controls against the font size setting, the format menu, the copy button's
 * clipboard text and check mark, the window title and multi-selection. Child widgets are found by
 * object name, so those names are part of what these tests depend on.
 */
#include "tests/support/DetailViewFixture.h"
#include "tests/support/DrawnColours.h"

#include "Views/Detail/CopyContentButton.h"
#include "Views/Detail/DetailToolbar.h"
#include "Views/Detail/EditorZoom.h"
#include "Views/Detail/PlaceholderView.h"
#include "Views/Shared/Theme.h"

#include <QActionGroup>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

class DetailViewTest : public DetailViewFixture
{
protected:
    PlaceholderView *placeholder() const { return child<PlaceholderView>(QStringLiteral("placeholderView")); }
    bool showsPlaceholder() const
    {
        // The placeholder counts as shown only when it is the stacked widget's current page.
        return child<QStackedWidget>(QStringLiteral("detailContent"))->currentWidget() == placeholder();
    }
    QToolButton *button(const QString &name) const { return child<QToolButton>(name); }
};

TEST_F(DetailViewTest, PlaceholdersSayWhyThereIsNothingToEdit)
{
    load();
    show();
    ASSERT_TRUE(showsPlaceholder());
    // With no notes at all, the placeholder shows the application name and two hints, and the
    // status bar, format menu and copy button are unavailable.
    EXPECT_EQ(placeholder()->title(), QStringLiteral("Quillory"));
    EXPECT_EQ(placeholder()->detail(), QStringLiteral("Nessuna nota"));
    ASSERT_EQ(placeholder()->hints().size(), 2);
    EXPECT_TRUE(placeholder()->hints().at(0).endsWith(QStringLiteral("  nuova nota")));
    EXPECT_TRUE(placeholder()->hints().at(1).endsWith(QStringLiteral("  dagli appunti")));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Quillory"));
    EXPECT_FALSE(isShown(QStringLiteral("statusBar")));
    EXPECT_FALSE(button(QStringLiteral("formatMenu"))->isEnabled());
    EXPECT_EQ(button(QStringLiteral("formatMenu"))->text(), QStringLiteral("\u2014"));
    EXPECT_FALSE(button(QStringLiteral("copyButton"))->isEnabled());

    writeNote(QStringLiteral("Nota.txt"), "testo");
    // The view is rebuilt after the note is written so that loading sees it.
    view.reset();
    load();
    show();
    // Notes now exist but none is selected, which gives a different detail line with the same two
    // hints.
    store->setSelectedID(std::nullopt);
    EXPECT_TRUE(showsPlaceholder());
    EXPECT_EQ(placeholder()->detail(), QStringLiteral("Nessuna nota selezionata"));
    EXPECT_EQ(placeholder()->hints().size(), 2);
}

TEST_F(DetailViewTest, ANoteThatCannotBeReadShowsItsLoadError)
{
    writeNote(QStringLiteral("Prima.txt"), "uno", 0);
    // One byte more than the store reads.
    writeNote(QStringLiteral("Enorme.txt"), QByteArray(33'554'433, 'a'), 10);
    load();
    show();
    select(QStringLiteral("Prima"));

    select(QStringLiteral("Enorme"));
    // The placeholder shows the note's own load error word for word, with no hints.
    const std::optional<QString> error = note(QStringLiteral("Enorme"))->loadError();
    ASSERT_TRUE(error.has_value());
    ASSERT_TRUE(showsPlaceholder());
    EXPECT_EQ(placeholder()->title(), QStringLiteral("Impossibile aprire la nota"));
    EXPECT_EQ(placeholder()->detail(), *error);
    EXPECT_TRUE(placeholder()->hints().isEmpty());
    EXPECT_FALSE(isShown(QStringLiteral("statusBar")));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Enorme"));
    // The format menu stays enabled for an unreadable note, while copying is off.
    EXPECT_TRUE(button(QStringLiteral("formatMenu"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("copyButton"))->isEnabled());
}

TEST_F(DetailViewTest, StatusBarShowsFormatLengthAndLargeFiles)
{
    struct Case
    {
        QString file;
        QByteArray text;
        QString format;
        QString characters;
        bool large;
    };
    // Lines of 100 characters, as text is: one unbroken line of a million characters takes the
    // text layout minutes to wrap.
    const auto lines = [](qsizetype length) {
        // A newline replaces every hundredth byte, so the length stays exact: 1,000,000 bytes
        // still count as 1,000,000 characters.
        QByteArray text(length, 'a');
        for (qsizetype i = 99; i < length; i += 100)
            text[i] = '\n';
        return text;
    };
    const QList<Case> cases = {
        {QStringLiteral("Appunti.txt"), QByteArray(1234, 'a'), QStringLiteral("Testo"), QStringLiteral("1.234 caratteri"), false},
        {QStringLiteral("Componente.jsx"), "x", QStringLiteral("JavaScript"), QStringLiteral("1 caratteri"), false},
        {QStringLiteral("Limite.md"), lines(1'000'000), QStringLiteral("Markdown"),
         QStringLiteral("1.000.000 caratteri"), false},
        {QStringLiteral("Grande.md"), lines(1'000'001), QStringLiteral("Markdown"),
         QStringLiteral("1.000.001 caratteri"), true},
    };
    for (int i = 0; i < cases.size(); ++i)
        writeNote(cases[i].file, cases[i].text, i);
    load();
    show();
    for (const Case &c : cases) {
        select(NoteItem::titleOfFile(c.file));
        // A long note's text may still be on its way; the counts come with it.
        NoteItem *item = note(NoteItem::titleOfFile(c.file));
        // Loading can finish later than selection, so the test waits up to 5 seconds before
        // reading the counts.
        ASSERT_TRUE(QTest::qWaitFor([item] { return item->isLoaded(); }, 5000)) << c.file.toStdString();
        EXPECT_TRUE(isShown(QStringLiteral("statusBar"))) << c.file.toStdString();
        EXPECT_EQ(labelText(QStringLiteral("statusFormat")), c.format) << c.file.toStdString();
        EXPECT_EQ(labelText(QStringLiteral("statusCharacters")), c.characters) << c.file.toStdString();
        EXPECT_EQ(isShown(QStringLiteral("statusLargeFile")), c.large) << c.file.toStdString();
        EXPECT_EQ(labelText(QStringLiteral("statusSaveState")), QStringLiteral("Salvata"));
    }
    EXPECT_EQ(child<QLabel>(QStringLiteral("statusLargeFileLabel"))->toolTip(),
              QStringLiteral("Oltre 1 MB: anteprima formattata e colori della sintassi disattivati"));
}

TEST_F(DetailViewTest, ZoomControlStepsResetsAndShowsThePercentage)
{
    writeNote(QStringLiteral("Nota.txt"), "testo");
    load();
    show();
    struct Case
    {
        double size;
        QString percentage;
        bool canZoomOut;
        bool canZoomIn;
    };
    // A size of 13 is 100%, and others scale from it: 9/13 rounds to 69%, 28/13 to 215% and 14/13
    // to 108%. At 9 zooming out is disabled and at 28 zooming in is.
    for (const Case &c : {Case{13, QStringLiteral("100%"), true, true}, Case{9, QStringLiteral("69%"), false, true},
                          Case{28, QStringLiteral("215%"), true, false}, Case{14, QStringLiteral("108%"), true, true}}) {
        settings->setFontSize(c.size);
        EXPECT_EQ(button(QStringLiteral("zoomReset"))->text(), c.percentage) << c.size;
        EXPECT_EQ(button(QStringLiteral("zoomOut"))->isEnabled(), c.canZoomOut) << c.size;
        EXPECT_EQ(button(QStringLiteral("zoomIn"))->isEnabled(), c.canZoomIn) << c.size;
    }

    // Steps land on whole sizes, within the limits.
    settings->setFontSize(13.6);
    // From 13.6 one step up gives 15, and one step down from there gives 14.
    button(QStringLiteral("zoomIn"))->click();
    EXPECT_EQ(settings->fontSize(), 15);
    button(QStringLiteral("zoomOut"))->click();
    EXPECT_EQ(settings->fontSize(), 14);
    button(QStringLiteral("zoomReset"))->click();
    EXPECT_EQ(settings->fontSize(), 13);
    // Near the limits a step stops at the limit: 27.6 up gives 28 and 9.4 down gives 9.
    EXPECT_EQ(EditorZoom::steppedSize(27.6, 1), 28);
    EXPECT_EQ(EditorZoom::steppedSize(9.4, -1), 9);
    // After a reset, the editor's font equals styleFont at size 13, monospaced.
    EXPECT_EQ(textView()->font(), ZoomableTextView::styleFont({13, EditorFontStyle::monospaced}));
}

TEST_F(DetailViewTest, TheWindowIsNamedAfterTheNote)
{
    writeNote(QStringLiteral("Lista della spesa.md"), "pane");
    load();
    QWidget window;
    // The pane has a parent, and the note's title reaches the top-level window as well as the
    // pane.
    auto *pane = new DetailView(store.get(), settings.get(), &window);
    store->setSelectedID(note(QStringLiteral("Lista della spesa"))->id());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lista della spesa"));
    store->setSelectedID(std::nullopt);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillory"));
    EXPECT_EQ(pane->windowTitle(), QStringLiteral("Quillory"));
}

TEST_F(DetailViewTest, FormatMenuChangesTheNoteFormat)
{
    writeNote(QStringLiteral("Nota.txt"), "testo");
    load();
    show();
    select(QStringLiteral("Nota"));
    QToolButton *format = button(QStringLiteral("formatMenu"));
    EXPECT_EQ(format->text(), QStringLiteral("TXT"));
    EXPECT_EQ(format->toolTip(), QStringLiteral("Formato della nota"));

    QMenu *menu = format->menu();
    // Emitting aboutToShow makes the menu build its entries before they are read.
    Q_EMIT menu->aboutToShow();
    QStringList names;
    for (const QAction *action : menu->actions())
        names.append(action->text());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Testo"), QStringLiteral("Markdown"), QStringLiteral("JSON"),
                                  QStringLiteral("CSV"), QStringLiteral("HTML"), QStringLiteral("CSS"),
                                  QStringLiteral("JavaScript"), QStringLiteral("PHP")}));
    // One mark, on the current format: the entries are one exclusive choice, which the style
    // draws without a box on the others.
    for (const QAction *action : menu->actions()) {
        ASSERT_NE(action->actionGroup(), nullptr) << action->text().toStdString();
        EXPECT_TRUE(action->actionGroup()->isExclusive());
        EXPECT_EQ(action->actionGroup(), menu->actions().at(0)->actionGroup());
        EXPECT_EQ(action->isChecked(), action == menu->actions().at(0)) << action->text().toStdString();
    }

    // The badge keeps reading after the appearance is switched either way.
    const QPalette saved = QApplication::palette();
    // The format badge keeps a contrast of at least 4.5 under both theme palettes; the palette is
    // then restored.
    for (const QPalette &palette : {Theme::darkPalette(), Theme::lightPalette()}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QColor background = format->palette().color(format->backgroundRole());
        const QColor ink = DrawnColours::strongestInk(DrawnColours::grab(format), background);
        EXPECT_GE(DrawnColours::contrast(ink, background), 4.5) << ink.name().toStdString() << " on "
                                                                << background.name().toStdString();
    }
    QApplication::setPalette(saved);

    // Entry 5 is CSS in the list above, and choosing it renames the file to the .css extension.
    menu->actions().at(5)->trigger();
    EXPECT_TRUE(note(QStringLiteral("Nota"))->url().endsWith(QStringLiteral("Nota.css")));
    EXPECT_EQ(format->text(), QStringLiteral("CSS"));
    EXPECT_EQ(labelText(QStringLiteral("statusFormat")), QStringLiteral("CSS"));
    EXPECT_EQ(textView()->highlightedLanguage(), SyntaxLanguage::css);
}

TEST_F(DetailViewTest, CopyButtonCopiesTheTextAndShowsACheckmarkForEachPress)
{
    writeNote(QStringLiteral("Nota.txt"), "riga uno\r\nriga due");
    load();
    show();
    select(QStringLiteral("Nota"));
    auto *copy = child<CopyContentButton>(QStringLiteral("copyButton"));
    ASSERT_TRUE(copy->isEnabled());

    copy->click();
    // The file's CRLF line ending reaches the clipboard as a single LF.
    EXPECT_EQ(platform.clipboard, QStringLiteral("riga uno\nriga due"));
    EXPECT_TRUE(copy->didCopy());
    // An icon, never a word in its place.
    EXPECT_FALSE(copy->icon().isNull());
    EXPECT_TRUE(copy->text().isEmpty());
    // On the fake clock the second press comes 600 ms after the first. At 1200 ms the mark is
    // already gone, and at 1800 ms it is still gone.
    platform.advance(600ms);
    copy->click();
    // The first press's wait ends the mark; the second's ends it again.
    platform.advance(600ms);
    EXPECT_FALSE(copy->didCopy());
    platform.advance(600ms);
    EXPECT_FALSE(copy->didCopy());
}

TEST_F(DetailViewTest, AMultiSelectionShowsOnlyItsTitle)
{
    for (int i = 0; i < 3; ++i)
        writeNote(QStringLiteral("Nota %1.txt").arg(i), "testo", i);
    load();
    show();
    select(QStringLiteral("Nota 0"));
    ZoomableTextView *editor = textView();
    // Three notes selected: the title counts them, the format menu, copy button and status bar are
    // hidden, and the same editor widget becomes read-only.
    store->setMultiSelection({note(QStringLiteral("Nota 0"))->id(), note(QStringLiteral("Nota 1"))->id(),
                              note(QStringLiteral("Nota 2"))->id()});
    EXPECT_EQ(labelText(QStringLiteral("selectionTitle")), QStringLiteral("3 note selezionate"));
    EXPECT_FALSE(isShown(QStringLiteral("formatMenu")));
    EXPECT_FALSE(isShown(QStringLiteral("copyButton")));
    EXPECT_FALSE(isShown(QStringLiteral("statusBar")));
    EXPECT_TRUE(editor->isReadOnly());
    EXPECT_EQ(textView(), editor);

    store->setMultiSelection({note(QStringLiteral("Nota 0"))->id(), note(QStringLiteral("Nota 1"))->id()});
    // With exactly two notes and the diff shown, the title reads as a comparison.
    store->setShowingDiff(true);
    EXPECT_EQ(labelText(QStringLiteral("selectionTitle")), QStringLiteral("Confronto"));

    // Clearing the selection brings the controls back and makes the editor editable again.
    store->clearMultiSelection();
    EXPECT_FALSE(isShown(QStringLiteral("selectionTitle")));
    EXPECT_TRUE(isShown(QStringLiteral("formatMenu")));
    EXPECT_FALSE(editor->isReadOnly());
}

} // namespace
