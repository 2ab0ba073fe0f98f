/*
 * Builds one row for the detail pane: the editable title or, during a multi-selection, an icon and
 * label, then a stretch, the format badge, the preview toggle and the copy button. setContent
 * switches the row between these two modes, records the item behind a QPointer, emits
 * contentChanged and recomputes the preview toggle. The toggle is also recomputed when the
 * shortcut settings change. The format menu is emptied and refilled from the current item each
 * time it is about to open.
 */
#include "DetailToolbar.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/ThemeIcon.h"

#include "CopyContentButton.h"
#include "EditableTitle.h"
#include "Model/AppSettings.h"
#include "Model/KeyShortcutText.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/Shared/Theme.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

// The format badge: a button that opens its menu, drawn without the arrow a menu button has. A
// style sheet hiding the arrow would also freeze the badge's text colour at the appearance in
// force when it was applied.
class BadgeButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // Only the painted option loses HasMenu; the button keeps its menu and its InstantPopup
        // mode, so a click still opens the menu.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

DetailToolbar::DetailToolbar(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("detailToolbar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);

    m_title = new EditableTitle(store, this);
    row->addWidget(m_title);
    m_selectionIcon = new QLabel(this);
    m_selectionIcon->setObjectName(QStringLiteral("selectionIcon"));
    m_selectionTitle = new QLabel(this);
    m_selectionTitle->setObjectName(QStringLiteral("selectionTitle"));
    m_selectionTitle->setTextFormat(Qt::PlainText);
    m_selectionTitle->setFont(Theme::font(13, QFont::DemiBold));
    m_selectionTitle->setContentsMargins(5, 0, 5, 0);
    row->addWidget(m_selectionIcon);
    row->addWidget(m_selectionTitle);
    row->addStretch(1);

    m_formatButton = new BadgeButton(this);
    m_formatButton->setObjectName(QStringLiteral("formatMenu"));
    m_formatButton->setAutoRaise(true);
    m_formatButton->setPopupMode(QToolButton::InstantPopup);
    m_formatButton->setFont(Theme::monospacedFont(10.5, QFont::Medium));
    AccessibleHelp::set(m_formatButton, tr("Formato della nota"));
    m_formatMenu = new QMenu(m_formatButton);
    m_formatButton->setMenu(m_formatMenu);
    // Refilling on aboutToShow makes the check mark follow the note's format at the moment the
    // menu opens, even after a format change made elsewhere.
    connect(m_formatMenu, &QMenu::aboutToShow, this, &DetailToolbar::rebuildFormatMenu);
    row->addWidget(m_formatButton);

    m_previewButton = new QToolButton(this);
    m_previewButton->setObjectName(QStringLiteral("previewToggle"));
    m_previewButton->setAutoRaise(true);
    connect(m_previewButton, &QToolButton::clicked, store, &NotesStore::togglePreview);
    // The toggle's help ends with its shortcut, so a change to custom or disabled shortcuts has to
    // rewrite it.
    for (auto signal : {&AppSettings::customShortcutsChanged, &AppSettings::disabledShortcutsChanged})
        connect(settings, signal, this, &DetailToolbar::updatePreviewButton);
    row->addWidget(m_previewButton);

    // The action asks the store for its selected content; the toolbar's own item plays no part in
    // the copy.
    m_copyButton = new CopyContentButton(store->platform(), [store] { store->copySelectedContent(); }, this);
    row->addWidget(m_copyButton);

    // Starts with no note: the badge shows a dash and is disabled, and the copy and preview
    // buttons are disabled.
    setContent(nullptr, std::nullopt, false);
}

DetailToolbar::~DetailToolbar() = default;

void DetailToolbar::setContent(NoteItem *item, const std::optional<QString> &selectionTitle, bool isShowingDiff)
{
    m_item = item;
    const bool hasSelectionTitle = selectionTitle.has_value();
    m_selectionTitle->setVisible(hasSelectionTitle);
    m_selectionIcon->setVisible(hasSelectionTitle);
    // The title gets no item while a selection title is shown.
    m_title->setItem(hasSelectionTitle ? nullptr : item);
    m_title->setVisible(!hasSelectionTitle);
    if (hasSelectionTitle) {
        m_selectionTitle->setText(*selectionTitle);
        const QIcon icon = ThemeIcon::named(isShowingDiff ? QStringLiteral("view-dual-symbolic")
                                                          : QStringLiteral("view-list-symbolic"));
        ThemeIcon::showOn(m_selectionIcon, icon, 16);
    }
    // A multi-selection has no note actions.
    m_formatButton->setVisible(!hasSelectionTitle);
    m_previewButton->setVisible(!hasSelectionTitle);
    m_copyButton->setVisible(!hasSelectionTitle);

    m_formatButton->setEnabled(item != nullptr);
    m_formatButton->setText(item ? item->format().badge() : QStringLiteral("\u2014"));
    // An unloaded note keeps the copy button disabled.
    m_copyButton->setEnabled(item && item->isLoaded());
    // Set before the signal because actionItem() reads it: with a selection title, listeners
    // receive null even when item is set.
    m_hasSelectionTitle = hasSelectionTitle;
    Q_EMIT contentChanged(actionItem());
    updatePreviewButton();
}

void DetailToolbar::addTrailingWidget(QWidget *widget)
{
    // Appends to the row made in the constructor, after the copy button; addWidget reparents
    // widget to this toolbar.
    layout()->addWidget(widget);
}

QString DetailToolbar::previewHelp(const NoteItem *item, const AppSettings &settings)
{
    // A note that asks for its preview but cannot show one is treated as showing the editor.
    const bool showsPreview = item && item->showsPreview() && item->canPreview();
    QString help = showsPreview ? tr("Torna all'editor") : tr("Anteprima formattata");
    // With a shortcut, " (" plus its display text plus ")" is appended; without one, the bare
    // phrase is returned.
    if (const std::optional<KeyShortcut> shortcut = settings.shortcut(ShortcutAction::togglePreview))
        help += QStringLiteral(" (") + KeyShortcutText::displayString(*shortcut) + u')';
    return help;
}

void DetailToolbar::updatePreviewButton()
{
    NoteItem *item = m_item;
    const bool showsPreview = item && item->showsPreview() && item->canPreview();
    QIcon icon = ThemeIcon::named(showsPreview ? QStringLiteral("document-edit-symbolic")
                                               : QStringLiteral("view-reveal-symbolic"));
    // Tries the symbolic name first, then the older one; if both are missing, the icon stays null
    // and the text below takes its place.
    if (icon.isNull())
        icon = ThemeIcon::named(showsPreview ? QStringLiteral("accessories-text-editor")
                                             : QStringLiteral("document-print-preview"));
    m_previewButton->setIcon(icon);
    // Without an icon theme the button still has to say what it does.
    m_previewButton->setText(icon.isNull() ? (showsPreview ? tr("Editor") : tr("Anteprima")) : QString());
    m_previewButton->setEnabled(item && item->canPreview());
    // For a note whose format could preview but whose text is over previewCharacterLimit, the help
    // explains the size limit instead of naming the shortcut.
    const bool tooLarge = item && item->format().supportsPreview()
                          && item->characterCount() > NoteItem::previewCharacterLimit;
    AccessibleHelp::set(m_previewButton, tooLarge ? tr("Anteprima disattivata per le note oltre 1 MB")
                                         : previewHelp(item, *m_settings));
}

void DetailToolbar::rebuildFormatMenu()
{
    m_formatMenu->clear();
    // clear() takes the actions but leaves the groups made by earlier openings parented to the
    // menu; deleting them leaves only the group made below.
    qDeleteAll(m_formatMenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    const NoteFormat current = m_item ? m_item->format() : NoteFormat();
    // A one-of choice: a mark on the current format only, not a box on every entry.
    auto *choices = new QActionGroup(m_formatMenu);
    choices->setExclusive(true);
    for (const NoteFormat format : NoteFormat::allCases()) {
        QAction *action = m_formatMenu->addAction(format.displayName());
        choices->addAction(action);
        action->setObjectName(QStringLiteral("format-") + format.rawValue());
        action->setCheckable(true);
        // With no item, no entry is checked, even one equal to the default-constructed format.
        action->setChecked(m_item && format == current);
        connect(action, &QAction::triggered, this, [this, format] {
            // m_item is read when the entry fires, so if the note is gone by then, the QPointer
            // reads null and nothing changes.
            if (m_item)
                m_store->changeFormat(m_item, format);
        });
    }
}
