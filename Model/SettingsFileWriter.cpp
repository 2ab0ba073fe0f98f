#include "SettingsFileWriter.h"

SettingsFileWriter::SettingsFileWriter(QString path, QSettings::Format format)
    : m_path(std::move(path))
    , m_format(format)
{
    m_thread.setMaxThreadCount(1);
}

SettingsFileWriter::~SettingsFileWriter()
{
    finish();
}

void SettingsFileWriter::write(const QHash<QString, QVariant> &changes)
{
    {
        const std::lock_guard pending(m_pendingMutex);
        m_pending.insert(changes);
    }
    m_thread.start([this] { writePending(); });
}

void SettingsFileWriter::finish()
{
    m_thread.waitForDone();
}

void SettingsFileWriter::writePending()
{
    QHash<QString, QVariant> changes;
    {
        const std::lock_guard pending(m_pendingMutex);
        changes.swap(m_pending);
    }
    // A write that came in while the one before was running was taken by it.
    if (changes.isEmpty())
        return;
    // Made here and gone before the job ends: it belongs to this thread, and the update Qt
    // posts to it is never delivered to a window's thread. QSettings shares the file's contents
    // between every object open on it in the process, under its own lock.
    QSettings file(m_path, m_format);
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value().isValid())
            file.setValue(change.key(), change.value());
        else
            file.remove(change.key());
    }
    file.sync();
}
