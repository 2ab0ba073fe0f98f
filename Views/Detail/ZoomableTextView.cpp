#include "ZoomableTextView.h"

#include "NoteDocumentLayout.h"
#include "SelectionFetch.h"
#include "SelectionMimeData.h"
#include "WideRowPainter.h"
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteTextPatch.h"
#include "Model/PatchedTextCursor.h"
#include "Model/TurnClock.h"
#include "Views/Shared/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPlainTextDocumentLayout>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QAbstractItemView>
#include <QLineEdit>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

// Qt's own way in for a key from the windowing system: the focus object is offered the key as a
// ShortcutOverride, then the shortcuts are tried; true when one took it. QtTest's keyboard
// header declares it so to type keys that reach the menus.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace {

// One notch of a common mouse wheel, in eighths of a degree.
constexpr int wheelNotch = 120;

// Whether a key inserts or deletes text. A character typed with Ctrl or Meta belongs to a
// shortcut (Ctrl+Q arrives as "\x11"), unless Alt is held too, which is how some keyboards send
// AltGr; AltGr's own characters (@ # [ ] on the Italian layout) are text.
// A key that puts text in where the caret is: a character, a tab, a new line.
bool insertsTyping(const QKeyEvent *event)
{
    if (event->matches(QKeySequence::InsertParagraphSeparator))
        return true;
    const QString text = event->text();
    return !text.isEmpty() && (text.front().isPrint() || text.front() == u'\t')
            && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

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

// The keys held while the text arrives: every key of the editor, the ones that move included, so
// that all act in order on the whole text as if typed once it is there (Ctrl+Home and then a
// letter put the letter at the start, wherever a click had put the caret). Copy, with nothing
// held before it, reads the selection on screen and changes nothing: it acts at once.
bool heldWhileArriving(const QKeyEvent *event, bool anyHeld)
{
    return (isEditorKey(event) || editsText(event)) && (anyHeld || !event->matches(QKeySequence::Copy));
}

// Keys that move the caret by one character: across the cut between two blocks of a long line
// they would pass no character at all.
bool movesByCharacter(const QKeyEvent *event)
{
    return event->matches(QKeySequence::MoveToNextChar) || event->matches(QKeySequence::MoveToPreviousChar)
            || event->matches(QKeySequence::SelectNextChar) || event->matches(QKeySequence::SelectPreviousChar);
}

// Keys whose effect reaches no further on from the caret than the block after its own: played
// into the part of a text that has arrived, before its last three blocks, they do what they would
// do in the whole text. A modifier pressed alone does nothing. With lines wrapped, End goes to
// the end of the caret's row, which lies in the caret's block; unwrapped, it goes to the end of
// the whole line, which may be anywhere in the rest (endsLineBefore() tells when it has come), as
// Ctrl+End, Page Down and the moves by words may. Undo and redo replay steps of a history that
// begins once the text is all in.
bool isModifierAlone(const QKeyEvent *key)
{
    static constexpr std::array modifiers = {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Meta,
                                             Qt::Key_Alt,   Qt::Key_AltGr,   Qt::Key_Super_L,
                                             Qt::Key_Super_R};
    return std::ranges::find(modifiers, key->key()) != modifiers.end();
}

bool actsNearTheCaret(const QEvent *event, bool wrapped)
{
    if (event->type() == QEvent::InputMethod) {
        const auto *input = static_cast<const QInputMethodEvent *>(event);
        return input->replacementLength() == 0 && input->replacementStart() == 0;
    }
    // A click may put the caret anywhere.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (isModifierAlone(key))
        return true;
    if (key->matches(QKeySequence::MoveToStartOfDocument) || key->matches(QKeySequence::SelectStartOfDocument))
        return true;
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier))
        return false;
    static constexpr std::array nearby = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab,  Qt::Key_Backspace,
                                          Qt::Key_Delete, Qt::Key_Left,  Qt::Key_Right, Qt::Key_Up,
                                          Qt::Key_Down,   Qt::Key_Home,  Qt::Key_PageUp};
    if (std::ranges::find(nearby, key->key()) != nearby.end() || (wrapped && key->key() == Qt::Key_End))
        return true;
    return !key->text().isEmpty() && key->text().front().isPrint();
}

// Whether a key is End, unwrapped, on a line whose last block comes before limit: it goes no
// further than that block.
bool endsLineBefore(const QEvent *event, const QTextBlock &caret, const QTextBlock &limit)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->matches(QKeySequence::MoveToEndOfLine) || key->matches(QKeySequence::SelectEndOfLine))
            && ContinuationBlocks::lineEnd(caret).position() < limit.position();
}

// Plays a key on the whole text as the editor would play it there once the text is all in: the
// moves to the text's ends and (unwrapped) to the line's end, which need no layout, and the keys
// whose edit of the plain text is exactly known, as the editor makes it. False for any other key,
// and where the editor would act otherwise (see PatchedTextCursor).
bool playOnWholeText(const QEvent *event, PatchedTextCursor &cursor, bool wrapped)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    if (isModifierAlone(key))
        return true;
    using Move = PatchedTextCursor::Move;
    for (const auto &[sequence, move, select] :
         {std::tuple{QKeySequence::MoveToStartOfDocument, Move::textStart, false},
          std::tuple{QKeySequence::SelectStartOfDocument, Move::textStart, true},
          std::tuple{QKeySequence::MoveToEndOfDocument, Move::textEnd, false},
          std::tuple{QKeySequence::SelectEndOfDocument, Move::textEnd, true},
          // Wrapped, End goes to the end of a row, which only the layout tells.
          std::tuple{wrapped ? QKeySequence::UnknownKey : QKeySequence::MoveToEndOfLine, Move::lineEnd, false},
          std::tuple{wrapped ? QKeySequence::UnknownKey : QKeySequence::SelectEndOfLine, Move::lineEnd, true}}) {
        if (key->matches(sequence))
            return cursor.move(move, select);
    }
    // The editor's Return starts a new line, whatever it replaces.
    if (key->matches(QKeySequence::InsertParagraphSeparator)) {
        cursor.insert(u"\n");
        return true;
    }
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (modifiers & ~Qt::ShiftModifier)
        return false;
    if (key->key() == Qt::Key_Backspace) {
        cursor.deletePrevious();
        return true;
    }
    // Shift+Delete cuts.
    if (key->key() == Qt::Key_Delete)
        return !modifiers && cursor.deleteNext();
    const QString text = key->text();
    if (key->key() == Qt::Key_Tab && !modifiers && text == u"\t") {
        cursor.insert(text);
        return true;
    }
    // Characters the document stores as they are: a line or paragraph separator typed would
    // break the row or the block, and a character outside the first plane is left to the editor.
    const bool typesText = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isPrint() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator;
    });
    if (!typesText)
        return false;
    cursor.insert(text);
    return true;
}

