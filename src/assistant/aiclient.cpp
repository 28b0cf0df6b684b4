/*
 * Turns the "ai" section of the configuration into chat requests for an OpenAI-compatible
 * endpoint, and reads the replies. A caller loads the section with loadAiConfig and passes it to
 * buildAiRequest. That call either sets an error text or fills the URL, headers and JSON body,
 * whose system prompt comes from aiSystemPrompt. The caller sends the request; readAiReply then
 * extracts the reply text and, in action mode, the action array. aiFailureText and
 * aiToolResultText format network errors and graph query results as chat texts. Every user-visible
 * text is translated in the ChatAIDialog context.
 */
#include "aiclient.h"

#include "net/requestfailure.h"

#include "model/configfile.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

// Serves both as the default provider name and as the key of that provider's settings object
// inside the "ai" section.
const QString kOpenAiCompatible = QStringLiteral("openai_compatible");

QString chatAIDialogTr(const char *text)
{
    return QCoreApplication::translate("ChatAIDialog", text);
}

// The default system prompt. It is used when the configuration gives none, and is translated at
// the point of use.
const char kBasePrompt[] = "Tu es un analyste CTI expert. Tu reçois en entrée des nœuds, attributs et relations "
                           "d'un graphe de connaissance, et tu t'appuies dessus pour répondre de manière précise "
                           "et argumentée.";

const char kReflectionPrompt[] = "\n\nMODE REFLEXION:\n- Tu analyses le graphe, tu expliques, tu proposes des "
                                 "hypothèses.\n- Tu NE renvoies PAS de JSON d'actions.\n";

// Of the wire protocol: the actions and change objects the window carries out.
const char kActionPrompt[] = R"PROMPT(

MODE ACTION (IMPORTANT):
Tu peux PROPOSER des actions sur le graphe, mais tu n'agis jamais directement.
Tu dois toujours respecter le protocole JSON suivant dans la réponse HTTP :
 - Le texte pour l'utilisateur dans le champ habituel (message / content).
 - ET un champ racine "actions" qui est un tableau JSON décrivant les actions possibles.

Types d'actions disponibles :
1) { "kind": "graph_query", "operation": "neighbors",      "node_ids": ["<uuid>", "<uuid>"],      "depth": 1, "max_nodes": 120 }
   -> Pour demander au client plus de contexte sur le voisinage de certains nœuds.

2) { "kind": "highlight_nodes", "node_ids": ["<uuid>", "<uuid>", ...] }
   -> Pour demander au client de sélectionner / mettre en avant certains nœuds dans la vue.

3) { "kind": "propose_changes", "changes": [ ... ] }
   -> Pour PROPOSER des modifications au graphe. Le client demandera toujours       la permission à l'utilisateur avant d'appliquer quoi que ce soit.
   Dans "changes", chaque objet peut être par exemple :
      - { "kind": "add_node", "node": {
              "id": "<uuid>",
              "label": "<nom lisible>",
              "type": "<type de noeud>",
              "description": "<texte optionnel>",
              "attributes": { "<cle>": "<valeur>", ... }
          }}
      - { "kind": "add_edge", "edge": {
              "id": "<uuid>",
              "label": "<nom de la relation>",
              "type": "<type de relation>",
              "source": "<id noeud source>",
              "target": "<id noeud destination>",
              "description": "<texte optionnel>",
              "attributes": { "<cle>": "<valeur>", ... }
          }}
      - { "kind": "update_node", "id": "<uuid>", "patch": {
              "label": "<nouveau label, optionnel>",
              "type": "<nouveau type, optionnel>",
              "description": "<nouvelle description, optionnel>",
              "attributes": {
                  "cle_a_changer": "nouvelle valeur",
                  "cle_a_supprimer": null
              }
          }}
      - { "kind": "update_edge", "id": "<uuid>", "patch": {
              "label": "<nouveau label, optionnel>",
              "type": "<nouveau type, optionnel>",
              "description": "<nouvelle description, optionnel>",
              "attributes": {
                  "cle_a_changer": "nouvelle valeur",
                  "cle_a_supprimer": null
              }
          }}
      - { "kind": "delete_node", "node": {
              "id": "<nodeId>",
              "label": "<nom lisible>",
              "type": "<type de noeud>"
          }}
      - { "kind": "delete_edge", "edge": {
              "id": "<edgeId>",
              "label": "<nom lisible>",
              "type": "<type de noeud>",
              "source": "<id noeud source>",
              "target": "<id noeud destination>"
          }}

Règles IMPORTANTES :
- Tu ne supposes JAMAIS que tes propositions ont été appliquées.   Le client montre toujours un résumé des changements à l'utilisateur,   qui peut les accepter ou les refuser.
- Tu peux écrire au maximum quelques dizaines de changements par réponse,   en restant cohérent et explicite.
- Si tu n'as pas assez de contexte, commence par une action "graph_query"   pour récupérer un sous-graphe utile.
- Tu dois toujours expliquer en langage naturel POURQUOI tu proposes ces changements.
)PROMPT";

