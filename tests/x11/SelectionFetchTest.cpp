#include "Model/NoteDocument.h"
#include "Views/Detail/SelectionFetch.h"
#include "tests/support/DetailViewFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <xcb/xcb.h>

// Pasting what another program copied: the text comes off the main thread as Qt would have
// given it, in one piece or many, and goes in where the caret was, the keys typed meanwhile after
// it; an owner that never answers is given up, and a quit does not wait for it.

using namespace std::chrono_literals;

namespace {

// A text beyond ASCII and Latin-1, surrogate pairs among it, length characters long: its UTF-8
// has sequences of every length across the edges of any pieces it is sent in.
QString sample(qsizetype length)
{
    QString text;
    const QString pattern = QStringLiteral("Perch\u00e9 la citt\u00e0 \U0001F600 \u20ac ok, ");
    while (text.size() < length)
        text += pattern;
    return text.left(length);
}

// A display connection of the test's own, to see who owns a selection and to own one without
// ever answering.
class XDisplay
{
public:
    XDisplay()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~XDisplay() { xcb_disconnect(m_connection); }
    Q_DISABLE_COPY_MOVE(XDisplay)

    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, false, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_window_t owner(xcb_atom_t selection)
    {
        xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
                m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
        const xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        free(reply);
        return owner;
    }

    // Takes selection with a window whose requests are never read.
    void ownSilently(xcb_atom_t selection)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        // A server time of a change of the window's, as owners are to take selections with: Qt
        // then learns it too, and can take the selection back afterwards.
        xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
        xcb_flush(m_connection);
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        while (xcb_generic_event_t *event = xcb_wait_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            free(event);
            if (time != XCB_CURRENT_TIME)
                break;
        }
        xcb_set_selection_owner(m_connection, window, selection, time);
        xcb_flush(m_connection);
        ASSERT_EQ(owner(selection), window);
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

class SelectionFetchTest : public DetailViewFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_qs || QStandardPaths::findExecutable(u"xclip"_qs).isEmpty())
            GTEST_SKIP() << "needs X11 and xclip";
        DetailViewFixture::SetUp();
    }

    void TearDown() override
    {
        DetailViewFixture::TearDown();
        SelectionFetch::setTimeoutForTesting(5000ms);
        stopOffering();
    }

    // Another program (xclip) offers bytes as target on the selection ("clipboard" or "primary")
    // until the next offer.
    void offer(const QByteArray &bytes, const char *target, const char *selection = "clipboard")
    {
        stopOffering();
        m_xclip = std::make_unique<QProcess>();
        m_xclip->start(u"xclip"_qs, {u"-quiet"_qs, u"-i"_qs, u"-selection"_qs, QString::fromLatin1(selection),
                                     u"-t"_qs, QString::fromLatin1(target)});
        ASSERT_TRUE(m_xclip->waitForStarted());
        m_xclip->write(bytes);
        m_xclip->closeWriteChannel();
        const xcb_atom_t atom = qstrcmp(selection, "primary") == 0 ? xcb_atom_t(XCB_ATOM_PRIMARY)
                                                                   : m_display.atom("CLIPBOARD");
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.owner(atom) != XCB_NONE; }, 20000));
        // Qt hears of the new owner from the server; until then it may believe it still owns the
        // selection itself.
        const QClipboard::Mode mode = atom == XCB_ATOM_PRIMARY ? QClipboard::Selection : QClipboard::Clipboard;
        ASSERT_TRUE(QTest::qWaitFor([mode] {
            QClipboard *clipboard = QGuiApplication::clipboard();
            return !(mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection());
        }));
    }

    void stopOffering()
    {
        if (!m_xclip)
            return;
        const QSignalSpy gone(QGuiApplication::clipboard(), &QClipboard::changed);
        m_xclip->kill();
        m_xclip->waitForFinished();
        m_xclip.reset();
        EXPECT_TRUE(hearOfOwnerGone(gone));
    }

    // Qt takes a selection with the last server time it knows of, and the server ignores it when
    // that is before the selection last changed hands: Qt must have heard of an owner's going
    // (and of its taking the selection before) for the next test to have its selections.
    static bool hearOfOwnerGone(const QSignalSpy &changes)
    {
        return QTest::qWaitFor([&changes] { return !changes.isEmpty(); });
    }

    NoteDocument *document() const { return note(QStringLiteral("Nota"))->builtDocument(); }

    bool waitForPaste()
    {
        return QTest::qWaitFor([this] {
            return !textView()->isFetchingPaste() && !document()->isPasting() && !textView()->isHoldingKeys();
        }, 30000);
    }

    XDisplay m_display;
    std::unique_ptr<QProcess> m_xclip;
};

// Each text target, in one piece or in many, decodes as Qt decodes it.
TEST_F(SelectionFetchTest, TheTextComesAsQtGivesIt)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *target;
        QString expected;
    };
    const QString large = sample(3'000'000);
    const Case cases[] = {
            {"beyond ASCII, in one piece", sample(1000).toUtf8(), "UTF8_STRING", sample(1000)},
            {"in many pieces", large.toUtf8(), "UTF8_STRING", large},
            {"a leading byte-order mark", "\xEF\xBB\xBF" "ab\xEF\xBB\xBF", "UTF8_STRING", u"ab\uFEFF"_qs},
            {"a trailing NUL", QByteArray("riga\r\n\0", 7), "UTF8_STRING", u"riga\r\n"_qs},
            {"UTF-8 by its MIME type", sample(1000).toUtf8(), "text/plain;charset=utf-8", sample(1000)},
            {"Latin-1", "citt\xE0", "STRING", u"citt\u00e0"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        offer(c.bytes, c.target);
        SelectionFetch fetch(QClipboard::Clipboard, nullptr);
        QSignalSpy fetched(&fetch, &SelectionFetch::fetched);
        ASSERT_TRUE(fetched.wait(30000));
        EXPECT_EQ(fetched.at(0).at(0).toString(), c.expected);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.expected) << "as Qt gives it";
    }
}

