#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

// A failure reported while the user types (an autosave that fails) must not open the alert
// under the typing fingers: a space or Return meant for the note would dismiss it unread.
TEST(ErrorAlertTyping, TheAlertWaitsForAPauseInTheTypingAndNoKeyIsLost)
{
    TestSupport::TemporaryHome home;
    AppSettings settings(home.path() + u"/settings.ini"_qs);
    settings.setNotesDirectory(home.notesPath());
    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Spesa.md"_qs, "x"));
    FakePlatform platform;
    NotesStore store(&settings, &platform);
    AppActions actions;
    ContentView window(&store, &settings, &actions);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit editor;
    editor.show();
    editor.activateWindow();
    QTest::keyClicks(&editor, u"abc"_qs);

    store.setErrorMessage(u"Impossibile salvare «Spesa».\nLo spazio sul disco è esaurito."_qs);
    EXPECT_FALSE(window.errorAlert()->isVisible());
    QTest::keyClick(&editor, Qt::Key_Space);
    QTest::keyClick(&editor, Qt::Key_Return);
    EXPECT_FALSE(window.errorAlert()->isVisible());
    EXPECT_EQ(editor.toPlainText(), u"abc \n"_qs);
    EXPECT_TRUE(store.errorMessage().has_value());

    // Once the typing stops, the alert comes, without taking the keyboard: typing on reaches
    // the editor and leaves the alert standing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.errorAlert()->isVisible(); }, 5000));
    EXPECT_FALSE(window.errorAlert()->isModal());
    EXPECT_EQ(window.errorAlert()->button(QMessageBox::Ok)->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(window.errorAlert()->testAttribute(Qt::WA_ShowWithoutActivating));
}
