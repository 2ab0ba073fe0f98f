/*
 * This test plays random edits through PatchedTextCursor and checks them against PlainCursor,
 * which applies the same keys to a plain QString. Each step builds a new cursor over the unchanged
 * kept NoteText and the pieces left by the previous step, then applies one of five edits or moves.
 * Position, anchor and the text NoteTextPatch rebuilds must all equal the reference's. There are
 * two base texts: one all ASCII, and one with a line separator and a surrogate pair.
 */
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "Model/PatchedTextCursor.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The same keys on a plain string: the reference the cursor's text must match.
struct PlainCursor
{
    QString text;
    qsizetype anchor = 0;
    qsizetype position = 0;

    // Removes the span between anchor and position and collapses both onto its start, as typing
    // over a selection does.
    void removeSelection()
    {
        const qsizetype start = std::min(anchor, position);
        text.remove(start, std::max(anchor, position) - start);
        anchor = position = start;
    }
};

} // namespace

// Edits anywhere, one after the other, over a text already edited in places (as the keys played
// into the part arrived leave it): the text told by the pieces is the plain string's, in a text
// kept one byte per character and in one kept in UTF-16, whose search for a line end also meets
// a line separator.
TEST(PatchedTextCursorTest, EditsAsThePlainTextWouldBeEdited)
{
    for (const QString &base : {QStringLiteral("prima riga\nuna riga lunga, con virgole\n\nfine"),
                                QStringLiteral("riga \u2028 con separatore\ne 😀 un'altra\nfine")}) {
        SCOPED_TRACE(base.toStdString());
        // A fixed seed gives the same sequence of edits each run, so a failure repeats.
        QRandomGenerator random(27);
        for (int run = 0; run < 200; ++run) {
            const NoteText kept = NoteText::fromDocumentText(base, NoteDocument::LineEnding::lf);
            QList<NoteTextPatch::Piece> pieces = {{3, 6, QStringLiteral("XY")}};
            PlainCursor plain{base.first(3) + QStringLiteral("XY") + base.sliced(6)};
            for (int step = 0; step < 12; ++step) {
                const qsizetype length = plain.text.size();
                plain.anchor = random.bounded(length + 1);
                // In one step out of four the selection is empty.
                plain.position = random.bounded(4) == 0 ? plain.anchor : random.bounded(length + 1);
                PatchedTextCursor cursor(kept, pieces, plain.anchor, plain.position);
                switch (random.bounded(5)) {
                case 0:
                    cursor.insert(u"ab\n");
                    plain.removeSelection();
                    plain.text.insert(plain.position, QStringLiteral("ab\n"));
                    // After an insertion the cursor sits just past the 3 inserted characters, with
                    // no selection.
                    plain.anchor = plain.position += 3;
                    break;
                case 1:
                    cursor.deletePrevious();
                    if (plain.anchor != plain.position) {
                        plain.removeSelection();
                    } else if (plain.position > 0) {
                        const qsizetype at = plain.position;
                        // Backspace over an emoji removes both of its UTF-16 units.
                        const qsizetype before = at > 1 && plain.text.at(at - 1).isLowSurrogate()
                                        && plain.text.at(at - 2).isHighSurrogate()
                                ? 2
                                : 1;
                        plain.text.remove(plain.position - before, before);
                        plain.anchor = plain.position -= before;
                    }
                    break;
                case 2: {
                    const bool atLineEnd = plain.position < length && plain.text.at(plain.position) == u'\n';
                    // Expected to return true with a selection, at the end of the text, or just
                    // before a '\n'; at the end of the text nothing is removed, and within a line
                    // it returns false and leaves the text as it is.
                    const bool deletes = plain.anchor != plain.position || plain.position == length || atLineEnd;
                    ASSERT_EQ(cursor.deleteNext(), deletes);
                    if (plain.anchor != plain.position)
                        plain.removeSelection();
                    else if (atLineEnd)
                        plain.text.remove(plain.position, 1);
                    break;
                }
                case 3: {
                    const bool select = random.bounded(2) == 0;
                    const qsizetype lineEnd = plain.text.indexOf(u'\n', plain.position);
                    const qsizetype separator = plain.text.indexOf(QChar::LineSeparator, plain.position);
                    // A line separator ahead of the next '\n' makes the move return false.
                    const bool stopsAtSeparator = separator >= 0 && (lineEnd < 0 || separator < lineEnd);
                    ASSERT_EQ(cursor.move(PatchedTextCursor::Move::lineEnd, select), !stopsAtSeparator);
                    // Skips the checks and keeps the previous pieces, so the next step starts from
                    // the same text.
                    if (stopsAtSeparator)
                        continue;
                    plain.position = lineEnd < 0 ? length : lineEnd;
                    if (!select)
                        plain.anchor = plain.position;
                    break;
                }
                default:
                    cursor.move(PatchedTextCursor::Move::textEnd, true);
                    cursor.insert(u"z");
                    // Selects from the anchor to the end of the text, which the 'z' then replaces.
                    plain.position = length;
                    plain.removeSelection();
                    plain.text.append(u'z');
                    plain.anchor = plain.position = plain.text.size();
                    break;
                }
                ASSERT_EQ(cursor.position(), plain.position);
                ASSERT_EQ(cursor.anchor(), plain.anchor);
                // The next step's cursor starts from these pieces over the same kept text.
                pieces = cursor.pieces();
                ASSERT_EQ(NoteTextPatch(kept, pieces, NoteDocument::LineEnding::lf).documentText(), plain.text);
            }
        }
    }
}