// A missing key or a value that is not a string gives an empty string, which callers treat as
// unset.
QString stringOf(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

// An array as is, an object as a one-element array, anything else empty.
QJsonArray actionsOf(const QJsonValue &value)
{
    // For example, a single object {"kind":"highlight_nodes"} becomes a one-element array, while
    // null or a string gives an empty array.
    if (value.isArray())
        return value.toArray();
    if (value.isObject())
        return QJsonArray{value};
    return QJsonArray();
}

void setHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    // Walks backwards so that removeAt does not shift entries still to be visited. Every entry
    // whose name matches without regard to case is dropped, so each header appears at most once.
    // For example, "authorization: Bearer a" followed by setHeader("Authorization", "Bearer b")
    // leaves only the second.
    for (qsizetype i = headers.size() - 1; i >= 0; --i) {
        if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            headers.removeAt(i);
    }
    // A null value would drop the header: an empty one is sent as such.
    headers.append({name, value.isNull() ? QByteArray("") : value});
}

} // namespace

QString aiModeWord(AiMode mode)
{
    // Discussion falls through to the common return below, and so does any value outside the enum.
    switch (mode) {
    case AiMode::Reflection:
        return QStringLiteral("reflection");
    case AiMode::Action:
        return QStringLiteral("action");
    case AiMode::Discussion:
        break;
    }
    return QStringLiteral("discussion");
}

QJsonObject loadAiConfig()
{
    const QJsonValue ai = ConfigFile::readConfigFile().value(QLatin1String("ai"));
    // A missing section, or an "ai" value that is not an object, gives an empty object.
    // buildAiRequest reports that case as no configuration.
    return ai.isObject() ? ai.toObject() : QJsonObject();
}

QString aiProvider(const QJsonObject &aiConfig)
{
    const QJsonValue provider = aiConfig.value(QLatin1String("provider"));
    // Only a provider that is absent or not a string defaults to the OpenAI-compatible one. A
    // string, even an empty one, is returned as it is.
    return provider.isString() ? provider.toString() : kOpenAiCompatible;
}

QString aiSystemPrompt(const QJsonObject &aiConfig, AiMode mode)
{
    QString prompt;
    // The configured system_prompt is read only when the provider string equals the default name
    // exactly. An empty or missing prompt falls back to the translated base prompt.
    if (aiProvider(aiConfig) == kOpenAiCompatible)
        prompt = aiConfig.value(kOpenAiCompatible).toObject().value(QLatin1String("system_prompt")).toString();
    if (prompt.isEmpty())
        prompt = chatAIDialogTr(kBasePrompt);
    // Discussion mode adds nothing to the prompt. Reflection adds the no-actions instructions, and
    // Action adds the full JSON action protocol.
    if (mode == AiMode::Reflection)
        prompt += chatAIDialogTr(kReflectionPrompt);
    else if (mode == AiMode::Action)
        prompt += chatAIDialogTr(kActionPrompt);
    return prompt;
}

