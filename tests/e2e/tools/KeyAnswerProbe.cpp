// Sends keys to a window and waits for its title to start with a text, timing the answer with
// the X server's own clock: from the moment the server had the key to the moment the
// application set the new title. A script that polls the title by starting a program every few
// milliseconds measures its own scheduling as much as the application's once the machine is
// busy; the server's timestamps measure only the application.
//
// They still count the time the application's main thread was ready to run but had no
// processor: on two cores shared by a parallel test run that alone made an answer of 40 ms of
// work take over a second. That wait, read from the kernel's scheduler statistics of the
// window's process (_NET_WM_PID), is taken off; time the thread spent working or blocked (on a
// lock, a worker, the disk) still counts. Only the wait inside the timed span is taken off: the
// moments between a reading of the statistics and the server's timestamp beside it are counted
// as if the thread had waited through them.
//
//   e2e_key_answer WINDOW TITLE_PREFIX LIMIT_MS KEY...
//
// KEY is written as xdotool writes it: modifiers and a key name joined by '+' ("ctrl+Down",
// "ctrl+shift+p"). Prints the time the application took, and exits 0 when it is within
// LIMIT_MS; exits 1 when it came later or not within ten seconds of wall time.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

namespace {

struct Key {
    uint16_t modifiers = 0;
    xcb_keysym_t keysym = 0;
};

std::optional<xcb_keysym_t> keysymNamed(const std::string &name)
{
    static const struct {
        const char *name;
        xcb_keysym_t keysym;
    } named[] = {{"Up", 0xff52},     {"Down", 0xff54},     {"Left", 0xff51}, {"Right", 0xff53},
                 {"Home", 0xff50},   {"End", 0xff57},      {"Return", 0xff0d}, {"Escape", 0xff1b},
                 {"Tab", 0xff09},    {"BackSpace", 0xff08}, {"Delete", 0xffff}, {"space", 0x20}};
    for (const auto &entry : named) {
        if (name == entry.name)
            return entry.keysym;
    }
    if (name.size() == 1 && name[0] >= 0x20 && name[0] < 0x7f)
        return xcb_keysym_t(name[0]);
    return std::nullopt;
}

std::optional<Key> parseKey(const std::string &text)
{
    Key key;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        const std::string part = text.substr(start, plus == std::string::npos ? plus : plus - start);
        if (plus == std::string::npos) {
            const auto keysym = keysymNamed(part);
            if (!keysym)
                return std::nullopt;
            key.keysym = *keysym;
            return key;
        }
        if (part == "ctrl")
            key.modifiers |= XCB_MOD_MASK_CONTROL;
        else if (part == "shift")
            key.modifiers |= XCB_MOD_MASK_SHIFT;
        else if (part == "alt")
            key.modifiers |= XCB_MOD_MASK_1;
        else
            return std::nullopt;
        start = plus + 1;
    }
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

std::string titleOf(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t utf8)
{
    const auto cookie = xcb_get_property(connection, 0, window, name, utf8, 0, 4096);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       std::size_t(xcb_get_property_value_length(reply.get())));
}

// The server's time now: the timestamp of a property change on a window of our own.
xcb_timestamp_t serverTime(xcb_connection_t *connection, xcb_window_t own, xcb_atom_t atom)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, own, atom, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    for (;;) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_wait_for_event(connection), &std::free);
        if (!event)
            return 0;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
            if (notify->window == own)
                return notify->time;
        }
    }
}

// The process that owns the window, as it says itself; 0 when it does not say.
uint32_t processOf(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_atom_t pid = atomNamed(connection, "_NET_WM_PID");
    const auto cookie = xcb_get_property(connection, 0, window, pid, XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(uint32_t))
        return 0;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

// How long, in all, the process's main thread has been ready to run with no processor free
// (nanoseconds, the second field of its schedstat); nothing when the kernel does not say.
std::optional<uint64_t> timeWaitingForAProcessor(uint32_t pid)
{
    if (pid == 0)
        return std::nullopt;
    const std::string task = std::to_string(pid);
    std::ifstream stats("/proc/" + task + "/task/" + task + "/schedstat");
    uint64_t running = 0;
    uint64_t waiting = 0;
    if (!(stats >> running >> waiting))
        return std::nullopt;
    return waiting;
}

void sendKey(xcb_connection_t *connection, const xcb_screen_t *screen, xcb_window_t window,
             xcb_keycode_t keycode, uint16_t modifiers, xcb_timestamp_t time)
{
    for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = keycode;
        event.time = time;
        event.root = screen->root;
        event.event = window;
        event.child = XCB_WINDOW_NONE;
        event.event_x = event.event_y = event.root_x = event.root_y = 1;
        event.state = modifiers;
        event.same_screen = 1;
        xcb_send_event(connection, 1, window,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s WINDOW TITLE_PREFIX LIMIT_MS KEY...\n", argv[0]);
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const std::string expected = argv[2];
    const long limit = std::strtol(argv[3], nullptr, 10);
    std::vector<Key> keys;
    for (int i = 4; i < argc; ++i) {
        const auto key = parseKey(argv[i]);
        if (!key) {
            std::fprintf(stderr, "unknown key: %s\n", argv[i]);
            return 2;
        }
        keys.push_back(*key);
    }

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 2;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;

    const xcb_atom_t name = atomNamed(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atomNamed(connection, "UTF8_STRING");
    const xcb_atom_t stamp = atomNamed(connection, "QUILLORY_E2E_STAMP");

    const xcb_window_t own = xcb_generate_id(connection);
    const uint32_t ownMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &ownMask);
    const uint32_t watchMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &watchMask);

    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    const uint32_t pid = processOf(connection, window);
    const xcb_timestamp_t beforeFirstReading = serverTime(connection, own, stamp);
    const std::optional<uint64_t> waitingBefore = timeWaitingForAProcessor(pid);
    const xcb_timestamp_t sent = serverTime(connection, own, stamp);
    for (const Key &key : keys) {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
            xcb_key_symbols_get_keycode(symbols, key.keysym), &std::free);
        if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
            std::fprintf(stderr, "no key code for keysym 0x%x\n", key.keysym);
            return 2;
        }
        sendKey(connection, screen, window, codes.get()[0], key.modifiers, sent);
    }
    xcb_key_symbols_free(symbols);

    // The title may already have changed between our events, so it is read after each change.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const int fd = xcb_get_file_descriptor(connection);
    std::string title;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
            xcb_poll_for_event(connection), &std::free);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event.get());
        if (notify->window != window || notify->atom != name)
            continue;
        title = titleOf(connection, window, name, utf8);
        if (title.rfind(expected, 0) != 0)
            continue;
        const long elapsed = long(notify->time - sent);
        const std::optional<uint64_t> waitingAfter = timeWaitingForAProcessor(pid);
        const xcb_timestamp_t afterLastReading = serverTime(connection, own, stamp);
        long waited = 0;
        if (waitingBefore && waitingAfter) {
            const long outside = long(sent - beforeFirstReading) + long(afterLastReading - notify->time);
            waited = std::max(0L, long((*waitingAfter - *waitingBefore) / 1'000'000) - outside);
            waited = std::min(waited, elapsed);
        }
        const long answered = elapsed - waited;
        std::printf("%ld ms (%ld ms in all, %ld ms of it with no processor free)\n", answered, elapsed, waited);
        xcb_disconnect(connection);
        return answered <= limit ? 0 : 1;
    }
    std::printf("no answer; the title is \"%s\"\n", titleOf(connection, window, name, utf8).c_str());
    xcb_disconnect(connection);
    return 1;
}
