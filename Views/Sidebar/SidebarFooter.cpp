#include "SidebarFooter.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/MenuText.h"
#include "Views/Shared/Theme.h"
#include "Views/ThemeIcon.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <QUrl>

namespace {
constexpr ThemeColor tertiary = ThemeColor::paletteRole(QPalette::WindowText, 0.45);
constexpr int iconSize = 13;
} // namespace

SidebarFooter::SidebarFooter(NotesStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_folderButton(new QToolButton(this))
    , m_count(new QLabel(this))
    , m_newFolder(new QToolButton(this))
{
    setObjectName(QStringLiteral("sidebarFooter"));
    setFixedHeight(footerHeight);
    const QFont font = Theme::caption();

    m_folderButton->setObjectName(QStringLiteral("notesFolderButton"));
    m_folderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folderButton->setAutoRaise(true);
    // Reached with Tab, not taken by a click.
    m_folderButton->setFocusPolicy(Qt::TabFocus);
    m_folderButton->setIcon(ThemeIcon::named(QStringLiteral("folder")));
    m_folderButton->setIconSize(QSize(iconSize, iconSize));
    m_folderButton->setFont(font);
    connect(m_folderButton, &QToolButton::clicked, this, [this] {
        // Whether the file manager opened it is not ours to report.
        m_store->platform().openUrl(QUrl::fromLocalFile(m_store->fileStore().directory()));
    });

    m_count->setObjectName(QStringLiteral("noteCountLabel"));
    m_count->setFont(font);

    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setAutoRaise(true);
    m_newFolder->setFocusPolicy(Qt::TabFocus);
    m_newFolder->setIcon(ThemeIcon::named(QStringLiteral("folder-new")));
    m_newFolder->setIconSize(QSize(iconSize, iconSize));
    AccessibleHelp::set(m_newFolder, tr("Nuova cartella (%1)")
                                .arg(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N).toString(QKeySequence::NativeText)));
    connect(m_newFolder, &QToolButton::clicked, this, [this] { m_store->createFolder({}); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 14, 0);
    layout->setSpacing(10);
    layout->addWidget(m_folderButton);
    layout->addStretch(1);
    layout->addWidget(m_count);
    layout->addWidget(m_newFolder);

    connect(m_store, &NotesStore::notesChanged, this, &SidebarFooter::updateCount);
    // A new notes folder reloads the notes, which is when its name is read again.
    connect(m_store, &NotesStore::notesChanged, this, &SidebarFooter::updateFolder);
    updateFolder();
    updateCount();
    applyMutedText();
}

void SidebarFooter::changeEvent(QEvent *event)
{
    // The footer's own palette follows the appearance; the quieter text of its children is
    // derived from it again at each change, or it would keep the old appearance's colour.
    if (event->type() == QEvent::PaletteChange)
        applyMutedText();
    QWidget::changeEvent(event);
}

void SidebarFooter::applyMutedText()
{
    const QColor colour = tertiary.resolved(palette());
    // Only the two text roles are set: every other role keeps following the application.
    QPalette muted;
    muted.setColor(QPalette::ButtonText, colour);
    muted.setColor(QPalette::WindowText, colour);
    m_folderButton->setPalette(muted);
    m_count->setPalette(muted);
}

QString SidebarFooter::countText(qsizetype count)
{
    return count == 1 ? tr("1 nota") : tr("%1 note").arg(count);
}

void SidebarFooter::updateFolder()
{
    const QString directory = m_store->fileStore().directory();
    m_folderButton->setText(MenuText::plain(QFileInfo(directory).fileName()));
    // A tooltip that looks like markup is shown as rich text: escaped inside a paragraph of its
    // own, the path reads exactly as it is on disk.
    m_folderButton->setToolTip(QStringLiteral("<p style='white-space:pre'>%1</p>").arg(directory.toHtmlEscaped()));
}

void SidebarFooter::updateCount()
{
    m_count->setText(countText(m_store->notes().size()));
}
