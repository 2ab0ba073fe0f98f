#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "tests/support/FakePlatform.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <gtest/gtest.h>

// A long line is held as blocks of a bounded length; the text, its positions and what a save
// writes know nothing of the cuts.

namespace {

constexpr qsizetype chunk = ContinuationBlocks::chunkLength;

QString repeated(QStringView piece, qsizetype length)
{
    QString text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text += piece;
    return text;
}

// The document positions where blocks start, after the first.
QList<qsizetype> blockStarts(QTextDocument *document)
{
    QList<qsizetype> starts;
    for (QTextBlock block = document->firstBlock().next(); block.isValid(); block = block.next())
        starts.append(block.position());
    return starts;
}

struct CutCase
{
    const char *name;
    QString line;
};

} // namespace

class ContinuationBlocksTest : public ::testing::Test
{
protected:
    FakePlatform platform;
    NoteDocument::LayoutFactory layout = [this](QTextDocument *d) { return platform.makePlainTextLayout(d); };
};

TEST_F(ContinuationBlocksTest, PositionsMapBetweenTheTextAndTheBlocksOfItsLongLine)
{
    // "a" × 10,000 has no space or comma: cut at every chunk. Then a short line.
    const QString text = QString(10'000, u'a') + QStringLiteral("\nfine");
    NoteDocument document(text, layout);
    QTextDocument *blocks = document.textDocument();
    ContinuationBlocks &cuts = ContinuationBlocks::of(blocks);
    ASSERT_EQ(blockStarts(blocks), (QList<qsizetype>{chunk + 1, 2 * chunk + 2, 10'000 + 3}));
    EXPECT_EQ(document.text(), text);
    EXPECT_EQ(document.length(), text.size());

    struct Row {
        qsizetype text;
        qsizetype documentAtStart;
        qsizetype documentAtEnd;
    };
    const Row rows[] = {
            {0, 0, 0},
            {chunk - 1, chunk - 1, chunk - 1},
            {chunk, chunk + 1, chunk},                 // the first cut: two places in the document
            {chunk + 1, chunk + 2, chunk + 2},
            {2 * chunk, 2 * chunk + 2, 2 * chunk + 1}, // the second cut
            {10'000, 10'002, 10'002},                  // the real line end is a character
            {10'001, 10'003, 10'003},
            {text.size(), text.size() + 2, text.size() + 2},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(cuts.toDocument(row.text, true), row.documentAtStart) << row.text;
        EXPECT_EQ(cuts.toDocument(row.text, false), row.documentAtEnd) << row.text;
        EXPECT_EQ(cuts.toText(row.documentAtStart), row.text) << row.text;
        EXPECT_EQ(cuts.toText(row.documentAtEnd), row.text) << row.text;
    }
    // A stretch over a cut reads as the text has it.
    EXPECT_EQ(cuts.text(chunk - 2, chunk + 3), QStringLiteral("aaaa"));
    EXPECT_EQ(cuts.toDocument(TextRange{chunk - 2, 4}), (TextRange{chunk - 2, 5}));
}

TEST_F(ContinuationBlocksTest, EveryBlockIsBoundedAndNoCutSplitsACharacter)
{
    const QString flags = QStringLiteral("🇮🇹🇫🇷🇩🇪");
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const CutCase cases[] = {
            {"minified JSON", repeated(u"{\"a\":1,\"b\":[true,null]},", 50'000)},
            {"no space or comma", QString(50'000, u'x')},
            {"emoji and flags", repeated(QString(flags + family + QStringLiteral("é😀")), 50'000)},
            {"an odd flag first", QStringLiteral("🇮") + repeated(flags, 50'000)},
            {"combining marks only", QString(50'000, QChar(0x0301))},
            {"right to left", repeated(u"مرحبا بالعالم، ", 50'000)},
            {"tabs", repeated(u"\tvalore", 50'000)},
    };
    for (const CutCase &c : cases) {
        NoteDocument document(c.line, layout);
        EXPECT_EQ(document.text(), c.line) << c.name;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, c.line);
        const bool oneCluster = c.line.front().isMark();
        ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
        for (QTextBlock block = document.textDocument()->firstBlock(); block.isValid(); block = block.next()) {
            EXPECT_LE(block.length() - 1, chunk) << c.name;
            if (!block.previous().isValid())
                continue;
            EXPECT_TRUE(ContinuationBlocks::continues(block)) << c.name;
            const qsizetype at = cuts.toText(block.position());
            EXPECT_FALSE(c.line[at].isLowSurrogate()) << c.name << " at " << at;
            graphemes.setPosition(int(at));
            if (!oneCluster) {
                EXPECT_TRUE(graphemes.isAtBoundary()) << c.name << " at " << at;
            }
        }
    }
}

TEST_F(ContinuationBlocksTest, ALongLineIsCutAfterASpaceOrACommaWhereItHasOne)
{
    const QString line = repeated(u"parola, altra ", 20'000);
    NoteDocument document(line, layout);
    for (QTextBlock block = document.textDocument()->firstBlock(); block.next().isValid(); block = block.next()) {
        const QString text = block.text();
        EXPECT_TRUE(text.endsWith(u' ') || text.endsWith(u',')) << text.right(10).toStdString();
        EXPECT_GE(text.size(), chunk * 3 / 4);
    }
}

namespace {

// The cut chosen by asking the grapheme finder about every boundary in the stretch (as the
// cutting did before it learnt to tell plain boundaries without it).
qsizetype finderCutPosition(QStringView line, qsizetype from)
{
    const qsizetype length = ContinuationBlocks::cutLength();
    if (line.size() - from <= length)
        return line.size();
    const QStringView window = line.sliced(from, std::min<qsizetype>(line.size() - from, length + 64));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
    qsizetype lastBoundary = -1;
    qsizetype lastPreferred = -1;
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at <= length; at = finder.toNextBoundary()) {
        if (at == window.size() && from + at < line.size())
            break;
        // The finder's word is not taken inside a pair, nor before a mark or a joiner (it gives
        // such boundaries after some scripts).
        if (window[at - 1].isHighSurrogate() && window[at].isLowSurrogate())
            continue;
        const char32_t after = window[at].isHighSurrogate() && at + 1 < window.size() && window[at + 1].isLowSurrogate()
                ? QChar::surrogateToUcs4(window[at], window[at + 1])
                : window[at].unicode();
        if (QChar::isMark(after) || after == 0x200C || after == 0x200D)
            continue;
        lastBoundary = at;
        if (at >= length * 3 / 4 && (window[at - 1] == u' ' || window[at - 1] == u','))
            lastPreferred = at;
    }
    if (lastPreferred > 0)
        return from + lastPreferred;
    if (lastBoundary > 0)
        return from + lastBoundary;
    qsizetype cut = from + length;
    if (line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate())
        --cut;
    return cut;
}

} // namespace

TEST_F(ContinuationBlocksTest, CutsAreTheGraphemeFindersOwn)
{
    // Mostly plain text, with every kind of character the grapheme rules join on or break
    // around: CR LF, a soft hyphen, ©, combining marks, a joiner, a variation selector, an emoji,
    // regional indicators, Hangul jamo, a prefix and spacing marks.
    const QStringList rare = {
            QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\u00AD"),
            QStringLiteral("\u00A9"), QStringLiteral("\u00E9"), QStringLiteral("\u0301"), QStringLiteral("\u036F"),
            QStringLiteral("\u200D"), QStringLiteral("\uFE0F"), QStringLiteral("😀"), QStringLiteral("🇮"),
            QStringLiteral("\u1100"), QStringLiteral("\u1161"), QStringLiteral("\u0600"), QStringLiteral("\u0903"),
            QStringLiteral("\u0E33"), QStringLiteral("\t"), QStringLiteral("\u02FF"),
    };
    const QString plain = QStringLiteral("aaaaaaaaaa  ,,Zz9");
    QRandomGenerator random(27);
    const auto line = [&](qsizetype length) {
        QString text;
        while (text.size() < length) {
            if (random.bounded(8) == 0)
                text += rare[random.bounded(int(rare.size()))];
            else
                text += plain[random.bounded(int(plain.size()))];
        }
        return text;
    };
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    for (const qsizetype cutLength : {2, 3, 8, 16, 0}) {
        ContinuationBlocks::setCutLengthForTesting(cutLength);
        const qsizetype length = ContinuationBlocks::cutLength();
        for (int round = 0; round < (cutLength ? 300 : 3); ++round) {
            const QString text = line(length * 6);
            for (qsizetype from = 0; from + length < text.size(); ++from) {
                if (text[from].isLowSurrogate())
                    continue;
                ASSERT_EQ(ContinuationBlocks::cutPosition(text, from), finderCutPosition(text, from))
                        << "cut length " << length << " from " << from << " in " << text.toStdString();
            }
        }
    }
}

// A cluster longer than longestCluster (thousands of stacked marks) is cut into pieces, its first
// piece starting a block; shorter clusters are never cut.
TEST_F(ContinuationBlocksTest, ALongClusterIsCutIntoPiecesOfItsOwn)
{
    constexpr qsizetype longest = ContinuationBlocks::longestCluster;
    const QString mark = QStringLiteral("\u0301");
    const QString astralMark = QStringLiteral("\U0001D167"); // two units
    const QString plain = repeated(u"parola, ", 8000);
    struct Row {
        const char *name;
        QString line;
        qsizetype from;
        qsizetype cut;
    };
    const Row rows[] = {
            {"marks alone", mark.repeated(5000), 0, longest},
            {"marks alone, from a piece's end", mark.repeated(5000), longest, 2 * longest},
            {"a letter and its marks", u'e' + mark.repeated(5000), 0, longest},
            {"shorter than a block", u'e' + mark.repeated(600), 0, longest},
            {"after plain text: the cluster starts a block", plain.left(1000) + u'e' + mark.repeated(3000), 0, 1000},
            {"after plain text, the cluster beyond the block", plain.left(4000) + u'e' + mark.repeated(3000), 0, 4000},
            {"a piece never splits a pair", u'e' + astralMark.repeated(600), 0, longest - 1},
            {"as long as allowed, then a longer one that starts a block",
             u'e' + mark.repeated(longest - 1) + u'x' + mark.repeated(600), 0, longest},
            {"a joiner, then a letter: two clusters", u'e' + mark.repeated(100) + QChar(0x200D) + u'a' + mark.repeated(600),
             0, 102},
            {"as long as allowed: cut as any line", plain.left(3000) + u'e' + mark.repeated(longest - 1) + plain, 0,
             3000 + longest + plain.lastIndexOf(u' ', chunk - 3000 - longest - 1) + 1},
            {"as long as allowed, short line: uncut", u'e' + mark.repeated(longest - 1), 0, longest},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ContinuationBlocks::cutPosition(row.line, row.from), row.cut) << row.name;
}

// A line of marks with a letter now and then: no block holds a cluster longer than the bound, and the file
// (CRLF too) is written back byte for byte.
TEST_F(ContinuationBlocksTest, ALineOfMarksIsHeldInShortBlocksAndSavedByteForByte)
{
    QRandomGenerator random(27);
    QString line;
    while (line.size() < 200'000)
        line += random.bounded(2000) == 0 ? QChar(u'a') : QChar(char16_t(0x300 + random.bounded(0x30)));
    for (const QString &file : {line, line + QStringLiteral("\r\n") + line + QStringLiteral("\r\n")}) {
        NoteDocument document(file, layout);
        EXPECT_TRUE(document.textForSave() == file);
        for (QTextBlock block = document.textDocument()->firstBlock(); block.isValid(); block = block.next()) {
            qsizetype run = 0;
            for (const QChar c : block.text()) {
                run = c.isMark() ? run + 1 : 0;
                ASSERT_LE(run, ContinuationBlocks::longestCluster) << block.position();
            }
        }
    }
}

TEST_F(ContinuationBlocksTest, FilesOfLongLinesAreSavedByteForByte)
{
    const QString lf = QString(9000, u'x') + u'\n' + repeated(u"a, ", 20'000) + u'\n';
    QString crlf = lf;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    for (const QString &file : {lf, crlf, QString(lf).replace(u'\n', u'\r')}) {
        // At once and by slices, as a note arrives.
        NoteDocument atOnce(file, layout);
        EXPECT_TRUE(atOnce.textForSave() == file);
        NoteDocument sliced(QString(), NoteDocument::LineEnding::lf, layout);
        sliced.awaitText();
        sliced.buildFrom(NoteText::fromFileText(file));
        sliced.complete();
        EXPECT_TRUE(sliced.textForSave() == file);
        EXPECT_TRUE(sliced.takeSaveSnapshot().documentText() == NoteDocument::documentForm(file));
    }
}

TEST_F(ContinuationBlocksTest, ALineEndTypedInAContinuationIsALineOfTheFile)
{
    NoteDocument document(QString(3 * chunk, u'x'), layout);
    ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
    QTextCursor cursor(document.textDocument());
    cursor.setPosition(int(cuts.toDocument(chunk + 10)));
    ContinuationBlocks::insertText(cursor, u"\nriga\n");
    QString expected(3 * chunk, u'x');
    expected.insert(chunk + 10, QStringLiteral("\nriga\n"));
    EXPECT_EQ(document.text(), expected);
    EXPECT_EQ(document.textDocument()->blockCount(), 5);
}

// Random edits of a note of long lines, made where the text has them and compared with a
// plain string; a save after each few writes exactly that string.
TEST_F(ContinuationBlocksTest, RandomEditsOfLongLinesSaveExactlyTheText)
{
    QString plain = repeated(u"{\"k\":\"v é😀\"},", 30'000) + u'\n' + QString(20'000, u'z');
    NoteDocument document(plain, NoteDocument::LineEnding::crlf, layout);
    ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
    const NoteTextPatch first = document.takeSaveSnapshot();
    document.adoptSavedText(NoteText::fromDocumentText(first.documentText(), first.lineEnding()), document.changeCount());
    QRandomGenerator random(27);
    const QStringList pieces{QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("😀"), QStringLiteral(", "), QString(9000, u'y'), QStringLiteral("uno\ndue")};
    for (int step = 0; step < 300; ++step) {
        const qsizetype from = random.bounded(int(plain.size() + 1));
        const qsizetype to = std::min(plain.size(), from + random.bounded(random.bounded(8) == 0 ? 12'000 : 20));
        // Never inside a surrogate pair: the text would not be the user's.
        if ((from < plain.size() && plain[from].isLowSurrogate()) || (to < plain.size() && plain[to].isLowSurrogate()))
            continue;
        QTextCursor cursor(document.textDocument());
        cursor.setPosition(int(cuts.toDocument(from)));
        cursor.setPosition(int(cuts.toDocument(to, false)), QTextCursor::KeepAnchor);
        const QString piece = random.bounded(3) == 0 ? QString() : pieces.at(random.bounded(int(pieces.size())));
        ContinuationBlocks::insertText(cursor, piece);
        ContinuationBlocks::cutIfLong(cursor.block());
        plain.replace(from, to - from, piece);
        ASSERT_EQ(document.text(), plain) << "step " << step;
        ASSERT_EQ(document.length(), plain.size()) << "step " << step;
        if (random.bounded(5) == 0) {
            const NoteTextPatch patch = document.takeSaveSnapshot();
            const quint64 snapshot = document.changeCount();
            ASSERT_EQ(patch.documentText(), plain) << "step " << step;
            document.adoptSavedText(NoteText::fromDocumentText(patch.documentText(), patch.lineEnding()), snapshot);
        }
    }
    QString crlf = plain;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(document.textForSave(), crlf);
}

TEST_F(ContinuationBlocksTest, WordsAndLinesReachAcrossCuts)
{
    // A word of 10,000 letters between two short ones: cut twice inside it.
    const QString line = QStringLiteral("uno ") + QString(10'000, u'x') + QStringLiteral(" due\naltra");
    NoteDocument document(line, layout);
    ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
    QTextCursor cursor(document.textDocument());
    const auto textSelection = [&] { return std::pair{cuts.toText(cursor.anchor()), cuts.toText(cursor.position())}; };

    ASSERT_TRUE(ContinuationBlocks::selectWordAt(cursor, cuts.toDocument(chunk + 1)));
    EXPECT_EQ(textSelection(), (std::pair<qsizetype, qsizetype>{4, 10'004}));

    cursor.setPosition(int(cuts.toDocument(10)));
    ASSERT_TRUE(ContinuationBlocks::moveByWord(cursor, QTextCursor::NextWord, QTextCursor::KeepAnchor));
    EXPECT_EQ(textSelection(), (std::pair<qsizetype, qsizetype>{10, 10'005}));
    ASSERT_TRUE(ContinuationBlocks::moveByWord(cursor, QTextCursor::PreviousWord, QTextCursor::MoveAnchor));
    EXPECT_EQ(textSelection(), (std::pair<qsizetype, qsizetype>{4, 4}));

    // At the line's ends a word move leaves the line, as the document's own does.
    cursor.setPosition(int(cuts.toDocument(line.indexOf(u'\n'))));
    EXPECT_FALSE(ContinuationBlocks::moveByWord(cursor, QTextCursor::NextWord, QTextCursor::MoveAnchor));
    // A short line has no cut to reach across.
    cursor.movePosition(QTextCursor::End);
    EXPECT_FALSE(ContinuationBlocks::moveByWord(cursor, QTextCursor::PreviousWord, QTextCursor::MoveAnchor));

    cursor.setPosition(int(cuts.toDocument(2 * chunk + 3)));
    ContinuationBlocks::moveToLineStart(cursor, QTextCursor::MoveAnchor);
    ContinuationBlocks::moveToLineEnd(cursor, QTextCursor::KeepAnchor);
    EXPECT_EQ(textSelection(), (std::pair<qsizetype, qsizetype>{0, line.indexOf(u'\n')}));
}

// Short cuts, so that a few letters make the case: text of several pieces put into the middle
// of a block near its bound leaves no block beyond it.
TEST_F(ContinuationBlocksTest, TextPutIntoAFullBlockLeavesEveryBlockBounded)
{
    ContinuationBlocks::setCutLengthForTesting(8);
    NoteDocument document(QString(20, u'a'), layout);
    QTextCursor cursor(document.textDocument());
    // Typed one by one, the first block grows to its bound (8 + 16).
    for (int typed = 0; typed < 16; ++typed)
        ContinuationBlocks::insertText(cursor, u"x");
    ASSERT_EQ(document.textDocument()->firstBlock().length() - 1, 24);
    cursor.setPosition(20);
    ContinuationBlocks::insertText(cursor, QString(20, u'b'));
    for (QTextBlock block = document.textDocument()->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, 3 * 8) << block.text().toStdString();
    EXPECT_EQ(document.text(), QString(16, u'x') + QString(4, u'a') + QString(20, u'b') + QString(16, u'a'));
    ContinuationBlocks::setCutLengthForTesting(0);
}

namespace {

// Every cut of the document's long lines stands between two grapheme clusters of its line (as
// the blocks are shaped, stand-ins included), or inside a cluster longer than a block, and never
// between the halves of a pair. Gives what is wrong, empty when nothing is.
std::string cutsSplittingClusters(QTextDocument *document)
{
    std::string wrong;
    for (QTextBlock first = document->begin(); first.isValid();) {
        QString line = first.text();
        QList<qsizetype> cuts;
        QTextBlock block = first.next();
        for (; ContinuationBlocks::continues(block); block = block.next()) {
            cuts.append(line.size());
            line += block.text();
        }
        first = block;
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
        for (const qsizetype cut : cuts) {
            const bool splitsPair = cut > 0 && cut < line.size() && line[cut - 1].isHighSurrogate()
                    && line[cut].isLowSurrogate();
            graphemes.setPosition(int(cut));
            if (!splitsPair && graphemes.isAtBoundary())
                continue;
            const qsizetype end = graphemes.toNextBoundary();
            graphemes.setPosition(int(cut));
            const qsizetype start = graphemes.toPreviousBoundary();
            if (!splitsPair && end - start > ContinuationBlocks::cutLength())
                continue;
            wrong += " cut at " + std::to_string(cut) + " of " + line.toStdString() + ";";
        }
    }
    return wrong;
}

} // namespace

// Short cuts, so that a few characters make the case. An edit at a cut or across one that would
// leave a cluster split between two blocks (a mark, a selector, a joiner or a flag's half typed
// or pasted right after the cut, a deletion that brings a letter and its mark together) moves the
// cut instead: as read, edited, undone and redone, the document holds the text edited alike as a
// plain string and no cut splits a cluster; the caret and what a save writes are the text's.
// Qt's grapheme finder calls every position a boundary after some characters (a Gujarati digit),
// the middle of a pair included: those cases keep the pairs whole.
TEST_F(ContinuationBlocksTest, NoEditAtACutSplitsACharacterOrACluster)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    ContinuationBlocks::setCutLengthForTesting(8);
    // Cut after every 8 units as read; the last unit of the first block comes first in each.
    const QString gujarati = QStringLiteral("\u0AEF") + repeated(u"😀", 40) + QStringLiteral("\u0AEF😀😀😀");
    const QString letters = repeated(u"bcdfghje", 48);
    struct Edit {
        const char *name;
        QString line;
        qsizetype position;
        qsizetype removed;
        QString inserted;
    };
    const Edit edits[] = {
            {"a mark typed at a cut", letters, 8, 0, QStringLiteral("\u0301")},
            {"a run of marks pasted at a cut", letters, 8, 0, QStringLiteral("\u0301\u0323\u0302")},
            {"marks longer than a block pasted at a cut", letters, 8, 0, QString(20, QChar(0x0301))},
            {"a letter deleted that stood between another and its mark", letters.left(8) + QStringLiteral("x\u0301") + letters,
             8, 1, QString()},
            {"an emoji's variation selector typed at a cut", QStringLiteral("bcdfghj\u263A") + letters, 8, 0,
             QStringLiteral("\uFE0F")},
            {"a family joined at a cut", QStringLiteral("bcdfgh👨") + letters, 8, 0, QStringLiteral("\u200D👩\u200D👧")},
            {"a joiner typed before a cut, the emoji after it", QStringLiteral("bcdfgh👨👩") + letters, 8, 0,
             QStringLiteral("\u200D")},
            {"a flag's second half typed at a cut", QStringLiteral("bcdfgh🇮") + letters, 8, 0, QStringLiteral("🇹")},
            {"a flag's half typed into a run of flags", QStringLiteral("bcdf") + repeated(u"🇮🇹", 40) + letters, 4, 0,
             QStringLiteral("🇫")},
            {"a Hangul vowel typed after its consonant at a cut", QStringLiteral("bcdfghj\u1100") + letters, 8, 0,
             QStringLiteral("\u1161")},
            {"a letter after a cut replaced by a joiner and an emoji", QStringLiteral("bcdfgh👨") + letters, 8, 1,
             QStringLiteral("\u200D👩")},
            {"a letter typed into a full block", gujarati, 1, 0, QStringLiteral("a")},
            {"emoji pasted at a cut", gujarati, 7, 0, repeated(u"😀", 12)},
            {"a stretch deleted across a cut", gujarati, 5, 8, QString()},
            {"a stretch replaced across a cut", gujarati, 3, 12, QStringLiteral("\u0AEF😀,😀 😀\u0AEF") + repeated(u"😀", 9)},
            {"a U+2029 typed before emoji", gujarati, 1, 0, QStringLiteral("\u2029")},
    };
    const auto check = [](NoteDocument &document, const QString &expected, const char *name, const char *when) {
        EXPECT_EQ(document.text(), expected) << name << ", " << when;
        for (QTextBlock block = document.textDocument()->begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length() - 1, 3 * 8) << name << ", " << when;
        EXPECT_EQ(cutsSplittingClusters(document.textDocument()), "") << name << ", " << when;
    };
    for (const Edit &edit : edits) {
        NoteDocument document(edit.line, layout);
        check(document, edit.line, edit.name, "as read");
        const NoteTextPatch read = document.takeSaveSnapshot();
        document.adoptSavedText(NoteText::fromDocumentText(read.documentText(), read.lineEnding()), document.changeCount());
        ContinuationBlocks &cuts = ContinuationBlocks::of(document.textDocument());
        const TextRange range = cuts.toDocument(TextRange{edit.position, edit.removed});
        QTextCursor cursor(document.textDocument());
        cursor.setPosition(int(range.location));
        cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        ContinuationBlocks::insertText(cursor, NoteDocument::storedForm(edit.inserted));
        ContinuationBlocks::cutIfLong(cursor.block());
        const QString edited = QString(edit.line).replace(edit.position, edit.removed, edit.inserted);
        check(document, edited, edit.name, "edited");
        EXPECT_EQ(cuts.toText(cursor.position()), edit.position + edit.inserted.size()) << edit.name;
        EXPECT_EQ(document.takeSaveSnapshot().documentText(), edited) << edit.name;
        document.textDocument()->undo();
        check(document, edit.line, edit.name, "undone");
        document.textDocument()->redo();
        check(document, edited, edit.name, "redone");
    }
}

// Short cuts, so that a few characters make the case: typed at once, two flags are cut inside
// the first (a cluster longer than a cut), where a cut looked at again would move. After an
// undo, what edits nothing (an empty insertion, a caret moved, which looks at the caret's block)
// leaves the blocks as they are and the undone edit can be redone.
TEST_F(ContinuationBlocksTest, WhatEditsNothingAfterAnUndoKeepsTheRedo)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    ContinuationBlocks::setCutLengthForTesting(2);
    const QString flags = QStringLiteral("🇮🇹🇮🇹");
    const std::pair<const char *, std::function<void(QTextCursor &)>> nothings[] = {
            {"nothing put in at the line's start", [](QTextCursor &cursor) {
                 ContinuationBlocks::insertText(cursor, u"");
                 ContinuationBlocks::cutIfLong(cursor.block());
             }},
            {"the caret moved along the line", [](QTextCursor &cursor) {
                 while (cursor.movePosition(QTextCursor::NextBlock))
                     ContinuationBlocks::cutIfLong(cursor.block());
             }},
    };
    for (const auto &[name, nothing] : nothings) {
        NoteDocument document(QStringLiteral("z"), layout);
        QTextDocument *blocks = document.textDocument();
        QTextCursor cursor(blocks);
        ContinuationBlocks::insertText(cursor, flags);
        ContinuationBlocks::cutIfLong(cursor.block());
        const QList<qsizetype> typed = blockStarts(blocks);
        ContinuationBlocks::insertPasted(cursor, QStringLiteral("è"));
        ContinuationBlocks::cutIfLong(cursor.block());
        blocks->undo();
        ASSERT_EQ(document.text(), flags + u'z') << name;
        ASSERT_EQ(blockStarts(blocks), typed) << name;

        QTextCursor start(blocks);
        nothing(start);
        EXPECT_EQ(blockStarts(blocks), typed) << name;
        EXPECT_TRUE(blocks->isRedoAvailable()) << name;
        blocks->redo();
        EXPECT_EQ(document.text(), flags + QStringLiteral("èz")) << name;
    }
}

// Short cuts again. Cuts inside a cluster longer than a block (here a flag, cut through by a
// short cut) can move when looked at again. A caret walked along a run of flags, the cut's
// blocks looked at after every step as the editor does after any key, edits nothing: in a note
// just opened and in one typed into, the blocks, the undo history, the modified state and the
// text are as they were, and no edit is reported (it would be saved).
TEST_F(ContinuationBlocksTest, ACaretMoveEditsNothing)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    struct Situation {
        const char *name;
        qsizetype cutLength;
        QString read;
        QString typed;
    };
    const Situation situations[] = {
            {"a note just opened", 3, QStringLiteral("🇮🇮🇹🇹 "), QString()},
            {"a note just typed into", 2, QStringLiteral("z"), QStringLiteral("🇮🇹🇮🇹")},
    };
    for (const Situation &s : situations) {
        ContinuationBlocks::setCutLengthForTesting(s.cutLength);
        NoteDocument document(s.read, layout);
        QTextDocument *blocks = document.textDocument();
        QTextCursor cursor(blocks);
        if (!s.typed.isEmpty()) {
            ContinuationBlocks::insertText(cursor, s.typed);
            ContinuationBlocks::cutIfLong(cursor.block());
        }
        const QString text = document.text();
        const QList<qsizetype> starts = blockStarts(blocks);
        const int undoSteps = blocks->availableUndoSteps();
        const bool modified = blocks->isModified();
        int edits = 0;
        QObject::connect(&document, &NoteDocument::textEdited, [&edits] { ++edits; });

        QTextCursor caret(blocks);
        do {
            ContinuationBlocks::cutIfLong(caret.block());
        } while (caret.movePosition(QTextCursor::NextCharacter));
        EXPECT_EQ(blockStarts(blocks), starts) << s.name;
        EXPECT_EQ(blocks->availableUndoSteps(), undoSteps) << s.name;
        EXPECT_EQ(blocks->isModified(), modified) << s.name;
        EXPECT_EQ(edits, 0) << s.name;
        EXPECT_EQ(document.text(), text) << s.name;
        if (!s.typed.isEmpty()) {
            blocks->undo();
            EXPECT_EQ(document.text(), s.read) << s.name;
        }
    }
}

// One change that grew two blocks beyond the bound (as a replacement of every match does), each
// looked at after it in turn: both are cut, though nothing changed between the two looks.
TEST_F(ContinuationBlocksTest, EveryBlockOneChangeGrewIsCutWhenLookedAt)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    ContinuationBlocks::setCutLengthForTesting(4);
    NoteDocument document(QStringLiteral("abc\ndef"), layout);
    QTextDocument *blocks = document.textDocument();
    QTextCursor cursor(blocks);
    cursor.beginEditBlock();
    cursor.setPosition(1);
    cursor.insertText(QString(20, u'x'));
    cursor.setPosition(blocks->findBlockByNumber(1).position() + 1);
    cursor.insertText(QString(20, u'y'));
    cursor.endEditBlock();
    ContinuationBlocks::cutIfLong(blocks->firstBlock());
    ContinuationBlocks::cutIfLong(cursor.block());
    for (QTextBlock block = blocks->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, 3 * 4) << block.text().toStdString();
    EXPECT_EQ(document.text(), QStringLiteral("a") + QString(20, u'x') + QStringLiteral("bc\nd") + QString(20, u'y')
                                       + QStringLiteral("ef"));
}

namespace {

// The text as the blocks' marks make it, read block by block without the list of cuts, and the
// text position each block starts at.
std::pair<QString, QList<qsizetype>> textByBlocks(QTextDocument *document)
{
    QString text;
    QList<qsizetype> starts;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        if (block.previous().isValid() && !ContinuationBlocks::continues(block))
            text += u'\n';
        starts.append(text.size());
        text += block.text();
    }
    return {text, starts};
}

} // namespace

// The list of cuts follows each change from what it touched: whatever the change (one that
// moves a mark and no character, one read halfway, one a listener adds to while it is told, the
// whole text set again), the text and every block's position read through the list are what the
// blocks hold.
TEST_F(ContinuationBlocksTest, TheCutsReadAfterAnyChangeAreThoseOfTheBlocks)
{
    const auto guard = qScopeGuard([] { ContinuationBlocks::setCutLengthForTesting(0); });
    ContinuationBlocks::setCutLengthForTesting(4);
    const QString line = repeated(u"0123456789", 60);
    const QString text = line + QStringLiteral("\nbreve\n") + line;
    // The start of the n-th block, counted from 0.
    const auto blockStart = [](QTextDocument *blocks, int n) { return blocks->findBlockByNumber(n).position(); };
    const auto insert = [](QTextDocument *blocks, int at, const QString &piece) {
        QTextCursor cursor(blocks);
        cursor.setPosition(at);
        ContinuationBlocks::insertText(cursor, piece);
        ContinuationBlocks::cutIfLong(cursor.block());
    };
    const auto removeBetween = [](QTextDocument *blocks, int from, int to) {
        QTextCursor cursor(blocks);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        ContinuationBlocks::insertText(cursor, u"");
    };
    struct Change {
        const char *name;
        // Made before the list is read.
        std::function<void(QTextDocument *)> before;
        std::function<void(QTextDocument *)> change;
    };
    const Change changes[] = {
            {"typed at a continuation's start", nullptr,
             [&](QTextDocument *blocks) {
                 QTextCursor cursor(blocks->findBlockByNumber(3));
                 cursor.insertText(QStringLiteral("Z"));
             }},
            {"a line end typed at a block's end", nullptr,
             [&](QTextDocument *blocks) { insert(blocks, blockStart(blocks, 3) - 1, QStringLiteral("\n")); }},
            {"removed from one cut to another, the mark given back", nullptr,
             [&](QTextDocument *blocks) { removeBetween(blocks, blockStart(blocks, 2), blockStart(blocks, 9)); }},
            {"that removal undone", [&](QTextDocument *blocks) { removeBetween(blocks, blockStart(blocks, 2), blockStart(blocks, 9)); },
             [](QTextDocument *blocks) { blocks->undo(); }},
            {"that removal redone",
             [&](QTextDocument *blocks) {
                 removeBetween(blocks, blockStart(blocks, 2), blockStart(blocks, 9));
                 blocks->undo();
             },
             [](QTextDocument *blocks) { blocks->redo(); }},
            {"a long paste at the end undone",
             [&](QTextDocument *blocks) {
                 QTextCursor cursor(blocks);
                 cursor.movePosition(QTextCursor::End);
                 ContinuationBlocks::insertPasted(cursor, line + QStringLiteral("\nancora ") + line);
             },
             [](QTextDocument *blocks) { blocks->undo(); }},
            {"a mark taken off alone", nullptr,
             [&](QTextDocument *blocks) {
                 QTextCursor cursor(blocks->findBlockByNumber(5));
                 cursor.setBlockFormat(ContinuationBlocks::blockFormat(cursor.blockFormat(), false));
             }},
            {"a mark taken off in an edit read halfway", nullptr,
             [&](QTextDocument *blocks) {
                 QTextCursor cursor(blocks);
                 cursor.beginEditBlock();
                 cursor.setPosition(blockStart(blocks, 2) + 1);
                 cursor.insertText(QStringLiteral("ab"));
                 EXPECT_EQ(ContinuationBlocks::of(blocks).textLength(), text.size() + 2);
                 cursor.setPosition(blockStart(blocks, 7));
                 cursor.setBlockFormat(ContinuationBlocks::blockFormat(cursor.blockFormat(), false));
                 cursor.endEditBlock();
             }},
            {"a listener edits while a change is told, then another change", nullptr,
             [&](QTextDocument *blocks) {
                 bool once = false;
                 const auto editing = QObject::connect(blocks, &QTextDocument::contentsChange, [&] {
                     if (std::exchange(once, true))
                         return;
                     QTextCursor cursor(blocks->findBlockByNumber(20));
                     cursor.setBlockFormat(ContinuationBlocks::blockFormat(cursor.blockFormat(), false));
                 });
                 QTextCursor cursor(blocks);
                 cursor.setPosition(blockStart(blocks, 4) + 2);
                 cursor.insertText(QStringLiteral("xyz"));
                 QObject::disconnect(editing);
                 // Told, with nothing read since the edit no one was told of.
                 cursor.setPosition(blockStart(blocks, 8));
                 cursor.insertText(QStringLiteral("w"));
             }},
            {"the whole text set again", nullptr,
             [](QTextDocument *blocks) { blocks->setPlainText(QStringLiteral("uno\ndue")); }},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.name);
        NoteDocument document(text, layout);
        QTextDocument *blocks = document.textDocument();
        ContinuationBlocks &cuts = ContinuationBlocks::of(blocks);
        if (c.before)
            c.before(blocks);
        ASSERT_EQ(cuts.text(), textByBlocks(blocks).first);
        c.change(blocks);
        const auto [expected, starts] = textByBlocks(blocks);
        EXPECT_EQ(cuts.textLength(), expected.size());
        EXPECT_EQ(cuts.text(), expected);
        QList<qsizetype> mapped;
        for (QTextBlock block = blocks->firstBlock(); block.isValid(); block = block.next())
            mapped.append(cuts.toText(block.position()));
        EXPECT_EQ(mapped, starts);
    }
}
