/*
 * Drives QuilloryCommands once it is installed in a QMainWindow's menu bar. The fixture builds
 * settings, a NotesStore over a temporary folder, a KeyboardController and the commands. The
 * commands' find-selection callback reads the fixture's selection member on each call. Tests
 * trigger entries by action name and check the effects on the store, the settings, the fake
 * platform's beep count and the emitted signals. Others walk the menu tree, or follow how enabled
 * and checked states track changes in the store and the settings. A final standalone test installs
 * QtWordingTranslator and inspects the standard context menus of a text editor and a line edit.
 */
#include "App/QuilloryCommands.h"
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/QtWordingTranslator.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

// The command set installed in a window's menu bar, over a notes folder with two top-level notes
// and one in the folder Casa.
class QuilloryCommandsTest : public ::testing::Test
{
protected:
    // The order matters: the files exist before the store is built, and the store and keyboard
    // controller exist before the commands that take pointers to them.
    void SetUp() override
    {
        settings.setNotesDirectory(home.notesPath());
        for (const char *name : {"Uno.md", "Due.md", "Casa/Lista.md"})
            ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u'/' + QString::fromLatin1(name), "testo"));
        store = std::make_unique<NotesStore>(&settings, &platform);
        keyboard = std::make_unique<KeyboardController>(store.get(), &settings, &actions);
        // The lambda reads the selection member each time it is called, so a test can set
        // selection after construction and find will see it.
        commands = std::make_unique<QuilloryCommands>(store.get(), &settings, keyboard.get(),
                                                      [this] { return selection; });
        commands->install(window.menuBar());
    }

    // Resets commands, keyboard and store in that order, the reverse of their creation, while the
    // window, settings and actions they were given are still alive.
    void TearDown() override
    {
        commands.reset();
        keyboard.reset();
        store.reset();
    }

    // Linear search by title that returns the first match, or nullptr if no note has that title;
    // callers dereference the result directly, so they pass only titles that exist.
    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    // ASSERT_NE returns only from this helper: an unknown name records a failure and the calling
    // test goes on.
    void trigger(const char *name)
    {
        QAction *entry = commands->action(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->trigger();
    }

    // Every entry of a menu and its submenus as "menu | entry | key", dividers as "—".
    static void walk(const QMenu *menu, const QString &path, QStringList &rows)
    {
        // Recursion builds paths such as "Modifica > Trova". An entry without a key ends in "| "
        // because the empty sequence prints as nothing.
        for (const QAction *entry : menu->actions()) {
            if (entry->isSeparator()) {
                rows.append(path + u" | —"_qs);
                continue;
            }
            rows.append(path + u" | "_qs + entry->text() + u" | "_qs
                        + entry->shortcut().toString(QKeySequence::PortableText));
            if (entry->menu())
                walk(entry->menu(), path + u" > "_qs + entry->text(), rows);
        }
    }

    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    FakePlatform platform;
    QMainWindow window;
    std::unique_ptr<NotesStore> store;
    AppActions actions;
    // The editor's selection as find sees it.
    std::optional<QString> selection;
    std::unique_ptr<KeyboardController> keyboard;
    std::unique_ptr<QuilloryCommands> commands;
};

