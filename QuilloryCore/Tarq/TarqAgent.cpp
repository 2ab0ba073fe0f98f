/*
 * Builds a TarqAgent from one JSON object through TarqJsonReader, reading every field before
 * checking the reader's failure once, so any missing or mistyped field turns the whole object into
 * unexpectedResponse.
 */
#include "TarqAgent.h"

#include "TarqJsonReader.h"

Expected<TarqAgent, TarqError> TarqAgent::fromJson(const QJsonObject &object)
{
    TarqJsonReader reader(object);
    TarqAgent agent;
    agent.id = reader.integer(QLatin1StringView("id"));
    agent.name = reader.string(QLatin1StringView("name"));
    agent.command = reader.string(QLatin1StringView("command"));
    agent.projectId = reader.optionalInteger(QLatin1StringView("projectId"));
    agent.projectName = reader.optionalString(QLatin1StringView("projectName"));
    if (reader.failed())
        return Unexpected{TarqError(TarqError::unexpectedResponse)};
    return agent;
}
