#pragma once

// The rounded search field of the send panel, used by the project picker and by the session
// list: a magnifying glass, a plain text field and, while there is text, a button that clears
// it. Its owner reads and writes the text; keys of the field are the owner's to filter.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

class SearchBox final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchBox)

public:
    static constexpr int boxHeight = 24;

    explicit SearchBox(const QString &placeholder, QWidget *parent = nullptr);
    ~SearchBox() override;

    // A search text without the spaces and tabs around it; line breaks are kept.
    static QString trimmed(const QString &query);

    QString text() const;
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder);
    QLineEdit *field() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }

Q_SIGNALS:
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void paintSymbols();

    QLabel *m_glass = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
};