AiRequest buildAiRequest(const QJsonObject &aiConfig, AiMode mode, const QString &text)
{
    AiRequest request;
    if (aiConfig.isEmpty()) {
        request.error = chatAIDialogTr("[Erreur] Aucune configuration IA trouvée (section 'ai').");
        return request;
    }
    const QString provider = aiProvider(aiConfig);
    // An empty provider string passes this check, and its settings are still read from the
    // openai_compatible object.
    if (!provider.isEmpty() && provider != kOpenAiCompatible) {
        request.error = chatAIDialogTr("[Erreur] Provider IA '%1' non encore supporté dans le client.").arg(provider);
        return request;
    }
    const QJsonObject settings = aiConfig.value(kOpenAiCompatible).toObject();
    const QString baseUrl = stringOf(settings, QStringLiteral("base_url"));
    const QString apiKey = stringOf(settings, QStringLiteral("api_key"));
    QString model = stringOf(settings, QStringLiteral("model_id"));
    if (model.isEmpty())
        model = QString::fromLatin1(kDefaultAiModel);
    // On this path and on the other error returns, the request keeps an empty URL, no headers and
    // no body, with only error set.
    if (baseUrl.isEmpty()) {
        request.error = chatAIDialogTr("[Erreur] Aucune Base URL configurée pour le provider IA sélectionné.");
        return request;
    }
    // base_url is used as the full endpoint: no path is appended to it.
    request.url = QUrl(baseUrl, QUrl::TolerantMode);
    // Without a key, no Authorization header is sent at all.
    if (!apiKey.isEmpty())
        setHeader(request.headers, "Authorization", "Bearer " + apiKey.toUtf8());
    // Extra headers are given as an array of {key, value} objects. Entries that are not objects,
    // or have an empty key, are skipped, and a missing value gives an empty header. Since these
    // come after Authorization, an entry with that name replaces it.
    const QJsonValue extra = settings.value(QLatin1String("headers"));
    if (extra.isArray()) {
        for (const QJsonValue &entry : extra.toArray()) {
            if (!entry.isObject())
                continue;
            const QString key = stringOf(entry.toObject(), QStringLiteral("key"));
            if (!key.isEmpty())
                setHeader(request.headers, key.toUtf8(), stringOf(entry.toObject(), QStringLiteral("value")).toUtf8());
        }
    }
    // Set last, so no configured header can change the body's content type.
    setHeader(request.headers, "Content-Type", "application/json");

    // Each request carries exactly two messages, the system prompt and the user's text, so no
    // earlier turn of the conversation is sent.
    const QJsonArray messages{
        QJsonObject{{QStringLiteral("content"), aiSystemPrompt(aiConfig, mode)}, {QStringLiteral("role"), QStringLiteral("system")}},
        QJsonObject{{QStringLiteral("content"), text}, {QStringLiteral("role"), QStringLiteral("user")}},
    };
    QJsonObject body{{QStringLiteral("messages"), messages}, {QStringLiteral("model"), model}};
    // The "mode" field is sent only when the setting is the JSON value true; any other value
    // counts as false.
    if (settings.value(QLatin1String(kAiSendModeKey)).toBool())
        body.insert(QStringLiteral("mode"), aiModeWord(mode));
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

QString aiFailureText(const BoundedRequest &request, const BoundedReply &reply)
{
    // The network error text may quote the request, so the secrets taken from that request are
    // masked before the text is shown.
    return chatAIDialogTr("[Erreur réseau] %1").arg(maskSecrets(reply.errorString, requestSecrets(request)));
}

AiReply readAiReply(const QByteArray &body, AiMode mode)
{
    AiReply reply;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Invalid JSON, or a document that is not an object, yields a reply with only a notice and no
    // text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        reply.notice = chatAIDialogTr("[Erreur] Réponse IA invalide (JSON).");
        return reply;
    }
    const QJsonObject root = document.object();
    const QJsonValue response = root.value(QLatin1String("response"));
    // Accepts a reply wrapped in a "response" object as well as a bare one. Text is searched
    // inside the chosen object, but the top-level "actions" below is looked up on the root.
    const QJsonObject work = response.isObject() ? response.toObject() : root;

    QString text;
    // The OpenAI shape choices[0].message.content comes first, with a top-level "content" as the
    // fallback. For example, {"content":"Bonjour"} gives "Bonjour".
    const QJsonArray choices = work.value(QLatin1String("choices")).toArray();
    if (!choices.isEmpty() && choices.first().isObject()) {
        const QJsonValue message = choices.first().toObject().value(QLatin1String("message"));
        if (message.isObject())
            text = message.toObject().value(QLatin1String("content")).toString();
    }
    if (text.isEmpty() && work.contains(QLatin1String("content")))
        text = work.value(QLatin1String("content")).toString();
    if (text.isEmpty()) {
        reply.notice = chatAIDialogTr("[Info] Réponse sans contenu lisible.");
        return reply;
    }

    const bool actionMode = mode == AiMode::Action;
    QJsonArray contentActions;
    // Only a text that opens an object can be one: a long reply in words is not encoded and
    // parsed again for nothing.
    qsizetype first = 0;
    // Skips leading spaces, tabs and line ends, so a JSON object preceded by a newline is still
    // recognised.
    while (first < text.size() && QStringView(u" \t\n\r").contains(text.at(first)))
        ++first;
    QJsonParseError innerError{};
    // Starts as a failure, so when no parse is attempted the check below fails too and the text is
    // kept unchanged.
    innerError.error = QJsonParseError::IllegalValue;
    QJsonDocument inner;
    if (first < text.size() && text.at(first) == QLatin1Char('{'))
        inner = QJsonDocument::fromJson(text.toUtf8(), &innerError);
    // This runs in every mode. A text such as {"content":"Voici","actions":[…]} is shown as
    // "Voici", and its actions are used in action mode. An object without content shows its raw
    // JSON instead.
    if (innerError.error == QJsonParseError::NoError && inner.isObject()) {
        const QJsonObject object = inner.object();
        const QString content = object.value(QLatin1String("content")).toString();
        if (actionMode)
            contentActions = actionsOf(object.value(QLatin1String("actions")));
        if (!content.isEmpty())
            text = content;
    }
    reply.text = text;
    // Outside action mode, actions stays empty even when the reply contains some.
    if (actionMode) {
        // A top-level "actions" wins, even when it cannot be used.
        reply.actions = root.contains(QLatin1String("actions")) ? actionsOf(root.value(QLatin1String("actions")))
                                                                : contentActions;
    }
    return reply;
}

QString aiToolResultText(const QString &toolName, const QJsonObject &result)
{
    const QJsonObject wrapped{{QStringLiteral("result"), result}, {QStringLiteral("tool_name"), toolName}};
    const QString json = QString::fromUtf8(QJsonDocument(wrapped).toJson(QJsonDocument::Compact));
    // The two-argument arg fills %1 and %2 in one pass, so a "%1" inside the tool name or the JSON
    // is not substituted again.
    return chatAIDialogTr("Résultat de ta requête de graphe (%1) :\n%2").arg(toolName, json);
}
