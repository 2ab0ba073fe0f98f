#pragma once

// The thin bar at the top of the JSON and CSV previews and of the invalid-JSON view: a one-line
// summary on the left and the preview's own controls on the right, in small type, over a
// hairline. The controls belong to the preview that adds them.

#include <QWidget>

class QHBoxLayout;
class QLabel;

class PreviewHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewHeader)

public:
    static constexpr int rowHeight = 30;
    static constexpr double fontSize = 11;

    explicit PreviewHeader(QWidget *parent = nullptr);
    ~PreviewHeader() override;

    QString summary() const;
    void setSummary(const QString &summary);
    // Adds a control after the ones already there, in the header's small type; buttons become
    // flat.
    void addTrailing(QWidget *widget);

private:
    QLabel *m_summary = nullptr;
    QHBoxLayout *m_trailing = nullptr;
};
