#include "ZoomableTextView.h"

#include "Model/NoteDocument.h"
#include "NoteDocumentLayout.h"
#include "Views/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <cmath>
#include <limits>

namespace {

// One notch of a common mouse wheel, in eighths of a degree.
constexpr int wheelNotch = 120;

// Whether a key changes the text of an editable view (or the clipboard's place in it): the keys
// held while the text arrives. Moving and scrolling keys act at once until one of these came.
bool editsText(const QKeyEvent *event)
{
    if (!event->text().isEmpty())
        return true;
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

} // namespace

ZoomableTextView::ZoomableTextView(QTextDocument *document, QWidget *parent)
    : QPlainTextEdit(parent)
{
    if (document) {
        if (!qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout()))
            document->setDocumentLayout(new NoteDocumentLayout(document));
        setDocument(document);
    }
    setObjectName(QStringLiteral("noteEditor"));
    setFrameShape(QFrame::NoFrame);
    // The inset is painted in the text background, as the viewport is.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    setUndoRedoEnabled(true);
    // Links, spelling and smart substitutions do not exist in a plain-text edit; plain text
    // only is pasted (see canInsertFromMimeData).
    setTextInteractionFlags(Qt::TextEditorInteraction);
    m_layers = new BlockFormatLayers(this);
}

ZoomableTextView::~ZoomableTextView() = default;

void ZoomableTextView::applyWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_appliedWrap = wrap;
}

QFont ZoomableTextView::styleFont(const EditorStyle &style)
{
    return style.fontStyle == EditorFontStyle::system ? Theme::font(style.size)
                                                      : Theme::monospacedFont(style.size);
}

void ZoomableTextView::applyStyle(const EditorStyle &style)
{
    const QFont font = styleFont(style);
    setFont(font);
    // The widget passes its font to the document only on a change; a document whose default
    // font was reset elsewhere must still get it.
    if (document()->defaultFont() != font)
        document()->setDefaultFont(font);
    setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
}

void ZoomableTextView::magnify(double magnification, bool gestureEnded)
{
    m_pendingMagnification += magnification;
    while (std::abs(m_pendingMagnification) >= magnificationPerStep) {
        const int step = m_pendingMagnification > 0 ? 1 : -1;
        if (onZoomStep)
            onZoomStep(step);
        m_pendingMagnification -= step * magnificationPerStep;
    }
    if (gestureEnded)
        m_pendingMagnification = 0;
}

TextRange ZoomableTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void ZoomableTextView::selectClamped(TextRange range)
{
    // The last block's separator is no character of the text.
    const qsizetype length = document()->characterCount() - 1;
    const qsizetype location = std::min(range.location, length);
    const qsizetype selected = std::min(range.length, length - location);
    QTextCursor cursor(document());
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + selected), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool ZoomableTextView::event(QEvent *event)
{
    // An editable view takes its editing shortcuts before the menus do; a held one must too.
    if (event->type() == QEvent::ShortcutOverride && m_holdingKeys
        && (!m_heldKeys.empty() || editsText(static_cast<QKeyEvent *>(event)))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            magnify(gesture->value(), false);
            return true;
        case Qt::EndNativeGesture:
            magnify(0, true);
            return true;
        default:
            break;
        }
    }
    return QPlainTextEdit::event(event);
}

void ZoomableTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // Colours are resolved against the palette: the appearance changed.
    if (event->type() == QEvent::PaletteChange && m_layers)
        m_layers->refreshColours();
}

QString ZoomableTextView::text() const
{
    return NoteDocument::fromStoredForm(document()->toRawText());
}

QMimeData *ZoomableTextView::createMimeDataFromSource() const
{
    // The plain-text export would copy the stand-ins of the note's own U+2029 and frame marks,
    // lone surrogates that no other program can read, and turn U+00A0 into a space.
    auto *data = new QMimeData;
    data->setText(NoteDocument::fromStoredForm(textCursor().selectedText()));
    return data;
}

TextRange ZoomableTextView::visibleCharacterRange() const
{
    const QRect area = viewport()->rect();
    const qsizetype first = cursorForPosition(area.topLeft()).position();
    const qsizetype last = cursorForPosition(area.bottomRight()).position();
    return {first, std::max<qsizetype>(last - first, 0)};
}

void ZoomableTextView::wheelEvent(QWheelEvent *event)
{
    // The plain-text edit would zoom its own font on Ctrl+wheel, out of step with the setting
    // that every other view follows: the wheel takes the setting's steps instead.
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    m_pendingWheel += event->angleDelta().y();
    while (std::abs(m_pendingWheel) >= wheelNotch) {
        const int step = m_pendingWheel > 0 ? 1 : -1;
        if (onZoomStep)
            onZoomStep(step);
        m_pendingWheel -= step * wheelNotch;
    }
    event->accept();
}

void ZoomableTextView::setHoldingKeys(bool hold)
{
    m_holdingKeys = hold;
    if (hold || m_heldKeys.empty())
        return;
    const std::vector<std::unique_ptr<QEvent>> held = std::exchange(m_heldKeys, {});
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    for (const std::unique_ptr<QEvent> &event : held) {
        if (event->type() == QEvent::KeyPress)
            keyPressEvent(static_cast<QKeyEvent *>(event.get()));
        else
            inputMethodEvent(static_cast<QInputMethodEvent *>(event.get()));
    }
    setReadOnly(wasReadOnly);
}

bool ZoomableTextView::hold(const QEvent *event)
{
    if (!m_holdingKeys)
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (m_heldKeys.empty() && !editsText(static_cast<const QKeyEvent *>(event)))
            return false;
    } else if (static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty()) {
        return false;
    }
    if (m_heldKeys.empty() && onHoldingInput)
        onHoldingInput();
    m_heldKeys.push_back(std::unique_ptr<QEvent>(event->clone()));
    return true;
}

void ZoomableTextView::keyPressEvent(QKeyEvent *event)
{
    if (hold(event)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && !event->text().isEmpty() && event->text().front().isPrint())
        willInsert(event->text());
    QPlainTextEdit::keyPressEvent(event);
}

void ZoomableTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (hold(event)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && !event->commitString().isEmpty())
        willInsert(event->commitString());
    QPlainTextEdit::inputMethodEvent(event);
}

bool ZoomableTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void ZoomableTextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText())
        return;
    willInsert(source->text());
    // The plain-text edit inserts the plain text only, whatever else the source offers.
    QPlainTextEdit::insertFromMimeData(source);
}

void ZoomableTextView::willInsert(QStringView text)
{
    if (onWillInsert)
        onWillInsert(text);
}
