#pragma once

// How a note's text document holds a long line: as several blocks of a bounded length, every
// block after the first marked as a continuation of the line (a property of its block format,
// so that undo and redo bring the mark back with the block). Qt lays out and shapes a block
// whole on every change of it, and a line of megabytes (minified JSON, a log) cost seconds per
// keystroke; a block of a few thousand characters costs well under a millisecond.
//
// The separators between continuation blocks are no characters of the note: this class maps
// positions between the document (which counts them) and the text (which does not), reads the
// text and stretches of it without them, and puts text in so that long lines are cut into
// continuations and real line ends never inherit the mark (Qt gives a new block the format of
// the block it was split from). What moves the caret or edits at a cut is the view's business.
//
// Every cut stands between two grapheme clusters, as Qt shapes each block on its own: an edit
// that leaves a cut inside a cluster (a combining mark typed right after a cut, a joiner or a
// flag's second half pasted there, a deletion that brings a letter and its mark together) moves
// the cut to the nearest boundary in the same undo step. Only the cuts of the blocks the edit
// touched are looked at, and those after them while a cluster or a run of flags may carry on.
//
// The mapping is a sorted list of the separators' positions, and only when the document ever had
// a continuation. A change the document describes (its position, what it removed and added) moves
// the list's entries after it and reads again only the blocks it touched: a long step's replay
// changes a few dozen blocks of many thousands at each step. Whatever the list cannot be sure of
// (a change nobody described, one read halfway through an edit, figures that do not add up) makes
// it again from every block when next read.

#include "SplicedText.h"

#include "QuilloryCore/Text/TextRange.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <QTextCursor>
#include <QTextFormat>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextDocument;

class ContinuationBlocks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContinuationBlocks)

public:
    // A block is cut near this length, after a space or a comma where the last quarter of it
    // has one, else after a whole character.
    static constexpr qsizetype chunkLength = 4096;
    // Edits may let a block grow to three times the cut length before it is cut again.
    static constexpr qsizetype longestBlock = 3 * chunkLength;
    // A grapheme cluster longer than this is cut into pieces of this length, its first piece
    // starting a block: shaping places every mark of a cluster against the ones before it, in
    // time growing with the square of the cluster (in a line of combining marks cut into blocks
    // of 4,096, a key typed spent about 180 ms shaping its block, a few times over), and a
    // cluster of hundreds of marks draws as nothing readable, cut or not. Edits may let a block
    // hold a cluster of three times this before it is cut again. Real text (accents, emoji
    // sequences, the stacked marks of some scripts) stays far below it.
    static constexpr qsizetype longestCluster = 256;
    // The length blocks are cut near: chunkLength, unless a test asked for another (a fuzz
    // target makes many cuts out of short inputs with a few units). At least 2.
    static qsizetype cutLength();
    static void setCutLengthForTesting(qsizetype length);
    // The block-format property that marks a continuation.
    static constexpr int continuationProperty = QTextFormat::UserProperty + 0x2a;

    // The mapping of a document, made on first use and kept as the document's child.
    static ContinuationBlocks &of(QTextDocument *document);

    static bool continues(const QTextBlock &block);
    static QTextBlockFormat blockFormat(const QTextBlockFormat &base, bool continuation);

    // Length of the text: the document's characters less the separators between continuations.
    qsizetype textLength();
    qsizetype toText(qsizetype documentPosition);
    // A text position where a line is cut stands for two document positions: the end of one
    // block and the start of its continuation. atBlockStart picks the second.
    qsizetype toDocument(qsizetype textPosition, bool atBlockStart = true);
    TextRange toText(TextRange documentRange);
    // A range's start at its block's start, its end at its block's end, so that a range of the
    // text inside one block stays inside it.
    TextRange toDocument(TextRange textRange);
    bool hasContinuations();

    // The whole text, with "\n" between lines.
    QString text();
    // How many times any document's whole text was read so (for tests: of a 32 MiB note such a
    // read holds the window for a second).
    static quint64 wholeReads();
    // The text between two document positions.
    QString text(qsizetype documentFrom, qsizetype documentTo);
    // How many units of any document's text were read so, stretches included (for tests: a save
    // after a paste of megabytes read them all back).
    static quint64 unitsRead();
    // How many times any document's list of separators was made from every block (for tests: a
    // replay that made it at each of its steps spent a millisecond a step on a note of 64 MiB).
    static quint64 wholeWalks();

    // Held around anything that may remove a selection (typing over it, deleting, cutting): a
    // selection from the start of a block to within a later one leaves the later block, with
    // its format, so a line whose start was selected would become a continuation of the line
    // before it and lose its line end. On release the block where the selection started gets
    // back the mark it had.
    class SelectionRemoval final
    {
    public:
        explicit SelectionRemoval(const QTextCursor &cursor);
        ~SelectionRemoval();
        Q_DISABLE_COPY_MOVE(SelectionRemoval)

    private:
        QTextDocument *m_document = nullptr;
        int m_start = -1;
        bool m_continues = false;
    };

    // Inserts text (lines ended by "\n") at the cursor, replacing its selection: long lines go in
    // as continuations, and each line end as a block that continues nothing.
    static void insertText(QTextCursor &cursor, QStringView text);
    // The same for a paste, whose text the caller holds: while it goes in, whoever follows the
    // document's changes may take it as the text of the change (pastedText()) instead of reading
    // megabytes back out of the document.
    //
    // A long paste goes in a slice at a time (see NoteDocument::paste()): each slice joins the
    // step of the one before it in the undo history, and one that ends inside a line (see
    // sliceEnd()) is followed by a cut, the line going on in the next slice's first block.
    struct Slice
    {
        bool joinsPrevious = false;
        bool lineGoesOn = false;
    };
    // The part of the paste a slice puts in is told as a stretch of the paste's string, which
    // the tracking of edits shares: copied slice by slice, a paste of 32 MiB was held twice.
    static void insertPasted(QTextCursor &cursor, const QString &paste, TextRange part, Slice slice);
    static void insertPasted(QTextCursor &cursor, const QString &text)
    {
        insertPasted(cursor, text, {0, text.size()}, Slice());
    }
    // Where a slice of text that starts at from (a character's start) should end to hold about
    // length units: after the last line end within them (a CRLF pair kept whole), else, in a line
    // going on beyond them, at the last cut insertText() makes within them, which lineGoesOn
    // tells; the text's end when the rest is no longer.
    static qsizetype sliceEnd(QStringView text, qsizetype from, qsizetype length, bool &lineGoesOn);
    // The text going in through insertPasted(), as the document's text reads it back, and where:
    // the text's position it goes in at and how much of the text the selection it replaces held.
    // None outside that call, or when the text does not read back as itself (a CR, a paragraph
    // separator or a frame mark becomes a line end, and the document's stand-ins are taken for
    // the characters they stand for).
    struct PastedText
    {
        SplicedText text;
        qsizetype position = 0;
        qsizetype replaced = 0;
    };
    const std::optional<PastedText> &pastedText() const { return m_pasted; }
    // Starts a block at the cursor that continues the line before it.
    static void continueLine(QTextCursor &cursor);
    // The first and the last block of the line that block belongs to.
    static QTextBlock lineStart(const QTextBlock &block);
    static QTextBlock lineEnd(const QTextBlock &block);
    // Moves the cursor to the start or the end of its whole line.
    static void moveToLineStart(QTextCursor &cursor, QTextCursor::MoveMode mode);
    static void moveToLineEnd(QTextCursor &cursor, QTextCursor::MoveMode mode);
    // Moves the cursor by a word (QTextCursor::WordLeft or WordRight, as the editor's keys do)
    // as it would move in the line uncut; false, and nothing moved, when the cursor's line has
    // no cut or the move leaves the line (the document's own move does that).
    static bool moveByWord(QTextCursor &cursor, QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode);
    // Selects the word at a document position as it stands in the line uncut; false when the
    // line has no cut.
    static bool selectWordAt(QTextCursor &cursor, qsizetype documentPosition);
    // After an edit that ended in block: moves the cuts at its ends to grapheme boundaries where
    // the edit left them inside a cluster, and cuts block into continuations when the edit let it
    // grow beyond cutLength() × 3. One step with the edit before it in the undo history. True
    // when it cut. Nothing when no edit came since the last call, since the text was put in, or
    // after the last undo (the document can redo): a key that only moves the caret edits nothing.
    static bool cutIfLong(const QTextBlock &block);
    // Where to cut a line that starts (at a character's start) at from, to end near from +
    // cutLength(); the line's length when it is shorter.
    static qsizetype cutPosition(QStringView line, qsizetype from);

