#include "platform/ads/simulatedadscript.h"

#include "platform/foundation/sharedinstance.h"
#include "platform/foundation/trace.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace platform {

namespace {

constexpr double kLateDelay = 30.0;

bool parseBehaviour(const QJsonObject& o, SimulatedAdScript::Behaviour* out, QString* error)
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
        *error = QStringLiteral("unknown answer \"%1\"").arg(answer);
        return false;
    }
    const QJsonValue delay = o.value(QStringLiteral("delay"));
    if (delay.isDouble()) {
        b.delay = std::max(0.0, delay.toDouble());
    } else if (!delay.isUndefined()) {
        *error = QStringLiteral("delay must be a number of seconds");
        return false;
    }
    b.modalOnClick = o.value(QStringLiteral("modalOnClick")).toBool(true);
    b.modalSeconds = std::max(0.0, o.value(QStringLiteral("modalSeconds")).toDouble(5.0));
    b.fillRate = std::clamp(o.value(QStringLiteral("fillRate")).toDouble(1.0), 0.0, 1.0);
    *out = b;
    return true;
}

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

bool SimulatedAdScript::load(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                               : QStringLiteral("not a JSON object");
        return false;
    }
    QHash<QString, Behaviour> behaviours;
    bool telephony = false;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == QLatin1String("telephony")) {
            telephony = it.value().toBool();
            continue;
        }
        if (!it.value().isObject()) {
            *error = QStringLiteral("%1: not an object").arg(it.key());
            return false;
        }
        Behaviour b;
        QString why;
        if (!parseBehaviour(it.value().toObject(), &b, &why)) {
            *error = QStringLiteral("%1: %2").arg(it.key(), why);
            return false;
        }
        behaviours.insert(it.key(), b);
    }
    m_behaviours = behaviours;
    m_telephony = telephony;
    return true;
}

bool SimulatedAdScript::loadFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QString why;
    if (!load(file.readAll(), &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

void SimulatedAdScript::reset()
{
    m_behaviours.clear();
    m_telephony = false;
    m_calls.clear();
}

SimulatedAdScript::Behaviour SimulatedAdScript::behaviourFor(const QString& network, const QString& kind) const
{
    for (const QString& key : {network + QLatin1Char('.') + kind, network, QStringLiteral("*.") + kind,
                               QStringLiteral("*")}) {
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
    Trace::event(QStringLiteral("ad-call"), QStringLiteral("%1 %2: %3%4")
                                                .arg(network, kind, operation,
                                                     params.isEmpty() ? QString() : QLatin1Char(' ') + params));
}

void SimulatedAdScript::useDemonstrationScript()
{
    reset();
    Behaviour banner;
    banner.fillRate = 0.5;
    setBehaviour(QStringLiteral("*.banner"), banner);
}

QStringList SimulatedAdScript::operations(const QString& network, const QString& kind) const
{
    QStringList out;
    for (const Call& c : m_calls) {
        if (c.network == network && c.kind == kind) {
            out << c.operation;
        }
    }
    return out;
}

} // namespace platform
