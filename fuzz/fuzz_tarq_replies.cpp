// Any bytes as a reply of Tarq's command-line tool or MCP server: every reader answers with
// records or a TarqError, and the paste payload never carries a marker inside.
#include "QuilloryCore/Tarq/TarqProtocol.h"

#include <QJsonDocument>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)TarqProtocol::agentTools(reply);
    (void)TarqProtocol::projects(reply);
    (void)TarqProtocol::agentsFromProcessList(reply);
    (void)TarqProtocol::spawnedProcessID(reply);
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    (void)TarqProtocol::checkToolResponse(object);
    (void)TarqAgent::fromJson(object);

    QString text(qsizetype(size / 2), Qt::Uninitialized);
    memcpy(text.data(), data, size_t(text.size()) * 2);
    const QString payload = TarqProtocol::pastePayload(text);
    const QStringView body = QStringView(payload).mid(6, payload.size() - 12);
    if (body.contains(u"\x1b[200~") || body.contains(u"\x1b[201~"))
        abort();
    (void)TarqProtocol::deepLink(1, QStringLiteral("process"), text, 2);
    return 0;
}
