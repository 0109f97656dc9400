#pragma once

#include "support/virtualtime.h"

#include "platform/audio/audiodevices.h"
#include "platform/services/pushservice.h"
#include "platform/services/reachability.h"

#include <QVariantMap>

#include <memory>

class EchopalAppDelegate;

// A launch of the whole program on the virtual clock: a fresh home, an empty bundle (unless a
// test fills it), no microphone, a silent speaker, a push service and a network that the test
// controls, and the maker's host pointed at a closed port.
class LaunchTest : public VirtualTimeTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // Launches with the given launch options; events logged through analytics are collected.
    void launch(const QVariantMap& options = {});
    [[nodiscard]] QStringList eventNames() const;
    [[nodiscard]] QVariantMap lastArgs(const QString& event) const;

    std::unique_ptr<EchopalAppDelegate> delegate;
    platform::FakePushService push;
    platform::FakeReachability reachability;
    platform::ScopedShared<platform::PushService> pushScope{push};
    platform::ScopedShared<platform::Reachability> reachabilityScope{reachability};
    std::vector<std::pair<QString, QVariantMap>> events;

  private:
    // The devices of this launch ("none" and "null" unless a test configures others).
    std::optional<platform::ScopedShared<platform::AudioDevices>> m_devices;
};
