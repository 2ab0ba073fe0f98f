#pragma once

// What the detail pane shows instead of the editor when there is nothing to edit: a large
// title, a line of detail and optional key hints, centred on the editor's background, which it
// covers.

#include <QStringList>
#include <QWidget>

class QLabel;
class QHBoxLayout;

class PlaceholderView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderView)

public:
    explicit PlaceholderView(QWidget *parent = nullptr);
    ~PlaceholderView() override;

    void setContent(const QString &title, const QString &detail, const QStringList &hints);
    QString title() const;
    QString detail() const;
    QStringList hints() const { return m_hints; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_detail = nullptr;
    QWidget *m_hintRow = nullptr;
    QHBoxLayout *m_hintLayout = nullptr;
    QStringList m_hints;
};
