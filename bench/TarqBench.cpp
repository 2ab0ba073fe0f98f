// The send panel as a user opens it: from the panel's first show to Tarq's three lists on
// screen, against a stand-in for Tarq that answers at once (a shell script, so the figure is
// the application's own cost plus three process launches), with the window's event loop
// running meanwhile.

#include "Model/AppSettings.h"
#include "Tarq/TarqController.h"
#include "Tarq/TarqSendPanel.h"
#include "tests/support/FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const char instantTarq[] = R"(#!/bin/sh
case "$2" in
agents) echo '{"ok":true,"data":{"agentTools":[{"id":1,"name":"Claude","toolType":"claude"}]}}' ;;
projects) echo '{"ok":true,"data":{"projects":[{"id":7,"name":"quillory","path":"/src/quillory"}]}}' ;;
*) echo '{"ok":true,"data":{"processes":[{"id":21,"name":"refactor","kind":"agent","status":"running"}]}}' ;;
esac
)";

void BM_TarqPanelListsShown(benchmark::State &state)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".local/bin"));
    QFile tool(home.path() + QStringLiteral("/.local/bin/tarq"));
    if (!tool.open(QIODevice::WriteOnly) || tool.write(instantTarq) < 0) {
        state.SkipWithError("cannot install the stand-in");
        return;
    }
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    AppSettings settings(home.path() + QStringLiteral("/settings.ini"));
    FakePlatform platform;
    TarqController tarq(&settings, platform, TarqClient::locate(home.path(), QString()));
    for (auto _ : state) {
        TarqSendPanel panel(&tarq, QStringLiteral("Nota"), QStringLiteral("testo"), false);
        panel.show();
        while (tarq.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (tarq.tools().isEmpty())
            state.SkipWithError("the lists did not come");
    }
}
BENCHMARK(BM_TarqPanelListsShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the above that is Tarq's: one command run, from launch to its reply read.
void BM_TarqCommandRun(benchmark::State &state)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".local/bin"));
    QFile tool(home.path() + QStringLiteral("/.local/bin/tarq"));
    if (!tool.open(QIODevice::WriteOnly) || tool.write(instantTarq) < 0) {
        state.SkipWithError("cannot install the stand-in");
        return;
    }
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const TarqClient client = TarqClient::locate(home.path(), QString());
    for (auto _ : state) {
        if (!client.runCLI({QStringLiteral("agents"), QStringLiteral("list")}))
            state.SkipWithError("the command failed");
    }
}
BENCHMARK(BM_TarqCommandRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
