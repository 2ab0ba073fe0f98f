/*
 * Checks the preview side of the detail view: when the toolbar toggle is enabled and what its
 * tooltip says, which preview widget each note format gets, how links and JSON formatting reach
 * the store and platform, and when a preview is parsed or torn down. Each test writes notes, loads
 * and shows the view, waits for their texts, then selects a note by title and drives the toggle,
 * the store or the preview widget. The content is inspected through the host's content(), cast to
 * the preview type that the note's format should produce.
 */
#include "tests/support/DetailViewFixture.h"

#include "MarkdownStressTexts.h"
#include "Views/Detail/DetailToolbar.h"
#include "Views/Preview/CSVPreview.h"
#include "Views/Preview/JSONPreview.h"
#include "Views/Preview/MarkdownPreview.h"
#include "Views/Preview/NotePreview.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Gives each test the toggle button, the page the detail stack shows, and the preview host.
// Comparing current() with host() or with the editor tells which mode the pane is in.
class NotePreviewTest : public DetailViewFixture
{
protected:
    // Looked up by object name on each call, so it always returns the button the toolbar holds
    // now.
    QToolButton *toggle() const { return child<QToolButton>(QStringLiteral("previewToggle")); }
    QWidget *current() const { return child<QStackedWidget>(QStringLiteral("detailContent"))->currentWidget(); }
    NotePreview *host() const { return view->preview(); }
};

// A Markdown note opens in a MarkdownPreview. Leaving the preview unbinds the host from the note
// and does not beep.
TEST_F(NotePreviewTest, TheToggleSwitchesBetweenEditorAndPreview)
{
    writeNote(QStringLiteral("Spesa.md"), "# Spesa\n\n- pane\n");
    load();
    show();
    select(QStringLiteral("Spesa"));
    // The toggle is only checked once the note's text has loaded.
    ASSERT_TRUE(waitForAllTexts());
    EXPECT_TRUE(toggle()->isEnabled());
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Anteprima formattata (Ctrl+Shift+P)"));

    toggle()->click();
    EXPECT_EQ(current(), host());
    EXPECT_NE(qobject_cast<MarkdownPreview *>(host()->content()), nullptr);
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Torna all'editor (Ctrl+Shift+P)"));
    // The status bar stays visible while the preview is up.
    EXPECT_TRUE(isShown(QStringLiteral("statusBar")));

    toggle()->click();
    EXPECT_EQ(current(), view->editor());
    // Back in the editor, the host no longer holds the note.
    EXPECT_EQ(host()->item(), nullptr);
    EXPECT_EQ(platform.beeps, 0);
}

// The toggle's state and tooltip depend on the note's size, its format and the current shortcut.
TEST_F(NotePreviewTest, TheToggleHelpFollowsSizeFormatAndShortcut)
{
    // Lines of 100 characters: the editor lays out one unbroken line of a million slowly.
    QByteArray large(1'000'001, 'a');
    // A newline at indices 99, 199, … splits the 1,000,001 bytes into lines of 100 characters. The
    // note stays one byte over 1,000,000.
    for (qsizetype i = 99; i < large.size(); i += 100)
        large[i] = '\n';
    writeNote(QStringLiteral("Grande.md"), large, 0);
    writeNote(QStringLiteral("Grande testo.txt"), large, 10);
    writeNote(QStringLiteral("Piccola.md"), "x", 20);
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());

    select(QStringLiteral("Grande"));
    // A Markdown note over the limit gets a disabled toggle and a tooltip that gives the size as
    // the reason.
    EXPECT_FALSE(toggle()->isEnabled());
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Anteprima disattivata per le note oltre 1 MB"));
    select(QStringLiteral("Grande testo"));
    EXPECT_FALSE(toggle()->isEnabled());
    // The plain-text note of the same size is also disabled, but its tooltip stays the ordinary
    // one with no size reason.
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Anteprima formattata (Ctrl+Shift+P)"));

    select(QStringLiteral("Piccola"));
    // The tooltip follows a shortcut change at once. Here command() and option() are shown as Ctrl
    // and Alt.
    settings->setShortcut(KeyShortcut(Qt::Key_E, KeyShortcut::Modifiers::command() | KeyShortcut::Modifiers::option()),
                          ShortcutAction::togglePreview);
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Anteprima formattata (Ctrl+Alt+E)"));
    settings->setShortcut(std::nullopt, ShortcutAction::togglePreview);
    // With no shortcut the parenthesised key is dropped.
    EXPECT_EQ(toggle()->toolTip(), QStringLiteral("Anteprima formattata"));
}

