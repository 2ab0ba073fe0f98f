#pragma once

// The formatted, read-only page of a Markdown note: the parsed blocks laid out as one
// selectable document in a column of at most maxColumnWidth, centred in wider windows. Links
// stay clickable in the selectable text: an in-page anchor ("#heading") scrolls to its heading,
// any other link goes to onOpenLink (the host hands it to the notes model).
//
// The text is parsed once per setText with a different text; a new base size or appearance
// rebuilds the page from the parsed blocks without parsing again.

#include "MarkdownBlock.h"
#include "MarkdownDocument.h"

#include <QTextBrowser>
#include <QTimer>
#include <memory>
#include <functional>

class MarkdownPreview final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkdownPreview)

public:
    static constexpr int maxColumnWidth = 720;
    static constexpr int horizontalPadding = 32;
    static constexpr int verticalPadding = 26;
    // Top-level blocks written before the page first shows (more than a screen holds), and
    // then per turn of the event loop.
    static constexpr qsizetype firstPiece = 60;
    static constexpr qsizetype laterPiece = 200;

    explicit MarkdownPreview(QWidget *parent = nullptr);
    ~MarkdownPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);
    double baseSize() const { return m_baseSize; }

    const QList<MarkdownBlock> &blocks() const { return m_blocks; }
    // The anchors of the headings on the page so far.
    const MarkdownDocument::Anchors &anchors() const;
    // Writes the rest of the page now (it is otherwise written a piece at a time between
    // events, after the first screen).
    void completePage();
    bool isPageComplete() const;
    // How many times the text was parsed (a repaint or a resize never parses).
    int parseCount() const { return m_parseCount; }

    // Acts on a clicked link: scrolls to an anchor of this page (nothing for an unknown one)
    // or hands any other link to onOpenLink.
    void followLink(const QUrl &url);

    std::function<void(const QUrl &url)> onOpenLink;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void writeMore();
    void updateMargins();

    QString m_text;
    bool m_hasText = false;
    QList<MarkdownBlock> m_blocks;
    std::unique_ptr<MarkdownDocument::Writer> m_writer;
    QTimer *m_writeTimer = nullptr;
    double m_baseSize = 13;
    int m_parseCount = 0;
    bool m_rebuilding = false;
};
