/*
 * Tests the detail view's editable title against a notes folder holding "Spesa.md" and "Idee.txt",
 * with "Spesa" open. Editing starts either with a click on the title button or with the store's
 * rename request. It ends by commit (Return or the focus leaving) or by cancel (Escape or another
 * note being opened). Each test then checks the folder's file list, the shown title, the window
 * title and the store's editor focus token.
 */
#include "tests/support/DetailViewFixture.h"

#include "Views/Detail/DetailToolbar.h"
#include "Views/Detail/EditableTitle.h"
#include "Views/Shared/InlineTextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>

namespace {

class EditableTitleTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        DetailViewFixture::SetUp();
        writeNote(QStringLiteral("Spesa.md"), "- pane\n", 0);
        writeNote(QStringLiteral("Idee.txt"), "vacanze\n", 10);
        load();
        show();
        // The focus waits in edit() and the tests can only succeed once the window is active, so
        // this is asserted before any note is selected.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        select(QStringLiteral("Spesa"));
    }

    // Read through the toolbar on every call, so it still finds the title after the view is
    // rebuilt, as in the last test.
    EditableTitle *title() const { return view->toolbar()->title(); }

    // Starts editing with a click and waits until the field has the focus.
    InlineTextField *edit()
    {
        // If the click starts no editing, field() is null and edit() returns null without waiting;
        // every caller asserts on that.
        QTest::mouseClick(title()->button(), Qt::LeftButton);
        InlineTextField *field = title()->field();
        if (field) {
            EXPECT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 1000));
        }
        return field;
    }

    QStringList files() const
    {
        // Sorted by name, so the expected lists below are written in alphabetical order.
        return QDir(notesPath()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(EditableTitleTest, ShowsTheFileNameAndOffersToRename)
{
    EXPECT_EQ(title()->titleText(), QStringLiteral("Spesa"));
    EXPECT_TRUE(title()->button()->isEnabled());
    EXPECT_EQ(title()->button()->toolTip(), QStringLiteral("Fai clic per rinominare"));

    // With no note selected the title falls back to "Quillory", and the button is disabled with no
    // tooltip.
    store->setSelectedID(std::nullopt);
    EXPECT_EQ(title()->titleText(), QStringLiteral("Quillory"));
    EXPECT_FALSE(title()->button()->isEnabled());
    EXPECT_TRUE(title()->button()->toolTip().isEmpty());
    // A rename request without an open note does nothing.
    store->requestTitleRename();
    EXPECT_FALSE(title()->isEditing());
}

// The title takes the room the toolbar has and is cut in the middle only when it must be.
TEST_F(EditableTitleTest, ALongTitleIsCutOnlyWhenTheToolbarIsShortOfRoom)
{
    // The name holds a non-ASCII character, so it also exercises the file name round trip.
    const QString name = QStringLiteral("Appunti della riunione di martedì con tutto il gruppo di lavoro");
    writeNote(name + QStringLiteral(".txt"), "x", 20);
    store->refreshFromDisk();
    select(name);
    // The button's text keeps the whole name; only shownText() may be cut.
    auto *button = static_cast<QAbstractButton *>(title()->button());
    ASSERT_EQ(button->text(), name);
    // At 1100 pixels the whole name must fit; at 420 it must be cut, yet never to nothing.
    for (const auto &[width, whole] : {std::pair{1100, true}, std::pair{420, false}}) {
        view->resize(width, 500);
        // Lets the resize reach the layout before the shown text is read.
        QCoreApplication::processEvents();
        const QString shown = title()->shownText();
        EXPECT_EQ(shown == name, whole) << width << ": " << shown.toStdString();
        EXPECT_FALSE(shown.isEmpty());
    }
}

TEST_F(EditableTitleTest, ReturnRenamesTheFileAndGivesTheFocusBack)
{
    InlineTextField *field = edit();
    ASSERT_NE(field, nullptr);
    // Editing starts with the base name selected without its extension, so the typed text replaces
    // "Spesa" and ".md" is kept.
    EXPECT_EQ(field->selectedText(), QStringLiteral("Spesa"));
    const int focusToken = store->editorFocusToken();
    QTest::keyClicks(field, QStringLiteral("Lista della spesa"));
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_FALSE(title()->isEditing());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Idee.txt"), QStringLiteral("Lista della spesa.md")}));
    EXPECT_EQ(title()->titleText(), QStringLiteral("Lista della spesa"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Lista della spesa"));
    // A commit bumps the focus token exactly once; Escape below does the same without renaming.
    EXPECT_EQ(store->editorFocusToken(), focusToken + 1);
}

TEST_F(EditableTitleTest, EscapeRenamesNothing)
{
    InlineTextField *field = edit();
    ASSERT_NE(field, nullptr);
    const int focusToken = store->editorFocusToken();
    QTest::keyClicks(field, QStringLiteral("Altro"));
    QTest::keyClick(field, Qt::Key_Escape);
    // Lets anything queued by Escape run before the state is checked.
    QApplication::processEvents();
    EXPECT_FALSE(title()->isEditing());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Idee.txt"), QStringLiteral("Spesa.md")}));
    EXPECT_EQ(store->editorFocusToken(), focusToken + 1);
}

TEST_F(EditableTitleTest, TheRenameRequestStartsEditingAndLeavingCommits)
{
    store->requestTitleRename();
    InlineTextField *field = title()->field();
    ASSERT_NE(field, nullptr);
    // The rename request does not go through edit(), so the test waits for the focus itself.
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 1000));
    QTest::keyClicks(field, QStringLiteral("Pane"));
    // A click into the note's text.
    QWidget *text = textView()->viewport();
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(10, 10));
    // Committing on focus loss may finish a turn later, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !title()->isEditing(); }, 1000));
    EXPECT_TRUE(files().contains(QStringLiteral("Pane.md"))) << files().join(u',').toStdString();
}

TEST_F(EditableTitleTest, KeysTypedRightAfterTheRenameRequestGoToTheFieldNotTheNote)
{
    // Keys already queued behind the command are delivered before any later event-loop turn.
    textView()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return textView()->hasFocus(); }, 1000));
    store->requestTitleRename();
    // Taken with no event-loop turn after the request, so the field must already hold the focus
    // here.
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QStringLiteral("Pane"));
    QTest::keyClick(focused, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return files().contains(QStringLiteral("Pane.md")); }, 1000))
        << files().join(u',').toStdString();
    // The rename moves the file with its text unchanged.
    EXPECT_EQ(TestSupport::readFile(notesPath() + QStringLiteral("/Pane.md")), QByteArray("- pane\n"));
}

