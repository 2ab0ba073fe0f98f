#include "AppDelegate.h"

#include "AfterFirstFrame.h"
#include "ApplicationPlatform.h"
#include "BackingStorePrefault.h"
#include "ClipboardManagerHandOff.h"
#include "FirstPaintWarmup.h"
#include "MenuBarExtra.h"
#include "QuilloryCommands.h"
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Tarq/TarqButton.h"
#include "Tarq/TarqController.h"
#include "Views/AppearanceController.h"
#include "Views/ContentView.h"
#include "Views/Detail/DetailToolbar.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Settings/SettingsView.h"

#include <QCoreApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSessionManager>

AppDelegate::AppDelegate(const QString &settingsPath, Platform *platform, QObject *parent)
    : QObject(parent)
    , m_platform(platform)
    , m_settingsPath(settingsPath)
{
}

// Members go in reverse order: the window (whose views hold the model) first, then the model,
// whose notes cancel their timers with the platform.
AppDelegate::~AppDelegate() = default;

Platform *AppDelegate::platform()
{
    if (!m_platform) {
        m_ownedPlatform = std::make_unique<ApplicationPlatform>();
        m_platform = m_ownedPlatform.get();
    }
    return m_platform;
}

AppSettings *AppDelegate::settings()
{
    if (!m_settings) {
        m_settings = m_settingsPath.isEmpty() ? std::make_unique<AppSettings>(AppSettings::standardStore())
                                              : std::make_unique<AppSettings>(m_settingsPath);
    }
    return m_settings.get();
}

NotesStore *AppDelegate::store()
{
    if (!m_store) {
        AppSettings *madeSettings = settings();
        std::optional<PreparedNotes> prepared;
        if (m_firstSnapshot) {
            prepared = m_firstSnapshot->take();
            m_firstSnapshot.reset();
        }
        m_store = std::make_unique<NotesStore>(madeSettings, platform(), std::move(prepared));
        m_store->setEditorAccess(&m_actions);
    }
    return m_store.get();
}

KeyboardController *AppDelegate::keyboard()
{
    if (!m_keyboard) {
        NotesStore *madeStore = store();
        // A combination a menu entry owns would never reach that entry again once recorded.
        m_keyboard = std::make_unique<KeyboardController>(
                madeStore, settings(), &m_actions,
                [this](const KeyShortcut &shortcut) { return menuEntryUsing(shortcut); });
    }
    return m_keyboard.get();
}

TarqController *AppDelegate::tarq()
{
    if (!m_tarq)
        m_tarq = std::make_unique<TarqController>(settings(), *platform());
    return m_tarq.get();
}

FindController *AppDelegate::find()
{
    if (!m_find) {
        // Always the text view the editor shows at the moment of the call.
        m_find = std::make_unique<FindController>(store(), [actions = &m_actions] { return actions->editor.data(); });
    }
    return m_find.get();
}

ContentView *AppDelegate::mainWindow()
{
    if (!m_mainWindow) {
        NotesStore *madeStore = store();
        KeyboardController *madeKeyboard = keyboard();
        m_mainWindow = std::make_unique<ContentView>(madeStore, settings(), &m_actions);
        m_commands = std::make_unique<QuilloryCommands>(madeStore, settings(), madeKeyboard,
                                                        [this] { return find()->selectedSingleLineText(); });
        m_commands->install(m_mainWindow->menuBar());
        connect(m_commands.get(), &QuilloryCommands::quitRequested, this, &AppDelegate::requestQuit);
        connect(m_commands.get(), &QuilloryCommands::settingsRequested, this, &AppDelegate::showSettings);
        connect(m_commands.get(), &QuilloryCommands::sidebarToggleRequested, m_mainWindow.get(),
                &ContentView::toggleSidebar);
        connect(m_mainWindow.get(), &ContentView::sidebarShownChanged, m_commands.get(),
                &QuilloryCommands::setSidebarShown);
        installFind();
        // The hand-off: the toolbar's paper plane and "Invia a Tarq…" open the same panel.
        TarqController *madeTarq = tarq();
        TarqButton::addTo(m_mainWindow->detail()->toolbar(), madeStore, madeTarq);
        connect(m_commands.get(), &QuilloryCommands::tarqPanelRequested, madeTarq, &TarqController::showPanel);
        m_commands->setTarqAvailable(madeTarq->client().cliPath.has_value());
    }
    return m_mainWindow.get();
}

std::optional<QString> AppDelegate::menuEntryUsing(const KeyShortcut &shortcut) const
{
    return m_commands ? m_commands->entryUsing(shortcut) : std::nullopt;
}

