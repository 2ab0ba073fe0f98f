#pragma once

// The status bar's text-size control: smaller, the size as a percentage of the default (a
// click resets it) and larger, one whole logical pixel per step within the editor's limits. It
// only writes AppSettings::fontSize; every view using the setting follows.

#include <QWidget>

class AppSettings;
class QToolButton;

class ZoomControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomControl)

public:
    explicit ZoomControl(AppSettings *settings, QWidget *parent = nullptr);
    ~ZoomControl() override;

private:
    void refresh();

    AppSettings *const m_settings;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_reset = nullptr;
    QToolButton *m_zoomIn = nullptr;
};