// Keys that move the caret or select and change no text. An edit block, even one in which
// nothing changes, moves the document's revision, and the note then no longer knows its text
// from its last save and the stretches edited since: a copy or the next save read the whole text
// back out of the document.
bool onlyMovesOrSelects(const QKeyEvent *event)
{
    static constexpr std::array keys = {
            QKeySequence::MoveToNextChar,         QKeySequence::MoveToPreviousChar,
            QKeySequence::MoveToNextWord,         QKeySequence::MoveToPreviousWord,
            QKeySequence::MoveToNextLine,         QKeySequence::MoveToPreviousLine,
            QKeySequence::MoveToNextPage,         QKeySequence::MoveToPreviousPage,
            QKeySequence::MoveToStartOfLine,      QKeySequence::MoveToEndOfLine,
            QKeySequence::MoveToStartOfBlock,     QKeySequence::MoveToEndOfBlock,
            QKeySequence::MoveToStartOfDocument,  QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectNextChar,         QKeySequence::SelectPreviousChar,
            QKeySequence::SelectNextWord,         QKeySequence::SelectPreviousWord,
            QKeySequence::SelectNextLine,         QKeySequence::SelectPreviousLine,
            QKeySequence::SelectNextPage,         QKeySequence::SelectPreviousPage,
            QKeySequence::SelectStartOfLine,      QKeySequence::SelectEndOfLine,
            QKeySequence::SelectStartOfBlock,     QKeySequence::SelectEndOfBlock,
            QKeySequence::SelectStartOfDocument,  QKeySequence::SelectEndOfDocument,
            QKeySequence::SelectAll,              QKeySequence::Copy,
    };
    return isModifierAlone(event) || std::ranges::any_of(keys, [event](QKeySequence::StandardKey key) {
               return event->matches(key);
           });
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

// The two sides of a cut while lines are not wrapped, each marked in the inset beside its row:
// the row of a block that goes on in the next row, and the row of the block that continues it.
enum class CutSide { goesOn, continues };

// A mark in the inset beside the rows of a long line's blocks. It draws nothing itself: the view
// knows the rows, and paints it from its event filter.
class CutMarks final : public QWidget
{
public:
    CutMarks(CutSide side, QWidget *parent)
        : QWidget(parent)
        , side(side)
    {
        setObjectName(side == CutSide::goesOn ? QStringLiteral("cutMarksGoesOn") : QStringLiteral("cutMarksContinues"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const CutSide side;
};

// An arrow in the middle of row: bending down from the row's text for a row that goes on, coming
// down into the row's text for one that continues.
void drawCutMark(QPainter &painter, const QRectF &row, CutSide side)
{
    const qreal size = std::min<qreal>(row.height() * 0.6, 10);
    const QPointF centre = row.center();
    const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
    QPainterPath path;
    if (side == CutSide::goesOn) {
        path.moveTo(box.left(), box.top() + size * 0.25);
        path.lineTo(box.right() - size * 0.25, box.top() + size * 0.25);
        path.lineTo(box.right() - size * 0.25, box.bottom());
        path.moveTo(box.right() - size * 0.55, box.bottom() - size * 0.3);
        path.lineTo(box.right() - size * 0.25, box.bottom());
        path.lineTo(box.right() + size * 0.05, box.bottom() - size * 0.3);
    } else {
        path.moveTo(box.left() + size * 0.25, box.top());
        path.lineTo(box.left() + size * 0.25, box.bottom() - size * 0.25);
        path.lineTo(box.right(), box.bottom() - size * 0.25);
        path.moveTo(box.right() - size * 0.3, box.bottom() - size * 0.55);
        path.lineTo(box.right(), box.bottom() - size * 0.25);
        path.lineTo(box.right() - size * 0.3, box.bottom() + size * 0.05);
    }
    painter.drawPath(path);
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
    , m_wideRows(std::make_unique<WideRowPainter>())
{
    if (document)
        setPlainTextDocument(document);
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
    for (QObject *child : children()) {
        if (child->inherits("QWidgetTextControl")) {
            m_textControl = child;
            child->installEventFilter(this);
        }
    }
    m_layers = new BlockFormatLayers(this);
    m_findHighlights = new FindHighlights(this);
    m_cutMarksLeft = new CutMarks(CutSide::continues, this);
    m_cutMarksRight = new CutMarks(CutSide::goesOn, this);
    for (QWidget *marks : {m_cutMarksLeft, m_cutMarksRight}) {
        marks->installEventFilter(this);
        marks->hide();
    }
    // Scrolling and edits move the rows; the caret's blink (a narrow rect) does not.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (m_cutMarksLeft->isVisible() && (dy != 0 || rect.width() >= viewport()->width())) {
            m_cutMarksLeft->update();
            m_cutMarksRight->update();
        }
    });
    followLayout();
}

void ZoomableTextView::setPlainTextDocument(QTextDocument *document)
{
    if (!qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout()))
        document->setDocumentLayout(new NoteDocumentLayout(document));
    // A width an earlier view of the document gave is not this one's.
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document->documentLayout()))
        layout->forgetViewWidth();
    setDocument(document);
}

void ZoomableTextView::followLayout()
{
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout())) {
        layout->setCaretView(this);
        connect(layout, &NoteDocumentLayout::blocksAppended, this, &ZoomableTextView::repaintAppended);
        connect(layout, &NoteDocumentLayout::rowsSized, this, &ZoomableTextView::scheduleRows);
    }
}

void ZoomableTextView::showTextDocument(QTextDocument *document)
{
    if (document == this->document())
        return;
    // The colours and highlights painted, and any colouring on its way, were the old text's.
    m_colouring.cancel();
    m_highlightedLanguage.reset();
    m_highlightedWindow.reset();
    releaseShapes(0, 0);
    m_wideRows->clear();
    setPlainTextDocument(document);
    delete m_layers;
    m_layers = new BlockFormatLayers(this);
    delete m_findHighlights;
    m_findHighlights = new FindHighlights(this);
    followLayout();
}

void ZoomableTextView::repaintAppended(int first)
{
    // Only the rows on screen are looked at: those are laid out, and the new ones are below them.
    const qreal bottom = viewport()->height();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= bottom; block = block.next()) {
        if (block.blockNumber() >= first) {
            viewport()->update();
            Q_EMIT updateRequest(viewport()->rect(), 0);
            return;
        }
        top += blockBoundingRect(block).height();
    }
}

void ZoomableTextView::layOutRows()
{
    // The last rows of a text still arriving are not its last for long: they are laid out once it
    // is all there (setHoldingKeys()). Laying them out turn after turn beside each slice and the
    // paint of the screen held the window for more than a turn may.
    if (m_textArriving)
        return;
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    if (!layout || layout->layOutRows(firstVisibleBlock(), viewport()->height(), playBudget))
        return;
    scheduleRows();
}

void ZoomableTextView::scheduleRows()
{
    if (!m_rowsTimer) {
        m_rowsTimer = new QTimer(this);
        m_rowsTimer->setSingleShot(true);
        m_rowsTimer->setInterval(0);
        connect(m_rowsTimer, &QTimer::timeout, this, &ZoomableTextView::layOutRows);
    }
    m_rowsTimer->start();
}

ZoomableTextView::~ZoomableTextView()
{
    // The note's text document may outlive the view: its rows shown here keep no shapes.
    releaseShapes(0, 0);
    watchKeysFirst(false);
}

void ZoomableTextView::applyWrap(bool wrap)
{
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    const bool switching = wrap != (lineWrapMode() != NoWrap);
    // The plain-text edit's own line wrap mode, when set, gives the layout the view's width again,
    // which goes through every block of the document giving each a layout of its own to clear:
    // over 840,000 short lines that held the window for a third of a second or more. Its wrap
    // stays on, and its word wrap mode (the document's text option, which the layout takes going
    // through the blocks laid out only) wraps the lines or not. One told to stop wrapping by
    // another way gets back to that the old way.
    const bool qtUnwrapped = QPlainTextEdit::lineWrapMode() == NoWrap;
    if (layout && qtUnwrapped)
        layout->forgetViewWidth();
    // Qt throws every layout away twice in the switch (the new text option, then the new width),
    // and after each repaints the view and scrolls to the caret, laying out every row on screen
    // each time: three screenfuls of rows of a long right-to-left line held the window for
    // 50-70 ms. Blocks other than the caret's count as one row while Qt switches, and the paints
    // lay them out after, a share of a turn at a time.
    const bool sizedLater = layout && switching && isVisible() && layout->sizesRowsLater();
    {
        std::optional<NoteDocumentLayout::CaretJump> jump;
        if (sizedLater)
            jump.emplace(*layout, textCursor().block(), NoteDocumentLayout::CaretJump::Scrolled());
        {
            std::optional<NoteDocumentLayout::WrapChange> change;
            if (layout)
                change.emplace(*layout);
            setWordWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            if (qtUnwrapped)
                QPlainTextEdit::setLineWrapMode(WidgetWidth);
        }
        if (switching && !qtUnwrapped)
            ensureCursorVisible();
    }
    if (sizedLater && wrap) {
        // Wrapped, the row Qt kept at the top is a guess made from rows counted as one: the
        // caret's block goes there, and the caret's place is found from its own rows.
        {
            const NoteDocumentLayout::RowSizing sizing(*layout);
            verticalScrollBar()->setValue(textCursor().block().firstLineNumber());
        }
        viewport()->update();
        placeCaret(textCursor());
    }
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_appliedWrap = wrap;
    // Wrapped, the rows of a long line's blocks read as the rows of any wrapped line; unwrapped,
    // each block is a row of its own, and the marks tell that the rows are one line.
    m_cutMarksLeft->setVisible(!wrap);
    m_cutMarksRight->setVisible(!wrap);
    placeCutMarks();
}

QFont ZoomableTextView::styleFont(const EditorStyle &style)
{
    return style.fontStyle == EditorFontStyle::system ? Theme::font(style.size)
                                                      : Theme::monospacedFont(style.size);
}

void ZoomableTextView::applyStyle(const EditorStyle &style)
{
    const QFont font = styleFont(style);
    std::optional<NoteDocumentLayout::StyleChange> change;
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout()))
        change.emplace(*layout);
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

std::optional<NoteDocumentLayout::CaretJump> ZoomableTextView::followCaret()
{
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    if (!layout || lineWrapMode() != NoWrap)
        return std::nullopt;
    return std::optional<NoteDocumentLayout::CaretJump>(std::in_place, *layout, *this);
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
    placeCaret(cursor);
}

void ZoomableTextView::placeCaret(const QTextCursor &cursor)
{
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    if (!layout || lineWrapMode() == NoWrap || !layout->sizesRowsLater()) {
        const auto jump = followCaret();
        setTextCursor(cursor);
        return;
    }
    // Wrapped, Qt finds the caret's place going down from the first block shown, then repaints
    // the caret's old place going up from the new first block shown, and scrolls measuring from
    // the old first block: each block it meets is laid out whole to learn its height, a block of
    // a long line of emoji taking 5-18 ms. After a long redo that put back a megabyte below the
    // screen, three of them held the window for 60 ms. Only the caret's block and those shown
    // above it are needed: the view scrolls to them first, and the others Qt goes through count
    // as one row each, which only the repaints they ask for read.
    const std::optional<int> topLine = wrappedLineShowing(cursor);
    const NoteDocumentLayout::CaretJump jump(*layout, cursor.block(), NoteDocumentLayout::CaretJump::Scrolled());
    if (topLine) {
        verticalScrollBar()->setValue(*topLine);
        // Scrolled by a distance measured on rows counted as one: nothing on screen is kept.
        viewport()->update();
    }
    setTextCursor(cursor);
}

