/*
 * Checks the settings window built over a NotesStore, AppSettings and a KeyboardController: its
 * tabs and width, the font controls, the sort order, the checks on the notes folder and switching
 * to another one, and shortcut recording. open() builds the store, then the keyboard controller
 * that uses it, then the window that uses both. TearDown destroys them in the reverse order. Each
 * test starts with the notes folder of a temporary home.
 */
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/Settings/EditorSettingsView.h"
#include "Views/Settings/GeneralSettingsView.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/ShortcutRow.h"
#include "Views/Settings/ShortcutSettingsView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class SettingsViewTest : public ::testing::Test
{
protected:
    void SetUp() override { settings.setNotesDirectory(home.notesPath()); }

    // Called by each test after it has prepared files or settings, so the store reads them when it
    // is built.
    void open()
    {
        store = std::make_unique<NotesStore>(&settings, &platform);
        keyboard = std::make_unique<KeyboardController>(store.get(), &settings, &actions);
        window = std::make_unique<SettingsView>(store.get(), &settings, keyboard.get());
        window->present();
    }

    void TearDown() override
    {
        window.reset();
        keyboard.reset();
        store.reset();
    }

    // A missing name is reported as a failure naming it. The lookup result, possibly null, is
    // still returned.
    template<typename T>
    T *find(const char *name) const
    {
        T *widget = window->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    FakePlatform platform;
    std::unique_ptr<NotesStore> store;
    AppActions actions;
    std::unique_ptr<KeyboardController> keyboard;
    std::unique_ptr<SettingsView> window;
};

TEST_F(SettingsViewTest, HasThreeTabsAndAFixedWidth)
{
    open();
    QTabWidget *tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), u"Generale"_qs);
    EXPECT_EQ(tabs->tabText(1), u"Editor"_qs);
    EXPECT_EQ(tabs->tabText(2), u"Scorciatoie"_qs);
    EXPECT_EQ(window->width(), SettingsView::windowWidth);
    EXPECT_FALSE(window->isModal());
}

// Opening the window leaves 12.5 unchanged, and the label shows 12 pt for it. Moving the slider
// writes whole sizes in the same 9–28 range as the pinch steps.
TEST_F(SettingsViewTest, OpeningKeepsAFractionalSizeAndTheSliderWritesWholeOnes)
{
    settings.setFontSize(12.5);
    open();
    EXPECT_EQ(settings.fontSize(), 12.5);
    EXPECT_EQ(find<QLabel>("fontSizeLabel")->text(), u"12 pt"_qs);
    QSlider *slider = find<QSlider>("fontSizeSlider");
    EXPECT_EQ(slider->minimum(), 9);
    EXPECT_EQ(slider->maximum(), 28);
    slider->setValue(14);
    EXPECT_EQ(settings.fontSize(), 14);
    EXPECT_EQ(find<QLabel>("fontSizeLabel")->text(), u"14 pt"_qs);

    // The sample follows the font style.
    const QString mono = find<QLabel>("fontSample")->font().family();
    // Choosing the system style changes the sample's font family away from the first one.
    find<QPushButton>("fontStyle_system")->click();
    EXPECT_EQ(settings.fontStyle(), EditorFontStyle::system);
    EXPECT_NE(find<QLabel>("fontSample")->font().family(), mono);
}

TEST_F(SettingsViewTest, ChoosingAnotherSortOrderResortsAtOnce)
{
    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Alfa.md"_qs, "a"));
    // A 20 ms gap makes Zeta the newer file, and the default order lists it first.
    usleep(20000);
    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Zeta.md"_qs, "z"));
    open();
    const auto titles = [this] {
        QStringList result;
        for (const NoteItem *note : store->notes())
            result.append(note->title());
        return result;
    };
    ASSERT_EQ(titles(), (QStringList{u"Zeta"_qs, u"Alfa"_qs}));
    QComboBox *order = find<QComboBox>("sortOrder");
    const int title = int(NoteSortOrder::allCases().indexOf(NoteSortOrder::title));
    order->setCurrentIndex(title);
    // setCurrentIndex does not emit activated(), which only user choices do, so the test emits it
    // by hand.
    Q_EMIT order->activated(title);
    EXPECT_EQ(settings.sortOrder(), NoteSortOrder::title);
    EXPECT_EQ(titles(), (QStringList{u"Alfa"_qs, u"Zeta"_qs}));
}

