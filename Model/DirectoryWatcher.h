#pragma once

// Reports changes inside watched directories: entries created, deleted, renamed in or out,
// files closed after writing (so an in-place append by another program is seen, which
// QFileSystemWatcher misses), attribute changes, and the directory itself deleted or moved.
// One inotify descriptor serves every directory; watches are reference-counted per path, and
// two paths naming the same directory share the kernel's watch. What the changes mean is the
// caller's business: the notes model merely refreshes a little later.

#include <QHash>
#include <QObject>
#include <QStringList>

class QSocketNotifier;

class DirectoryWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirectoryWatcher)

public:
    explicit DirectoryWatcher(QObject *parent = nullptr);
    ~DirectoryWatcher() override;

    // False when the system gave no inotify descriptor; nothing is watched then.
    bool isValid() const { return m_fd >= 0; }

    // Starts watching a directory, or adds a reference to its watch. False when it cannot be
    // watched (missing, not a directory, no permission, out of watches); nothing is added then.
    bool addDirectory(const QString &path);
    // Drops one reference; the watch ends with the last one.
    void removeDirectory(const QString &path);

    // Watches exactly these directories on behalf of the caller, in place of the list given
    // before: new watches are made before old ones end, so a directory in both lists is never
    // unwatched. Returns the directories actually watched (the others could not be opened).
    QStringList setDirectories(const QStringList &paths);
    // The directories watched, by path as given (made absolute and clean).
    QStringList directories() const { return m_pathRefs.keys(); }

Q_SIGNALS:
    // Something changed in the directory or to the directory itself. Sent once per directory
    // for a batch of events read together; a lost-events overflow reports every directory.
    void directoryChanged(const QString &path);
    // The same batch with the names of the entries the events were about, sent just before
    // directoryChanged(). Empty names: the directory itself changed or events were lost, so
    // anything in it may have changed.
    void entriesChanged(const QString &path, const QStringList &names);

private:
    void readEvents();
    void forgetWatch(int wd);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<QString, int> m_pathRefs;
    QHash<QString, int> m_pathWatch;
    QHash<int, QStringList> m_watchPaths;
    QStringList m_ownDirectories;
};