std::optional<int> ZoomableTextView::wrappedLineShowing(const QTextCursor &cursor)
{
    const QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const QTextBlock caretBlock = cursor.block();
    const QTextBlock top = firstVisibleBlock();
    if (!caretBlock.isValid() || !top.isValid() || !caretBlock.isVisible())
        return std::nullopt;
    const qreal height = viewport()->rect().height();
    const auto caretLine = [&cursor, &caretBlock, layout] {
        layout->blockBoundingRect(caretBlock);
        return caretBlock.layout()->lineForTextPosition(cursor.position() - caretBlock.position());
    };
    const QTextLine line = caretLine();
    if (!line.isValid())
        return std::nullopt;
    // Above the screen: its row at the top.
    if (caretBlock.blockNumber() < top.blockNumber())
        return caretBlock.firstLineNumber() + line.lineNumber();
    // On screen, going down from the first block shown through blocks laid out. A block the step
    // changed has no layout: what lies below it is taken as below the screen.
    qreal y = blockBoundingGeometry(top).translated(contentOffset()).top();
    for (QTextBlock block = top; block.isValid() && y < height; block = block.next()) {
        if (block == caretBlock) {
            const QRectF row = line.naturalTextRect().translated(0, y);
            if (row.top() < 0)
                return caretBlock.firstLineNumber() + line.lineNumber();
            if (row.bottom() < height)
                return std::nullopt;
            break;
        }
        if (block.layout()->lineCount() == 0)
            break;
        y += layout->blockBoundingRect(block).height();
    }
    // Below the screen: its row at the bottom, as QPlainTextEdit's own scroll to it puts it.
    qreal h = line.naturalTextRect().bottom();
    QTextBlock block = caretBlock;
    QTextBlock below = block;
    while (h < height && block.previous().isValid()) {
        below = block;
        do {
            block = block.previous();
        } while (!block.isVisible() && block.previous().isValid());
        h += layout->blockBoundingRect(block).height();
    }
    const QTextLayout *rows = block.layout();
    const qreal offset = block.blockNumber() == 0 ? -document()->documentMargin() : 0;
    int first = 0;
    while (first < rows->lineCount() && h - offset - rows->lineAt(first).naturalTextRect().top() > height)
        ++first;
    if (first >= rows->lineCount())
        return below.firstLineNumber();
    return block.firstLineNumber() + first;
}

void ZoomableTextView::awaitText()
{
    // The first slice pushed the caret to its end, no place the user chose (the selection comes
    // back once the text is complete), and turning read-only repaints the caret, which laid out
    // its row whole: on rows of tab-separated fields, tens of milliseconds on top of the slice.
    // Wrapped, Qt went from the first block shown to the caret's, laying out each block of a long
    // line whole, to repaint only the caret's place: the whole view repaints for the new text.
    std::optional<NoteDocumentLayout::CaretJump> jump;
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    if (layout && lineWrapMode() == NoWrap)
        jump.emplace(*layout, document()->firstBlock());
    else if (layout)
        jump.emplace(*layout, document()->firstBlock(), NoteDocumentLayout::CaretJump::Scrolled());
    setReadOnly(true);
    setHoldingKeys(true);
}

ContinuationBlocks &ZoomableTextView::cuts() const
{
    return ContinuationBlocks::of(document());
}

void ZoomableTextView::insertText(QStringView text)
{
    QTextCursor cursor = textCursor();
    ContinuationBlocks::insertText(cursor, text);
    placeCaretAfterInsertion(cursor);
}

void ZoomableTextView::pasteText(const QString &text)
{
    QTextCursor cursor = textCursor();
    ContinuationBlocks::insertPasted(cursor, text);
    placeCaretAfterInsertion(cursor);
}

void ZoomableTextView::placeCaretAfterInsertion(QTextCursor &cursor)
{
    ContinuationBlocks::cutIfLong(cursor.block());
    setTextCursor(cursor);
    ensureCursorVisible();
}

bool ZoomableTextView::event(QEvent *event)
{
    // An editable view takes its own keys before the menus do; a view holding keys takes those
    // it will hold, so that they keep their order. Shortcuts go to the menus at once.
    if (event->type() == QEvent::ShortcutOverride && m_holdingKeys && !m_playingHeldKey) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isEditorKey(key) && heldWhileArriving(key, !m_heldKeys.empty())) {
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

bool ZoomableTextView::viewportEvent(QEvent *event)
{
    // A click after keys kept acts after them, where they leave the text. A move with no button
    // held only changes the pointer's shape.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        if (keepsInOrder()
            && (event->type() != QEvent::MouseMove || static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)) {
            keepBehind(event);
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    std::optional<NoteDocumentLayout::LookingUpPoint> lookingUp;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // The release of a triple click puts the caret nowhere: Qt only repaints the selection,
        // and went down two screens of rows from the top to find the line's end.
        if (m_tripleClickLine)
            break;
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
        if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout()))
            lookingUp.emplace(*layout);
        break;
    default:
        break;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void ZoomableTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // Colours are resolved against the palette: the appearance changed.
    if (event->type() == QEvent::PaletteChange && m_layers)
        m_layers->refreshColours();
}

void ZoomableTextView::paintEvent(QPaintEvent *event)
{
    // The rows laid out for this paint are drawn from the shapes their layout made.
    std::optional<NoteDocumentLayout::Painting> painting;
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout()))
        painting.emplace(*layout, layout->viewPaintBudget());
    keepShapesOfShownRows();
    // Find highlights go under the text the plain-text edit draws, and under the selection.
    {
        QPainter painter(viewport());
        painter.setClipRegion(event->region());
        m_findHighlights->paintMarkers(painter, event->rect(), contentOffset(), firstVisibleBlock(), *m_wideRows);
    }
    int undrawn = std::numeric_limits<int>::max();
    if (lineWrapMode() != NoWrap || !placeholderText().isEmpty())
        QPlainTextEdit::paintEvent(event);
    else
        undrawn = paintUnwrappedRows(event);
    QPainter painter(viewport());
    painter.setClipRegion(event->region());
    m_findHighlights->paintCurrentText(painter, event->rect(), *m_wideRows);
    m_wideRows->endPaint();
    if (painting && painting->cutShort()) {
        // The rows drawn stay as they are: drawing them again with the rows still to lay out,
        // paint after paint, took as long again as laying those out after a zoom.
        const auto leftOut = firstRowToRepaint(undrawn);
        QTimer::singleShot(0, viewport(), [this, from = leftOut ? leftOut->first : 0] {
            // Found again now: the view may have scrolled since.
            const auto row = firstRowToRepaint(from);
            const int top = row ? std::max(0, int(std::floor(row->second))) : 0;
            viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
        });
    }
}

std::optional<std::pair<int, qreal>> ZoomableTextView::firstRowToRepaint(int fromBlock) const
{
    const qreal bottom = viewport()->height();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        if (block.blockNumber() >= fromBlock || block.layout()->lineCount() == 0)
            return std::pair(block.blockNumber(), top);
        top += blockBoundingRect(block).height();
    }
    return std::nullopt;
}

