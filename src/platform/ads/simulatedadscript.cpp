/*
 * Reads the JSON script into behaviours keyed by network and kind, picks the behaviour a network
 * and kind get, and keeps the log of calls made on the simulated networks. load() parses into
 * local copies and assigns them only once every entry has parsed, so a failed load leaves the
 * script it had; loadFile() adds the path to the message. behaviourFor() falls back from the most
 * to the least specific key. logCall() appends to the list that calls() and operations() read and
 * emits a trace event.
 */
#include "platform/ads/simulatedadscript.h"

#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {

// Used for "late" only when no delay is given; a "delay" key parsed below overrides it.
constexpr double kLateDelay = 30.0;

// Unset keys keep Behaviour's initialisers, so an empty object gives a fill after 1 s, and a
// missing answer reads as "fill". Example: {"answer":"late"} gives a delay of 30, and
// {"answer":"late","delay":2} gives 2.
Result<SimulatedAdScript::Behaviour> parseBehaviour(const QJsonObject& o)
{
    SimulatedAdScript::Behaviour b;
    const QString answer = o.value(QStringLiteral("answer")).toString(QStringLiteral("fill"));
    if (answer == QLatin1String("fill")) {
        b.answer = SimulatedAdScript::Answer::Fill;
    } else if (answer == QLatin1String("fail")) {
        b.answer = SimulatedAdScript::Answer::Fail;
    } else if (answer == QLatin1String("silent")) {
        b.answer = SimulatedAdScript::Answer::Silent;
    } else if (answer == QLatin1String("late")) {
        b.answer = SimulatedAdScript::Answer::Late;
        b.delay = kLateDelay;
    } else {
        return failure(QStringLiteral("unknown answer \"%1\"").arg(answer));
    }
    // A negative delay is raised to 0, and a value that is not a number (a string, null, a bool)
    // fails the entry, while an absent key keeps the delay set above.
    const QJsonValue delay = o.value(QStringLiteral("delay"));
    if (delay.isDouble()) {
        b.delay = std::max(0.0, delay.toDouble());
    } else if (!delay.isUndefined()) {
        return failure(QStringLiteral("delay must be a number of seconds"));
    }
    b.modalOnClick = o.value(QStringLiteral("modalOnClick")).toBool(true);
    b.modalSeconds = std::max(0.0, o.value(QStringLiteral("modalSeconds")).toDouble(5.0));
    b.fillRate = std::clamp(o.value(QStringLiteral("fillRate")).toDouble(1.0), 0.0, 1.0);
    return b;
}

// Space-separated key=value pairs in QVariantMap's sorted key order, e.g. {b:2, a:1} gives "a=1
// b=2"; a value QVariant cannot turn into a string shows as nothing after '='.
QString describe(const QVariantMap& parameters)
{
    QStringList parts;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

SimulatedAdScript& SimulatedAdScript::shared()
{
    return SharedInstance<SimulatedAdScript>::orDefault();
}

Result<void> SimulatedAdScript::load(const QByteArray& json)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Qt's own message for malformed text; valid JSON that is not an object, such as an array,
    // reports "not a JSON object".
    if (!doc.isObject()) {
        return failure(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                    : QStringLiteral("not a JSON object"));
    }
    // Kept local until every entry has parsed, so a failing entry leaves m_behaviours and
    // m_telephony untouched.
    QHash<QString, Behaviour> behaviours;
    bool telephony = false;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // The one top-level key that is not a behaviour; a non-bool value reads as false, and an
        // absent key also leaves telephony off.
        if (it.key() == QLatin1String("telephony")) {
            telephony = it.value().toBool();
            continue;
        }
        if (!it.value().isObject()) {
            return failure(QStringLiteral("%1: not an object").arg(it.key()));
        }
        const Result<Behaviour> b = parseBehaviour(it.value().toObject());
        if (!b) {
            return failure(QStringLiteral("%1: %2").arg(it.key(), b.errorMessage()));
        }
        behaviours.insert(it.key(), *b);
    }
    // Replaces rather than merges: keys from an earlier load or setBehaviour() are dropped, while
    // the call log is kept.
    m_behaviours = behaviours;
    m_telephony = telephony;
    return {};
}

Result<void> SimulatedAdScript::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(QStringLiteral("cannot read %1").arg(path));
    }
    if (const Result<void> loaded = load(file.readAll()); !loaded) {
        return failure(QStringLiteral("%1: %2").arg(path, loaded.errorMessage()));
    }
    return {};
}

void SimulatedAdScript::reset()
{
    m_behaviours.clear();
    m_telephony = false;
    m_calls.clear();
}

SimulatedAdScript::Behaviour SimulatedAdScript::behaviourFor(const QString& network,
                                                             const QString& kind) const
{
    // Tries "network.kind", then "network", then "*.kind", then "*"; for network x and kind
    // banner, with keys "x.banner" and "*" present, "x.banner" wins. With no match, the default
    // Behaviour is returned (fill after 1 s).
    for (const QString& key :
         {network + QLatin1Char('.') + kind, network, QStringLiteral("*.") + kind, QStringLiteral("*")}) {
        const auto it = m_behaviours.constFind(key);
        if (it != m_behaviours.constEnd()) {
            return *it;
        }
    }
    return {};
}

void SimulatedAdScript::logCall(const QString& network, const QString& kind, const QString& operation,
                                const QVariantMap& parameters)
{
    m_calls.push_back({network, kind, operation, parameters});
    const QString params = describe(parameters);
    // The text reads "network kind: operation", with the parameters appended after a space only
    // when there are any.
    Trace::event(
        QStringLiteral("ad-call"),
        QStringLiteral("%1 %2: %3%4")
            .arg(network, kind, operation, params.isEmpty() ? QString() : QLatin1Char(' ') + params));
}

void SimulatedAdScript::useDemonstrationScript()
{
    // reset() clears the call log too. Only "*.banner" is then set, so banners fill at a rate of
    // 0.5 and every other kind falls through to the default full fill after 1 s.
    reset();
    Behaviour banner;
    banner.fillRate = 0.5;
    setBehaviour(QStringLiteral("*.banner"), banner);
}

QStringList SimulatedAdScript::operations(const QString& network, const QString& kind) const
{
    QStringList out;
    // Scans the whole log in order; an operation logged twice appears twice.
    for (const Call& c : m_calls) {
        if (c.network == network && c.kind == kind) {
            out << c.operation;
        }
    }
    return out;
}

} // namespace platform
