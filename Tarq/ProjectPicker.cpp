/*
 * A search box above a list of projects, for choosing one. m_projects holds every project;
 * filtered() narrows them by the search text, and refilter() pushes the result into Model and
 * sizes the list to fit. Delegate reads each row through Model's roles. The picker never chooses
 * on its own: clicks, Return and the arrow keys only emit selectionRequested with an id.
 * m_selection and Model's copy of it change only through setSelection. scrollToSelection keeps the
 * chosen row in view and centres it once after each showing.
 */
#include "ProjectPicker.h"

#include "SearchBox.h"
#include "TarqIcons.h"
#include "Views/Shared/Theme.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QString abbreviatedPath(const QString &path)
{
    const QString home = QDir::homePath();
    // Only a whole home directory counts. With home /home/a, /home/a/x becomes ~/x, while /home/ab
    // is left as is. An empty home or "/" is skipped, since "/" would prefix every path.
    if (!home.isEmpty() && home != u'/' && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return path;
}

} // namespace

class ProjectPicker::Model final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Custom roles start at Qt::UserRole so they stay clear of Qt's own.
    enum Role { PathRole = Qt::UserRole, SelectedRole, IDRole };

    void setRows(const QList<TarqProject> &rows, std::optional<qint64> selection)
    {
        // The whole row list is replaced, so a model reset stands in for row-by-row changes.
        beginResetModel();
        m_rows = rows;
        m_selection = selection;
        endResetModel();
    }
    void setSelection(std::optional<qint64> selection)
    {
        m_selection = selection;
        // Only SelectedRole changes, so one dataChanged over all rows is enough. It is skipped
        // when there are no rows, since index(-1) would be invalid.
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {SelectedRole});
    }
    int rowOf(std::optional<qint64> id) const
    {
        // No selection, or an id not among the rows, gives -1.
        for (qsizetype i = 0; id && i < m_rows.size(); ++i) {
            if (m_rows.at(i).id == *id)
                return int(i);
        }
        return -1;
    }

    // A flat list: no row has children.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const TarqProject &project = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return project.name;
        case PathRole:
            return abbreviatedPath(project.path);
        case SelectedRole:
            // False when nothing is selected.
            return m_selection == project.id;
        case IDRole:
            return project.id;
        default:
            return {};
        }
    }

private:
    QList<TarqProject> m_rows;
    std::optional<qint64> m_selection;
};

