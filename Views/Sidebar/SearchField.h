#pragma once

// The rounded search box at the top of the sidebar. What the user types goes straight into the
// notes model's search text, which filters the list; the field does no filtering of its own.
// While it has the keyboard focus it also steers the selection: Return commits the search, the
// up and down arrows step through the visible notes, Escape cancels. Its placeholder names the
// search shortcut, and it takes the focus whenever the model asks for it.

#include <QWidget>

class AppSettings;
class NotesStore;
class QLineEdit;
class QToolButton;

class SearchField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchField)

public:
    SearchField(NotesStore *store, AppSettings *settings, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *clearButton() const { return m_clear; }
    // "Cerca", followed by three spaces and the search shortcut when there is one.
    QString placeholder() const;

    // Logical pixels.
    static constexpr int fieldHeight = 26;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void queryChanged();
    void updatePlaceholder();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QLineEdit *const m_edit;
    QToolButton *const m_clear;
};
