#include "ZoomableTextView.h"

#include "ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "NoteDocumentLayout.h"
#include "Views/Shared/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// One notch of a common mouse wheel, in eighths of a degree.
constexpr int wheelNotch = 120;

// Whether a key inserts or deletes text: the keys held while the text arrives. A character
// typed with Ctrl or Meta belongs to a shortcut (Ctrl+Q arrives as "\x11"), unless Alt is held
// too, which is how some keyboards send AltGr; AltGr's own characters (@ # [ ] on the Italian
// layout) are text.
bool editsText(const QKeyEvent *event)
{
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Delete,
          QKeySequence::Backspace, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator}) {
        if (event->matches(key))
            return true;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier))
        return false;
    return text.front() == u'\t' || QChar::category(text.toUcs4().front()) != QChar::Other_Control;
}

// The keys an editable text view keeps from the menus and shortcuts, as Qt's own do: typing and
// moving without Ctrl, Alt or Meta, and the chords that edit, select or copy. Any other key with
// Ctrl, Alt or Meta is a shortcut and must reach its menu entry even while keys are held.
bool isEditorKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers chord =
            event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (!chord) {
        // Characters, and the keys that move or edit; not Escape nor the function keys.
        static constexpr std::array editing = {Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Backspace, Qt::Key_Return,
                                               Qt::Key_Enter,  Qt::Key_Delete,  Qt::Key_Home,      Qt::Key_End,
                                               Qt::Key_Left,   Qt::Key_Up,      Qt::Key_Right,     Qt::Key_Down,
                                               Qt::Key_PageUp, Qt::Key_PageDown};
        return event->key() < Qt::Key_Escape || std::ranges::find(editing, event->key()) != editing.end();
    }
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::SelectAll, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
          QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument}) {
        if (event->matches(key))
            return true;
    }
    return false;
}

// Keys that move the caret by one character: across the cut between two blocks of a long line
// they would pass no character at all.
bool movesByCharacter(const QKeyEvent *event)
{
    return event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar)
            || event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
}

bool deletesBackward(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Backspace) || event->matches(QKeySequence::DeleteStartOfWord)
            || (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)));
}

bool deletesForward(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Delete) || event->matches(QKeySequence::DeleteEndOfWord);
}

bool hasBlockSeparator(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
    });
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
        Q_EMIT zoomStepped(step);
        m_pendingMagnification -= step * magnificationPerStep;
    }
    if (gestureEnded)
        m_pendingMagnification = 0;
}

TextRange ZoomableTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return cuts().toText(TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
}

void ZoomableTextView::selectClamped(TextRange range)
{
    const qsizetype length = cuts().textLength();
    const qsizetype location = std::min(range.location, length);
    const qsizetype selected = std::min(range.length, length - location);
    const TextRange inDocument = cuts().toDocument(TextRange{location, selected});
    QTextCursor cursor(document());
    cursor.setPosition(int(inDocument.location));
    cursor.setPosition(int(inDocument.end()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

ContinuationBlocks &ZoomableTextView::cuts() const
{
    return ContinuationBlocks::of(document());
}

void ZoomableTextView::insertText(QStringView text)
{
    QTextCursor cursor = textCursor();
    ContinuationBlocks::insertText(cursor, text);
    ContinuationBlocks::cutIfLong(cursor.block());
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool ZoomableTextView::event(QEvent *event)
{
    // An editable view takes its own keys before the menus do; a view holding keys takes those
    // it will hold, so that they keep their order. Shortcuts go to the menus at once.
    if (event->type() == QEvent::ShortcutOverride && m_holdingKeys) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isEditorKey(key) && (!m_heldKeys.empty() || editsText(key))) {
            event->accept();
            return true;
        }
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
    return cuts().text();
}

TextRange ZoomableTextView::visibleCharacterRange() const
{
    const QRect area = viewport()->rect();
    const qsizetype first = cursorForPosition(area.topLeft()).position();
    const qsizetype last = cursorForPosition(area.bottomRight()).position();
    return cuts().toText(TextRange{first, std::max<qsizetype>(last - first, 0)});
}

QMimeData *ZoomableTextView::createMimeDataFromSelection() const
{
    // The cuts of a long line are no line ends of the text copied.
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(cuts().text(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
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
        Q_EMIT zoomStepped(step);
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
    if (m_heldKeys.empty())
        Q_EMIT holdingInputStarted();
    m_heldKeys.push_back(std::unique_ptr<QEvent>(event->clone()));
    return true;
}

void ZoomableTextView::keyPressEvent(QKeyEvent *event)
{
    if (hold(event)) {
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        // A new line, not a continuation of the block the caret is in.
        insertText(u"\n");
        event->accept();
        return;
    }
    if (!event->text().isEmpty() && event->text().front().isPrint())
        willInsert(event->text());
    stepOverCut(event);
    const qsizetype before = textCursor().position();
    const qsizetype beforeInText = cuts().toText(before);
    QPlainTextEdit::keyPressEvent(event);
    // A move that only went over a cut moves on by the character the key asked for.
    if (movesByCharacter(event) && textCursor().position() != before && cuts().toText(textCursor().position()) == beforeInText)
        QPlainTextEdit::keyPressEvent(event);
    ContinuationBlocks::cutIfLong(textCursor().block());
}

void ZoomableTextView::stepOverCut(const QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return;
    // Deleting the cut between two blocks of a long line would delete no character: the key
    // deletes the character beyond it.
    const QTextBlock block = cursor.block();
    if (deletesBackward(event) && cursor.atBlockStart() && ContinuationBlocks::continues(block)) {
        cursor.movePosition(QTextCursor::PreviousCharacter);
        setTextCursor(cursor);
    } else if (deletesForward(event) && cursor.atBlockEnd() && ContinuationBlocks::continues(block.next())) {
        cursor.movePosition(QTextCursor::NextCharacter);
        setTextCursor(cursor);
    }
}

void ZoomableTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (hold(event)) {
        event->accept();
        return;
    }
    if (!isReadOnly() && !event->commitString().isEmpty())
        willInsert(event->commitString());
    if (!isReadOnly() && event->preeditString().isEmpty() && event->replacementLength() == 0
        && hasBlockSeparator(event->commitString())) {
        // Line ends of a commit are new lines, whatever block they go into.
        insertText(event->commitString());
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
    if (!isReadOnly())
        ContinuationBlocks::cutIfLong(textCursor().block());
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
    // The plain text only, whatever else the source offers; long lines go in as continuations.
    insertText(source->text());
}

void ZoomableTextView::willInsert(QStringView text)
{
    Q_EMIT aboutToInsert(text);
}