class ProjectPicker::Delegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is rowHeight tall; uniform item sizes let the view rely on this for all rows.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, rowHeight}; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QPalette &palette = option.palette;
        const bool selected = index.data(Model::SelectedRole).toBool();
        const QRect row = option.rect;
        // Saved and restored so this row's font, pen and fill do not carry over to the next row
        // painted.
        painter->save();
        if (selected) {
            QColor fill = palette.color(QPalette::Highlight);
            fill.setAlphaF(0.12f);
            painter->fillRect(row, fill);
        }
        QRect content = row.adjusted(8, 0, -8, 0);
        if (selected) {
            // A 10 px check mark sits at the right edge, centred vertically, and content stops 4
            // px before it.
            const QRect mark(content.right() - 10, row.center().y() - 5, 10, 10);
            TarqIcons::icon(TarqIcons::Shape::checkmark, palette.color(QPalette::Highlight)).paint(painter, mark);
            content.setRight(mark.left() - 4);
        }
        const QFont nameFont = Theme::font(12, selected ? QFont::DemiBold : QFont::Normal);
        const QFont pathFont = Theme::font(10);
        const QFontMetrics nameMetrics(nameFont);
        // The name is elided against the full width first, then its actual width is measured, so
        // the path gets only what the name leaves.
        const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                    content.width());
        // Whole pixels round the advance down: a little room keeps the name from being cut.
        const int nameWidth = std::min(nameMetrics.horizontalAdvance(name) + 2, content.width());
        painter->setFont(nameFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(QRect(content.left(), row.top(), nameWidth, row.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

        // The end of a long path is what tells projects apart.
        const QRect pathRect(content.left() + nameWidth + 6, row.top(), content.width() - nameWidth - 6 - 4,
                             row.height());
        if (pathRect.width() > 0) {
            painter->setFont(pathFont);
            QColor tertiary = palette.color(QPalette::Text);
            tertiary.setAlphaF(0.45f);
            painter->setPen(tertiary);
            const QString path = QFontMetrics(pathFont).elidedText(index.data(Model::PathRole).toString(),
                                                                   Qt::ElideLeft, pathRect.width());
            painter->drawText(pathRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, path);
        }
        painter->restore();
    }
};

ProjectPicker::ProjectPicker(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("projectPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_search = new SearchBox(tr("Cerca progetto"), this);
    m_search->setObjectName(QStringLiteral("projectSearch"));
    // Return and the arrow keys typed in the field are handled in eventFilter.
    m_search->field()->installEventFilter(this);
    column->addWidget(m_search);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // The view's own selection and focus go unused: the chosen row is drawn from SelectedRole, and
    // keys arrive through the search field.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_model = new Model(this);
    m_list->setModel(m_model);
    // Parented to the list, so the delegate is destroyed with it.
    m_list->setItemDelegate(new Delegate(m_list));
    // The picker paints the box behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    column->addWidget(m_list);
    // Only a request: the row looks chosen once setSelection is called with the id.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        Q_EMIT selectionRequested(index.data(Model::IDRole).toLongLong());
    });

    // A child of the list, laid over it; refilter and showEvent size it to the list.
    m_empty = new QLabel(tr("Nessun progetto"), m_list);
    m_empty->setObjectName(QStringLiteral("projectListEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Theme::font(11));
    // Disabled so that it draws in the palette's disabled text colour.
    m_empty->setEnabled(false);

    connect(m_search, &SearchBox::textChanged, this, &ProjectPicker::refilter);
    // With no projects yet, the list shows one row's height holding the empty label.
    refilter();
}

ProjectPicker::~ProjectPicker() = default;

void ProjectPicker::setProjects(const QList<TarqProject> &projects)
{
    // An equal list is ignored, which avoids resetting the model and losing the scroll position.
    if (projects == m_projects)
        return;
    m_projects = projects;
    refilter();
}

void ProjectPicker::setSelection(std::optional<qint64> id)
{
    if (id == m_selection)
        return;
    m_selection = id;
    m_model->setSelection(id);
    // The placeholder names the chosen project, so it changes with the selection.
    m_search->setPlaceholder(placeholder());
    scrollToSelection();
}

// Searches every project, not just the filtered ones, so the choice is named even when the search
// hides it.
QString ProjectPicker::placeholder() const
{
    for (const TarqProject &project : m_projects) {
        if (m_selection == project.id)
            return tr("Cerca progetto (scelto: %1)").arg(project.name);
    }
    return tr("Cerca progetto");
}

QList<TarqProject> ProjectPicker::filtered() const
{
    const QString query = SearchBox::trimmed(m_search->text());
    // An empty or all-blank query shows every project.
    if (query.isEmpty())
        return m_projects;
    QList<TarqProject> matching;
    for (const TarqProject &project : m_projects) {
        // Case-insensitive substring match on the name or the full path; the path is matched as
        // stored, not in its abbreviated "~" form.
        if (project.name.contains(query, Qt::CaseInsensitive) || project.path.contains(query, Qt::CaseInsensitive))
            matching.append(project);
    }
    return matching;
}

void ProjectPicker::move(int step)
{
    const QList<TarqProject> rows = filtered();
    if (rows.isEmpty())
        return;
    // A selection hidden by the filter counts as no selection.
    qsizetype position = -1;
    for (qsizetype i = 0; m_selection && i < rows.size(); ++i) {
        if (rows.at(i).id == *m_selection) {
            position = i;
            break;
        }
    }
    // With no selected row, Down starts at the first row and Up at the last. From row 4 of 5, Down
    // gives 5, which the clamp turns back into 4.
    const qsizetype target = position >= 0 ? position + step : (step > 0 ? step - 1 : rows.size() + step);
    Q_EMIT selectionRequested(rows.at(std::clamp<qsizetype>(target, 0, rows.size() - 1)).id);
}

void ProjectPicker::refilter()
{
    const QList<TarqProject> rows = filtered();
    m_model->setRows(rows, m_selection);
    // One row of height per match, at least one so the empty label has room, and no more than
    // maximumListHeight; three matches give three rows' height.
    m_list->setFixedHeight(std::min<int>(std::max<int>(int(rows.size()), 1) * rowHeight, maximumListHeight));
    m_empty->setVisible(rows.isEmpty());
    m_empty->setGeometry(m_list->rect());
    m_search->setPlaceholder(placeholder());
    scrollToSelection();
}

void ProjectPicker::scrollToSelection()
{
    const int row = m_model->rowOf(m_selection);
    if (row < 0)
        return;
    // Outside the first scroll after a showing, keeping the row visible is enough.
    if (!m_centrePending) {
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
        return;
    }
    // The list lays its rows out later, after it is shown: until then its scroll range is
    // empty and a centred row would end up wherever the range lets it.
    m_centrePending = false;
    // Forces the layout now, so the scroll range exists before centring.
    m_list->doItemsLayout();
    m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
}

void ProjectPicker::paintEvent(QPaintEvent *)
{
    // The faint rounded box behind the rows.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::subtleFill().resolved(palette()));
    // The box is drawn where the list sits in the picker's own coordinates, so it shows through
    // the list's transparent viewport.
    painter.drawRoundedRect(QRectF(m_list->geometry()), 6, 6);
}

void ProjectPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_empty->setGeometry(m_list->rect());
    // Each opening with a chosen project centres it, now or once the projects arrive.
    m_centrePending = m_selection.has_value();
    scrollToSelection();
}

bool ProjectPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search->field() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Any modifier other than the keypad's lets the key through untouched; the keypad modifier
        // is allowed so that keypad Enter and keypad arrows still work.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // The field's own Return: it takes the first match and is not the panel's.
            const QList<TarqProject> rows = filtered();
            if (!rows.isEmpty())
                Q_EMIT selectionRequested(rows.first().id);
            // Consumed even when nothing matches, so Return never reaches the field.
            return true;
        }
        case Qt::Key_Down:
            // The arrows are consumed so they do not also move the cursor in the field.
            move(+1);
            return true;
        case Qt::Key_Up:
            move(-1);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
