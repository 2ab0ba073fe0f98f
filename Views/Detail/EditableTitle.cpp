#include "EditableTitle.h"

#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Views/Shared/InlineTextField.h"
#include "Views/Shared/Theme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int horizontalPadding = 5;
constexpr int editorMinimumWidth = 180;
constexpr int editorMaximumWidth = 380;
constexpr int editorMinimumHeight = 22;

QFont titleFont()
{
    return Theme::font(13, QFont::DemiBold);
}

// A flat button that shows its text on one line, cut in the middle when it does not fit, so
// both the start and the end of a long name stay readable.
class TitleButton final : public QAbstractButton
{
public:
    explicit TitleButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFont(titleFont());
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab (Space then renames), not taken by a click, which starts renaming.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The whole title wherever the toolbar has room for it; only the field that edits it
        // is kept short.
        return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding + 2,
                std::max(metrics.height() + 4, editorMinimumHeight)};
    }
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

    // The text as drawn at the present width.
    QString shownText() const
    {
        return QFontMetrics(font()).elidedText(text(), Qt::ElideMiddle, width() - 2 * horizontalPadding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (hasFocus()) {
            // The focus shows as the system accent around the title, in either appearance.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
    }
};

// The outline drawn around the field while editing.
class TitleEditorFrame final : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.6f);
        painter.setPen(QPen(accent, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

} // namespace

EditableTitle::EditableTitle(NotesStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("editableTitle"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_button = new TitleButton(this);
    m_button->setObjectName(QStringLiteral("titleButton"));
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &EditableTitle::startEditing);
    connect(store, &NotesStore::titleRenameTokenChanged, this, &EditableTitle::startEditing);
    refreshTitle();
}

EditableTitle::~EditableTitle() = default;

void EditableTitle::setItem(NoteItem *item)
{
    if (item == m_item)
        return;
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    // Whatever was typed belonged to the note that is gone.
    endEditing();
    m_item = item;
    if (item)
        connect(item, &NoteItem::urlChanged, this, &EditableTitle::refreshTitle);
    refreshTitle();
}

QString EditableTitle::shownText() const
{
    return static_cast<const TitleButton *>(m_button)->shownText();
}

QString EditableTitle::titleText() const
{
    return m_item ? m_item->title() : QStringLiteral("Quillory");
}

void EditableTitle::refreshTitle()
{
    m_button->setText(titleText());
    m_button->setEnabled(m_item != nullptr);
    m_button->setToolTip(m_item ? tr("Fai clic per rinominare") : QString());
    m_button->updateGeometry();
    m_button->update();
}

void EditableTitle::startEditing()
{
    if (!m_item || m_field)
        return;
    m_editor = new TitleEditorFrame(this);
    m_editor->setObjectName(QStringLiteral("titleEditor"));
    m_editor->setMinimumSize(editorMinimumWidth, editorMinimumHeight);
    m_editor->setMaximumWidth(editorMaximumWidth);
    auto *box = new QHBoxLayout(m_editor);
    box->setContentsMargins(horizontalPadding, 1, horizontalPadding, 1);
    m_field = new InlineTextField(titleText(), m_editor);
    m_field->setObjectName(QStringLiteral("titleField"));
    m_field->setFont(titleFont());
    box->addWidget(m_field);
    connect(m_field, &InlineTextField::committed, this, &EditableTitle::commit);
    connect(m_field, &InlineTextField::cancelled, this, &EditableTitle::cancel);

    layout()->addWidget(m_editor);
    m_button->hide();
    m_editor->show();
}

void EditableTitle::commit()
{
    if (!m_field)
        return;
    const QString draft = m_field->text();
    QPointer<NoteItem> item = m_item;
    endEditing();
    // The model trims the name and ignores an empty or unchanged one.
    if (item)
        m_store->rename(item, draft);
    m_store->requestEditorFocus();
}

void EditableTitle::cancel()
{
    if (!m_field)
        return;
    endEditing();
    m_store->requestEditorFocus();
}

void EditableTitle::endEditing()
{
    if (!m_field)
        return;
    m_field->abandon();
    m_field = nullptr;
    // Later: the field may be inside its own signal.
    m_editor->hide();
    m_editor->deleteLater();
    m_editor = nullptr;
    m_button->show();
}