int ZoomableTextView::paintUnwrappedRows(QPaintEvent *event)
{
    int undrawn = std::numeric_limits<int>::max();
    // The plain-text edit's own paint, row for row, but for the rows much wider than the view,
    // of which only the part on screen is drawn (see WideRowPainter).
    QPainter painter(viewport());
    QPointF offset(contentOffset());
    QRect area = event->rect();
    const QRect viewportRect = viewport()->rect();
    const bool editable = !isReadOnly();
    const qreal maximumWidth = document()->documentLayout()->documentSize().width();
    // Where a wavy underline starts its waves.
    painter.setBrushOrigin(offset);
    // The right margin stays clear of selections running to the end of a row.
    const int maxX = int(offset.x() + std::max<qreal>(viewportRect.width(), maximumWidth) - document()->documentMargin()
                         + cursorWidth());
    area.setRight(std::min(area.right(), maxX));
    painter.setClipRect(area);

    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    painter.setPen(context.palette.text().color());
    auto *rowsLayout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    QTextBlock block = firstVisibleBlock();
    while (block.isValid()) {
        const QRectF rect = blockBoundingRect(block).translated(offset);
        QTextLayout *layout = block.layout();
        if (!block.isVisible()) {
            offset.ry() += rect.height();
            block = block.next();
            continue;
        }
        // A row left without a layout (see NoteDocumentLayout::Painting) is drawn by the next paint,
        // and so are those after a paint that spent its time shaping parts of wide rows, one at
        // least.
        if (rect.bottom() >= area.top() && rect.top() <= area.bottom() && layout->lineCount() > 0) {
            if (rowsLayout && m_wideRows->hasShapedThisPaint() && rowsLayout->paintTimeSpent()) {
                undrawn = block.blockNumber();
                break;
            }
            const QTextBlockFormat blockFormat = block.blockFormat();
            if (const QBrush background = blockFormat.background(); background != Qt::NoBrush) {
                QRectF contents = rect;
                contents.setWidth(std::max(rect.width(), maximumWidth));
                painter.save();
                if (background.style() < Qt::LinearGradientPattern || background.style() > Qt::ConicalGradientPattern)
                    painter.setBrushOrigin(contents.topLeft());
                painter.fillRect(contents, background);
                painter.restore();
            }
            QList<QTextLayout::FormatRange> selections;
            const int blockStart = block.position();
            const int blockLength = block.length();
            for (const QAbstractTextDocumentLayout::Selection &range : context.selections) {
                const int from = range.cursor.selectionStart() - blockStart;
                const int to = range.cursor.selectionEnd() - blockStart;
                if (from < blockLength && to > 0 && to > from) {
                    selections.append({from, to - from, range.format});
                } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                           && block.contains(range.cursor.position())) {
                    // A full-width selection needs only a position to name its row.
                    const QTextLine line = layout->lineForTextPosition(range.cursor.position() - blockStart);
                    QTextLayout::FormatRange row{line.textStart(), line.textLength(), range.format};
                    if (row.start + row.length == blockLength - 1)
                        ++row.length;
                    selections.append(row);
                }
            }
            const bool drawCursor = (editable || (textInteractionFlags() & Qt::TextSelectableByKeyboard))
                                    && context.cursorPosition >= blockStart
                                    && context.cursorPosition < blockStart + blockLength;
            bool drawCursorAsBlock = drawCursor && overwriteMode();
            if (drawCursorAsBlock) {
                if (context.cursorPosition == blockStart + blockLength - 1) {
                    drawCursorAsBlock = false;
                } else {
                    QTextLayout::FormatRange under{context.cursorPosition - blockStart, 1, {}};
                    under.format.setForeground(palette().base());
                    under.format.setBackground(palette().text());
                    selections.append(under);
                }
            }
            if (!m_wideRows->draw(painter, block, offset, selections, area, viewportRect.width()))
                layout->draw(&painter, offset, selections, area);
            if ((drawCursor && !drawCursorAsBlock)
                || (editable && context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty())) {
                int position = context.cursorPosition;
                if (position < -1)
                    position = layout->preeditAreaPosition() - (position + 2);
                else
                    position -= blockStart;
                layout->drawCursor(&painter, offset, position, cursorWidth());
            }
        }
        offset.ry() += rect.height();
        if (offset.y() > viewportRect.height())
            break;
        block = block.next();
    }

    if (backgroundVisible() && !block.isValid() && offset.y() <= area.bottom()
        && (centerOnScroll() || verticalScrollBar()->maximum() == verticalScrollBar()->minimum()))
        painter.fillRect(QRect(QPoint(int(area.left()), int(offset.y())), area.bottomRight()), palette().window());
    return undrawn;
}

void ZoomableTextView::keepShapesOfShownRows()
{
    // The blocks the plain-text edit goes through to paint, each laid out for it: those from the
    // first shown down to the bottom of the viewport.
    const QAbstractTextDocumentLayout *layout = document()->documentLayout();
    const qreal bottom = viewport()->height();
    qreal top = contentOffset().y();
    const QTextBlock first = firstVisibleBlock();
    QTextBlock last = first;
    for (QTextBlock block = first; block.isValid() && top <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        top += layout->blockBoundingRect(block).height();
        if (!block.layout()->cacheEnabled() && keepsShapes(block)) {
            block.layout()->setCacheEnabled(true);
            m_shapedRows.emplace_back(block);
        }
        last = block;
    }
    if (first.isValid())
        releaseShapes(first.blockNumber(), last.blockNumber() + 1, true);
}

bool ZoomableTextView::keepsShapes(const QTextBlock &block) const
{
    return !m_holdingKeys || block.length() > shortRowLength;
}

namespace {

// A layout lets go of its shapes at the end of a draw when it keeps none; drawing none of its
// lines (a clip above the first) shapes nothing.
void letGoOfShapes(QTextLayout *layout)
{
    layout->setCacheEnabled(false);
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    layout->draw(&painter, QPointF(), {}, QRectF(0, -1e9, 1, 1));
}

// The share of a turn the rows left behind take to let go of their shapes.
constexpr qint64 releaseBudgetMs = 4;

} // namespace

void ZoomableTextView::releaseShapesLater()
{
    // A row shown again since keeps its shapes, among those of the rows shown.
    QElapsedTimer clock;
    clock.start();
    std::vector<QTextCursor> rows = std::exchange(m_rowsToRelease, {});
    auto next = rows.begin();
    for (; next != rows.end() && clock.elapsed() < releaseBudgetMs; ++next) {
        const QTextBlock block = next->block();
        if (!block.isValid() || next->document() != document() || !block.layout()->cacheEnabled())
            continue;
        if (block.blockNumber() >= m_shownRows.first && block.blockNumber() < m_shownRows.second && keepsShapes(block)) {
            m_shapedRows.push_back(*next);
            continue;
        }
        letGoOfShapes(block.layout());
    }
    m_rowsToRelease.insert(m_rowsToRelease.end(), std::make_move_iterator(next), std::make_move_iterator(rows.end()));
    if (!m_rowsToRelease.empty())
        m_releaseTimer->start();
}

void ZoomableTextView::releaseShapes(qsizetype keepFrom, qsizetype keepTo, bool later)
{
    m_shownRows = {keepFrom, keepTo};
    if (!later) {
        for (const QTextCursor &cursor : std::exchange(m_rowsToRelease, {})) {
            const QTextBlock block = cursor.block();
            if (block.isValid() && cursor.document() == document() && block.layout()->cacheEnabled())
                letGoOfShapes(block.layout());
        }
    }
    std::vector<QTextCursor> kept;
    // The cursors of blocks an edit took away stand in the block where it happened: one cursor a
    // block is kept, else every paint between the steps of a long undo adds a screenful, and Qt
    // moves each cursor on the document for each block a step makes or removes.
    std::vector<bool> keptBlock(std::size_t(std::max<qsizetype>(keepTo - keepFrom, 0)));
    for (const QTextCursor &cursor : std::exchange(m_shapedRows, {})) {
        const QTextBlock block = cursor.block();
        if (!block.isValid() || cursor.document() != document()) {
            continue;
        }
        if (block.blockNumber() >= keepFrom && block.blockNumber() < keepTo && keepsShapes(block)) {
            auto seen = keptBlock[std::size_t(block.blockNumber() - keepFrom)];
            if (!seen)
                kept.push_back(cursor);
            seen = true;
            continue;
        }
        if (later) {
            m_rowsToRelease.push_back(cursor);
            continue;
        }
        letGoOfShapes(block.layout());
    }
    m_shapedRows = std::move(kept);
    if (!m_rowsToRelease.empty()) {
        if (!m_releaseTimer) {
            m_releaseTimer = new QTimer(this);
            m_releaseTimer->setSingleShot(true);
            m_releaseTimer->setInterval(0);
            connect(m_releaseTimer, &QTimer::timeout, this, &ZoomableTextView::releaseShapesLater);
        }
        m_releaseTimer->start();
    }
}

QList<std::pair<int, QRect>> ZoomableTextView::shownBlockAreas() const
{
    // As the paint places the blocks: from the content offset down, each as high as its rectangle.
    QList<std::pair<int, QRect>> areas;
    if (!viewport()->isVisible())
        return areas;
    const int width = viewport()->width();
    const qreal bottom = viewport()->height();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        if (block.layout()->lineCount() == 0)
            break;
        const qreal height = blockBoundingRect(block).height();
        areas.append({block.blockNumber(), QRectF(0, top, width, height).toAlignedRect()});
        top += height;
    }
    return areas;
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
    // Called on every selection made with the keys or the mouse (X11's primary selection), not
    // only on a copy: a long selection's text is put together only when someone pastes it.
    const TextRange selected = selectedRange();
    if (selected.length > deferredCopyLength) {
        // A note's text document is its NoteDocument's child.
        const auto *note = qobject_cast<const NoteDocument *>(document()->parent());
        if (note && note->textDocument() == document()) {
            if (std::optional<NoteTextPatch> snapshot = note->trackedSnapshot())
                return new SelectionMimeData(*std::move(snapshot), selected, document());
        }
    }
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
    // Unwrapped, the rows at the end of a text that arrived were sized without being laid out:
    // the scroll range ends where the text does once they are, from the next turn.
    if (std::exchange(m_textArriving, hold) && !hold)
        QTimer::singleShot(0, this, &ZoomableTextView::layOutRows);
    if (hold) {
        m_holdingKeys = true;
        return;
    }
    if (m_heldKeys.empty()) {
        m_holdingKeys = false;
        watchKeysFirst(false);
        return;
    }
    // From the next turn: the one that put the last slice in has had its share. Each key costs
    // what a key typed costs; a burst of them played in one turn held the window as long as
    // all of them together.
    watchKeysFirst(true);
    schedulePlaying();
}

void ZoomableTextView::schedulePlaying()
{
    if (!m_playTimer) {
        m_playTimer = new QTimer(this);
        m_playTimer->setSingleShot(true);
        m_playTimer->setInterval(0);
        connect(m_playTimer, &QTimer::timeout, this, [this] { playHeldKeys(playBudget); });
    }
    m_playTimer->start();
}

