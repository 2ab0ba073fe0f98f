/*
 * Builds the "Generale" tab from three group boxes whose controls write to AppSettings as soon as
 * the user acts, while refresh(), connected to six AppSettings change signals, copies the stored
 * values back into the controls. A folder change goes through the platform's folder panel, then
 * through folderProblem(), and only then to NotesStore::changeDirectory(). The open button hands
 * the store's current directory to the platform's URL opener. abbreviatedPath() and
 * folderProblem() are static and use no view state.
 */
#include "GeneralSettingsView.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/MessageBoxText.h"
#include "Views/Shared/Theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Used both as the label's fixed width and as the width refresh() elides the path to, so the
// elided text always fits the label.
constexpr int pathWidth = 250;

// A small word-wrapped caption in the placeholder colour, placed under a form's rows.
QLabel *footer(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Theme::font(11));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("generalSettings"));
    auto *layout = new QVBoxLayout(this);

    auto *archive = new QGroupBox(tr("Archivio"), this);
    auto *archiveForm = new QFormLayout(archive);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    m_path = new QLabel(archive);
    m_path->setObjectName(QStringLiteral("notesFolderPath"));
    m_path->setTextFormat(Qt::PlainText);
    m_path->setForegroundRole(QPalette::PlaceholderText);
    // A fixed width keeps a long path from widening the window; the full path stays available in
    // the tooltip.
    m_path->setFixedWidth(pathWidth);
    auto *choose = new QPushButton(tr("Scegli…"), archive);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    connect(choose, &QPushButton::clicked, this, &GeneralSettingsView::chooseFolder);
    auto *open = new QToolButton(archive);
    open->setObjectName(QStringLiteral("openNotesFolder"));
    open->setAutoRaise(true);
    open->setIcon(ThemeIcon::named(QStringLiteral("folder-open")));
    AccessibleHelp::set(open, tr("Apri nella cartella"));
    connect(open, &QToolButton::clicked, this, [this] {
        // Opens the directory the store currently uses, which the platform shows in the file
        // manager.
        m_store->platform().openUrl(QUrl::fromLocalFile(m_store->fileStore().directory()));
    });
    folderRow->addWidget(m_path);
    folderRow->addWidget(choose);
    folderRow->addWidget(open);
    folderRow->addStretch();
    archiveForm->addRow(tr("Cartella"), folderRow);
    archiveForm->addRow(footer(tr("Ogni nota è un file di testo in questa cartella: .md, .txt, .json, .csv."), archive));
    layout->addWidget(archive);

    auto *look = new QGroupBox(tr("Aspetto"), this);
    auto *lookForm = new QFormLayout(look);
    auto *themeRow = new QHBoxLayout;
    themeRow->setSpacing(0);
    m_appearance = new QButtonGroup(this);
    // Each appearance's value becomes its button id, so idClicked's id converts straight back to
    // an AppAppearance and refresh() finds the button to check by the same id.
    for (const AppAppearance appearance : AppAppearance::allCases()) {
        auto *button = new QPushButton(appearance.displayName(), look);
        button->setObjectName(QStringLiteral("appearance_") + appearance.rawValue());
        button->setCheckable(true);
        m_appearance->addButton(button, appearance.value());
        themeRow->addWidget(button);
    }
    themeRow->addStretch();
    connect(m_appearance, &QButtonGroup::idClicked, this,
            [this](int id) { m_settings->setAppearance(AppAppearance(AppAppearance::Value(id))); });
    lookForm->addRow(tr("Tema"), themeRow);
    m_showsTray = new QCheckBox(tr("Mostra Quillory nella barra dei menu"), look);
    m_showsTray->setObjectName(QStringLiteral("showsMenuBarExtra"));
    // toggled also fires when refresh() calls setChecked, which is why refresh() blocks this box's
    // signals.
    connect(m_showsTray, &QCheckBox::toggled, m_settings, &AppSettings::setShowsMenuBarExtra);
    lookForm->addRow(m_showsTray);
    layout->addWidget(look);

    auto *notes = new QGroupBox(tr("Note"), this);
    auto *notesForm = new QFormLayout(notes);
    m_format = new QComboBox(notes);
    m_format->setObjectName(QStringLiteral("defaultFormat"));
    for (const NoteFormat format : NoteFormat::allCases())
        m_format->addItem(format.displayName(), format.rawValue());
    // activated fires only on a user's choice, not on setCurrentIndex, and the items were added in
    // allCases() order, so the index picks the same case.
    connect(m_format, &QComboBox::activated, this, [this](int index) {
        m_settings->setDefaultFormat(NoteFormat::allCases().at(index));
    });
    notesForm->addRow(tr("Formato delle nuove note"), m_format);
    m_sortOrder = new QComboBox(notes);
    m_sortOrder->setObjectName(QStringLiteral("sortOrder"));
    for (const NoteSortOrder order : NoteSortOrder::allCases())
        m_sortOrder->addItem(order.displayName(), order.rawValue());
    connect(m_sortOrder, &QComboBox::activated, this, [this](int index) {
        const NoteSortOrder order = NoteSortOrder::allCases().at(index);
        // Choosing the order already stored skips both the setter and the resort.
        if (order == m_settings->sortOrder())
            return;
        m_settings->setSortOrder(order);
        // The sidebar takes the new order at once, not at the next refresh.
        m_store->resort();
    });
    notesForm->addRow(tr("Ordina per"), m_sortOrder);
    m_detect = new QCheckBox(tr("Riconosci JSON e CSV incollati in una nota vuota"), notes);
    m_detect->setObjectName(QStringLiteral("autoDetectFormat"));
    connect(m_detect, &QCheckBox::toggled, m_settings, &AppSettings::setAutoDetectFormat);
    notesForm->addRow(m_detect);
    layout->addWidget(notes);
    layout->addStretch();

    // Any one of these settings changing refreshes every control, not just its own.
    for (auto changed : {&AppSettings::notesDirectoryChanged, &AppSettings::appearanceChanged,
                         &AppSettings::showsMenuBarExtraChanged, &AppSettings::defaultFormatChanged,
                         &AppSettings::sortOrderChanged, &AppSettings::autoDetectFormatChanged}) {
        connect(m_settings, changed, this, &GeneralSettingsView::refresh);
    }
    // Fills the controls with the stored values before the tab is first shown.
    refresh();
}

