#include "App/ClipboardManagerHandOff.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <optional>

// A program that ends without its teardown must leave the clipboard to Qt's hand-off whenever a
// clipboard manager would take it: only then is the ending told to wait.

namespace {

// Another client on the same X server that holds CLIPBOARD_MANAGER while it lives, as a
// clipboard manager does; it never answers, which the check does not need.
class FakeClipboardManager
{
public:
    FakeClipboardManager()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const char name[] = "CLIPBOARD_MANAGER";
        xcb_intern_atom_reply_t *atom =
                xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        m_selection = atom->atom;
        std::free(atom);
        setOwner(window);
    }
    ~FakeClipboardManager()
    {
        // Let go before the next case asks: a connection closing is noticed by the server later.
        setOwner(XCB_NONE);
        xcb_disconnect(m_connection);
    }
    Q_DISABLE_COPY_MOVE(FakeClipboardManager)

private:
    void setOwner(xcb_window_t window)
    {
        xcb_set_selection_owner(m_connection, window, m_selection, XCB_CURRENT_TIME);
        // Done once the server has answered a request sent after it.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

} // namespace

TEST(ClipboardManagerHandOffTest, IsDueOnlyWhenAManagerWouldTakeOurClipboard)
{
    if (QGuiApplication::platformName() != u"xcb"_qs)
        GTEST_SKIP() << "needs X11";
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case {
        const char *name;
        bool ownsClipboard;
        bool managerRuns;
        bool due;
    };
    const Case cases[] = {
            {"our text, a manager", true, true, true},
            {"our text, no manager", true, false, false},
            {"nothing of ours, a manager", false, true, false},
            {"nothing of ours, no manager", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownsClipboard)
            clipboard->setText(u"copiato in Quillory"_qs);
        else
            clipboard->clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return clipboard->ownsClipboard() == c.ownsClipboard; }));
        std::optional<FakeClipboardManager> manager;
        if (c.managerRuns)
            manager.emplace();
        EXPECT_EQ(ClipboardManagerHandOff::isDue(), c.due);
    }
    clipboard->clear();
}
