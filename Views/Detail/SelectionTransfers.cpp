/*
 * Answers other programs' pastes of a SelectionMimeData on X11 from a worker thread with its own
 * xcb connection. On the main thread, the native event filter picks out SelectionRequest events
 * for PRIMARY or CLIPBOARD text targets while this program owns that selection with a
 * SelectionMimeData. It posts each one, with the selection's shared bytes, to the worker through a
 * mutex-guarded queue and an eventfd wake-up. The worker waits for the bytes and converts them to
 * Latin-1 when asked. It writes them in one property change or as an INCR transfer, which moves
 * one piece per property deletion and is dropped when its deadline passes.
 */
#include "SelectionTransfers.h"

#include "SelectionMimeData.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringDecoder>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

// Longest a program may take to ask for the next piece before its transfer is given up (Qt's own
// limit).
constexpr auto pieceTimeout = std::chrono::seconds(5);
// Bytes written to the server at a time: each request waits while the server takes it.
constexpr qsizetype largestPiece = 1 << 20;

// Relaxed ordering is enough: the count is only read as a tally.
std::atomic<quint64> takenCount{0};
// Stays null off X11 or when connecting failed, so a later ensureStarted() tries again.
SelectionTransfers *instance = nullptr;

// The selection's text as Qt gives it for STRING and TEXT: decoded from UTF-8 and written as
// Latin-1, '?' for what it lacks; in pieces, so that the whole text is never held as UTF-16 too.
QByteArray latin1Of(const QByteArray &utf8)
{
    // Drops a leading byte-order mark, as QString::fromUtf8 does.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Each UTF-8 byte yields at most one Latin-1 byte, so this reservation is never outgrown.
    QByteArray latin1;
    latin1.reserve(utf8.size());
    for (qsizetype at = 0; at < utf8.size(); at += largestPiece) {
        // The decoder keeps its state between calls, so a character split across a 1 MiB boundary
        // is completed by the next piece.
        const QString piece = decoder(QByteArrayView(utf8).sliced(at, std::min(largestPiece, utf8.size() - at)));
        latin1 += piece.toLatin1();
    }
    return latin1;
}

} // namespace

// The worker side: post() is called on the main thread, and everything else runs on the thread
// started by connect().
struct SelectionTransfers::Thread
{
    // The SelectionRequest event is copied, because Qt frees the message after the filter returns.
    struct Request
    {
        xcb_selection_request_event_t event;
        bool latin1;
        std::shared_ptr<const PreparedBytes> utf8;
    };
    // A selection going out in pieces: the requestor deletes the property to ask for the next.
    struct Transfer
    {
        xcb_window_t window;
        xcb_atom_t property;
        // The target atom, written as the type of every piece.
        xcb_atom_t type;
        QByteArray bytes;
        qsizetype sent = 0;
        // Reset at each piece; once passed, the transfer is dropped without further replies.
        Clock::time_point deadline;
    };

    static std::unique_ptr<Thread> connect();
    ~Thread();

    void post(Request request);

    // Read by the main thread; set before the thread starts.
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t text = XCB_NONE;
    xcb_atom_t plainText = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;

private:
    void run();
    void begin(const Request &request);
    void handle(const xcb_generic_event_t *event);
    void release(std::vector<Transfer>::iterator transfer);
    int msecsToNextDeadline() const;

    xcb_connection_t *m_connection = nullptr;
    // The most data one ChangeProperty may carry on this connection.
    qsizetype m_piece = largestPiece;
    // An eventfd counter: each write adds one, and run() drains it to zero.
    int m_wake = -1;
    std::mutex m_mutex;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    // The thread's own.
    std::vector<Transfer> m_transfers;
    std::thread m_thread;
};

