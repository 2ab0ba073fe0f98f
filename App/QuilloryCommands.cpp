/*
 * Builds the application's menu bar (File, Modifica, Vista and Nota, with their submenus) and
 * keeps the entries' keys and enabled states in step with the settings and the notes model. Each
 * entry is a QAction made by addEntry and registered under its object name in m_actions, and each
 * submenu in m_menus, so that menu() and action() can find them later. The four reassignable Nota
 * entries are also recorded in m_actionEntries with their ShortcutAction value, and
 * updateActionKeys gives them the settings' keys whenever custom or disabled shortcuts change. The
 * constructor's connections can fire before install, but until install has built the entries,
 * every lookup returns null and nothing changes.
 */
#include "QuilloryCommands.h"

#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/KeyShortcutText.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/Detail/EditorZoom.h"
#include "Views/Sidebar/FolderMenuItems.h"
#include "Views/Sidebar/MoveToFolderMenuItems.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// Names of the entries of the reassignable actions, in the Nota menu's order.
struct ActionEntry
{
    const char *name;
    ShortcutAction action;
};
// Order matters: buildNoteMenu adds the entries in this order and puts a separator after search,
// so togglePreview stands apart from the three navigation entries.
constexpr ActionEntry actionEntries[] = {
    {"nextNote", ShortcutAction::nextNote},
    {"previousNote", ShortcutAction::previousNote},
    {"searchNotes", ShortcutAction::search},
    {"togglePreview", ShortcutAction::togglePreview},
};

// Wraps one key combination as a sequence, so the addEntry calls below read alike.
QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

} // namespace

