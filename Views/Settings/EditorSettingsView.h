#pragma once

// The "Editor" tab: the text size (a slider over 9 to 28 with its value in points), the font
// (monospaced or the application's) and line wrapping, with a sample drawn the way the editor
// would draw it. The controls show the settings without writing them: a fractional size set by
// zooming stays as it is until the user moves the slider.

#include <QWidget>

class AppSettings;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QSlider;

class EditorSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorSettingsView)

public:
    explicit EditorSettingsView(AppSettings *settings, QWidget *parent = nullptr);
    ~EditorSettingsView() override;

    QSlider *sizeSlider() const { return m_slider; }
    QLabel *sizeLabel() const { return m_sizeLabel; }
    QLabel *sample() const { return m_sample; }

private:
    void refresh();

    AppSettings *const m_settings;
    QSlider *m_slider = nullptr;
    QLabel *m_sizeLabel = nullptr;
    QButtonGroup *m_fontStyle = nullptr;
    QCheckBox *m_wrap = nullptr;
    QLabel *m_sample = nullptr;
};