void AppDelegate::installFind()
{
    FindController *made = find();
    m_mainWindow->detail()->setFindController(made);
    connect(m_commands.get(), &QuilloryCommands::findRequested, made, &FindController::show);
    connect(m_commands.get(), &QuilloryCommands::findStepRequested, made, &FindController::step);
    connect(m_commands.get(), &QuilloryCommands::findQueryRequested, made, &FindController::setQuery);
    KeyboardController *madeKeyboard = keyboard();
    madeKeyboard->setFindVisible(made->isVisible());
    connect(made, &FindController::visibleChanged, madeKeyboard,
            [madeKeyboard, made] { madeKeyboard->setFindVisible(made->isVisible()); });
    connect(madeKeyboard, &KeyboardController::findNextRequested, made, [made] { made->step(1); });
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The controller follows the settings' requests from now on; this one puts the stored
    // appearance into effect.
    if (!m_appearance)
        m_appearance = std::make_unique<AppearanceController>(settings());
    settings()->applyAppearance();

    const QPointer<AppDelegate> delegate = this;
    m_actions.focusEditor = [delegate] {
        if (delegate)
            delegate->store()->requestEditorFocus();
    };

    mainWindow()->show();
    // Writes to the window's image on a pool thread until the end of the launch.
    const BackingStorePrefault prefault(mainWindow());
    FirstPaintWarmup::run(mainWindow());
    keyboard()->start();
    if (!m_menuBarExtra) {
        m_menuBarExtra = std::make_unique<MenuBarExtra>(store(), settings(), &m_actions, m_appearance->desktop());
        connect(m_menuBarExtra.get(), &MenuBarExtra::quitRequested, this, &AppDelegate::requestQuit);
        connect(m_menuBarExtra.get(), &MenuBarExtra::settingsRequested, this, &AppDelegate::showSettings);
    }
    // The editor takes the focus within the window at once; the window comes forward once its
    // first frame is on screen (AfterFirstFrame).
    m_actions.focusEditor();
    AfterFirstFrame::call(mainWindow(), [window = QPointer<QWidget>(mainWindow())] {
        if (window && window->isVisible() && !window->isMinimized()) {
            window->raise();
            window->activateWindow();
        }
    });
}

void AppDelegate::showSettings()
{
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsView>(store(), settings(), keyboard());
    m_settingsWindow->present();
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_state;
    m_state = state;
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive) {
        // Off the main thread: the window must answer at once when the user comes back.
        store()->refreshFromDiskInBackgroundShortly();
        // A volume may have come back, or space been freed, while the user was elsewhere.
        store()->retryFailedSaves();
    }
    else if (state != Qt::ApplicationActive && previous == Qt::ApplicationActive)
        // Beside the window: waiting for a long note's write here held it for tenths of a
        // second each time the user switched to another window.
        allSaved(store()->saveAllBesideWindow());
}

bool AppDelegate::saveAllNotes()
{
    return allSaved(store()->saveAll());
}

bool AppDelegate::allSaved(bool saved)
{
    // Every edit is on disk again: a later failure deserves its own warning before quitting.
    if (saved)
        m_quitRefused = false;
    return saved;
}

bool AppDelegate::requestQuit()
{
    const bool refusedBefore = m_quitRefused;
    store()->forgetSaveFailures();
    if (!allSaved(store()->saveAllBeforeQuit()) && !refusedBefore) {
        // Quitting now would lose the edits the alert names. Show it and stay; asking again
        // quits.
        m_quitRefused = true;
        m_actions.showMainWindow();
        // The user is waiting for the quit: the reason goes on top at once, with the keyboard.
        if (m_mainWindow)
            m_mainWindow->presentErrorAlert();
        return false;
    }
    QCoreApplication::quit();
    return true;
}

bool AppDelegate::finishForExit()
{
    // The saves at quit finished every write; a note's write started after them (none is
    // expected) is not cut short.
    if (m_store) {
        m_store->finishSavesInFlight();
        // A new note's flush or an import's copy still running would be cut short by the exit.
        m_store->finishFileWork();
        m_store->finishLayoutWrites();
    }
    if (m_settings)
        m_settings->finishWriting();
    if (m_tarq)
        m_tarq->stopWork();
    return !ClipboardManagerHandOff::isDue();
}

void AppDelegate::commitData(QSessionManager &manager)
{
    // The session may end the process without a quit.
    if (m_settings)
        m_settings->finishWriting();
    if (m_store)
        m_store->finishLayoutWrites();
    if (saveAllNotes())
        return;
    if (manager.allowsInteraction()) {
        m_actions.showMainWindow();
        manager.cancel();
        manager.release();
    }
}