void ZoomableTextView::playHeldKeysNow()
{
    // A quit does not wait for another program's selection: the keys go in without it.
    dropFetch();
    // Keys held during a paste go in after the whole of it: the caret, carried along with what
    // is in so far, is no place for them yet.
    if (isPasting())
        playHeldKeysOnWholeText();
    else if (m_textArriving)
        playHeldKeysIntoArrivedText();
    else
        playHeldKeys(std::nullopt);
}

void ZoomableTextView::playHeldKeysIntoArrivedText()
{
    if (m_playingHeldKey || m_heldKeys.empty())
        return;
    const bool wasReadOnly = isReadOnly();
    while (!m_heldKeys.empty()) {
        // The rest goes on in the last block, empty when what came ends at a cut. A key may take
        // the caret into the block after its own, and the cuts are then mended as far as the
        // block after that one, which must be whole: keys act before the last three blocks.
        const QTextBlock reached = document()->lastBlock().previous().previous();
        const QTextCursor cursor = textCursor();
        if (!isCaretBefore(reached))
            break;
        if (m_heldKeys.front().throughWindow)
            break;
        const QEvent *key = m_heldKeys.front().event.get();
        if (!actsNearTheCaret(key, lineWrapMode() != NoWrap) && !endsLineBefore(key, cursor.block(), reached))
            break;
        playFirstHeldKey(true);
    }
    setReadOnly(wasReadOnly);
    // Keys typed from now on are held again while the rest arrives.
    if (m_heldKeys.empty())
        Q_EMIT heldKeysPlayed();
    else
        playHeldKeysOnWholeText();
}

bool ZoomableTextView::isCaretBefore(const QTextBlock &block) const
{
    const QTextCursor cursor = textCursor();
    return block.isValid() && std::max(cursor.position(), cursor.anchor()) < block.position();
}

void ZoomableTextView::playHeldKeysOnWholeText()
{
    // A caret at the end of what came is carried along as the rest goes in, and the keys go
    // where the text's selection is put once it is all in (a reloaded text's is the one before):
    // only a caret well inside the part arrived is where they act. A paste's place is known
    // wherever it is.
    if (!isPasting() && !isCaretBefore(document()->lastBlock().previous().previous()))
        return;
    // A note's text document is its NoteDocument's child.
    auto *note = qobject_cast<NoteDocument *>(document()->parent());
    if (!note || note->textDocument() != document())
        return;
    const QTextCursor caret = textCursor();
    std::optional<PatchedTextCursor> cursor =
            note->arrivingTextCursor(cuts().toText(caret.anchor()), cuts().toText(caret.position()));
    if (!cursor)
        return;
    for (const HeldEvent &key : m_heldKeys) {
        if (key.throughWindow || !playOnWholeText(key.event.get(), *cursor, lineWrapMode() != NoWrap))
            return;
    }
    note->keepHeldKeysAhead(*cursor);
}

void ZoomableTextView::playHeldKeys(std::optional<std::chrono::milliseconds> budget)
{
    if (m_textArriving || m_playingHeldKey || !m_holdingKeys)
        return;
    // After the rows the text left without a layout: a key that moves far (End in a long line)
    // would lay them out in its own turn.
    if (budget && m_rowsTimer && m_rowsTimer->isActive()) {
        m_playTimer->start();
        return;
    }
    if (m_playTimer)
        m_playTimer->stop();
    // The turn's clock, which counts a paint or a slice in the same wait too.
    TurnClock::spent();
    const bool wasReadOnly = isReadOnly();
    // At least one key a turn, whatever the budget.
    // A key played may start a paste that the keys after it wait for.
    do {
        if (m_heldKeys.empty() || m_textArriving)
            break;
        // Saving all at once takes the keys typed into the view, and what came through a window
        // after them as far as it may be played then.
        if (!budget && m_heldKeys.front().throughWindow) {
            playThroughWindowWhileSaving();
            break;
        }
        playFirstHeldKey(!budget);
    } while (!budget || TurnClock::spent() < *budget);
    if (m_textArriving)
        return;
    setReadOnly(wasReadOnly);
    if (!m_heldKeys.empty()) {
        schedulePlaying();
        return;
    }
    m_holdingKeys = false;
    watchKeysFirst(false);
    m_heldKeysFollowFocus = false;
    Q_EMIT heldKeysPlayed();
}

void ZoomableTextView::playFirstHeldKey(bool now)
{
    const HeldEvent held = std::move(m_heldKeys.front());
    m_heldKeys.pop_front();
    const std::unique_ptr<QEvent> &event = held.event;
    const QScopedValueRollback playing(m_playingHeldKey, true);
    if (held.throughWindow) {
        --m_heldThroughWindow;
        if (held.window)
            playThroughWindow(held.window, event.get());
        // What the view kept after it was typed where it left the focus.
        if (QApplication::focusWidget() != this)
            m_heldKeysFollowFocus = true;
        return;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::InputMethod) {
        // A context menu waits for the user in an event loop of its own: not while saving all.
        if (!(now && type == QEvent::ContextMenu))
            QCoreApplication::sendEvent(viewport(), event.get());
        return;
    }
    auto *key = type == QEvent::KeyPress ? static_cast<QKeyEvent *>(event.get()) : nullptr;
    QWidget *focus = QApplication::focusWidget();
    const bool forTheView = !(m_heldKeysFollowFocus && focus && focus != this);
    if (key && (!forTheView || !heldWhileArriving(key, true))) {
        // Played as the windowing system's key is: to the shortcuts, then the focus widget. Not
        // while saving all (a quit): a shortcut may open a dialog or a note.
        if (now)
            return;
        QWidget *target = forTheView ? this : focus;
        if (!qt_sendShortcutOverrideEvent(target, key->timestamp(), key->key(), key->modifiers(), key->text(),
                                          key->isAutoRepeat(), key->count()))
            QCoreApplication::sendEvent(target, key);
        if (forTheView && QApplication::focusWidget() != focus)
            m_heldKeysFollowFocus = true;
        return;
    }
    if (!forTheView) {
        QCoreApplication::sendEvent(focus, event.get());
        return;
    }
    // Writable for each key: a key's edit may have the editor restate that a text still arriving
    // is read-only (typing over a selection does), and the keys after it were then dropped.
    setReadOnly(false);
    if (key)
        keyPressEvent(key);
    else
        inputMethodEvent(static_cast<QInputMethodEvent *>(event.get()));
}

bool ZoomableTextView::hold(const QEvent *event)
{
    if (m_playingHeldKey)
        return false;
    // A key alone is kept only once the turn has spent its share, and only one the event loop
    // delivers: code that sends keys itself outside it (a test typing) expects them handled.
    if (!m_holdingKeys && (QThread::currentThread()->loopLevel() == 0 || TurnClock::spent() < keyShare))
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (m_heldKeys.empty() && !heldWhileArriving(static_cast<const QKeyEvent *>(event), false))
            return false;
    } else if (static_cast<const QInputMethodEvent *>(event)->commitString().isEmpty() && !keepsInOrder()) {
        // Behind keys kept, what an input method shows before committing it waits too: it is
        // drawn at the caret, which those keys still have to move.
        return false;
    }
    if (!m_holdingKeys) {
        m_holdingKeys = true;
        schedulePlaying();
    }
    keepBehind(event);
    return true;
}

bool ZoomableTextView::keepsInOrder() const
{
    return m_holdingKeys && !m_textArriving && !m_playingHeldKey && !m_heldKeys.empty();
}

void ZoomableTextView::keepBehind(const QEvent *event)
{
    m_heldKeys.push_back({std::unique_ptr<QEvent>(event->clone())});
    if (!m_textArriving)
        watchKeysFirst(true);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod)
        Q_EMIT inputHeld();
}