// folderProblem gives one reason each for a plain file, a missing path, a folder in the Trash and
// an unreadable folder, and none for a usable folder. chooseFolder keeps the old folder and shows
// a refusal for a bad pick, and switches for a good one.
TEST_F(SettingsViewTest, AFolderThatCannotHoldNotesIsRefusedWithItsReason)
{
    const QString file = home.path() + u"/file.txt"_qs;
    ASSERT_TRUE(TestSupport::writeFile(file, "x"));
    const QString trashed = QDir::homePath() + u"/.local/share/Trash/files/Vecchie"_qs;
    ASSERT_TRUE(QDir().mkpath(trashed));
    const QString good = home.path() + u"/Altre note"_qs;
    ASSERT_TRUE(QDir().mkpath(good));
    const QString locked = home.path() + u"/Chiusa"_qs;
    ASSERT_TRUE(QDir().mkpath(locked));
    // Empty permissions make the folder unreadable to its owner.
    QFile::setPermissions(locked, QFileDevice::Permissions());

    struct Case
    {
        QString path;
        std::optional<QString> problem;
    };
    std::vector<Case> cases = {
        {file, u"Non è una cartella."_qs},
        {home.path() + u"/manca"_qs, u"La cartella non esiste."_qs},
        {trashed, u"La cartella è nel Cestino."_qs},
        {good, std::nullopt},
    };
    // The superuser reads any folder.
    if (geteuid() != 0)
        cases.push_back({locked, u"La cartella non si può leggere."_qs});
    for (const Case &c : cases)
        EXPECT_EQ(GeneralSettingsView::folderProblem(c.path), c.problem) << c.path.toStdString();
    // Restores the owner's rights so that the temporary home can be listed and removed again.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    open();
    GeneralSettingsView *general = window->general();
    // The fake platform's folder picker returns this path.
    platform.folderPanelAnswer = file;
    general->chooseFolder();
    // Refused: the notes folder is still the old one.
    EXPECT_EQ(settings.notesDirectory(), home.notesPath());
    auto *refusal = window->findChild<QMessageBox *>(u"folderRefusal"_qs);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->informativeText(), u"Non è una cartella."_qs);
    refusal->close();

    platform.folderPanelAnswer = good;
    general->chooseFolder();
    // Read once the folder left has its writes on disk.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !store->isChangingDirectory(); }, 20000));
    EXPECT_EQ(settings.notesDirectory(), good);
    EXPECT_EQ(find<QLabel>("notesFolderPath")->toolTip(), good);

    // A path under the home folder is shortened with ~, and any other path is returned unchanged.
    EXPECT_EQ(GeneralSettingsView::abbreviatedPath(QDir::homePath() + u"/Documenti/Note"_qs), u"~/Documenti/Note"_qs);
    EXPECT_EQ(GeneralSettingsView::abbreviatedPath(u"/srv/note"_qs), u"/srv/note"_qs);
}

// Recording a key already bound elsewhere shows whose it is and keeps recording. Closing the
// window stops recording and leaves the old shortcut. Backspace disables the action, and the reset
// button then brings the default back.
TEST_F(SettingsViewTest, ShortcutRowsRecordResetAndStopWhenTheWindowCloses)
{
    open();
    window->tabs()->setCurrentIndex(2);
    QPushButton *record = find<QPushButton>("record_search");
    QToolButton *reset = find<QToolButton>("reset_search");
    QLabel *message = find<QLabel>("recordingMessage");
    EXPECT_EQ(record->text(), u"Ctrl+K"_qs);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(message->isVisible());
    // No X server here: the settings say the system-wide key is not available, not taken.
    EXPECT_EQ(find<QLabel>("hotKeyMessage")->text(), u"La scorciatoia globale non è disponibile su questo sistema."_qs);

    record->click();
    EXPECT_EQ(record->text(), u"Premi i tasti…"_qs);
    // Ctrl+Down belongs to «Nota successiva», so the recording is not accepted.
    keyboard->carryOut({KeyboardController::KeyCommand::record, ShortcutAction(), 0},
                       KeyShortcut(Qt::Key_Down, KeyShortcut::Modifiers::command()));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), u"Già usata da «Nota successiva»"_qs);
    EXPECT_EQ(record->text(), u"Premi i tasti…"_qs);

    // Closing ends the recording; the shortcut stays.
    window->close();
    EXPECT_EQ(keyboard->recordingAction(), std::nullopt);
    EXPECT_EQ(settings.shortcut(ShortcutAction::search), ShortcutAction(ShortcutAction::search).defaultShortcut());
    window->present();
    EXPECT_EQ(record->text(), u"Ctrl+K"_qs);

    // Disabled: "Nessuna" and a reset button, which brings the default back and goes away.
    record->click();
    // Backspace records no key, which disables the action.
    keyboard->carryOut({KeyboardController::KeyCommand::record, ShortcutAction(), 0}, KeyShortcut(Qt::Key_Backspace, {}));
    EXPECT_EQ(record->text(), u"Nessuna"_qs);
    EXPECT_TRUE(reset->isVisible());
    EXPECT_TRUE(reset->isEnabled());
    EXPECT_EQ(reset->toolTip(), u"Ripristina predefinita (Ctrl+K)"_qs);
    reset->click();
    EXPECT_EQ(record->text(), u"Ctrl+K"_qs);
    EXPECT_FALSE(reset->isVisible());
}

} // namespace
