/*
 * Shows a note's format, character count, a large-file mark, zoom control and save state in one 24
 * px row under a hairline. setItem() connects the note's URL, count and dirty signals to
 * refresh(), which rewrites every label from the note. The save state is drawn as a small dot
 * beside a label.
 */
#include "StatusBar.h"

#include "ZoomControl.h"
#include "Model/NoteItem.h"
#include "Views/Shared/Hairline.h"
#include "Views/Shared/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

// The 5 px dot before the save state: the accent colour while edits are unsaved, a faint one
// otherwise.
class SaveStateDot final : public QWidget
{
public:
    explicit SaveStateDot(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("saveStateDot"));
        setFixedSize(5, 5);
    }

    bool isDirty() const { return m_dirty; }
    // Repaints only when the state changes.
    void setDirty(bool dirty)
    {
        if (dirty == m_dirty)
            return;
        m_dirty = dirty;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Unsaved edits use the theme's accent dot; otherwise window text at 0.35 strength of the
        // palette.
        painter.setBrush(m_dirty ? Theme::accentDot().resolved(palette())
                                 : ThemeColor::paletteRole(QPalette::WindowText, 0.35).resolved(palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool m_dirty = false;
};

namespace {

QLabel *makeLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Plain text, so a format name or count is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *makeSeparator(QWidget *parent)
{
    // A middle dot between fields.
    return makeLabel(QString(), QStringLiteral("\u00B7"), parent);
}

} // namespace

StatusBar::StatusBar(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The faint text of captions.
    setForegroundRole(QPalette::PlaceholderText);
    setFont(Theme::caption());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Hairline(Qt::Horizontal, this));

    auto *rowWidget = new QWidget(this);
    rowWidget->setFixedHeight(24);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    column->addWidget(rowWidget);

    m_format = makeLabel(QStringLiteral("statusFormat"), QString(), rowWidget);
    m_characters = makeLabel(QStringLiteral("statusCharacters"), QString(), rowWidget);
    row->addWidget(m_format);
    row->addWidget(makeSeparator(rowWidget));
    row->addWidget(m_characters);

    // A container holding its own separator and label, so both hide together.
    m_largeFile = new QWidget(rowWidget);
    m_largeFile->setObjectName(QStringLiteral("statusLargeFile"));
    auto *largeRow = new QHBoxLayout(m_largeFile);
    largeRow->setContentsMargins(0, 0, 0, 0);
    largeRow->setSpacing(8);
    largeRow->addWidget(makeSeparator(m_largeFile));
    QLabel *largeLabel = makeLabel(QStringLiteral("statusLargeFileLabel"), tr("File grande"), m_largeFile);
    largeLabel->setToolTip(tr("Oltre 1 MB: anteprima formattata e colori della sintassi disattivati"));
    largeRow->addWidget(largeLabel);
    row->addWidget(m_largeFile);

    row->addStretch(1);
    row->addWidget(new ZoomControl(settings, rowWidget));
    row->addWidget(makeSeparator(rowWidget));
    m_dot = new SaveStateDot(rowWidget);
    row->addWidget(m_dot);
    m_saveState = makeLabel(QStringLiteral("statusSaveState"), QString(), rowWidget);
    row->addWidget(m_saveState);
    // Does nothing until an item is set.
    refresh();
}

StatusBar::~StatusBar() = default;

void StatusBar::setItem(NoteItem *item)
{
    if (item == m_item)
        return;
    // Drops every connection from the old item to this bar, not just the three made below.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    if (item) {
        connect(item, &NoteItem::urlChanged, this, &StatusBar::refresh);
        connect(item, &NoteItem::characterCountChanged, this, &StatusBar::refresh);
        connect(item, &NoteItem::dirtyChanged, this, &StatusBar::refresh);
    }
    refresh();
}

void StatusBar::refresh()
{
    // Without an item the labels keep their last texts.
    if (!m_item)
        return;
    // The display name is shown as the format gives it.
    m_format->setText(m_item->format().displayName());
    const qsizetype count = m_item->characterCount();
    m_characters->setText(tr("%1 caratteri").arg(QLocale().toString(qint64(count))));
    // The count is compared with largeFileThreshold, so the mark follows each count change.
    m_largeFile->setVisible(count > largeFileThreshold);
    m_dot->setDirty(m_item->isDirty());
    m_saveState->setText(m_item->isDirty() ? tr("Modificata") : tr("Salvata"));
}
