/*
 * Holds one preview widget, chosen by the shown note's format, and keeps it fed. setItem rewires
 * the note's signals and calls rebuild. rebuild makes a new child only when the format differs or
 * there is none, then updateText passes the note's text to whichever of the three preview types is
 * present. Font size changes reach the current preview through the constructor's connection.
 * Markdown links go through openLink, which drops script-capable schemes before asking the store.
 */
#include "NotePreview.h"

#include "CSVPreview.h"
#include "JSONPreview.h"
#include "MarkdownPreview.h"
#include "Model/AppSettings.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"

#include <QUrl>
#include <QVBoxLayout>

namespace {

// Links that would run script in whatever opens them; a note is data, so they stay inert.
bool isScriptUrl(const QUrl &url)
{
    // The scheme is lowercased first, so "JavaScript:" or "DATA:" is caught as well as the
    // lowercase forms.
    const QString scheme = url.scheme().toLower();
    return scheme == u"javascript" || scheme == u"vbscript" || scheme == u"data";
}

} // namespace

NotePreview::NotePreview(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("notePreview"));
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The new size goes to whichever preview type is current; with no preview (m_content null) no
    // branch matches and nothing happens.
    connect(settings, &AppSettings::fontSizeChanged, this, [this] {
        const double size = m_settings->fontSize();
        if (auto *markdown = qobject_cast<MarkdownPreview *>(m_content))
            markdown->setBaseSize(size);
        else if (auto *json = qobject_cast<JSONPreview *>(m_content))
            json->setBaseSize(size);
        else if (auto *csv = qobject_cast<CSVPreview *>(m_content))
            csv->setBaseSize(size);
    });
}

NotePreview::~NotePreview() = default;

void NotePreview::setItem(NoteItem *item)
{
    if (item == m_item)
        return;
    // Drops every connection from the previous note to this view, so its later signals no longer
    // rebuild or refill this preview.
    if (m_item)
        disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    // Resetting to -1 makes rebuild create a new preview even when the new note has the same
    // format, so the new note's preview starts with no state from the old one.
    m_contentFormat = -1;
    if (item) {
        connect(item, &NoteItem::urlChanged, this, &NotePreview::rebuild);
        connect(item, &NoteItem::revisionChanged, this, &NotePreview::updateText);
        connect(item, &NoteItem::documentChanged, this, &NotePreview::updateText);
    }
    rebuild();
}

void NotePreview::rebuild()
{
    const NoteFormat::Value format = m_item ? m_item->format().value() : NoteFormat::plain;
    // Same format with a preview already present keeps it, so a urlChanged that keeps the format
    // (a.md renamed to b.md) leaves the preview and its state as they were.
    if (int(format) == m_contentFormat && m_content)
        return;
    delete m_content;
    m_content = nullptr;
    m_contentFormat = int(format);
    if (!m_item)
        return;
    const double size = m_settings->fontSize();
    switch (format) {
    case NoteFormat::markdown: {
        auto *markdown = new MarkdownPreview(this);
        markdown->setBaseSize(size);
        connect(markdown, &MarkdownPreview::openLinkRequested, this, &NotePreview::openLink);
        m_content = markdown;
        break;
    }
    case NoteFormat::json: {
        auto *json = new JSONPreview(this);
        json->setBaseSize(size);
        // A QPointer is captured so that a reformat request arriving after the note is destroyed
        // is ignored, not sent to a dangling item.
        const QPointer<NoteItem> item = m_item;
        connect(json, &JSONPreview::formatRequested, this, [this, item](const QString &text) {
            if (item)
                m_store->replaceText(item, text);
        });
        connect(json, &JSONPreview::copyRequested, this,
                [this](const QString &text) { m_store->platform().setClipboardText(text); });
        m_content = json;
        break;
    }
    case NoteFormat::csv: {
        auto *csv = new CSVPreview(this);
        csv->setBaseSize(size);
        m_content = csv;
        break;
    }
    // Any other format leaves m_content null and the pane empty; a later updateText then returns
    // early.
    default:
        return;
    }
    layout()->addWidget(m_content);
    // The new preview is filled at once rather than waiting for the note's next revision or
    // document signal.
    updateText();
}

void NotePreview::updateText()
{
    if (!m_item || !m_content)
        return;
    // The note's kept text, shared rather than copied out of its document: read from the
    // document only after an edit the kept text has not caught up with, and then kept, so the
    // next read (switching back, a new revision) costs nothing.
    const QString text = m_item->text().toString();
    if (auto *markdown = qobject_cast<MarkdownPreview *>(m_content))
        markdown->setText(text);
    else if (auto *json = qobject_cast<JSONPreview *>(m_content))
        json->setText(text);
    else if (auto *csv = qobject_cast<CSVPreview *>(m_content))
        csv->setText(text);
}

void NotePreview::openLink(const QUrl &url)
{
    // Without a note, or for a javascript, vbscript or data link, nothing happens; otherwise the
    // store decides, and only a systemAction result hands the URL to the platform.
    if (!m_item || isScriptUrl(url))
        return;
    if (m_store->openLink(url, m_item) == OpenURLAction::Result::systemAction)
        m_store->platform().openUrl(url);
}
