#include "Views/Detail/SelectionMimeData.h"
#include "Views/Detail/SelectionTransfers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

// Another program pasting a long selection of ours: each text target it may ask for gets what Qt
// would have given it, byte for byte, answered off the main thread, in one piece or in many.

namespace {

// What another program gets for target from the selection, as xclip writes it out.
QByteArray pasted(const char *selection, const char *target)
{
    QProcess xclip;
    xclip.start(u"xclip"_qs, {u"-o"_qs, u"-selection"_qs, QString::fromLatin1(selection), u"-t"_qs,
                              QString::fromLatin1(target)});
    // The event loop runs meanwhile: the request comes to this program's main thread first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().constData();
    return xclip.readAllStandardOutput();
}

// A text beyond ASCII and Latin-1, surrogate pairs among it, length characters long. Its first
// character is a byte-order mark, which Qt leaves out of STRING and TEXT.
QString sample(qsizetype length)
{
    QString text = QStringLiteral("\uFEFF");
    const QString pattern = QStringLiteral("Perch\u00e9 la citt\u00e0 \U0001F600 \u20ac ok\n");
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

} // namespace

class SelectionTransfersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_qs || QStandardPaths::findExecutable(u"xclip"_qs).isEmpty())
            GTEST_SKIP() << "needs X11 and xclip";
    }

    // Puts a selection of the stretch range of text on the selection mode, as the editor does.
    void select(const QString &text, TextRange range, QClipboard::Mode mode)
    {
        QGuiApplication::clipboard()->setMimeData(
                new SelectionMimeData(NoteTextPatch(text, NoteDocument::LineEnding::lf), range, nullptr), mode);
    }
};

TEST_F(SelectionTransfersTest, EveryTextTargetGetsTheSelectionAsQtWouldGiveIt)
{
    // Past several pieces of the transfer, a pair of surrogates cut by many of them.
    const QString text = sample(3'000'000);
    struct Case {
        const char *name;
        TextRange range;
    };
    const Case cases[] = {
            {"short, in one piece", TextRange{0, 1'000}},
            {"long, in pieces", TextRange{0, text.size()}},
            {"a stretch from within", TextRange{7, 1'500'000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString selected = text.mid(c.range.location, c.range.length);
        const QByteArray utf8 = selected.toUtf8();
        select(text, c.range, QClipboard::Clipboard);
        for (const char *target : {"UTF8_STRING", "text/plain"}) {
            SCOPED_TRACE(target);
            const quint64 taken = SelectionTransfers::requestsTaken();
            EXPECT_EQ(pasted("clipboard", target), utf8);
            EXPECT_EQ(SelectionTransfers::requestsTaken(), taken + 1);
        }
        for (const char *target : {"STRING", "TEXT"}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(pasted("clipboard", target), QString::fromUtf8(utf8).toLatin1());
        }
    }
}

// The primary selection is answered the same way; the list of targets, and a selection that is
// not a long one of the editor, are still Qt's.
TEST_F(SelectionTransfersTest, OnlyALongSelectionsTextIsTakenFromQt)
{
    const QString text = sample(2'000'000);
    select(text, TextRange{0, text.size()}, QClipboard::Selection);
    quint64 taken = SelectionTransfers::requestsTaken();
    EXPECT_EQ(pasted("primary", "UTF8_STRING"), text.toUtf8());
    EXPECT_EQ(SelectionTransfers::requestsTaken(), ++taken);
    EXPECT_TRUE(pasted("primary", "TARGETS").contains("UTF8_STRING"));
    EXPECT_EQ(SelectionTransfers::requestsTaken(), taken);

    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    EXPECT_EQ(pasted("clipboard", "UTF8_STRING"), text.toUtf8());
    EXPECT_EQ(SelectionTransfers::requestsTaken(), taken);
}