// Returns null when anything fails; the Thread then destroyed disconnects what was opened and
// starts no worker.
std::unique_ptr<SelectionTransfers::Thread> SelectionTransfers::Thread::connect()
{
    auto thread = std::make_unique<Thread>();
    thread->m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(thread->m_connection))
        return nullptr;
    const std::pair<const char *, xcb_atom_t *> atoms[] = {
            {"CLIPBOARD", &thread->clipboard},
            {"UTF8_STRING", &thread->utf8String},
            {"TEXT", &thread->text},
            {"text/plain", &thread->plainText},
            {"INCR", &thread->incr},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    // All intern requests go out before any reply is read, so they cost one round trip.
    for (const auto &[name, atom] : atoms)
        cookies.push_back(xcb_intern_atom(thread->m_connection, false, uint16_t(strlen(name)), name));
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(thread->m_connection, cookies[i], nullptr);
        if (!reply)
            return nullptr;
        *atoms[i].second = reply->atom;
        free(reply);
    }
    // A ChangeProperty request is 24 bytes before its data.
    const qsizetype longestRequest = qsizetype(xcb_get_maximum_request_length(thread->m_connection)) * 4 - 24;
    // For example, a server limit of 65535 four-byte units gives 262116-byte pieces, while larger
    // limits are capped at 1 MiB.
    thread->m_piece = std::min(largestPiece, longestRequest);
    // Non-blocking, so the draining read in run() returns at once when nothing was written.
    thread->m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (thread->m_wake < 0 || thread->m_piece <= 0)
        return nullptr;
    // The raw pointer stays valid because the destructor joins the thread before any member goes.
    thread->m_thread = std::thread([raw = thread.get()] { raw->run(); });
    return thread;
}

SelectionTransfers::Thread::~Thread()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            // The flag is set under the lock run() checks it with, and the write then wakes its
            // poll().
            m_stopping = true;
        }
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
        // Joined before the eventfd and the connection it uses are closed.
        m_thread.join();
    }
    if (m_wake >= 0)
        close(m_wake);
    if (m_connection)
        xcb_disconnect(m_connection);
}

void SelectionTransfers::Thread::post(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    const quint64 one = 1;
    // The counter keeps this wake even if run() is not polling yet, so no request waits for
    // another event.
    [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
}

void SelectionTransfers::Thread::run()
{
    const int display = xcb_get_file_descriptor(m_connection);
    for (;;) {
        std::deque<Request> requests;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            // Swapped out, so begin(), which waits for bytes, runs without holding the lock.
            requests.swap(m_requests);
        }
        for (const Request &request : requests)
            begin(request);
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            handle(event);
            free(event);
        }
        const Clock::time_point now = Clock::now();
        // An expired transfer is released without advancing, as release() erases it.
        for (auto transfer = m_transfers.begin(); transfer != m_transfers.end();) {
            if (transfer->deadline <= now)
                release(transfer);
            else
                ++transfer;
        }
        xcb_flush(m_connection);
        // Events read while the flush waited for the server stay in the connection's queue,
        // where poll() does not see them.
        if (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            handle(event);
            free(event);
            continue;
        }
        pollfd watched[] = {{display, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // A display connection that broke is not read again; requests are still taken (and
        // dropped) until the thread is stopped.
        const bool broken = xcb_connection_has_error(m_connection);
        // A broken connection waits only for wakes. Otherwise the timeout is the nearest deadline,
        // or -1 (none) when no transfer runs.
        poll(broken ? watched + 1 : watched, broken ? 1 : 2, broken ? -1 : msecsToNextDeadline());
        quint64 wakes = 0;
        [[maybe_unused]] const ssize_t drained = read(m_wake, &wakes, sizeof wakes);
    }
}

void SelectionTransfers::Thread::begin(const Request &request)
{
    const xcb_selection_request_event_t &event = request.event;
    // None when the encoding was cancelled; the notify then names no property, refusing the
    // request.
    std::optional<QByteArray> bytes = request.utf8->wait();
    if (bytes && request.latin1)
        bytes = latin1Of(*bytes);
    // An obsolete client names no property: the target is used as the property.
    const xcb_atom_t property = event.property == XCB_NONE ? event.target : event.property;
    // Small enough for one request: written whole, as 8-bit data of the requested type.
    if (bytes && bytes->size() <= m_piece) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, event.requestor, property, event.target, 8,
                            uint32_t(bytes->size()), bytes->constData());
    } else if (bytes) {
        // The requestor's property deletions must reach this connection to drive the next pieces.
        const uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, event.requestor, XCB_CW_EVENT_MASK, &propertyChanges);
        const uint32_t size = uint32_t(std::min<qsizetype>(bytes->size(), UINT32_MAX));
        // The INCR property holds the size, clipped to 32 bits, as a lower bound.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, event.requestor, property, incr, 32, 1, &size);
        // For example, 32 MiB with 1 MiB pieces sends 32 pieces and then an empty one.
        m_transfers.push_back({event.requestor, property, event.target, *std::move(bytes), 0,
                               Clock::now() + pieceTimeout});
    }
    // The event is sent as the protocol's 32 bytes.
    union {
        xcb_selection_notify_event_t event;
        char bytes[32];
    } notify{};
    notify.event.response_type = XCB_SELECTION_NOTIFY;
    notify.event.time = event.time;
    notify.event.requestor = event.requestor;
    notify.event.selection = event.selection;
    notify.event.target = event.target;
    notify.event.property = bytes ? property : XCB_NONE;
    // With no event mask, the event goes to the client that created the requestor window.
    xcb_send_event(m_connection, false, event.requestor, XCB_EVENT_MASK_NO_EVENT, notify.bytes);
}

