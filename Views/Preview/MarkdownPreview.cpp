#include "MarkdownPreview.h"

#include <QTextCursor>

MarkdownPreview::MarkdownPreview(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("markdownPreview"));
    setOpenLinks(false);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::setText(const QString &text)
{
    m_text = text;
    document()->clear();
    QTextCursor(document()).insertText(text);
}

void MarkdownPreview::setBaseSize(double baseSize)
{
    m_baseSize = baseSize;
}
