#pragma once

// The thin bar under the editor of the selected note: the note's format, its length in
// characters, a marker for notes too large for previews and colours, the text-size control and
// whether the edits are saved. It follows the note's url, character count and dirty flag, each
// an O(1) read that the model keeps up to date, so a keystroke costs a label update.

#include <QPointer>
#include <QWidget>

class AppSettings;
class NoteItem;
class QLabel;
class SaveStateDot;

class StatusBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBar)

public:
    // Notes longer than this get the large-file marker.
    static constexpr qsizetype largeFileThreshold = 1'000'000;

    explicit StatusBar(AppSettings *settings, QWidget *parent = nullptr);
    ~StatusBar() override;

    NoteItem *item() const { return m_item; }
    void setItem(NoteItem *item);

private:
    void refresh();

    QPointer<NoteItem> m_item;
    QLabel *m_format = nullptr;
    QLabel *m_characters = nullptr;
    QWidget *m_largeFile = nullptr;
    SaveStateDot *m_dot = nullptr;
    QLabel *m_saveState = nullptr;
};
