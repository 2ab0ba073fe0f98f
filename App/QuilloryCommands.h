#pragma once

// The command set of the main window's menu bar: File (new items, saving, renaming, revealing,
// the Trash, the settings and quitting), Modifica (the editing commands of the focused field and
// the "Trova" submenu), Vista (the sidebar, text size and appearance) and Nota (everything that acts on
// notes). Each entry forwards to one operation of the notes model, the settings, the keyboard
// controller, find and replace or the hand-off to Tarq; the few rules that live in the menu
// itself (saving on demand, the text-size step, using the selection for find, grouping into a
// new folder, which entries are enabled) are here. Enabled states and the keys of the
// reassignable actions follow the models' signals, so keys work without a menu being opened.

#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class AppSettings;
class KeyboardController;
class NotesStore;
class QAction;
class QMenu;
class QMenuBar;

class QuilloryCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuilloryCommands)

public:
    // The editor's selection when it can serve as a find query (one line, not too long).
    using SelectionText = std::function<std::optional<QString>()>;

    // selectedSingleLineText: without it "Usa selezione per trovare" always beeps.
    QuilloryCommands(NotesStore *store, AppSettings *settings, KeyboardController *keyboard,
                     SelectionText selectedSingleLineText = {}, QObject *parent = nullptr);
    ~QuilloryCommands() override;

    // Adds the four menus to the bar.
    void install(QMenuBar *bar);

    // The menus and entries by object name (for the window and the tests).
    QMenu *menu(const QString &objectName) const;
    QAction *action(const QString &objectName) const;

    // The title of the entry whose own key is shortcut, if any; the entries of the reassignable
    // actions are not counted (their keys are the actions' own).
    std::optional<QString> entryUsing(const KeyShortcut &shortcut) const;

    // Recomputes every enabled state from the models.
    void updateEnabledStates();

    // Operations with a rule of their own, also reachable without the menu.
    void saveSelected();
    void useSelectionForFind();
    void groupIntoNewFolder();
    void stepTextSize(int step);

    // Whether the hand-off's command-line tool was found; until told so "Invia a Tarq…" stays
    // disabled.
    void setTarqAvailable(bool available);

    // The folder the "Cartella" submenu acts on: the one under the sidebar's cursor, else the
    // selected note's.
    std::optional<QString> commandFolder() const;

    // The sidebar entry names what it will do: hide a shown sidebar, show a hidden one.
    void setSidebarShown(bool shown);

Q_SIGNALS:
    void quitRequested();
    void settingsRequested();
    void sidebarToggleRequested();
    // The hand-off's panel for the selected note.
    void tarqPanelRequested();
    // Find and replace: open the bar (with the replace row), move the current match, search for
    // a query.
    void findRequested(bool replace);
    void findStepRequested(int offset);
    void findQueryRequested(const QString &query);

private:
    QAction *addEntry(QMenu *menu, const QString &name, const QString &text, const QKeySequence &key,
                      std::function<void()> run);
    void buildFileMenu(QMenuBar *bar);
    void buildEditMenu(QMenuBar *bar);
    void buildViewMenu(QMenuBar *bar);
    void buildNoteMenu(QMenuBar *bar);
    void updateActionKeys();
    void watchSelectedNote();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    KeyboardController *const m_keyboard;
    const SelectionText m_selectedSingleLineText;
    bool m_tarqAvailable = false;
    QHash<QString, QPointer<QAction>> m_actions;
    QHash<QString, QPointer<QMenu>> m_menus;
    // The entries of the reassignable actions; their keys follow the settings.
    QHash<QAction *, int> m_actionEntries;
    QMetaObject::Connection m_selectedFolderConnection;
};