// Ctrl+V, the Edit menu's paste and a middle click put the text where the caret was (the click's
// place for the middle click); keys typed meanwhile go in after it, undo waits for it, and the
// note's file gets it byte for byte in the note's line-ending style.
TEST_F(SelectionFetchTest, GoesInWhereTheCaretWasWithTheKeysTypedMeanwhileAfterIt)
{
    enum class Action { ctrlV, menu, middleClick };
    struct Case {
        const char *name;
        Action action;
        QByteArray file;
        qsizetype caret;
        QString pasted;
    };
    const Case cases[] = {
            {"Ctrl+V, CRLF lines into a CRLF note", Action::ctrlV, "prima\r\ndopo\r\n", 7,
             u"una riga\r\nun'altra \u00e8 qui\r\n"_qs},
            {"the menu, one long line in many pieces", Action::menu, "prima dopo", 6, sample(5'000'000)},
            {"a middle click, the primary selection", Action::middleClick, "prima dopo", 6, u"in mezzo "_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.reset();
        store.reset();
        showNote(c.file, 0);
        const QString before = textView()->text();
        offer(c.pasted.toUtf8(), "UTF8_STRING", c.action == Action::middleClick ? "primary" : "clipboard");
        switch (c.action) {
        case Action::ctrlV:
            textView()->selectClamped({c.caret, 0});
            QTest::keyClick(textView(), Qt::Key_V, Qt::ControlModifier);
            break;
        case Action::menu:
            textView()->selectClamped({c.caret, 0});
            QMetaObject::invokeMethod(textView(), "paste");
            break;
        case Action::middleClick: {
            QTextCursor at = textView()->textCursor();
            at.setPosition(int(c.caret));
            QTest::mouseClick(textView()->viewport(), Qt::MiddleButton, {}, textView()->cursorRect(at).center());
            break;
        }
        }
        ASSERT_TRUE(textView()->isFetchingPaste());
        EXPECT_TRUE(textView()->isReadOnly());
        QTest::keyClicks(textView(), QStringLiteral("Z"));
        textView()->undo();
        ASSERT_TRUE(waitForPaste());

        expectPastedWithKeyAfter(before, c.caret, c.pasted, c.file);
        textView()->undo();
        textView()->undo();
        // A long paste is undone a slice per turn.
        ASSERT_TRUE(waitForPaste());
        EXPECT_EQ(textView()->text(), before);
    }
}

// An owner that never answers: the paste is given up once it has waited too long, or at once for
// a quit; nothing is pasted and the keys typed meanwhile are in the text (and on disk for the
// quit).
TEST_F(SelectionFetchTest, AnOwnerThatNeverAnswersIsGivenUpKeepingTheKeys)
{
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting meanwhile" : "out of time");
        view.reset();
        store.reset();
        stopOffering();
        showNote("prima dopo\n", 6);
        auto silent = std::make_unique<XDisplay>();
        silent->ownSilently(silent->atom("CLIPBOARD"));
        ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
        SelectionFetch::setTimeoutForTesting(quitting ? 60'000ms : 300ms);
        QTest::keyClick(textView(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(textView()->isFetchingPaste());
        QTest::keyClicks(textView(), QStringLiteral("ab"));
        const QByteArray expected = "prima abdopo\n";
        if (quitting) {
            EXPECT_TRUE(store->saveAllBeforeQuit());
            EXPECT_FALSE(textView()->isFetchingPaste());
            EXPECT_EQ(noteOnDisk(), expected);
        } else {
            ASSERT_TRUE(waitForPaste());
            EXPECT_EQ(textView()->text(), QString::fromUtf8(expected));
            EXPECT_FALSE(textView()->isReadOnly());
        }
        const QSignalSpy gone(QGuiApplication::clipboard(), &QClipboard::changed);
        silent.reset();
        ASSERT_TRUE(hearOfOwnerGone(gone));
    }
}

// Another note shown before the text comes: the text goes into the note it was pasted into, at
// the caret it had there, and the note shown keeps its own.
TEST_F(SelectionFetchTest, GoesIntoTheNotePastedIntoAfterASwitch)
{
    writeNote(QStringLiteral("Altra.txt"), "altra nota");
    showNote("prima dopo", 6);
    offer("incollato ", "UTF8_STRING");
    QTest::keyClick(textView(), Qt::Key_V, Qt::ControlModifier);
    ZoomableTextView *pastedInto = textView();
    ASSERT_TRUE(pastedInto->isFetchingPaste());
    select(QStringLiteral("Altra"));
    ASSERT_NE(textView(), pastedInto);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pastedInto->isFetchingPaste() && !pastedInto->isHoldingKeys(); }));
    EXPECT_EQ(pastedInto->text(), u"prima incollato dopo"_qs);
    EXPECT_EQ(textView()->text(), u"altra nota"_qs);
    EXPECT_FALSE(textView()->isReadOnly());
}