TEST_F(QuilloryCommandsTest, MenuTreeHoldsEveryEntryWithItsKey)
{
    // The editing commands take the desktop's standard keys, which differ between desktops.
    const auto standard = [](QKeySequence::StandardKey key) { return QKeySequence(key).toString(); };
    const QStringList expected = {
        u"File | Nuova nota | Ctrl+N"_qs,
        u"File | Nuova nota dagli appunti | Ctrl+Shift+N"_qs,
        u"File | Nuova cartella | Ctrl+Alt+N"_qs,
        u"File | Importa file… | Ctrl+O"_qs,
        u"File | —"_qs,
        u"File | Salva | Ctrl+S"_qs,
        u"File | Salva come… | Ctrl+Shift+S"_qs,
        u"File | —"_qs,
        u"File | Rinomina… | Ctrl+R"_qs,
        u"File | Mostra nella cartella | Ctrl+Shift+R"_qs,
        u"File | Apri cartella delle note | "_qs,
        u"File | —"_qs,
        u"File | Sposta nel Cestino… | Ctrl+Shift+Backspace"_qs,
        u"File | —"_qs,
        u"File | Impostazioni… | Ctrl+,"_qs,
        u"File | Esci da Quillory | Ctrl+Q"_qs,
        u"Modifica | Annulla | "_qs + standard(QKeySequence::Undo),
        u"Modifica | Ripeti | "_qs + standard(QKeySequence::Redo),
        u"Modifica | —"_qs,
        u"Modifica | Taglia | "_qs + standard(QKeySequence::Cut),
        u"Modifica | Copia | "_qs + standard(QKeySequence::Copy),
        u"Modifica | Incolla | "_qs + standard(QKeySequence::Paste),
        u"Modifica | Seleziona tutto | "_qs + standard(QKeySequence::SelectAll),
        u"Modifica | —"_qs,
        u"Modifica | Trova | "_qs,
        u"Modifica > Trova | Trova… | Ctrl+F"_qs,
        u"Modifica > Trova | Trova e sostituisci… | Ctrl+Alt+F"_qs,
        u"Modifica > Trova | Trova successivo (Ctrl+G con la ricerca aperta) | "_qs,
        u"Modifica > Trova | Trova precedente | Ctrl+Shift+G"_qs,
        u"Modifica > Trova | Usa selezione per trovare | Ctrl+E"_qs,
        u"Vista | Nascondi barra laterale | Meta+Ctrl+S"_qs,
        u"Vista | —"_qs,
        u"Vista | Ingrandisci testo | Ctrl++"_qs,
        u"Vista | Riduci testo | Ctrl+-"_qs,
        u"Vista | Dimensione predefinita | Ctrl+0"_qs,
        u"Vista | —"_qs,
        u"Vista | Aspetto | "_qs,
        u"Vista > Aspetto | Sistema | "_qs,
        u"Vista > Aspetto | Chiaro | "_qs,
        u"Vista > Aspetto | Scuro | "_qs,
        u"Nota | Nota successiva | Ctrl+Down"_qs,
        u"Nota | Nota precedente | Ctrl+Up"_qs,
        u"Nota | Cerca note | Ctrl+K"_qs,
        u"Nota | —"_qs,
        u"Nota | Mostra / nascondi anteprima | Ctrl+Shift+P"_qs,
        u"Nota | Formato | "_qs,
        u"Nota > Formato | Testo | Meta+Ctrl+1"_qs,
        u"Nota > Formato | Markdown | Meta+Ctrl+2"_qs,
        u"Nota > Formato | JSON | Meta+Ctrl+3"_qs,
        u"Nota > Formato | CSV | Meta+Ctrl+4"_qs,
        u"Nota > Formato | HTML | Meta+Ctrl+5"_qs,
        u"Nota > Formato | CSS | Meta+Ctrl+6"_qs,
        u"Nota > Formato | JavaScript | Meta+Ctrl+7"_qs,
        u"Nota > Formato | PHP | Meta+Ctrl+8"_qs,
        u"Nota | Formatta JSON | Ctrl+Alt+Shift+F"_qs,
        u"Nota | Compatta JSON | "_qs,
        u"Nota | Confronta note selezionate | Ctrl+Shift+D"_qs,
        u"Nota | Raggruppa in nuova cartella | Ctrl+G"_qs,
        u"Nota | Sposta in | "_qs,
        u"Nota | Cartella | "_qs,
        u"Nota | Sposta nota in su | Ctrl+Alt+Up"_qs,
        u"Nota | Sposta nota in giù | Ctrl+Alt+Down"_qs,
        u"Nota | —"_qs,
        u"Nota | Invia a Tarq… | Ctrl+Shift+Return"_qs,
        u"Nota | Copia contenuto della nota | Ctrl+Alt+C"_qs,
    };
    QStringList rows;
    // Each top-level menu-bar entry's submenu is walked with that entry's title as the root of the
    // path.
    for (const QAction *top : window.menuBar()->actions())
        walk(top->menu(), top->text(), rows);
    EXPECT_EQ(rows, expected);
}

