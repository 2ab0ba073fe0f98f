#pragma once

// Writes the settings to their file on a thread of its own: QSettings' sync takes a lock file
// and syncs it and the file to disk, tenths of a second each on a busy disk, which the window
// must never wait for. A change is kept by key until the thread takes it, so the newest value
// of a key is the one that lands, and each write takes every change made so far and syncs them
// in one go. QSettings writes the whole file to a temporary and renames it over the old one,
// so a crash leaves the file as it was before a write or after it, never half-written. Reading
// the file, and what the values mean, is the caller's.

#include <QHash>
#include <QSettings>
#include <QString>
#include <QThreadPool>
#include <QVariant>
#include <mutex>

class SettingsFileWriter final
{
    Q_DISABLE_COPY_MOVE(SettingsFileWriter)

public:
    SettingsFileWriter(QString path, QSettings::Format format);
    // Waits for every change made so far to be in the file.
    ~SettingsFileWriter();

    // Starts writing each value under its key at once, all in one write; an invalid value
    // removes its key.
    void write(const QHash<QString, QVariant> &changes);
    // Waits until every change made so far is in the file: for the quit, after which nothing
    // would write it.
    void finish();

private:
    void writePending();

    const QString m_path;
    const QSettings::Format m_format;
    std::mutex m_pendingMutex;
    QHash<QString, QVariant> m_pending;
    // Not the program's pool: a pool busy reading a folder or saving long notes must not keep
    // a setting from the disk. One thread keeps the writes in order: a later write never lands
    // before an earlier one.
    QThreadPool m_thread;
};
