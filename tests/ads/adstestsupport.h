/*
 * Gives each ad test a fixture on the virtual clock. SetUp resets the shared simulated-ad script
 * and sends every platform trace line into a list, stamped with seconds since the test began.
 * TearDown resets the script again, so scripted answers never reach the next test. Tests script a
 * network's answer and delay by key, may write two solid-colour default banners into the bundle,
 * and then read the trace back by prefix or by kind.
 */
#pragma once

// Shared by the ad tests: the simulated networks scripted per test, the trace collected, the
// bundled default banners written into the test's bundle.

#include "platform/ads/simulatedadscript.h"
#include "platform/foundation/trace.h"
#include "support/virtualtime.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class AdsTest : public VirtualTimeTest
{
  protected:
    void SetUp() override
    {
        VirtualTimeTest::SetUp();
        platform::SimulatedAdScript::shared().reset();
        platform::Trace::setSink([this](const QString& kind, const QString& name) {
            // Each line is stored as kind, a space, then name, which is the form that traced and
            // tracedNames split apart again.
            trace.push_back({now() - start, kind + QLatin1Char(' ') + name});
        });
        // Taken after the sink is installed, so event times count from this moment.
        start = now();
    }
    void TearDown() override
    {
        platform::SimulatedAdScript::shared().reset();
        VirtualTimeTest::TearDown();
    }

    static void script(const QString& key, platform::SimulatedAdScript::Answer answer, double delay = 1.0)
    {
        platform::SimulatedAdScript::Behaviour b;
        b.answer = answer;
        b.delay = delay;
        platform::SimulatedAdScript::shared().setBehaviour(key, b);
    }

    void writeDefaultBanners(const QString& size = QStringLiteral("728x90"))
    {
        // The size must hold an x: "728x90" splits into width 728 and height 90.
        const QStringList parts = size.split(QLatin1Char('x'));
        QImage image(parts[0].toInt(), parts[1].toInt(), QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        image.save(bundleDir() + QStringLiteral("/Quibs-revenge-%1.png").arg(size));
        image.fill(QColor(200, 60, 10));
        image.save(bundleDir() + QStringLiteral("/Quibs-revenge2-%1.png").arg(size));
    }

    // The trace lines that begin with `prefix`, with their times since the test began.
    [[nodiscard]] std::vector<std::pair<double, QString>> traced(const QString& prefix) const
    {
        std::vector<std::pair<double, QString>> out;
        for (const auto& e : trace) {
            if (e.second.startsWith(prefix)) {
                out.push_back(e);
            }
        }
        return out;
    }
    [[nodiscard]] QStringList tracedNames(const QString& kind) const
    {
        QStringList out;
        // The trailing space keeps a kind from also matching longer kinds that start the same; mid
        // then drops the kind and the space, so "banner-shown admob" yields admob.
        for (const auto& e : traced(kind + QLatin1Char(' '))) {
            out << e.second.mid(kind.size() + 1);
        }
        return out;
    }

    double start = 0;
    std::vector<std::pair<double, QString>> trace;
};
