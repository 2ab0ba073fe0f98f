#include "FileWorkBesideWindow.h"

#include <utility>

FileWorkBesideWindow::FileWorkBesideWindow(QObject *receiver)
    : m_receiver(receiver)
{
}

FileWorkBesideWindow::~FileWorkBesideWindow()
{
    for (const std::unique_ptr<BackgroundWork> &job : m_jobs)
        job->wait();
}

void FileWorkBesideWindow::finishAll()
{
    // Taken out first: a result applied may start another job.
    const std::vector<std::unique_ptr<BackgroundWork>> jobs = std::exchange(m_jobs, {});
    for (const std::unique_ptr<BackgroundWork> &job : jobs)
        job->finish();
}

