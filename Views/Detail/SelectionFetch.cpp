#include "SelectionFetch.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::chrono::milliseconds::rep> answerTimeout{5000};
// Room made at once for the pieces an owner announces (twice the longest note).
constexpr qsizetype largestReservation = qsizetype(64) << 20;
// Bytes decoded at a time: a fetch given up stops within one.
constexpr qsizetype decodingPiece = 1 << 20;

struct Property
{
    xcb_atom_t type = XCB_NONE;
    QByteArray bytes;
};

} // namespace

struct SelectionFetch::Thread
{
    Thread(SelectionFetch *owner, bool clipboard);
    ~Thread();

private:
    void run();
    QString fetch();
    // The selection converted to target into our window's property; none when refused, given up
    // or out of time.
    std::optional<Property> convert(xcb_atom_t target);
    // Reads the property's type and appends its bytes, and deletes it (which asks an owner
    // sending pieces for the next); false when the connection broke.
    bool take(Property &property);
    // The first event that matches, freed by the caller; null when the fetch is given up, the
    // connection breaks or the owner takes longer than the timeout.
    xcb_generic_event_t *waitFor(const std::function<bool(const xcb_generic_event_t *)> &matches);
    QString decoded(QByteArray bytes, xcb_atom_t target) const;

    SelectionFetch *m_owner;
    bool m_clipboard;
    std::atomic<bool> m_stopping{false};
    int m_wake = -1;
    // The thread's own.
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_ATOM_PRIMARY;
    xcb_atom_t m_property = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_utf8String = XCB_NONE;
    xcb_atom_t m_plainUtf8 = XCB_NONE;
    xcb_atom_t m_text = XCB_NONE;
    std::thread m_thread;
};

SelectionFetch::Thread::Thread(SelectionFetch *owner, bool clipboard)
    : m_owner(owner)
    , m_clipboard(clipboard)
    , m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

SelectionFetch::Thread::~Thread()
{
    m_stopping = true;
    const quint64 one = 1;
    if (m_wake >= 0)
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    m_thread.join();
    if (m_wake >= 0)
        close(m_wake);
}

void SelectionFetch::Thread::run()
{
    QString text;
    m_connection = xcb_connect(nullptr, nullptr);
    if (m_wake >= 0 && !xcb_connection_has_error(m_connection))
        text = fetch();
    xcb_disconnect(m_connection);
    if (m_stopping)
        return;
    // The owner goes only after this thread has ended, and its events posted before go with it.
    SelectionFetch *owner = m_owner;
    QMetaObject::invokeMethod(owner, [owner, text = std::move(text)] { Q_EMIT owner->fetched(text); },
                              Qt::QueuedConnection);
}

QString SelectionFetch::Thread::fetch()
{
    const std::pair<const char *, xcb_atom_t *> atoms[] = {
            {"CLIPBOARD", &m_selection},       {"QUILLORY_PASTE", &m_property},
            {"TARGETS", &m_targets},           {"INCR", &m_incr},
            {"UTF8_STRING", &m_utf8String},    {"text/plain;charset=utf-8", &m_plainUtf8},
            {"TEXT", &m_text},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto &[name, atom] : atoms)
        cookies.push_back(xcb_intern_atom(m_connection, false, uint16_t(strlen(name)), name));
    for (size_t i = 0; i < cookies.size(); ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookies[i], nullptr);
        if (!reply)
            return {};
        *atoms[i].second = reply->atom;
        free(reply);
    }
    if (!m_clipboard)
        m_selection = XCB_ATOM_PRIMARY;

    // A window that is never shown, to receive the text: its property changes tell when the
    // owner has put the next piece there.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);

    const std::optional<Property> offered = convert(m_targets);
    if (!offered)
        return {};
    const auto *begin = reinterpret_cast<const xcb_atom_t *>(offered->bytes.constData());
    const auto *end = begin + offered->bytes.size() / qsizetype(sizeof(xcb_atom_t));
    for (const xcb_atom_t target : {m_utf8String, m_plainUtf8, xcb_atom_t(XCB_ATOM_STRING), m_text}) {
        if (std::find(begin, end, target) == end)
            continue;
        std::optional<Property> text = convert(target);
        return text ? decoded(std::move(text->bytes), target) : QString();
    }
    return {};
}