void ZoomableTextView::watchKeysFirst(bool watch)
{
    if (std::exchange(m_watchingKeysFirst, watch) == watch)
        return;
    if (watch)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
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
    // A long selection goes a stretch per turn, as one step of the undo history; the plain-text
    // edit's own cut would not come through cut().
    if (event->matches(QKeySequence::Cut)) {
        cut();
        event->accept();
        return;
    }
    if (deletesBackward(event) || deletesForward(event)) {
        if (NoteDocument *note = noteWithLongSelection()) {
            note->removeSelection(textCursor());
            event->accept();
            return;
        }
    }
    // Typed over a long selection, a key removed megabytes of short lines in one go, and its undo
    // put them back in one go too: seconds each. The selection goes a stretch per turn, as the
    // Delete key's does, and the key goes in once it is gone, as the keys after it do.
    if (insertsTyping(event) && typesAfterLongSelection(event)) {
        event->accept();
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
    // The plain-text edit types and deletes outside any edit block, and a cut that then moves
    // because a cluster came together across it (a mark typed at a row's start) would be a step
    // of its own in the undo history: undone alone, it split the cluster again. Next to a cut
    // the key's change is one step with the move; plain letters, which join nothing, keep
    // merging into one step of typing.
    QTextCursor step = textCursor();
    const bool atCut = !step.hasSelection() && !isPlainTyping(event) && !onlyMovesOrSelects(event)
            && ((step.atBlockStart() && ContinuationBlocks::continues(step.block()))
                || (step.atBlockEnd() && ContinuationBlocks::continues(step.block().next())));
    if (atCut)
        step.beginEditBlock();
    // The layout hears of the change only at the step's end: the caret is shown again after it.
    const auto endStep = qScopeGuard([this, &step, atCut] {
        if (!atCut)
            return;
        step.endEditBlock();
        ensureCursorVisible();
    });
    const qsizetype before = textCursor().position();
    const qsizetype beforeInText = cuts().toText(before);
    if (moveOverCuts(event) || movePageUnwrapped(event)) {
        event->accept();
        return;
    }
    {
        const ContinuationBlocks::SelectionRemoval removal(textCursor());
        std::optional<NoteDocumentLayout::CaretJump> jump;
        auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
        if (layout && lineWrapMode() == NoWrap) {
            if (event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument))
                jump.emplace(*layout, document()->lastBlock());
            else if (event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::SelectStartOfDocument))
                jump.emplace(*layout, document()->firstBlock());
            else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
                jump.emplace(*layout, *this);
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    // A move that only went over a cut moves on by the character the key asked for.
    if (movesByCharacter(event) && textCursor().position() != before && cuts().toText(textCursor().position()) == beforeInText)
        QPlainTextEdit::keyPressEvent(event);
    ContinuationBlocks::cutIfLong(textCursor().block());
}

bool ZoomableTextView::isPlainTyping(const QKeyEvent *event)
{
    const QString text = event->text();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x300 && c.unicode() != 0x7F;
    });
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
    if (!event->commitString().isEmpty() && event->preeditString().isEmpty() && event->replacementLength() == 0
        && typesAfterLongSelection(event)) {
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
    {
        const ContinuationBlocks::SelectionRemoval removal(textCursor());
        QPlainTextEdit::inputMethodEvent(event);
    }
    if (!isReadOnly())
        ContinuationBlocks::cutIfLong(textCursor().block());
}

bool ZoomableTextView::typesAfterLongSelection(const QEvent *event)
{
    // A key played from those held (before a quit, into a text that arrived) acts at once: the
    // keys after it are played on the whole text right after it.
    NoteDocument *note = m_playingHeldKey ? nullptr : noteWithLongSelection();
    if (!note)
        return false;
    note->removeSelection(textCursor());
    // Gone within the turn: the key goes in now.
    if (!isReadOnly())
        return false;
    // Ahead of any key typed after it.
    m_heldKeys.push_front({std::unique_ptr<QEvent>(event->clone())});
    Q_EMIT inputHeld();
    return true;
}

void ZoomableTextView::cut()
{
    if (NoteDocument *note = noteWithLongSelection()) {
        copy();
        note->removeSelection(textCursor());
        return;
    }
    {
        const ContinuationBlocks::SelectionRemoval removal(textCursor());
        QPlainTextEdit::cut();
    }
    if (!isReadOnly())
        ContinuationBlocks::cutIfLong(textCursor().block());
}

NoteDocument *ZoomableTextView::noteWithLongSelection()
{
    const QTextCursor selection = textCursor();
    auto *note = qobject_cast<NoteDocument *>(document()->parent());
    if (isReadOnly() || !note || note->textDocument() != document()
        || selection.selectionEnd() - selection.selectionStart() <= NoteDocument::pasteSliceLength())
        return nullptr;
    return note;
}

bool ZoomableTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void ZoomableTextView::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || m_fetching)
        return;
    // Asked for before anything else: Qt asks another program for its selection's targets and
    // text on the main thread, waiting for each answer.
    if (const std::optional<QClipboard::Mode> mode = SelectionFetch::foreignSelection(source)) {
        awaitPaste();
        m_fetch = new SelectionFetch(*mode, this);
        connect(m_fetch, &SelectionFetch::fetched, this, &ZoomableTextView::pasteFetched);
        return;
    }
    if (const auto *copied = qobject_cast<const SelectionMimeData *>(source)) {
        awaitPaste();
        m_copiedText.start([make = copied->textMaker()](const BackgroundWork::Token &) { return make(); },
                           [this](const QString &text) { pasteFetched(text); });
        return;
    }
    if (!source->hasText())
        return;
    // Asked for once: another program's clipboard hands it over anew each time.
    insertPaste(source->text());
}

void ZoomableTextView::insertPaste(const QString &text)
{
    willInsert(text);
    const auto jump = followCaret();
    // A long one goes into a note's text a slice per turn; the view waits for it meanwhile
    // (see EditorCoordinator).
    auto *note = qobject_cast<NoteDocument *>(document()->parent());
    if (note && note->textDocument() == document() && text.size() > NoteDocument::pasteSliceLength()) {
        note->paste(textCursor(), text);
        // After its first slice, which a screen or two of wrapped blocks of a long line may separate
        // from the screen.
        placeCaret(textCursor());
        return;
    }
    // The plain text only, whatever else the source offers; long lines go in as continuations.
    pasteText(text);
}

void ZoomableTextView::awaitPaste()
{
    m_fetching = true;
    m_fetchCursor = textCursor();
    Q_EMIT pasteFetchStarted();
}

void ZoomableTextView::pasteFetched(const QString &text)
{
    if (m_fetch)
        std::exchange(m_fetch, nullptr)->deleteLater();
    m_fetching = false;
    const QTextCursor at = std::exchange(m_fetchCursor, QTextCursor());
    if (!text.isEmpty()) {
        // Where the caret was at the paste, unless the note's text went into another document.
        if (at.document() == document())
            setTextCursor(at);
        insertPaste(text);
    }
    Q_EMIT pasteFetchFinished();
}

void ZoomableTextView::dropFetch()
{
    if (!m_fetching)
        return;
    delete std::exchange(m_fetch, nullptr);
    m_copiedText.cancel();
    m_fetching = false;
    m_fetchCursor = QTextCursor();
    Q_EMIT pasteFetchFinished();
}

void ZoomableTextView::undo()
{
    // A paste still going in is the step undo would take out.
    const auto jump = followCaret();
    if (!isPasting())
        QPlainTextEdit::undo();
}

void ZoomableTextView::redo()
{
    const auto jump = followCaret();
    if (!isPasting())
        QPlainTextEdit::redo();
}

bool ZoomableTextView::isPasting() const
{
    if (m_fetching)
        return true;
    const auto *note = qobject_cast<const NoteDocument *>(document()->parent());
    return note && note->textDocument() == document() && note->isPasting();
}

void ZoomableTextView::willInsert(QStringView text)
{
    Q_EMIT aboutToInsert(text);
}

bool ZoomableTextView::movePageUnwrapped(const QKeyEvent *event)
{
    // The plain-text edit moves the caret a page one row at a time, finding its column again in
    // every row it passes: for a long line's blocks, a shaping of thousands of characters per row
    // of the page. Unwrapped, a row is a block: the page is worked out as the plain-text edit
    // does (the view starts at the first row not wholly shown, the caret keeps its height on
    // screen), and the column is found once, in the row the caret lands on.
    if (lineWrapMode() != NoWrap)
        return false;
    const bool selecting = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::SelectPreviousPage);
    const bool down = event->matches(QKeySequence::SelectNextPage) || event->matches(QKeySequence::MoveToNextPage);
    if (!down && !selecting && !event->matches(QKeySequence::MoveToPreviousPage))
        return false;
    QTextCursor cursor = textCursor();
    const QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // The rows the page goes over are sized as one row each, which every unwrapped row is, and
    // only the caret's row and the one it lands on are laid out during the key: a page of rows of
    // thousands of emoji, each shaped whole to learn its height, held the window half a second.
    // Finding the caret on screen goes over the rows above it too.
    auto *noteLayout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    std::optional<NoteDocumentLayout::CaretJump> jump;
    if (noteLayout)
        jump.emplace(*noteLayout, cursor.block());
    ensureCursorVisible();
    const auto height = [layout](const QTextBlock &block) {
        return block.isVisible() ? layout->blockBoundingRect(block).height() : 0.0;
    };
    const auto step = [down](const QTextBlock &block) { return down ? block.next() : block.previous(); };
    const bool continuing = cursor.position() == m_pagedTo;
    qreal x = m_pagedX;
    if (!continuing) {
        layout->blockBoundingRect(cursor.block());
        const QTextLine caretRow = cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
        x = caretRow.isValid() ? caretRow.cursorToX(cursor.positionInBlock()) : 0;
    }

    // Heights from the top of the first row shown; on screen, the view's offset is added.
    const qreal viewHeight = viewport()->height();
    const qreal offset = contentOffset().y();
    const QTextBlock first = firstVisibleBlock();
    qreal caretTop = 0;
    for (QTextBlock block = first; block.isValid() && block != cursor.block(); block = block.next())
        caretTop += height(block);
    const qreal caretY = continuing ? m_pagedY : caretTop + offset;
    qreal wantedTop = caretY;
    QTextBlock top = first;
    qreal topAt = 0;
    if (down) {
        while (topAt + height(top) + offset <= viewHeight) {
            if (!top.next().isValid()) {
                // The last row is shown whole: the caret goes to it.
                wantedTop = std::numeric_limits<qreal>::max();
                break;
            }
            topAt += height(top);
            top = top.next();
        }
    } else {
        const qreal pageTop = -offset - viewHeight;
        while (topAt >= pageTop) {
            if (!top.previous().isValid()) {
                if (verticalScrollBar()->value() == 0)
                    wantedTop = std::numeric_limits<qreal>::lowest();
                break;
            }
            top = top.previous();
            topAt -= height(top);
        }
        // A row starting above the page is left out, unless it is the only one.
        if (topAt < pageTop && top.next().isValid() && top.next() != first) {
            topAt += height(top);
            top = top.next();
        }
    }
    if (wantedTop != std::numeric_limits<qreal>::max())
        verticalScrollBar()->setValue(top.firstLineNumber());
    // Where the first row shown now starts, on screen and from the old first row.
    const QTextBlock shown = firstVisibleBlock();
    qreal shownAt = 0;
    if (shown.blockNumber() >= first.blockNumber()) {
        for (QTextBlock block = first; block.isValid() && block != shown; block = block.next())
            shownAt += height(block);
    } else {
        for (QTextBlock block = first; block.isValid() && block != shown;) {
            block = block.previous();
            shownAt -= height(block);
        }
    }
    const qreal toScreen = contentOffset().y() - shownAt;

    // At least one row on, as far as the row at the caret's height.
    QTextBlock block = cursor.block();
    qreal blockTop = caretTop;
    for (QTextBlock next = step(block); next.isValid(); next = step(block)) {
        blockTop += down ? height(block) : -height(next);
        block = next;
        if (!block.isVisible())
            continue;
        if (down ? blockTop + toScreen >= wantedTop : blockTop + toScreen <= wantedTop)
            break;
    }
    if (noteLayout) {
        jump.reset();
        jump.emplace(*noteLayout, block);
    }
    // The row the caret lands on is read for the character at its column, then for the caret's
    // x: each read shaped the whole row again once it had let go of its shapes. It keeps them,
    // and lets go of them as the rows shown do.
    if (!block.layout()->cacheEnabled()) {
        block.layout()->setCacheEnabled(true);
        m_shapedRows.emplace_back(block);
    }
    {
        std::optional<NoteDocumentLayout::LookingUpPoint> lookingUp;
        if (noteLayout)
            lookingUp.emplace(*noteLayout);
        layout->blockBoundingRect(block);
    }
    const QTextLine row = block.layout()->lineCount() > 0 ? block.layout()->lineAt(0) : QTextLine();
    const int column = row.isValid() ? row.xToCursor(x) : 0;
    cursor.setPosition(block.position() + column, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    m_pagedTo = cursor.position();
    m_pagedX = x;
    m_pagedY = caretY;
    return true;
}