void SelectionTransfers::Thread::handle(const xcb_generic_event_t *event)
{
    // Errors (a requestor window gone) end nothing at once: its transfer runs out of time.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (change->state != XCB_PROPERTY_DELETE)
        return;
    const auto transfer = std::find_if(m_transfers.begin(), m_transfers.end(), [change](const Transfer &t) {
        return t.window == change->window && t.property == change->atom;
    });
    if (transfer == m_transfers.end())
        return;
    // The piece after the last is empty: it tells the requestor that the transfer is complete.
    const qsizetype length = std::min(m_piece, transfer->bytes.size() - transfer->sent);
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer->window, transfer->property, transfer->type, 8,
                        uint32_t(length), transfer->bytes.constData() + transfer->sent);
    transfer->sent += length;
    transfer->deadline = Clock::now() + pieceTimeout;
    if (length == 0)
        release(transfer);
}

void SelectionTransfers::Thread::release(std::vector<Transfer>::iterator transfer)
{
    const xcb_window_t window = transfer->window;
    m_transfers.erase(transfer);
    // Two transfers may use one window with different properties; its event mask is cleared only
    // when the last goes.
    const bool windowInUse = std::any_of(m_transfers.begin(), m_transfers.end(),
                                         [window](const Transfer &t) { return t.window == window; });
    if (!windowInUse) {
        const uint32_t noEvents = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &noEvents);
    }
}

int SelectionTransfers::Thread::msecsToNextDeadline() const
{
    if (m_transfers.empty())
        return -1;
    Clock::time_point next = m_transfers.front().deadline;
    for (const Transfer &transfer : m_transfers)
        next = std::min(next, transfer.deadline);
    // Rounded up, so the poll does not wake just before a deadline and spin; clamped to 0 through
    // 5 s.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now());
    return int(std::clamp<qint64>(wait.count(), 0, std::chrono::milliseconds(pieceTimeout).count()));
}

SelectionTransfers::SelectionTransfers(std::unique_ptr<Thread> thread)
    : m_thread(std::move(thread))
{
}

SelectionTransfers::~SelectionTransfers() = default;

void SelectionTransfers::ensureStarted()
{
    // Only Qt's xcb platform gets a connection of its own; any other platform takes nothing.
    if (instance || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    std::unique_ptr<Thread> thread = Thread::connect();
    if (!thread)
        return;
    instance = new SelectionTransfers(std::move(thread));
    QCoreApplication::instance()->installNativeEventFilter(instance);
    // Post routines run as the application object goes, before its clipboard does.
    qAddPostRoutine([] {
        delete instance;
        instance = nullptr;
    });
}

quint64 SelectionTransfers::requestsTaken()
{
    return takenCount.load(std::memory_order_relaxed);
}

bool SelectionTransfers::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The 0x7f mask strips the flag that marks events sent by SendEvent.
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto *request = reinterpret_cast<const xcb_selection_request_event_t *>(event);
    const bool latin1 = request->target == XCB_ATOM_STRING || request->target == m_thread->text;
    if (!latin1 && request->target != m_thread->utf8String && request->target != m_thread->plainText)
        return false;
    QClipboard::Mode mode;
    if (request->selection == XCB_ATOM_PRIMARY)
        mode = QClipboard::Selection;
    else if (request->selection == m_thread->clipboard)
        mode = QClipboard::Clipboard;
    else
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A request that arrives after this program lost the selection is left to Qt.
    const bool owned = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (!owned)
        return false;
    const auto *data = qobject_cast<const SelectionMimeData *>(clipboard->mimeData(mode));
    if (!data)
        return false;
    takenCount.fetch_add(1, std::memory_order_relaxed);
    // Returning true keeps Qt from answering the same request as well.
    m_thread->post({*request, latin1, data->utf8()});
    return true;
}