private:
    explicit ContinuationBlocks(QTextDocument *document);
    // Moves every cut of the blocks from the one holding document position from to the one
    // holding to, those two blocks' outer cuts included, to a grapheme boundary (see mendCut()).
    // Goes on past them only while a cut's context may reach across a whole block (a run of
    // flags pairs from its start), and then no further than a few blocks.
    static void mendCuts(QTextDocument *document, int from, int to);
    class Mending;
    // Mends the cut at block's start (block continues the one before it): gives the block the
    // cut ends now, so that the next cut to look at is the one after it.
    static QTextBlock mendCut(Mending &mending, const QTextBlock &block);
    // Cuts a block longer than cutLength() × 3 into continuations, from its start.
    static bool cutLongBlock(const QTextBlock &block);
    void refresh();
    // The document's change from position, of removed characters replaced by added ones, as it
    // tells it once its edit ends.
    void followChange(int position, int removed, int added);
    // The separators before the continuations that start from document position first to last.
    std::vector<qsizetype> separatorsBetween(qsizetype first, qsizetype last) const;
    // Which of the document's formats mark a continuation, by index.
    std::vector<bool> continuationFormats() const;
    // The document's characters between two positions as stored, without the cuts.
    QString storedText(qsizetype documentFrom, qsizetype documentTo);
    // Runs a cursor operation on a copy of the text around a document position, in one block
    // as if its line had no cut, and gives where the copy's anchor and position end, as text
    // positions; none when the position's line has no cut.
    std::optional<std::pair<qsizetype, qsizetype>> runOnUncutLine(
            qsizetype documentPosition, const std::function<void(QTextCursor &)> &operation);

    // What the list of separators was made for: any change of the text moves one of these (the
    // revision stays while undo is off, the counts do not).
    struct State {
        int revision = -1;
        int characters = -1;
        int blocks = -1;
        bool operator==(const State &) const = default;
    };

    State state() const;

    QTextDocument *m_document;
    // What the list was made for.
    State m_state;
    // What the document held when it last told a change: a list made for this can follow the
    // next change told, when no other edit ended between the two. None until the first, which
    // may come from an edit begun before this object was made.
    State m_toldState;
    // Edits that ended so far, and how many had when the document last told a change: it tells
    // no change made while it tells another (an edit by one of its listeners), nor any at all
    // without a layout, and such an edit ends all the same.
    quint64 m_editsEnded = 0;
    quint64 m_editsEndedWhenTold = 0;
    // Document positions of the separators that end a block continued by the next one.
    std::vector<qsizetype> m_separators;
    bool m_stale = true;
    std::optional<PastedText> m_pasted;
    // The document's changes so far, and how many there had been when cutIfLong() last looked at
    // the cuts.
    quint64 m_changes = 0;
    std::optional<quint64> m_changesLookedAt;
};