std::optional<Property> SelectionFetch::Thread::convert(xcb_atom_t target)
{
    xcb_convert_selection(m_connection, m_window, m_selection, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(m_connection);
    xcb_generic_event_t *event = waitFor([this](const xcb_generic_event_t *event) {
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY && notify->requestor == m_window
                && notify->selection == m_selection;
    });
    if (!event)
        return std::nullopt;
    const bool refused = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property == XCB_NONE;
    free(event);
    if (refused)
        return std::nullopt;
    Property property;
    if (!take(property))
        return std::nullopt;
    if (property.type != m_incr)
        return property;
    // In pieces: the owner puts each one there once the one before is taken; an empty one ends.
    // The announcement holds a lower bound of the size, which is the owner's word only.
    if (property.bytes.size() >= qsizetype(sizeof(uint32_t))) {
        const uint32_t announced = *reinterpret_cast<const uint32_t *>(property.bytes.constData());
        property.bytes.reserve(std::min(qsizetype(announced), largestReservation));
    }
    property.bytes.clear();
    for (;;) {
        event = waitFor([this](const xcb_generic_event_t *event) {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && change->window == m_window
                    && change->atom == m_property && change->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!event)
            return std::nullopt;
        free(event);
        const qsizetype before = property.bytes.size();
        if (!take(property))
            return std::nullopt;
        if (property.bytes.size() == before)
            return property;
    }
}

bool SelectionFetch::Thread::take(Property &property)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(m_connection, true, m_window, m_property,
                                                              XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(m_connection, cookie, nullptr);
    if (!reply)
        return false;
    property.type = reply->type;
    property.bytes.append(static_cast<const char *>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    free(reply);
    xcb_flush(m_connection);
    return true;
}

xcb_generic_event_t *SelectionFetch::Thread::waitFor(const std::function<bool(const xcb_generic_event_t *)> &matches)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerTimeout.load());
    const int display = xcb_get_file_descriptor(m_connection);
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if (matches(event))
                return event;
            free(event);
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (m_stopping || xcb_connection_has_error(m_connection) || left <= 0)
            return nullptr;
        pollfd watched[] = {{display, POLLIN, 0}, {m_wake, POLLIN, 0}};
        poll(watched, 2, int(left));
    }
}

QString SelectionFetch::Thread::decoded(QByteArray bytes, xcb_atom_t target) const
{
    // As Qt reads text/plain: the NUL some programs end a string with is not part of it.
    if (target != m_plainUtf8 && bytes.endsWith('\0'))
        bytes.chop(1);
    if (target == XCB_ATOM_STRING || target == m_text)
        return QString::fromLatin1(bytes);
    // As QString::fromUtf8, a leading byte-order mark dropped.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    QChar *end = text.data();
    for (qsizetype at = 0; at < bytes.size() && !m_stopping; at += decodingPiece)
        end = decoder.appendToBuffer(end, QByteArrayView(bytes).sliced(at, std::min(decodingPiece, bytes.size() - at)));
    text.truncate(end - text.constData());
    return text;
}

std::optional<QClipboard::Mode> SelectionFetch::foreignSelection(const QMimeData *source)
{
    if (!source || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
        if (source != clipboard->mimeData(mode))
            continue;
        const bool owned = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
        return owned ? std::nullopt : std::optional(mode);
    }
    return std::nullopt;
}

SelectionFetch::SelectionFetch(QClipboard::Mode mode, QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<Thread>(this, mode == QClipboard::Clipboard))
{
}

SelectionFetch::~SelectionFetch() = default;

void SelectionFetch::setTimeoutForTesting(std::chrono::milliseconds timeout)
{
    answerTimeout = timeout.count();
}
