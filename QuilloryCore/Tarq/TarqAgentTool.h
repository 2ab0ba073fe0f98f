#pragma once

// An agent tool that Tarq can start a session with, as its command-line tool lists it.

#include <QString>

struct TarqAgentTool
{
    qint64 id = 0;
    QString name;
    // The kind of tool; empty when the reply gives none.
    QString toolType;

    friend bool operator==(const TarqAgentTool &, const TarqAgentTool &) = default;
};
