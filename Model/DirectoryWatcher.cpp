#include "DirectoryWatcher.h"

#include <QDir>
#include <QSet>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr quint32 watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
        | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

QString cleanPath(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

DirectoryWatcher::DirectoryWatcher(QObject *parent)
    : QObject(parent)
    , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DirectoryWatcher::readEvents);
}

DirectoryWatcher::~DirectoryWatcher()
{
    // Closing the descriptor ends every watch at once.
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
    }
}

bool DirectoryWatcher::addDirectory(const QString &path)
{
    if (m_fd < 0)
        return false;
    const QString clean = cleanPath(path);
    if (auto ref = m_pathRefs.find(clean); ref != m_pathRefs.end()) {
        ++*ref;
        return true;
    }
    const QByteArray native = QFile::encodeName(clean);
    const int wd = inotify_add_watch(m_fd, native.constData(), watchMask);
    if (wd < 0)
        return false;
    m_pathRefs.insert(clean, 1);
    m_pathWatch.insert(clean, wd);
    m_watchPaths[wd].append(clean);
    return true;
}

void DirectoryWatcher::removeDirectory(const QString &path)
{
    const QString clean = cleanPath(path);
    auto ref = m_pathRefs.find(clean);
    if (ref == m_pathRefs.end() || --*ref > 0)
        return;
    m_pathRefs.erase(ref);
    const int wd = m_pathWatch.take(clean);
    QStringList &paths = m_watchPaths[wd];
    paths.removeOne(clean);
    if (paths.isEmpty()) {
        m_watchPaths.remove(wd);
        inotify_rm_watch(m_fd, wd);
    }
}

QStringList DirectoryWatcher::setDirectories(const QStringList &paths)
{
    QStringList watched;
    for (const QString &path : paths) {
        if (addDirectory(path))
            watched.append(cleanPath(path));
    }
    for (const QString &old : std::as_const(m_ownDirectories))
        removeDirectory(old);
    m_ownDirectories = watched;
    return watched;
}

void DirectoryWatcher::forgetWatch(int wd)
{
    const QStringList paths = m_watchPaths.take(wd);
    for (const QString &path : paths) {
        m_pathRefs.remove(path);
        m_pathWatch.remove(path);
        m_ownDirectories.removeOne(path);
    }
}

void DirectoryWatcher::readEvents()
{
    QStringList changed;
    // Per changed path, the entries named; a path in `whole` changed as a whole.
    QHash<QString, QStringList> names;
    QSet<QString> whole;
    auto note = [&changed, &names, &whole](const QStringList &paths, const QString &name = QString()) {
        for (const QString &path : paths) {
            if (!changed.contains(path))
                changed.append(path);
            if (name.isEmpty())
                whole.insert(path);
            else if (QStringList &entries = names[path]; !entries.contains(name))
                entries.append(name);
        }
    };

    // Aligned for struct inotify_event; large enough for hundreds of events per read.
    alignas(struct inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(struct inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: any directory may have changed.
                for (const QStringList &paths : std::as_const(m_watchPaths))
                    note(paths);
                continue;
            }
            const auto watch = m_watchPaths.constFind(event->wd);
            if (watch == m_watchPaths.constEnd())
                continue; // a watch removed a moment ago
            // The name fills the event's padded tail; none for the directory itself.
            note(*watch, event->len > 0 ? QFile::decodeName(event->name) : QString());
            // The kernel ended the watch (the directory is gone, or its file system was
            // unmounted): the path is no longer watched and may be added again.
            if (event->mask & IN_IGNORED)
                forgetWatch(event->wd);
        }
    }

    for (const QString &path : std::as_const(changed)) {
        Q_EMIT entriesChanged(path, whole.contains(path) ? QStringList() : names.value(path));
        Q_EMIT directoryChanged(path);
    }
}