bool ZoomableTextView::moveOverCuts(const QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!ContinuationBlocks::continues(block) && !ContinuationBlocks::continues(block.next()))
        return false;
    const auto done = [this](const QTextCursor &moved) {
        // End and Home go to the ends of the whole line, rows of it away with lines unwrapped.
        std::optional<NoteDocumentLayout::CaretJump> jump;
        auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
        if (layout && lineWrapMode() == NoWrap)
            jump.emplace(*layout, moved.block());
        setTextCursor(moved);
        ensureCursorVisible();
        return true;
    };
    const auto deleteTo = [this, &done](QTextCursor &selected) {
        {
            const ContinuationBlocks::SelectionRemoval removal(selected);
            selected.removeSelectedText();
        }
        ContinuationBlocks::cutIfLong(selected.block());
        return done(selected);
    };

    // As the plain-text edit moves by words: visually for the arrows, logically for deleting.
    struct WordKey {
        QKeySequence::StandardKey key;
        QTextCursor::MoveOperation operation;
        QTextCursor::MoveMode mode;
    };
    static constexpr WordKey wordKeys[] = {
            {QKeySequence::MoveToNextWord, QTextCursor::WordRight, QTextCursor::MoveAnchor},
            {QKeySequence::MoveToPreviousWord, QTextCursor::WordLeft, QTextCursor::MoveAnchor},
            {QKeySequence::SelectNextWord, QTextCursor::WordRight, QTextCursor::KeepAnchor},
            {QKeySequence::SelectPreviousWord, QTextCursor::WordLeft, QTextCursor::KeepAnchor},
    };
    for (const WordKey &word : wordKeys) {
        if (event->matches(word.key))
            return ContinuationBlocks::moveByWord(cursor, word.operation, word.mode) && done(cursor);
    }
    const bool deletesWordForward = event->matches(QKeySequence::DeleteEndOfWord);
    if (deletesWordForward || event->matches(QKeySequence::DeleteStartOfWord)) {
        if (cursor.hasSelection())
            return false;
        return ContinuationBlocks::moveByWord(cursor, deletesWordForward ? QTextCursor::NextWord : QTextCursor::PreviousWord,
                                              QTextCursor::KeepAnchor)
                && deleteTo(cursor);
    }
    if (event->matches(QKeySequence::DeleteEndOfLine)) {
        if (cursor.hasSelection())
            return false;
        ContinuationBlocks::moveToLineEnd(cursor, QTextCursor::KeepAnchor);
        // At the line's end the key takes the line end, as in any line.
        return cursor.hasSelection() && deleteTo(cursor);
    }
    if (event->matches(QKeySequence::DeleteCompleteLine)) {
        ContinuationBlocks::moveToLineStart(cursor, QTextCursor::MoveAnchor);
        ContinuationBlocks::moveToLineEnd(cursor, QTextCursor::KeepAnchor);
        return deleteTo(cursor);
    }
    // Wrapped, Home and End go to the ends of the row, as in any wrapped line; unwrapped, a long
    // line's rows are its blocks, and the keys go to the ends of the line.
    if (lineWrapMode() != NoWrap)
        return false;
    if (event->matches(QKeySequence::MoveToStartOfLine) || event->matches(QKeySequence::SelectStartOfLine)) {
        ContinuationBlocks::moveToLineStart(
                cursor, event->matches(QKeySequence::SelectStartOfLine) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        return done(cursor);
    }
    if (event->matches(QKeySequence::MoveToEndOfLine) || event->matches(QKeySequence::SelectEndOfLine)) {
        ContinuationBlocks::moveToLineEnd(
                cursor, event->matches(QKeySequence::SelectEndOfLine) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        return done(cursor);
    }
    return false;
}

void ZoomableTextView::mousePressEvent(QMouseEvent *event)
{
    const bool tripleClick = event->button() == Qt::LeftButton && m_lastDoubleClick.isValid()
            && m_lastDoubleClick.elapsed() < QApplication::doubleClickInterval()
            && (event->position().toPoint() - m_lastDoubleClickAt).manhattanLength() < QApplication::startDragDistance();
    m_lastDoubleClick.invalidate();
    m_tripleClickLine.reset();
    QPlainTextEdit::mousePressEvent(event);
    if (!tripleClick)
        return;
    // The plain-text edit selects the block clicked, with its line end: here the whole line.
    const QTextBlock first = ContinuationBlocks::lineStart(textCursor().block());
    const QTextBlock last = ContinuationBlocks::lineEnd(textCursor().block());
    const int end = std::min(last.position() + last.length(), document()->characterCount() - 1);
    m_tripleClickLine = std::pair{first.position(), end};
    selectWholeLines();
}

void ZoomableTextView::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    if (m_tripleClickLine && (event->buttons() & Qt::LeftButton))
        selectWholeLines();
}

void ZoomableTextView::selectWholeLines()
{
    const auto [lineFrom, lineTo] = *m_tripleClickLine;
    QTextCursor cursor = textCursor();
    const int at = cursor.position();
    const QTextBlock block = document()->findBlock(at);
    if (at < lineFrom) {
        cursor.setPosition(lineTo);
        cursor.setPosition(ContinuationBlocks::lineStart(block).position(), QTextCursor::KeepAnchor);
    } else {
        const QTextBlock last = ContinuationBlocks::lineEnd(block);
        const int end = std::max(lineTo, std::min(last.position() + last.length(), document()->characterCount() - 1));
        cursor.setPosition(lineFrom);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    }
    setTextCursorInPlace(cursor);
}

void ZoomableTextView::setTextCursorInPlace(const QTextCursor &cursor)
{
    // A click selects without scrolling: the plain-text edit knows a triple click by where the
    // double click was in the text, and a scroll between the two would make it a plain click.
    const QTextCursor current = textCursor();
    if (cursor.anchor() == current.anchor() && cursor.position() == current.position())
        return;
    const int across = horizontalScrollBar()->value();
    const int down = verticalScrollBar()->value();
    std::optional<NoteDocumentLayout::PointFound> found;
    // Wrapped, Qt lays out the blocks it passes through to see whether the caret is shown, and
    // the selection's far end to repaint it: after a triple click on a long line, blocks of
    // thousands of characters at its end, each tens of rows, 8-12 ms each. Blocks other than the
    // caret's count as one row meanwhile, as the view does not scroll for it.
    std::optional<NoteDocumentLayout::CaretJump> jump;
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout())) {
        found.emplace(*layout);
        if (lineWrapMode() != NoWrap)
            jump.emplace(*layout, cursor.block(), NoteDocumentLayout::CaretJump::Scrolled());
    }
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(across);
    verticalScrollBar()->setValue(down);
}

void ZoomableTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int at = cursorForPosition(event->position().toPoint()).position();
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_lastDoubleClick.start();
    m_lastDoubleClickAt = event->position().toPoint();
    // The plain-text edit selects the word as far as the block goes: here as far as the word does.
    QTextCursor cursor = textCursor();
    if (ContinuationBlocks::selectWordAt(cursor, at))
        setTextCursorInPlace(cursor);
}

void ZoomableTextView::resizeEvent(QResizeEvent *event)
{
    // The event is the viewport's: a scroll bar appearing narrows it too.
    auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
    const bool widthChanged = event->oldSize().width() != event->size().width();
    std::optional<NoteDocumentLayout::RowSizing> sizing;
    if (layout)
        sizing.emplace(*layout);
    if (layout && widthChanged) {
        // The plain-text edit would give the layout the new width, which goes through every block
        // of the document; the layout takes it going through those laid out only, and the edit
        // sizes its scroll range.
        layout->setViewWidth(event->size().width());
        QResizeEvent heightOnly(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&heightOnly);
    } else {
        QPlainTextEdit::resizeEvent(event);
    }
    placeCutMarks();
}

void ZoomableTextView::showEvent(QShowEvent *event)
{
    // The plain-text edit sizes its scroll range once shown.
    std::optional<NoteDocumentLayout::RowSizing> sizing;
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout()))
        sizing.emplace(*layout);
    QPlainTextEdit::showEvent(event);
}

void ZoomableTextView::placeCutMarks()
{
    const QRect area = viewport()->geometry();
    m_cutMarksLeft->setGeometry(area.left() - horizontalInset, area.top(), horizontalInset, area.height());
    m_cutMarksRight->setGeometry(area.right() + 1, area.top(), horizontalInset, area.height());
}

bool ZoomableTextView::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application while keys are kept in order (watchKeysFirst()). A window
    // gets the windowing system's clicks and keys before the widgets it hands them to.
    if (watched->isWindowType() && keepsInOrder() && keepsForWindow(static_cast<QWindow *>(watched), event)) {
        // Most bursts go in within the click's share of the wait: it then acts at once, after them.
        if (m_heldThroughWindow == 0) {
            playHeldKeys(clickShare);
            if (!keepsInOrder())
                return QPlainTextEdit::eventFilter(watched, event);
        }
        m_heldKeys.push_back({std::unique_ptr<QEvent>(event->clone()), static_cast<QWindow *>(watched), true});
        ++m_heldThroughWindow;
        event->accept();
        return true;
    }
    // Behind a click kept from its window no shortcut acts, wherever the focus is: its key waits
    // in the window's turn.
    const bool keyForTheView = watched == this || (m_heldThroughWindow > 0 && event->type() == QEvent::ShortcutOverride);
    if (keyForTheView && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && keepsInOrder()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The quit plays the keys kept before it saves; not those meant for where a click kept
        // sends them, which the quit waits behind.
        if (!isModifierAlone(key) && (m_heldThroughWindow > 0 || !key->matches(QKeySequence::Quit))) {
            if (event->type() == QEvent::KeyPress)
                keepBehind(event);
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::Paint && (watched == m_cutMarksLeft || watched == m_cutMarksRight)) {
        paintCutMarks(static_cast<QWidget *>(watched));
        return true;
    }
    if (watched == m_textControl && event->type() == QEvent::Timer) {
        // The caret's blink repaints the caret's rectangle, which Qt finds by going over the rows
        // from the first shown down to the caret's, laying out each without a layout: after a
        // zoom, rows of emoji the paints had not reached yet were shaped whole in one blink,
        // 150 ms for a screenful. They are sized as one row each for the blink, which every
        // unwrapped row is; the paints lay them out, a share of a turn at a time.
        auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout());
        if (layout && lineWrapMode() == NoWrap) {
            const NoteDocumentLayout::CaretJump blink(*layout, textCursor().block());
            watched->event(event);
            return true;
        }
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

bool ZoomableTextView::keepsForWindow(QWindow *window, const QEvent *event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The view keeps its own clicks (viewportEvent()); an open menu takes every click.
        return m_heldThroughWindow > 0
                || (!QApplication::activePopupWidget()
                    && isOutsideView(window, static_cast<const QMouseEvent *>(event)->position()));
    case QEvent::MouseMove:
        return m_heldThroughWindow > 0 && static_cast<const QMouseEvent *>(event)->buttons() != Qt::NoButton;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return m_heldThroughWindow > 0;
    default:
        return false;
    }
}

bool ZoomableTextView::isOutsideView(QWindow *window, QPointF point) const
{
    QWidget *top = this->window()->windowHandle() == window ? this->window() : nullptr;
    if (!top) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto found = std::ranges::find_if(windows, [window](QWidget *w) { return w->windowHandle() == window; });
        if (found == windows.cend())
            return false;
        top = *found;
    }
    QWidget *target = top->childAt(point.toPoint());
    if (!target)
        target = top;
    return target != this && !isAncestorOf(target);
}

bool ZoomableTextView::playsWhileSaving(const HeldEvent &held)
{
    const QEvent *event = held.event.get();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || mouse->modifiers() != Qt::NoModifier)
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto top = std::ranges::find_if(windows, [&held](QWidget *w) { return w->windowHandle() == held.window; });
        QWidget *target = top == windows.cend() ? nullptr : (*top)->childAt(mouse->position().toPoint());
        if (!target)
            return false;
        // A note picked in a list, a place to type.
        return qobject_cast<QAbstractItemView *>(target->parentWidget()) || qobject_cast<QLineEdit *>(target)
                || qobject_cast<ZoomableTextView *>(target->parentWidget());
    }
    case QEvent::MouseMove:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Typing into a note's text.
        return !(static_cast<const QKeyEvent *>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                && qobject_cast<ZoomableTextView *>(held.window->focusObject());
    default:
        return false;
    }
}

void ZoomableTextView::playThroughWindowWhileSaving()
{
    std::vector<QPointer<ZoomableTextView>> typedInto;
    while (!m_heldKeys.empty() && m_heldKeys.front().throughWindow) {
        HeldEvent &held = m_heldKeys.front();
        if (held.window && !playsWhileSaving(held))
            break;
        const HeldEvent played = std::move(held);
        m_heldKeys.pop_front();
        --m_heldThroughWindow;
        const QScopedValueRollback playing(m_playingHeldKey, true);
        // A move with a button held would start a drag, which waits for the user.
        if (played.window && played.event->type() != QEvent::MouseMove)
            QCoreApplication::sendEvent(played.window, played.event.get());
        if (QApplication::focusWidget() != this)
            m_heldKeysFollowFocus = true;
        if (played.window && played.event->type() == QEvent::KeyPress) {
            auto *to = qobject_cast<ZoomableTextView *>(played.window->focusObject());
            if (to && to != this && std::ranges::none_of(typedInto, [to](const auto &view) { return view == to; }))
                typedInto.emplace_back(to);
        }
    }
    // The editors those keys went to may have kept them, the turn having had its share.
    for (const QPointer<ZoomableTextView> &view : typedInto) {
        if (view && view->isHoldingKeys())
            view->playHeldKeysNow();
    }
}

void ZoomableTextView::playThroughWindow(QWindow *window, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        QObject *focus = window->focusObject();
        if (qt_sendShortcutOverrideEvent(focus ? focus : window, key->timestamp(), key->key(), key->modifiers(),
                                         key->text(), key->isAutoRepeat(), key->count()))
            return;
    }
    QCoreApplication::sendEvent(window, event);
}

void ZoomableTextView::paintCutMarks(QWidget *marks)
{
    const CutSide side = static_cast<CutMarks *>(marks)->side;
    // The rows are laid out by the view's paint, a share of a turn at a time: those it has not
    // reached yet get their marks once it has. This paint lays none out: a row of tab-separated
    // fields took tens of milliseconds, on top of the view's paint in the same turn.
    std::optional<NoteDocumentLayout::Painting> painting;
    if (auto *layout = qobject_cast<NoteDocumentLayout *>(document()->documentLayout()))
        painting.emplace(*layout, NoteDocumentLayout::noRowsLaidOut);
    QPainter painter(marks);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF offset = contentOffset();
    // The visible rows only: the marks cost what the screen shows, whatever the line's length.
    // A row is looked at only once the one above ends on screen, as the view's paint does: the
    // size of the row below the screen, which no paint of the view lays out, took it for a row
    // still to come, and the marks painted again every turn for good.
    qreal nextTop = -std::numeric_limits<qreal>::infinity();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && nextTop <= marks->height(); block = block.next()) {
        const QRectF geometry = blockBoundingGeometry(block).translated(offset);
        if (geometry.top() > marks->height())
            break;
        nextTop = geometry.bottom();
        const bool marked = side == CutSide::continues ? ContinuationBlocks::continues(block)
                                                       : ContinuationBlocks::continues(block.next());
        const QTextLayout *layout = block.layout();
        if (!marked || !block.isVisible() || !layout || layout->lineCount() == 0)
            continue;
        const QTextLine line = layout->lineAt(side == CutSide::continues ? 0 : layout->lineCount() - 1);
        drawCutMark(painter, QRectF(0, geometry.top() + line.y(), marks->width(), line.height()), side);
    }
    if (painting && painting->cutShort())
        QTimer::singleShot(0, marks, qOverload<>(&QWidget::update));
}