TEST_F(QuilloryCommandsTest, ActionEntriesShowTheUsersCurrentKeys)
{
    QAction *search = commands->action(u"searchNotes"_qs);
    // The settings change alone updates the action's key, with no call on the commands object.
    settings.setShortcut(std::nullopt, ShortcutAction::search);
    EXPECT_TRUE(search->shortcut().isEmpty());
    settings.setShortcut(KeyShortcut(Qt::Key_F5, {}), ShortcutAction::nextNote);
    EXPECT_EQ(commands->action(u"nextNote"_qs)->shortcut(), QKeySequence(Qt::Key_F5));
    settings.resetShortcut(ShortcutAction::nextNote);
    // Resetting brings back the default Ctrl+Down.
    EXPECT_EQ(commands->action(u"nextNote"_qs)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Down));

    // Disabled, the entry still works from the menu.
    const int token = store->searchFocusToken();
    // The entry still triggers with no key bound, and the store's focus token rises by exactly
    // one.
    search->trigger();
    EXPECT_EQ(store->searchFocusToken(), token + 1);
}

TEST_F(QuilloryCommandsTest, FolderAndTarqEntriesFollowTheSelection)
{
    // The folder entry is the submenu's own menu action, so enabling it controls whether the whole
    // Cartella submenu can open.
    QAction *folder = commands->menu(u"folderMenu"_qs)->menuAction();
    QAction *tarq = commands->action(u"sendToTarq"_qs);
    struct Case
    {
        const char *what;
        const char *selectedNote; // title or null
        const char *selectedFolder; // or null
        bool folderEnabled;
    };
    const Case cases[] = {
        {"a folder header, no note", nullptr, "Casa", true},
        {"a note inside a folder", "Lista", nullptr, true},
        {"a top-level note", "Uno", nullptr, false},
        {"nothing", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        // Each row sets both the note and the folder selection, and a null field clears that part,
        // so no state is carried over from the previous row.
        store->setSelectedID(c.selectedNote ? std::optional(note(QString::fromLatin1(c.selectedNote))->id()) : std::nullopt);
        store->setSelectedFolder(c.selectedFolder ? std::optional(QString::fromLatin1(c.selectedFolder)) : std::nullopt);
        EXPECT_EQ(folder->isEnabled(), c.folderEnabled) << c.what;
    }

    // The selected note moves out of its folder: the entry follows without a new selection.
    store->setSelectedID(note(u"Lista"_qs)->id());
    EXPECT_TRUE(folder->isEnabled());
    // Moving Lista to the top level (std::nullopt) disables the entry with no new selection call.
    store->move({note(u"Lista"_qs)}, std::nullopt);
    EXPECT_FALSE(folder->isEnabled());

    // Without the hand-off's tool the entry is disabled; with it, only without a selected note.
    EXPECT_FALSE(tarq->isEnabled());
    commands->setTarqAvailable(true);
    // updateEnabledStates is called after setTarqAvailable before the check. Clearing the selected
    // note afterwards disables the entry with no explicit update.
    commands->updateEnabledStates();
    EXPECT_TRUE(tarq->isEnabled());
    store->setSelectedID(std::nullopt);
    EXPECT_FALSE(tarq->isEnabled());
}

TEST_F(QuilloryCommandsTest, MoveToAndFolderSubmenusShowTheModelWhenOpened)
{
    const auto texts = [](const QMenu *menu) {
        QStringList result;
        for (const QAction *entry : menu->actions())
            result.append(entry->text());
        return result;
    };
    store->setSelectedID(note(u"Uno"_qs)->id());
    QMenu *moveTo = commands->menu(u"moveToMenu"_qs);
    // Emitting aboutToShow by hand rebuilds the submenu from the model, as opening it would.
    Q_EMIT moveTo->aboutToShow();
    EXPECT_TRUE(texts(moveTo).contains(u"Casa"_qs));
    store->createFolder({});
    // After createFolder({}), the next rebuild lists the new folder as "Nuova cartella".
    Q_EMIT moveTo->aboutToShow();
    EXPECT_TRUE(texts(moveTo).contains(u"Nuova cartella"_qs));

    store->setSelectedFolder(u"Casa"_qs);
    QMenu *folder = commands->menu(u"folderMenu"_qs);
    Q_EMIT folder->aboutToShow();
    EXPECT_TRUE(texts(folder).contains(u"Nuova nota qui"_qs));
}

TEST_F(QuilloryCommandsTest, SaveWritesALoadedNoteEvenWithoutEditsAndNothingElse)
{
    NoteItem *uno = note(u"Uno"_qs);
    NoteItem *due = note(u"Due"_qs);
    store->setSelectedID(uno->id());
    // Loading reads "testo" into the note before the file is overwritten on disk. Save must then
    // write the loaded text back although the note was never edited.
    store->ensureLoaded(uno);
    ASSERT_TRUE(TestSupport::writeFile(uno->url(), "cambiato da fuori"));
    // The model's own guard keeps an outside version beside the note; what matters here is that
    // the note's text is written.
    trigger("save");
    // Saving completes asynchronously, so the test polls for up to 20 seconds until the note is no
    // longer dirty before reading the file.
    EXPECT_TRUE(QTest::qWaitFor([uno] { return !uno->isDirty(); }, 20000));
    EXPECT_EQ(TestSupport::readFile(uno->url()), QByteArray("testo"));

    // No selected note: nothing is written.
    store->setSelectedID(std::nullopt);
    ASSERT_TRUE(TestSupport::writeFile(due->url(), "da fuori"));
    trigger("save");
    // With no note selected, Due's file keeps the text written from outside.
    EXPECT_EQ(TestSupport::readFile(due->url()), QByteArray("da fuori"));
}

TEST_F(QuilloryCommandsTest, GroupingTextSizeAppearanceFormatAndNewNote)
{
    // Nothing selected: a beep and no folder.
    store->setSelectedID(std::nullopt);
    trigger("groupIntoFolder");
    // With nothing selected, the entry beeps once and the only folder is still Casa.
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(store->folders(), QStringList{u"Casa"_qs});
    // Two multi-selected notes: one folder holding both.
    store->setMultiSelection({note(u"Uno"_qs)->id(), note(u"Due"_qs)->id()});
    trigger("groupIntoFolder");
    ASSERT_EQ(store->folders().size(), 2);
    EXPECT_EQ(note(u"Uno"_qs)->folder(), note(u"Due"_qs)->folder());
    EXPECT_NE(note(u"Uno"_qs)->folder(), std::nullopt);

    struct Step
    {
        const char *entry;
        double from, to;
    };
    // Each step sets a size, triggers the entry and checks the result. 28 stays at 28 on zoomIn
    // and 9 stays at 9 on zoomOut. 12.5 rises to 14 and 13 falls to 12, and reset takes 21.5 to
    // 13.
    for (const Step &step : {Step{"zoomIn", 28, 28}, Step{"zoomOut", 9, 9}, Step{"zoomIn", 12.5, 14},
                             Step{"zoomOut", 13, 12}, Step{"zoomReset", 21.5, 13}}) {
        settings.setFontSize(step.from);
        trigger(step.entry);
        EXPECT_EQ(settings.fontSize(), step.to) << step.entry << ' ' << step.from;
    }

    // Exactly one appearance carries the check mark; choosing it again keeps it.
    trigger("appearance_dark");
    EXPECT_EQ(settings.appearance(), AppAppearance::dark);
    // Choosing the checked appearance again leaves it checked rather than toggling it off.
    trigger("appearance_dark");
    EXPECT_TRUE(commands->action(u"appearance_dark"_qs)->isChecked());
    EXPECT_FALSE(commands->action(u"appearance_system"_qs)->isChecked());
    // Changing the appearance in settings moves the check mark with no trigger on the commands.
    settings.setAppearance(AppAppearance::light);
    EXPECT_TRUE(commands->action(u"appearance_light"_qs)->isChecked());
    EXPECT_FALSE(commands->action(u"appearance_dark"_qs)->isChecked());

    // Format entries act on the selected note only.
    NoteItem *lista = note(u"Lista"_qs);
    store->setSelectedID(lista->id());
    trigger("format_json");
    // Choosing a format renames the file's extension in place: Casa/Lista.md becomes
    // Casa/Lista.json and then goes back to .md.
    EXPECT_TRUE(lista->url().endsWith(u"/Casa/Lista.json"_qs)) << lista->url().toStdString();
    trigger("format_markdown");
    EXPECT_TRUE(lista->url().endsWith(u"/Casa/Lista.md"_qs));

    // A new note goes into the selected note's folder.
    const qsizetype count = store->notesInFolder(u"Casa"_qs).size();
    // The selected note is Lista in Casa, so the count of notes in Casa must grow by one.
    trigger("newNote");
    EXPECT_EQ(store->notesInFolder(u"Casa"_qs).size(), count + 1);
}

TEST_F(QuilloryCommandsTest, UseSelectionForFindBeepsWithoutAUsableSelection)
{
    QString query;
    int shown = 0;
    QObject::connect(commands.get(), &QuilloryCommands::findQueryRequested, [&query](const QString &text) { query = text; });
    // A plain find adds 1 and find-and-replace adds 100, so a single number shows which one fired
    // and how often.
    QObject::connect(commands.get(), &QuilloryCommands::findRequested, [&shown](bool replace) { shown += replace ? 100 : 1; });
    trigger("useSelectionForFind");
    // selection is still std::nullopt here, so the entry beeps and emits nothing.
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(shown, 0);
    selection = u"abc"_qs;
    trigger("useSelectionForFind");
    EXPECT_EQ(query, u"abc"_qs);
    EXPECT_EQ(shown, 1);
}

TEST_F(QuilloryCommandsTest, EntryUsingNamesMenuKeysButNotTheActionsOwn)
{
    using Modifiers = KeyShortcut::Modifiers;
    // entryUsing returns the visible text of the entry bound to the given key.
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_G, Modifiers::command())),
              std::optional<QString>(u"Raggruppa in nuova cartella"_qs));
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_N, Modifiers::command())),
              std::optional<QString>(u"Nuova nota"_qs));
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_3, Modifiers::command() | Modifiers::control())),
              std::optional<QString>(u"JSON"_qs));
    // This name belongs to a key handled outside the menu tree.
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_4, Modifiers::command())),
              std::optional<QString>(u"Vai alla nota 1–9"_qs));
    // Cerca note shows this key in the menu, yet entryUsing gives no name for it, as for an
    // unbound key such as J.
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_K, Modifiers::command())), std::nullopt);
    EXPECT_EQ(commands->entryUsing(KeyShortcut(Qt::Key_J, Modifiers::command())), std::nullopt);

    QSignalSpy quit(commands.get(), &QuilloryCommands::quitRequested);
    trigger("quitAction");
    EXPECT_EQ(quit.size(), 1);
}

} // namespace

