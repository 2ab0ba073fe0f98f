#include "AppDelegate.h"

#include "AppActions.h"
#include "AppSettings.h"
#include "ApplicationPlatform.h"
#include "NotesStore.h"
#include "Tarq/TarqController.h"
#include "TarqCommand.h"
#include "ViewFactory.h"
#include "Views/AppearanceController.h"
#include "Views/ContentView.h"

#include <QCoreApplication>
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
        m_store = std::make_unique<NotesStore>(madeSettings, platform());
        m_store->setEditorAccess(&AppActions::shared());
    }
    return m_store.get();
}

TarqController *AppDelegate::tarq()
{
    if (!m_tarq)
        m_tarq = std::make_unique<TarqController>(settings(), *platform());
    return m_tarq.get();
}

ContentView *AppDelegate::mainWindow()
{
    if (!m_mainWindow) {
        NotesStore *madeStore = store();
        m_mainWindow = std::make_unique<ContentView>(madeStore, settings());
        connect(m_mainWindow.get(), &ContentView::quitRequested, this, &AppDelegate::requestQuit);
        ViewFactory::attachTarq(m_mainWindow->detail(), tarq());
        TarqCommand::install(m_mainWindow.get(), madeStore, tarq());
    }
    return m_mainWindow.get();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The controller follows the settings' requests from now on; this one puts the stored
    // appearance into effect.
    if (!m_appearance)
        m_appearance = std::make_unique<AppearanceController>(settings());
    settings()->applyAppearance();

    const QPointer<AppDelegate> delegate = this;
    AppActions::shared().focusEditor = [delegate] {
        if (delegate)
            delegate->store()->requestEditorFocus();
    };

    mainWindow()->show();
    AppActions::shared().showMainWindow();
}

void AppDelegate::applicationStateChanged(Qt::ApplicationState state)
{
    const Qt::ApplicationState previous = m_state;
    m_state = state;
    if (state == Qt::ApplicationActive && previous != Qt::ApplicationActive)
        store()->refreshFromDisk();
    else if (state != Qt::ApplicationActive && previous == Qt::ApplicationActive)
        saveAllNotes();
}

bool AppDelegate::saveAllNotes()
{
    const bool saved = store()->saveAll();
    // Every edit is on disk again: a later failure deserves its own warning before quitting.
    if (saved)
        m_quitRefused = false;
    return saved;
}

bool AppDelegate::requestQuit()
{
    const bool refusedBefore = m_quitRefused;
    if (!saveAllNotes() && !refusedBefore) {
        // Quitting now would lose the edits the alert names. Show it and stay; asking again
        // quits.
        m_quitRefused = true;
        AppActions::shared().showMainWindow();
        return false;
    }
    QCoreApplication::quit();
    return true;
}

void AppDelegate::commitData(QSessionManager &manager)
{
    if (saveAllNotes())
        return;
    if (manager.allowsInteraction()) {
        AppActions::shared().showMainWindow();
        manager.cancel();
        manager.release();
    }
}