// Preview widgets are per note: a setting on one CSV preview does not carry to another. A note's
// own preview survives a change of its text, and a change of format replaces the widget.
TEST_F(NotePreviewTest, EachNoteGetsItsOwnPreviewAndAFormatChangeSwitchesIt)
{
    writeNote(QStringLiteral("Uno.csv"), "a,b\n1,2\n", 0);
    writeNote(QStringLiteral("Due.csv"), "c,d\n3,4\n", 10);
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());
    select(QStringLiteral("Uno"));
    store->togglePreview();
    auto *first = qobject_cast<CSVPreview *>(host()->content());
    ASSERT_NE(first, nullptr);
    // Turned off on the first note only; the second must still treat its first row as a header.
    first->setFirstRowIsHeader(false);

    // Marking the note before selecting it opens it straight in the preview.
    note(QStringLiteral("Due"))->setShowsPreview(true);
    select(QStringLiteral("Due"));
    auto *second = qobject_cast<CSVPreview *>(host()->content());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->firstRowIsHeader());
    // QList::value gives an empty string when the row or cell is missing, so an empty table fails
    // the check instead of crashing.
    EXPECT_EQ(second->table().rows.value(0).value(0), QStringLiteral("c"));

    // The same note keeps its preview across an outside change of its text.
    store->replaceText(note(QStringLiteral("Due")), QStringLiteral("e,f\n"));
    EXPECT_EQ(host()->content(), second);
    EXPECT_EQ(second->table().rows.value(0).value(0), QStringLiteral("e"));

    // The replaced text is written first.
    store->changeFormat(note(QStringLiteral("Due")), NoteFormat::json);
    // The replaced text is on disk before the format change takes effect, and the host's widget
    // becomes a JSONPreview.
    EXPECT_TRUE(waitForSaves());
    EXPECT_EQ(TestSupport::readFile(note(QStringLiteral("Due"))->url()), QByteArray("e,f\n"));
    EXPECT_NE(qobject_cast<JSONPreview *>(host()->content()), nullptr);
}

TEST_F(NotePreviewTest, LinksGoThroughTheModelAndScriptLinksStayInert)
{
    writeNote(QStringLiteral("Link.md"), "[a](https://example.com) [b](javascript:alert(1)) [c](Altra.md)", 0);
    writeNote(QStringLiteral("Altra.md"), "altra", 10);
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());
    select(QStringLiteral("Link"));
    store->togglePreview();
    auto *markdown = qobject_cast<MarkdownPreview *>(host()->content());
    ASSERT_NE(markdown, nullptr);
    markdown->followLink(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(platform.openedUrls.isEmpty());
    markdown->followLink(QUrl(QStringLiteral("https://example.com")));
    EXPECT_EQ(platform.openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://example.com"))});
    // Another note opens in the pane, in its preview too.
    markdown->followLink(QUrl(QStringLiteral("Altra.md")));
    EXPECT_EQ(store->selectedItem(), note(QStringLiteral("Altra")));
    EXPECT_TRUE(note(QStringLiteral("Altra"))->showsPreview());
}

// format() pretty-prints with two-space indents and writes the result into the note's document.
// The same JSONPreview stays, and canFormat() turns false once the text is already formatted.
TEST_F(NotePreviewTest, FormattingJSONReplacesTheNoteText)
{
    writeNote(QStringLiteral("Dati.json"), "{\"a\":[1]}");
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());
    select(QStringLiteral("Dati"));
    store->togglePreview();
    auto *json = qobject_cast<JSONPreview *>(host()->content());
    ASSERT_NE(json, nullptr);
    ASSERT_TRUE(json->canFormat());
    json->format();
    EXPECT_EQ(note(QStringLiteral("Dati"))->document()->text(), QStringLiteral("{\n  \"a\": [\n    1\n  ]\n}"));
    EXPECT_EQ(host()->content(), json);
    EXPECT_FALSE(json->canFormat());
    // Copying the value at 0 puts the whole note text on the clipboard.
    json->copyValue(0);
    EXPECT_EQ(platform.clipboard, note(QStringLiteral("Dati"))->document()->text());
}

