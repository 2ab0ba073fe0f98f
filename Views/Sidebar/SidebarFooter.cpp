#include "SidebarFooter.h"

#include "NotesStore.h"
#include "Platform.h"
#include "Views/MenuText.h"
#include "Views/Theme.h"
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
    QPalette muted = palette();
    muted.setColor(QPalette::ButtonText, tertiary.resolved(palette()));
    muted.setColor(QPalette::WindowText, tertiary.resolved(palette()));

    m_folderButton->setObjectName(QStringLiteral("notesFolderButton"));
    m_folderButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_folderButton->setAutoRaise(true);
    m_folderButton->setFocusPolicy(Qt::NoFocus);
    m_folderButton->setIcon(ThemeIcon::named(QStringLiteral("folder")));
    m_folderButton->setIconSize(QSize(iconSize, iconSize));
    m_folderButton->setFont(font);
    m_folderButton->setPalette(muted);
    connect(m_folderButton, &QToolButton::clicked, this, [this] {
        // Whether the file manager opened it is not ours to report.
        m_store->platform().openUrl(QUrl::fromLocalFile(m_store->fileStore().directory()));
    });

    m_count->setObjectName(QStringLiteral("noteCountLabel"));
    m_count->setFont(font);
    m_count->setPalette(muted);

    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setAutoRaise(true);
    m_newFolder->setFocusPolicy(Qt::NoFocus);
    m_newFolder->setIcon(ThemeIcon::named(QStringLiteral("folder-new")));
    m_newFolder->setIconSize(QSize(iconSize, iconSize));
    m_newFolder->setToolTip(tr("Nuova cartella (%1)")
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