TEST_F(EditableTitleTest, OpeningAnotherNoteWhileEditingRenamesNothing)
{
    InlineTextField *field = edit();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Rinominata"));
    // As a click on a sidebar row does it: the focus leaves on press, the note changes on
    // release.
    QWidget *text = textView()->viewport();
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    // The selection changes between press and release: the focus-out this causes must rename
    // neither the old note nor the new one.
    select(QStringLiteral("Idee"));
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(10, 10));
    // Three turns drain whatever the focus change and selection queued.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_FALSE(title()->isEditing());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Idee.txt"), QStringLiteral("Spesa.md")}));

    // The same by keyboard, with the field still focused.
    field = edit();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("Rinominata"));
    // Switching back to "Spesa" while the field still has the focus must drop the typed name as
    // well.
    select(QStringLiteral("Spesa"));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Idee.txt"), QStringLiteral("Spesa.md")}));
}

TEST_F(EditableTitleTest, NamesTheModelRefusesOrAdjustsNeverLoseTheNote)
{
    writeNote(QStringLiteral("Preso.md"), "altro\n", 20);
    // The view is rebuilt and reloaded so that "Preso.md" is listed alongside the others.
    view.reset();
    load();
    show();
    select(QStringLiteral("Spesa"));
    // 300 units is more than the 255-byte file name size checked below.
    const QString longName(300, u'a');
    struct Case
    {
        QString typed;
        QString expectedTitle;
    };
    // Empty and blank names keep "Spesa"; surrounding spaces are trimmed, so the third case
    // renames to the same name.
    const Case cases[] = {
        {QString(), QStringLiteral("Spesa")},
        {QStringLiteral("   "), QStringLiteral("Spesa")},
        {QStringLiteral("  Spesa  "), QStringLiteral("Spesa")},
        // A taken name gets the model's number.
        {QStringLiteral("Preso"), QStringLiteral("Preso 2")},
    };
    for (const Case &c : cases) {
        InlineTextField *field = edit();
        ASSERT_NE(field, nullptr);
        // setText replaces the whole field, unlike keyClicks, which replaces only the selection.
        field->setText(c.typed);
        QTest::keyClick(field, Qt::Key_Return);
        NoteItem *item = store->selectedItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->title(), c.expectedTitle) << c.typed.toStdString();
        EXPECT_TRUE(QFile::exists(item->url()));
        // Back to the start for the next case.
        store->rename(item, QStringLiteral("Spesa"));
    }

    // Names that are no plain file name stay inside the notes folder, with the note's text.
    for (const QString &typed : {QStringLiteral("/"), QStringLiteral("."), QStringLiteral("../fuori"), longName}) {
        InlineTextField *field = edit();
        ASSERT_NE(field, nullptr);
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        NoteItem *item = store->selectedItem();
        ASSERT_NE(item, nullptr);
        // "/", "." and "../fuori" must not move the file out of the notes folder.
        EXPECT_EQ(QFileInfo(item->url()).absolutePath(), QDir(notesPath()).absolutePath()) << typed.toStdString();
        EXPECT_EQ(TestSupport::readFile(item->url()), QByteArray("- pane\n")) << typed.toStdString();
        EXPECT_LE(QFileInfo(item->url()).fileName().toUtf8().size(), 255);
        // Resets the store's error message before renaming back for the next case.
        store->setErrorMessage(std::nullopt);
        store->rename(item, QStringLiteral("Spesa"));
    }
}

} // namespace