// With every note set to show its preview, the view holds exactly one MarkdownPreview after each
// selection, parsed once. Coming back to a note in the second round builds a fresh preview, not a
// stored one.
TEST_F(NotePreviewTest, SwitchingNotesParsesOnlyTheNoteShown)
{
    for (int i = 0; i < 3; ++i)
        writeNote(QStringLiteral("Nota %1.md").arg(i), "# Titolo\n\ntesto", i * 10);
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());
    for (NoteItem *item : store->notes())
        item->setShowsPreview(true);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            select(QStringLiteral("Nota %1").arg(i));
            const QList<MarkdownPreview *> previews = view->findChildren<MarkdownPreview *>();
            ASSERT_EQ(previews.size(), 1);
            EXPECT_EQ(previews.first()->parseCount(), 1);
        }
    }
}

// A large table is written into the page in pieces. Leaving the preview, or selecting another
// note, destroys the unfinished preview, while a short note's page is complete at once.
TEST_F(NotePreviewTest, LeavingThePreviewOrChangingNoteStopsItsPage)
{
    // 20,000 rows, enough to leave the page unfinished after a few event-loop turns.
    writeNote(QStringLiteral("Tabella.md"), MarkdownStressTexts::largeTable(20'000).toUtf8(), 0);
    writeNote(QStringLiteral("Breve.md"), "# Breve", 10);
    load();
    show();
    ASSERT_TRUE(waitForAllTexts());
    for (NoteItem *item : store->notes())
        item->setShowsPreview(true);

    // Selects the table note and returns its preview while its page is still being written.
    const auto showLargeTable = [&] {
        select(QStringLiteral("Tabella"));
        // Held in a QPointer so that the preview's deletion shows up later as null.
        QPointer<MarkdownPreview> markdown = qobject_cast<MarkdownPreview *>(host()->content());
        EXPECT_NE(markdown, nullptr);
        // While the preview is still planning, the test waits up to 60 s for the page to start
        // before counting turns.
        if (markdown && markdown->isPlanning())
            EXPECT_TRUE(QSignalSpy(markdown, &MarkdownPreview::pageStarted).wait(60'000));
        // Written a piece per turn of the event loop: a few turns leave most of it to write.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(markdown && !markdown->isPageComplete());
        return markdown;
    };

    QPointer<MarkdownPreview> markdown = showLargeTable();
    toggle()->click();
    // Clicking the toggle destroyed the half-written preview.
    EXPECT_EQ(markdown, nullptr);
    EXPECT_EQ(current(), view->editor());

    toggle()->click();
    markdown = showLargeTable();
    select(QStringLiteral("Breve"));
    // Changing note destroyed the table's preview as well.
    EXPECT_EQ(markdown, nullptr);
    auto *shown = qobject_cast<MarkdownPreview *>(host()->content());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isPageComplete());
    EXPECT_FALSE(shown->document()->find(QStringLiteral("Breve")).isNull());
}

} // namespace