// One word for redo everywhere: the editor's and the text fields' own context menus say
// "Ripeti" as the Modifica menu does, over Qt's Italian "Rifai".
TEST(QtWordingTest, ContextMenusSayRipetiForRedo)
{
    // The translator is installed for the whole application and removed at the end, so later tests
    // see Qt's own wording again.
    QtWordingTranslator wording;
    QCoreApplication::installTranslator(&wording);
    QPlainTextEdit editor;
    QLineEdit field;
    // The unique_ptrs delete the menus that createStandardContextMenu hands to the caller.
    const std::unique_ptr<QMenu> menus[] = {std::unique_ptr<QMenu>(editor.createStandardContextMenu()),
                                            std::unique_ptr<QMenu>(field.createStandardContextMenu())};
    for (const std::unique_ptr<QMenu> &menu : menus) {
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text().remove(u'&'));
        EXPECT_TRUE(texts.filter(QStringLiteral("Rifai")).isEmpty()) << texts.join(u'|').toStdString();
        // Exactly one entry must start with Ripeti, followed either by a tab and its key or by the
        // end of the text.
        EXPECT_EQ(texts.filter(QRegularExpression(QStringLiteral("^Ripeti(\\t|$)"))).size(), 1)
            << texts.join(u'|').toStdString();
    }
    QCoreApplication::removeTranslator(&wording);
}
