#pragma once

// The searchable, keyboard-driven list in which the send panel chooses the project of a new
// agent session. It shows the projects it is given, filtered by its search text (name or
// path); a click, Return in the search field or the arrow keys ask for a project with
// selectionRequested(), and the owner, who keeps the choice, answers with setSelection().
// Rows are painted by a delegate, so a list of any length costs only its visible rows.

#include "QuilloryCore/Tarq/TarqProject.h"

#include <QList>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class SearchBox;

class ProjectPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectPicker)

public:
    static constexpr int rowHeight = 26;
    // Five rows show at a time; more scroll.
    static constexpr int maximumListHeight = 5 * rowHeight;

    explicit ProjectPicker(QWidget *parent = nullptr);
    ~ProjectPicker() override;

    void setProjects(const QList<TarqProject> &projects);
    void setSelection(std::optional<qint64> id);
    std::optional<qint64> selection() const { return m_selection; }

    // "Cerca progetto", naming the chosen project when it is among the projects.
    QString placeholder() const;
    // The projects whose name or path holds the trimmed search text; all of them without one.
    QList<TarqProject> filtered() const;
    // The arrow keys: step +1 or -1 from the chosen project within the filtered list, held at
    // its ends; from no chosen (or a filtered-out) project, +1 takes the first and -1 the last.
    void move(int step);

    SearchBox *searchBox() const { return m_search; }
    QListView *list() const { return m_list; }

Q_SIGNALS:
    void selectionRequested(qint64 id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Model;
    class Delegate;

    void refilter();
    void scrollToSelection();

    SearchBox *m_search = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    Model *m_model = nullptr;
    QList<TarqProject> m_projects;
    std::optional<qint64> m_selection;
    bool m_centrePending = false;
};
