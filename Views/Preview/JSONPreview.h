#pragma once

#include <QWidget>
#include <functional>

class JSONPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JSONPreview)

public:
    explicit JSONPreview(QWidget *parent = nullptr);
    ~JSONPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);

    std::function<void(const QString &text)> onFormat;
};
