#include "MenuBarExtra.h"

#include "Model/AppSettings.h"
#include "Model/KeyShortcutText.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/MenuText.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cmath>

MenuBarExtra::MenuBarExtra(NotesStore *store, AppSettings *settings, AppActions *actions, DesktopColorScheme *desktop,
                           QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_actions(actions)
    , m_desktop(desktop)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, &MenuBarExtra::rebuildMenu);
    connect(m_settings, &AppSettings::showsMenuBarExtraChanged, this, &MenuBarExtra::updatePresence);
    if (desktop) {
        connect(desktop, &DesktopColorScheme::preferenceChanged, this, [this] {
            if (m_tray)
                m_tray->setIcon(currentIcon());
        });
    }
    rebuildMenu();
    updatePresence();
}

MenuBarExtra::~MenuBarExtra()
{
    delete m_tray;
}

QColor MenuBarExtra::markColour(DesktopColorScheme::Preference scheme)
{
    return scheme == DesktopColorScheme::dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1c, 0x1c, 0x1e);
}

QIcon MenuBarExtra::currentIcon() const
{
    return icon(markColour(m_desktop ? m_desktop->preference() : DesktopColorScheme::noPreference));
}

void MenuBarExtra::updatePresence()
{
    const bool wanted = m_settings->showsMenuBarExtra() && QSystemTrayIcon::isSystemTrayAvailable();
    if (!wanted) {
        delete m_tray;
        m_tray = nullptr;
        return;
    }
    if (m_tray)
        return;
    m_tray = new QSystemTrayIcon(currentIcon());
    // The tray shows its tooltip as the item's name to screen readers and on hover.
    m_tray->setToolTip(accessibleName());
    m_tray->setContextMenu(m_menu.get());
    // A plain click on the item brings the window, as a click on a tray icon does elsewhere.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_actions->showMainWindow();
    });
    m_tray->show();
}

void MenuBarExtra::rebuildMenu()
{
    QMenu *menu = m_menu.get();
    MenuText::clear(menu);
    NotesStore *store = m_store;
    AppActions *actions = m_actions;

    QString show = tr("Mostra Quillory");
    // The summon key is shown, not owned: the system-wide grab serves it.
    if (const std::optional<KeyShortcut> summon = m_settings->shortcut(ShortcutAction::summon))
        show += u'\t' + KeyShortcutText::displayString(*summon);
    MenuText::addEntry(menu, show, "trayShow", [actions] { actions->showMainWindow(); });
    menu->addSeparator();
    MenuText::addEntry(menu, tr("Nuova nota"), "trayNewNote", [store, actions] {
        actions->showMainWindow();
        const NoteItem *selected = store->selectedItem();
        store->createNote(selected ? selected->folder() : std::nullopt);
    });
    MenuText::addEntry(menu, tr("Nuova nota dagli appunti"), "trayNewNoteFromClipboard", [store, actions] {
        actions->showMainWindow();
        store->createNoteFromClipboard();
    });
    menu->addSeparator();
    // A heading of its own: the Fusion style draws a section as a bare divider.
    QAction *heading = menu->addAction(tr("Recenti"));
    heading->setObjectName(QStringLiteral("trayRecentHeading"));
    heading->setEnabled(false);
    for (NoteItem *note : recentNotes(m_store->notes())) {
        const QPointer<NoteItem> target = note;
        MenuText::addEntry(menu, MenuText::plain(recentNoteLabel(note)), "trayRecentNote", [store, actions, target] {
            actions->showMainWindow();
            // Gone while the menu was open: nothing to open.
            if (target && store->contains(target)) {
                store->reveal(target, false);
                // The editor of the revealed note takes the keys, also from a search field that
                // had them: the window's own request went to the editor shown before.
                store->requestEditorFocus();
            }
        });
    }
    menu->addSeparator();
    MenuText::addEntry(menu, tr("Impostazioni…"), "traySettings", [this] { Q_EMIT settingsRequested(); });
    MenuText::addEntry(menu, tr("Esci da Quillory"), "trayQuit", [this] { Q_EMIT quitRequested(); });
}

QList<NoteItem *> MenuBarExtra::recentNotes(const QList<NoteItem *> &notes, int limit)
{
    // One pass keeping the newest few in order: the menu opens on every click, so sorting all
    // the notes each time would cost more than the rest of the menu.
    QList<NoteItem *> recent;
    recent.reserve(limit + 1);
    for (NoteItem *note : notes) {
        const QDateTime modified = note->modified();
        if (recent.size() == limit && !(modified > recent.constLast()->modified()))
            continue;
        // After every note at least as new: equal dates keep the display order.
        qsizetype at = recent.size();
        while (at > 0 && modified > recent.at(at - 1)->modified())
            --at;
        recent.insert(at, note);
        if (recent.size() > limit)
            recent.removeLast();
    }
    return recent;
}

QString MenuBarExtra::recentNoteLabel(const NoteItem *note)
{
    const QString name = QFileInfo(note->url()).completeBaseName();
    if (const std::optional<QString> folder = note->folder())
        return name + QStringLiteral("  \u2014  ") + *folder;
    return name;
}

QIcon MenuBarExtra::icon(const QColor &color)
{
    QIcon result;
    // Black or white, whichever stands out more from the fill: on a panel of the fill's own
    // colour the outline carries the shape.
    const QColor outline = color.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    // The mark is drawn for 16 px and scaled with the tray's other usual heights.
    for (const int height : {16, 22, 24, 32, 48}) {
        const double scale = height / 16.0;
        QFont font(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        font.setWeight(QFont::DemiBold);
        font.setPixelSize(int(std::lround(13 * scale)));
        const QString text = QStringLiteral("Q.L.");
        const QFontMetricsF metrics(font);
        const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
        QPixmap pixmap(int(std::ceil(textSize.width())) + int(std::lround(2 * scale)), height);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double top = (height - textSize.height()) * 0.5;
        QPainterPath shape;
        shape.addText(QPointF(scale, top + metrics.ascent()), font, text);
        // Stroked first and twice as wide as it shows: the fill then covers the inner half.
        painter.strokePath(shape, QPen(outline, 2 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.fillPath(shape, color);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}
