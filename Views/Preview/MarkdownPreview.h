#pragma once

#include <QTextBrowser>
#include <functional>

class MarkdownPreview final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownPreview)

public:
    explicit MarkdownPreview(QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);

    std::function<void(const QUrl &url)> onOpenLink;

private:
    QString m_text;
    double m_baseSize = 13;
};