GeneralSettingsView::~GeneralSettingsView() = default;

void GeneralSettingsView::refresh()
{
    // Showing the settings writes none of them.
    const QSignalBlocker blockTray(m_showsTray);
    // Only the check boxes need blocking: the combo boxes report only activated and the button
    // group only idClicked, neither of which a programmatic change emits.
    const QSignalBlocker blockDetect(m_detect);
    const QString directory = m_settings->notesDirectory();
    // The home prefix is shortened first, then the middle is elided: "/home/user/Notes" shows as
    // "~/Notes", and a path too long for the label keeps its start and end around an ellipsis.
    m_path->setText(m_path->fontMetrics().elidedText(abbreviatedPath(directory), Qt::ElideMiddle, pathWidth));
    m_path->setToolTip(directory);
    m_appearance->button(m_settings->appearance().value())->setChecked(true);
    m_showsTray->setChecked(m_settings->showsMenuBarExtra());
    // A value missing from allCases() gives index -1, which leaves the combo box with no current
    // item.
    m_format->setCurrentIndex(int(NoteFormat::allCases().indexOf(m_settings->defaultFormat())));
    m_sortOrder->setCurrentIndex(int(NoteSortOrder::allCases().indexOf(m_settings->sortOrder())));
    m_detect->setChecked(m_settings->autoDetectFormat());
}

QString GeneralSettingsView::abbreviatedPath(const QString &path)
{
    const QString home = QDir::homePath();
    // "/home/user" itself becomes "~".
    if (path == home)
        return QStringLiteral("~");
    // The trailing slash keeps "/home/username/Notes" from matching home "/home/user";
    // "/home/user/Notes" becomes "~/Notes".
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

// Checks run in order and the first failure is the reason returned.
std::optional<QString> GeneralSettingsView::folderProblem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return tr("La cartella non esiste.");
    if (!info.isDir())
        return tr("Non è una cartella.");
    // A directory also needs execute permission to be entered and its files listed.
    if (!info.isReadable() || !info.isExecutable())
        return tr("La cartella non si può leggere.");
    // Notes kept in the Trash would vanish when it is emptied: the home Trash and the Trash
    // folders of other volumes (.Trash, .Trash-UID) alike.
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty when the home Trash does not exist, which is why the check
    // below tests for empty first.
    const QString homeTrash =
        QFileInfo(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"))
            .canonicalFilePath();
    // Both sides are canonical, so a symlink leading into the Trash is caught too.
    if (!homeTrash.isEmpty() && (canonical == homeTrash || canonical.startsWith(homeTrash + u'/')))
        return tr("La cartella è nel Cestino.");
    // Any path component named ".Trash" or starting with ".Trash-" counts, for example
    // "/mnt/usb/.Trash/notes".
    for (const QString &part : canonical.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".Trash" || part.startsWith(u".Trash-"))
            return tr("La cartella è nel Cestino.");
    }
    return std::nullopt;
}

void GeneralSettingsView::chooseFolder()
{
    const std::optional<QString> chosen =
            m_store->platform().runFolderPanel(m_settings->notesDirectory(), tr("Usa questa cartella"));
    // Cancelling the panel, or getting back an empty path, changes nothing.
    if (!chosen || chosen->isEmpty())
        return;
    if (const std::optional<QString> problem = folderProblem(*chosen)) {
        // Opened with open() rather than exec(), so it does not block; WA_DeleteOnClose frees it,
        // and plain text keeps the folder name from being read as markup.
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Impossibile usare questa cartella"),
                                    tr("«%1» non può essere la cartella delle note.").arg(*chosen), QMessageBox::Ok,
                                    this);
        box->setObjectName(QStringLiteral("folderRefusal"));
        box->setTextFormat(Qt::PlainText);
        MessageBoxText::setPlainInformativeText(box, *problem);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // The store receives an absolute path with "." and ".." parts and any trailing slash removed,
    // for example "Notes/../Archive/" resolved against the current directory.
    m_store->changeDirectory(QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath()));
}
