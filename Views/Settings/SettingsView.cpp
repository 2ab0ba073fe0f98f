#include "SettingsView.h"

#include "Views/ThemeIcon.h"

#include "EditorSettingsView.h"
#include "GeneralSettingsView.h"
#include "ShortcutRecorder.h"
#include "ShortcutSettingsView.h"

#include <QIcon>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsView::SettingsView(NotesStore *store, AppSettings *settings, ShortcutRecorder *recorder, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_recorder(recorder)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Impostazioni"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setAccessibleName(tr("Impostazioni"));
    m_general = new GeneralSettingsView(store, settings, m_tabs);
    m_tabs->addTab(m_general, ThemeIcon::named(QStringLiteral("preferences-system")), tr("Generale"));
    m_tabs->addTab(new EditorSettingsView(settings, m_tabs),
                   ThemeIcon::named(QStringLiteral("preferences-desktop-font")), tr("Editor"));
    m_tabs->addTab(new ShortcutSettingsView(settings, recorder, m_tabs),
                   ThemeIcon::named(QStringLiteral("input-keyboard")), tr("Scorciatoie"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    setFixedWidth(windowWidth);
}

SettingsView::~SettingsView() = default;

void SettingsView::present()
{
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void SettingsView::keyPressEvent(QKeyEvent *event)
{
    // Closed from the keyboard like the desktop's other dialogs, by keys no control of the
    // window took. While a shortcut is being recorded the keyboard controller takes every key.
    if (event->matches(QKeySequence::Cancel) || event->keyCombination() == (Qt::CTRL | Qt::Key_W)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A recording must not outlive the window that shows it: every key would stay captured.
    m_recorder->stopRecording();
}
