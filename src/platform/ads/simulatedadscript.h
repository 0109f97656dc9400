#pragma once

#include "platform/foundation/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// How the simulated ad networks behave, read from a configuration file: no ad network exists
// on this desktop, so each one is played by a stand-in that answers as scripted here and makes
// no network traffic. Every call the program makes on a stand-in is logged with its parameters
// (the trace's "ad-call" events, and calls() for tests).
//
// The file is a JSON object keyed by network ("inmobi", "mobclix", "millennialmedia", "admob",
// "youmi", "faad", "chartboost", "flurryclips"), optionally narrowed by kind ("inmobi.banner",
// "inmobi.interstitial"), with "*" as the fallback for all of them:
//
//     {"*": {"answer": "fill", "delay": 1.0},
//      "admob.banner": {"answer": "fail", "delay": 2.5},
//      "inmobi": {"answer": "silent"},
//      "chartboost": {"answer": "late", "delay": 30, "modalSeconds": 0},
//      "telephony": true}
//
// answer: "fill" (an ad after `delay` seconds), "fail" (a failure after `delay`), "silent" (no
// answer ever), "late" (an ad after `delay`, 30 s unless given: past any load time-out).
// modalOnClick (default true): a click on a banner opens the network's modal screen.
// modalSeconds: a modal screen closes itself after this long (default 5; 0 keeps it up until
// its Close button is pressed). fillRate (0 to 1, default 1): the share of "fill" answers that
// bring an ad, the rest failing. telephony: the device can place calls (default false).
//
// Without a file, the program uses the demonstration script (useDemonstrationScript()): banner
// networks fill half of their requests, every other network fills each one, all after 1 s.
// Main thread only.
class SimulatedAdScript
{
  public:
    enum class Answer { Fill, Fail, Silent, Late };

    struct Behaviour
    {
        Answer answer = Answer::Fill;
        double delay = 1.0;
        bool modalOnClick = true;
        double modalSeconds = 5.0;
        // The share of "fill" answers that do bring an ad; the others fail after the same
        // delay, as a network without an ad to give does. Drawn from the program's random source.
        double fillRate = 1.0;
    };

    struct Call
    {
        QString network;
        QString kind;
        QString operation;
        QVariantMap parameters;
    };

    static SimulatedAdScript& shared();

    // Replaces the script; fails with a reason, keeping the script as it was, for text that is
    // not such an object.
    [[nodiscard]] Result<void> load(const QByteArray& json);
    [[nodiscard]] Result<void> loadFile(const QString& path);
    // Back to every network filling after 1 s, no telephony, and an empty call log.
    void reset();
    // What the program runs without a script: banners rotate among the networks that fill.
    void useDemonstrationScript();
    void setBehaviour(const QString& key, const Behaviour& behaviour) { m_behaviours.insert(key, behaviour); }
    void setTelephony(bool available) { m_telephony = available; }

    [[nodiscard]] Behaviour behaviourFor(const QString& network, const QString& kind) const;
    [[nodiscard]] bool telephony() const { return m_telephony; }

    void logCall(const QString& network, const QString& kind, const QString& operation,
                 const QVariantMap& parameters = {});
    [[nodiscard]] const QList<Call>& calls() const { return m_calls; }
    // The operations logged for one network and kind, in order.
    [[nodiscard]] QStringList operations(const QString& network, const QString& kind) const;

  private:
    QHash<QString, Behaviour> m_behaviours;
    bool m_telephony = false;
    QList<Call> m_calls;
};

} // namespace platform
