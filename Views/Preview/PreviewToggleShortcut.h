#pragma once

// The user's key for showing and hiding the preview (Ctrl+Shift+P unless reassigned or switched
// off), active anywhere in the window that holds its parent. It follows the shortcut setting and
// calls NotesStore::togglePreview, which beeps when there is nothing to preview. This stands in
// until the window's keyboard handling takes the reassignable shortcuts over.

#include <QObject>

class AppSettings;
class NotesStore;
class QShortcut;
class QWidget;

class PreviewToggleShortcut final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewToggleShortcut)

public:
    PreviewToggleShortcut(NotesStore *store, AppSettings *settings, QWidget *parent);
    ~PreviewToggleShortcut() override;

    QShortcut *shortcut() const { return m_shortcut; }

private:
    void updateKey();

    AppSettings *const m_settings;
    QShortcut *m_shortcut = nullptr;
};
