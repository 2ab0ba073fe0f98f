/*
 * Shows the editor text settings: a size slider with a point label, one checkable button per font
 * style, a wrap checkbox, and a sample in the chosen font. User input writes straight to
 * AppSettings. The settings' change signals call refresh, which sets every control from the
 * settings with signals blocked. Values therefore flow from controls to settings only on user
 * action, and back to the controls only through refresh.
 */
#include "EditorSettingsView.h"

#include "Model/AppSettings.h"
#include "Views/Detail/EditorZoom.h"
#include "Views/Shared/Theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

EditorSettingsView::EditorSettingsView(AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("editorSettings"));
    auto *layout = new QVBoxLayout(this);

    auto *text = new QGroupBox(tr("Testo"), this);
    auto *form = new QFormLayout(text);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(10);
    m_slider = new QSlider(Qt::Horizontal, text);
    m_slider->setObjectName(QStringLiteral("fontSizeSlider"));
    // The slider's range comes from EditorZoom's size limits, truncated to whole points.
    m_slider->setRange(int(EditorZoom::minimumSize), int(EditorZoom::maximumSize));
    m_slider->setSingleStep(1);
    // A page step of 1 makes a click on the track move the size by a single point, like an arrow
    // key.
    m_slider->setPageStep(1);
    m_slider->setFixedWidth(180);
    // Only a move by the user writes the size; refresh() sets the slider with signals blocked.
    connect(m_slider, &QSlider::valueChanged, m_settings, [this](int value) { m_settings->setFontSize(value); });
    m_sizeLabel = new QLabel(text);
    m_sizeLabel->setObjectName(QStringLiteral("fontSizeLabel"));
    m_sizeLabel->setFixedWidth(40);
    m_sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sizeLabel->setForegroundRole(QPalette::PlaceholderText);
    sizeRow->addWidget(m_slider);
    sizeRow->addWidget(m_sizeLabel);
    sizeRow->addStretch();
    form->addRow(tr("Dimensione"), sizeRow);

    auto *styleRow = new QHBoxLayout;
    styleRow->setSpacing(0);
    m_fontStyle = new QButtonGroup(this);
    for (const EditorFontStyle style : EditorFontStyle::allCases()) {
        auto *button = new QPushButton(style.displayName(), text);
        button->setObjectName(QStringLiteral("fontStyle_") + style.rawValue());
        button->setCheckable(true);
        // Each button's id is the style's value, so idClicked maps back to the style and refresh
        // finds the button to check by the same number.
        m_fontStyle->addButton(button, style.value());
        styleRow->addWidget(button);
    }
    styleRow->addStretch();
    connect(m_fontStyle, &QButtonGroup::idClicked, this,
            [this](int id) { m_settings->setFontStyle(EditorFontStyle(EditorFontStyle::Value(id))); });
    form->addRow(tr("Carattere"), styleRow);
    m_wrap = new QCheckBox(tr("A capo automatico"), text);
    m_wrap->setObjectName(QStringLiteral("wrapLines"));
    // Connected straight to the setter; refresh blocks the checkbox's signals, so showing the
    // stored value does not write it back.
    connect(m_wrap, &QCheckBox::toggled, m_settings, &AppSettings::setWrapLines);
    form->addRow(m_wrap);
    layout->addWidget(text);

    auto *example = new QGroupBox(tr("Esempio"), this);
    auto *exampleLayout = new QVBoxLayout(example);
    m_sample = new QLabel(tr("{\"titolo\": \"Spesa\", \"pezzi\": 3}\nLa rapida volpe salta il cane pigro."), example);
    m_sample->setObjectName(QStringLiteral("fontSample"));
    m_sample->setTextFormat(Qt::PlainText);
    m_sample->setContentsMargins(0, 4, 0, 4);
    exampleLayout->addWidget(m_sample);
    layout->addWidget(example);
    layout->addStretch();

    for (auto changed : {&AppSettings::fontSizeChanged, &AppSettings::fontStyleChanged, &AppSettings::wrapLinesChanged})
        connect(m_settings, changed, this, &EditorSettingsView::refresh);
    refresh();
}

EditorSettingsView::~EditorSettingsView() = default;

void EditorSettingsView::refresh()
{
    // The button group needs no blocker, because idClicked fires only for clicks, not for
    // setChecked.
    const QSignalBlocker blockSlider(m_slider);
    const QSignalBlocker blockWrap(m_wrap);
    const double size = m_settings->fontSize();
    // int() truncates a fractional size: 13.5 shows as 13 on the slider and as "13 pt".
    m_slider->setValue(int(size));
    m_sizeLabel->setText(tr("%1 pt").arg(int(size)));
    m_fontStyle->button(m_settings->fontStyle().value())->setChecked(true);
    m_wrap->setChecked(m_settings->wrapLines());
    // Only the system style uses the proportional theme font; every other style gets the
    // monospaced one, at the same size.
    m_sample->setFont(m_settings->fontStyle() == EditorFontStyle::system ? Theme::font(size)
                                                                         : Theme::monospacedFont(size));
}