// selectedSingleLineText is called only by useSelectionForFind, which treats an empty function
// like an empty selection and beeps.
QuilloryCommands::QuilloryCommands(NotesStore *store, AppSettings *settings, KeyboardController *keyboard,
                                   SelectionText selectedSingleLineText, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_keyboard(keyboard)
    , m_selectedSingleLineText(std::move(selectedSingleLineText))
{
    // Both signals lead to the same full refresh of the reassignable entries' keys.
    connect(m_settings, &AppSettings::customShortcutsChanged, this, &QuilloryCommands::updateActionKeys);
    connect(m_settings, &AppSettings::disabledShortcutsChanged, this, &QuilloryCommands::updateActionKeys);
    // A new selection, or a changed note list, moves the folderChanged watch to whatever
    // selectedItem returns now and recomputes the enabled states.
    connect(m_store, &NotesStore::selectedIDChanged, this, &QuilloryCommands::watchSelectedNote);
    connect(m_store, &NotesStore::selectedFolderChanged, this, &QuilloryCommands::updateEnabledStates);
    connect(m_store, &NotesStore::foldersChanged, this, &QuilloryCommands::updateEnabledStates);
    connect(m_store, &NotesStore::notesChanged, this, &QuilloryCommands::watchSelectedNote);
}

QuilloryCommands::~QuilloryCommands() = default;

// The order of the four builds fixes the menus' order on the bar. updateActionKeys and
// watchSelectedNote run last, once every entry exists, because both reach entries through
// m_actionEntries or by name.
void QuilloryCommands::install(QMenuBar *bar)
{
    buildFileMenu(bar);
    buildEditMenu(bar);
    buildViewMenu(bar);
    buildNoteMenu(bar);
    updateActionKeys();
    watchSelectedNote();
}

// Null for a name never registered, as for every name before install.
QMenu *QuilloryCommands::menu(const QString &objectName) const
{
    return m_menus.value(objectName);
}

QAction *QuilloryCommands::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

// The entry is a child of its menu and is registered under name; a second entry with the same name
// would replace the first in m_actions. An empty run leaves the action unconnected, and an empty
// key gives it no shortcut.
QAction *QuilloryCommands::addEntry(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key,
                                    std::function<void()> run)
{
    auto *entry = new QAction(text, menu);
    entry->setObjectName(name);
    entry->setShortcut(key);
    if (run)
        connect(entry, &QAction::triggered, this, [run = std::move(run)] { run(); });
    menu->addAction(entry);
    m_actions.insert(name, entry);
    return entry;
}

void QuilloryCommands::buildFileMenu(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    m_menus.insert(file->objectName(), file);
    NotesStore *store = m_store;

    // The new note goes into the selected note's folder; with no selection, or a selected note at
    // the top level, it gets no folder.
    addEntry(file, QStringLiteral("newNote"), tr("Nuova nota"), keys(Qt::CTRL | Qt::Key_N), [store] {
        const NoteItem *selected = store->selectedItem();
        store->createNote(selected ? selected->folder() : std::nullopt);
    });
    addEntry(file, QStringLiteral("newNoteFromClipboard"), tr("Nuova nota dagli appunti"),
             keys(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [store] { store->createNoteFromClipboard(); });
    // An empty list makes an empty folder; groupIntoNewFolder passes the target notes instead.
    addEntry(file, QStringLiteral("newFolder"), tr("Nuova cartella"), keys(Qt::CTRL | Qt::ALT | Qt::Key_N),
             [store] { store->createFolder({}); });
    addEntry(file, QStringLiteral("importFiles"), tr("Importa file…"), keys(Qt::CTRL | Qt::Key_O),
             [store] { store->importFiles(); });
    file->addSeparator();
    // Goes through saveSelected, which marks an unchanged note dirty so that it is written all the
    // same.
    addEntry(file, QStringLiteral("save"), tr("Salva"), keys(Qt::CTRL | Qt::Key_S), [this] { saveSelected(); });
    addEntry(file, QStringLiteral("saveAs"), tr("Salva come…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
             [store] { store->saveSelectedAs(); });
    file->addSeparator();
    addEntry(file, QStringLiteral("rename"), tr("Rinomina…"), keys(Qt::CTRL | Qt::Key_R),
             [store] { store->requestTitleRename(); });
    addEntry(file, QStringLiteral("revealInFolder"), tr("Mostra nella cartella"),
             keys(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [store] {
                 // The file as it is on disk; unsaved edits play no part in showing where it is.
                 if (const NoteItem *selected = store->selectedItem())
                     store->platform().revealFile(selected->url());
             });
    // No key: this entry is reached from the menu only.
    addEntry(file, QStringLiteral("openNotesFolder"), tr("Apri cartella delle note"), {},
             [store] { store->platform().openUrl(QUrl::fromLocalFile(store->fileStore().directory())); });
    file->addSeparator();
    addEntry(file, QStringLiteral("moveToTrash"), tr("Sposta nel Cestino…"),
             keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), [store] { store->requestTrash(); });
    file->addSeparator();
    // The menu roles let a platform menu bar place these two entries where that platform keeps
    // them.
    QAction *settings = addEntry(file, QStringLiteral("settings"), tr("Impostazioni…"), keys(Qt::CTRL | Qt::Key_Comma),
                                 [this] { Q_EMIT settingsRequested(); });
    settings->setMenuRole(QAction::PreferencesRole);
    QAction *quit = addEntry(file, QStringLiteral("quitAction"), tr("Esci da Quillory"), keys(Qt::CTRL | Qt::Key_Q),
                             [this] { Q_EMIT quitRequested(); });
    quit->setMenuRole(QAction::QuitRole);
    // Ctrl+Q and Ctrl+, also from the settings window and while a dialog of the main window has
    // the focus.
    quit->setShortcutContext(Qt::ApplicationShortcut);
    settings->setShortcutContext(Qt::ApplicationShortcut);
}

void QuilloryCommands::buildEditMenu(QMenuBar *bar)
{
    QMenu *edit = bar->addMenu(tr("Modifica"));
    edit->setObjectName(QStringLiteral("editMenu"));
    m_menus.insert(edit->objectName(), edit);

    // The standard editing commands act on whichever text field has the focus.
    const auto addEditEntry = [this, edit](const char *name, const QString &text, QKeySequence::StandardKey key,
                                           const char *slot) {
        addEntry(edit, QString::fromLatin1(name), text, QKeySequence(key), [slot] {
            QWidget *focused = QApplication::focusWidget();
            // The slot is found by name on whichever widget has the focus when the entry fires;
            // "copy" becomes the signature "copy()". A widget with no such slot, or no focus at
            // all, leaves the entry doing nothing.
            if (focused && focused->metaObject()->indexOfSlot(QByteArray(slot) + "()") >= 0)
                QMetaObject::invokeMethod(focused, slot);
        });
    };
    addEditEntry("undo", tr("Annulla"), QKeySequence::Undo, "undo");
    addEditEntry("redo", tr("Ripeti"), QKeySequence::Redo, "redo");
    edit->addSeparator();
    addEditEntry("cut", tr("Taglia"), QKeySequence::Cut, "cut");
    addEditEntry("copy", tr("Copia"), QKeySequence::Copy, "copy");
    addEditEntry("paste", tr("Incolla"), QKeySequence::Paste, "paste");
    addEditEntry("selectAll", tr("Seleziona tutto"), QKeySequence::SelectAll, "selectAll");
    edit->addSeparator();

    QMenu *find = edit->addMenu(tr("Trova"));
    find->setObjectName(QStringLiteral("findMenu"));
    m_menus.insert(find->objectName(), find);
    // findRequested carries whether replacing is wanted: false here, true for the next entry.
    addEntry(find, QStringLiteral("find"), tr("Trova…"), keys(Qt::CTRL | Qt::Key_F), [this] { Q_EMIT findRequested(false); });
    addEntry(find, QStringLiteral("findAndReplace"), tr("Trova e sostituisci…"), keys(Qt::CTRL | Qt::ALT | Qt::Key_F),
             [this] { Q_EMIT findRequested(true); });
    // No key of its own, because Ctrl+G belongs to groupIntoFolder in the Nota menu; the label
    // only tells the user that Ctrl+G steps to the next match while the search is open.
    addEntry(find, QStringLiteral("findNext"), tr("Trova successivo (%1 con la ricerca aperta)")
                                                   .arg(keys(Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText)),
             {}, [this] { Q_EMIT findStepRequested(+1); });
    addEntry(find, QStringLiteral("findPrevious"), tr("Trova precedente"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
             [this] { Q_EMIT findStepRequested(-1); });
    // Fills the query from the selection, then opens the search; see useSelectionForFind.
    addEntry(find, QStringLiteral("useSelectionForFind"), tr("Usa selezione per trovare"), keys(Qt::CTRL | Qt::Key_E),
             [this] { useSelectionForFind(); });
}

void QuilloryCommands::buildViewMenu(QMenuBar *bar)
{
    QMenu *view = bar->addMenu(tr("Vista"));
    view->setObjectName(QStringLiteral("viewMenu"));
    m_menus.insert(view->objectName(), view);
    AppSettings *settings = m_settings;

    // Starts as Nascondi; setSidebarShown swaps the label as the sidebar's state changes.
    addEntry(view, QStringLiteral("toggleSidebar"), tr("Nascondi barra laterale"), keys(Qt::META | Qt::CTRL | Qt::Key_S),
             [this] { Q_EMIT sidebarToggleRequested(); });
    view->addSeparator();
    // Each step goes through EditorZoom::steppedSize from the current setting, while the reset
    // writes the default size directly.
    addEntry(view, QStringLiteral("zoomIn"), tr("Ingrandisci testo"), keys(Qt::CTRL | Qt::Key_Plus),
             [this] { stepTextSize(+1); });
    addEntry(view, QStringLiteral("zoomOut"), tr("Riduci testo"), keys(Qt::CTRL | Qt::Key_Minus),
             [this] { stepTextSize(-1); });
    addEntry(view, QStringLiteral("zoomReset"), tr("Dimensione predefinita"), keys(Qt::CTRL | Qt::Key_0),
             [settings] { settings->setFontSize(EditorZoom::defaultSize); });
    view->addSeparator();

    QMenu *appearance = view->addMenu(tr("Aspetto"));
    appearance->setObjectName(QStringLiteral("appearanceMenu"));
    m_menus.insert(appearance->objectName(), appearance);
    // An exclusive group: checking one appearance unchecks the others, and each entry's connection
    // below keeps its check right when the setting changes anywhere else.
    auto *group = new QActionGroup(appearance);
    group->setExclusive(true);
    for (const AppAppearance choice : AppAppearance::allCases()) {
        QAction *entry = addEntry(appearance, QStringLiteral("appearance_") + choice.rawValue(), choice.displayName(),
                                  {}, [settings, choice] { settings->setAppearance(choice); });
        entry->setCheckable(true);
        entry->setChecked(settings->appearance() == choice);
        group->addAction(entry);
        // The check mark follows the setting, whoever changes it.
        connect(settings, &AppSettings::appearanceChanged, entry,
                [settings, entry, choice] { entry->setChecked(settings->appearance() == choice); });
    }
}

void QuilloryCommands::buildNoteMenu(QMenuBar *bar)
{
    QMenu *note = bar->addMenu(tr("Nota"));
    note->setObjectName(QStringLiteral("noteMenu"));
    m_menus.insert(note->objectName(), note);
    NotesStore *store = m_store;
    KeyboardController *keyboard = m_keyboard;

    for (const ActionEntry &row : actionEntries) {
        const ShortcutAction action = row.action;
        // These entries start without keys; updateActionKeys gives them theirs from the settings.
        QAction *entry = addEntry(note, QString::fromLatin1(row.name), action.displayName(), {},
                                  [keyboard, action] { keyboard->perform(action); });
        // Stored as an int so that updateActionKeys can rebuild the ShortcutAction from it.
        m_actionEntries.insert(entry, int(action.value()));
        if (action == ShortcutAction::search)
            note->addSeparator();
    }

    QMenu *format = note->addMenu(tr("Formato"));
    format->setObjectName(QStringLiteral("formatMenu"));
    m_menus.insert(format->objectName(), format);
    int digit = 1;
    for (const NoteFormat choice : NoteFormat::allCases()) {
        // Digits count from 1, so the first format gets Meta+Ctrl+1, the second Meta+Ctrl+2 and so
        // on; the keys stay digits for up to nine formats.
        const auto key = Qt::Key(Qt::Key_0 + digit++);
        addEntry(format, QStringLiteral("format_") + choice.rawValue(), choice.displayName(),
                 keys(Qt::META | Qt::CTRL | key), [store, choice] {
                     // Acts on the selected note only; with none, the key does nothing.
                     if (NoteItem *selected = store->selectedItem())
                         store->changeFormat(selected, choice);
                 });
    }

    // true asks the model to lay the JSON out in full, false (Compatta JSON) to compact it.
    addEntry(note, QStringLiteral("formatJSON"), tr("Formatta JSON"), keys(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F),
             [store] { store->reformatJSON(true); });
    addEntry(note, QStringLiteral("compactJSON"), tr("Compatta JSON"), {}, [store] { store->reformatJSON(false); });
    addEntry(note, QStringLiteral("compareNotes"), tr("Confronta note selezionate"),
             keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D), [store] { store->showDiff(); });
    addEntry(note, QStringLiteral("groupIntoFolder"), tr("Raggruppa in nuova cartella"), keys(Qt::CTRL | Qt::Key_G),
             [this] { groupIntoNewFolder(); });

    QMenu *moveTo = note->addMenu(tr("Sposta in"));
    moveTo->setObjectName(QStringLiteral("moveToMenu"));
    m_menus.insert(moveTo->objectName(), moveTo);
    // Both submenus are refilled each time they are shown: Sposta in from the model's action
    // targets of that moment, Cartella from commandFolder.
    MoveToFolderMenuItems::rebuildOnShow(moveTo, store, [store] { return store->actionTargets(); });
    QMenu *folder = note->addMenu(tr("Cartella"));
    folder->setObjectName(QStringLiteral("folderMenu"));
    m_menus.insert(folder->objectName(), folder);
    FolderMenuItems::rebuildOnShow(folder, store, [this] { return commandFolder(); });

    // -1 moves the selected note one place up and +1 one place down.
    addEntry(note, QStringLiteral("moveNoteUp"), tr("Sposta nota in su"), keys(Qt::CTRL | Qt::ALT | Qt::Key_Up),
             [store] { store->shiftSelectedNote(-1); });
    addEntry(note, QStringLiteral("moveNoteDown"), tr("Sposta nota in giù"), keys(Qt::CTRL | Qt::ALT | Qt::Key_Down),
             [store] { store->shiftSelectedNote(+1); });
    note->addSeparator();
    // Enabled only while Tarq is available and a note is selected; updateEnabledStates keeps it
    // that way.
    addEntry(note, QStringLiteral("sendToTarq"), tr("Invia a Tarq…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
             [this] { Q_EMIT tarqPanelRequested(); });
    addEntry(note, QStringLiteral("copyNoteContent"), tr("Copia contenuto della nota"),
             keys(Qt::CTRL | Qt::ALT | Qt::Key_C), [store] { store->copySelectedContent(); });
}

void QuilloryCommands::setSidebarShown(bool shown)
{
    // Only the label changes; the entry itself still just emits sidebarToggleRequested.
    if (QAction *entry = action(QStringLiteral("toggleSidebar")))
        entry->setText(shown ? tr("Nascondi barra laterale") : tr("Mostra barra laterale"));
}

std::optional<QString> QuilloryCommands::commandFolder() const
{
    // A selected folder comes first. Otherwise the selected note's folder is used, and with no
    // selection or a top-level note there is none, which disables the Cartella submenu.
    if (std::optional<QString> folder = m_store->selectedFolder())
        return folder;
    const NoteItem *selected = m_store->selectedItem();
    return selected ? selected->folder() : std::nullopt;
}

void QuilloryCommands::updateEnabledStates()
{
    // Before install neither lookup finds anything, so calls from the model's signals do nothing.
    if (QMenu *folder = menu(QStringLiteral("folderMenu")))
        folder->menuAction()->setEnabled(commandFolder().has_value());
    if (QAction *tarq = action(QStringLiteral("sendToTarq")))
        tarq->setEnabled(m_tarqAvailable && m_store->selectedItem());
}

void QuilloryCommands::setTarqAvailable(bool available)
{
    m_tarqAvailable = available;
    updateEnabledStates();
}

void QuilloryCommands::watchSelectedNote()
{
    // The "Cartella" submenu follows the selected note's folder, which a move changes without
    // changing the selection.
    disconnect(m_selectedFolderConnection);
    // Only one note is watched at a time: the earlier connection is dropped first, so a note that
    // was selected before no longer triggers updates.
    if (NoteItem *selected = m_store->selectedItem()) {
        m_selectedFolderConnection =
            connect(selected, &NoteItem::folderChanged, this, &QuilloryCommands::updateEnabledStates);
    }
    updateEnabledStates();
}

void QuilloryCommands::updateActionKeys()
{
    // Every reassignable entry is reset, so an action the settings give no shortcut for (a
    // disabled one) gets an empty sequence and loses its old key.
    for (auto it = m_actionEntries.cbegin(); it != m_actionEntries.cend(); ++it) {
        const std::optional<KeyShortcut> shortcut = m_settings->shortcut(ShortcutAction::Value(it.value()));
        it.key()->setShortcut(shortcut ? KeyShortcutText::keySequence(*shortcut) : QKeySequence());
    }
}

// Returns the menu text of the entry that already uses shortcut, or none when no entry uses it.
// The reassignable entries are left out of the search, so only fixed keys count as taken, and null
// entries are skipped.
std::optional<QString> QuilloryCommands::entryUsing(const KeyShortcut &shortcut) const
{
    const QKeySequence wanted = KeyShortcutText::keySequence(shortcut);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *entry = it.value();
        if (!entry || m_actionEntries.contains(entry))
            continue;
        if (entry->shortcut() == wanted)
            return entry->text();
    }
    // Keys the key monitor owns in the main window, with the entries they stand for.
    using Modifiers = KeyShortcut::Modifiers;
    // Command with any digit from 1 to 9 is taken by the key monitor for jumping to a note, so
    // Command+3 reports "Vai alla nota 1–9". Command+= stands for zoom in, whose entry carries
    // Ctrl+Plus.
    if (shortcut.modifiers() == Modifiers::command() && shortcut.keyCode() >= Qt::Key_1
        && shortcut.keyCode() <= Qt::Key_9) {
        return tr("Vai alla nota 1–9");
    }
    if (shortcut.modifiers() == Modifiers::command() && shortcut.keyCode() == Qt::Key_Equal)
        return m_actions.value(QStringLiteral("zoomIn"))->text();
    return std::nullopt;
}

void QuilloryCommands::saveSelected()
{
    NoteItem *selected = m_store->selectedItem();
    // A note whose text was never loaded has nothing newer than its file.
    if (!selected || !selected->isLoaded())
        return;
    // An unchanged note is marked dirty first, so that saveBesideWindow treats it as needing a
    // save.
    if (!selected->isDirty())
        selected->setDirty(true);
    m_store->saveBesideWindow(selected);
}

void QuilloryCommands::useSelectionForFind()
{
    const std::optional<QString> text = m_selectedSingleLineText ? m_selectedSingleLineText() : std::nullopt;
    // No provider, or no single-line selection, gives a beep instead of opening the search.
    if (!text) {
        m_store->platform().beep();
        return;
    }
    // The query goes out before the find request, so whoever opens the search on findRequested
    // already has the selected text.
    Q_EMIT findQueryRequested(*text);
    Q_EMIT findRequested(false);
}

void QuilloryCommands::groupIntoNewFolder()
{
    const QList<NoteItem *> targets = m_store->actionTargets();
    // With no notes to act on, a beep instead of an empty folder.
    if (targets.isEmpty()) {
        m_store->platform().beep();
        return;
    }
    m_store->createFolder(targets);
}

void QuilloryCommands::stepTextSize(int step)
{
    // steppedSize decides the next size and any limits; this only writes the result to the
    // setting.
    m_settings->setFontSize(EditorZoom::steppedSize(m_settings->fontSize(), step));
}
