#pragma once

// Collects, from any thread, Qt's warnings that something read a device after it was closed (a
// network reply read after its abort), for tests that check a reply is ended once and left alone.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <utility>

class ClosedReadWarnings
{
  public:
    ClosedReadWarnings() { s_previous = qInstallMessageHandler(&ClosedReadWarnings::handle); }
    ~ClosedReadWarnings() { qInstallMessageHandler(s_previous); }
    ClosedReadWarnings(const ClosedReadWarnings&) = delete;
    ClosedReadWarnings& operator=(const ClosedReadWarnings&) = delete;

    // The warnings since the last call.
    [[nodiscard]] static QStringList taken()
    {
        std::scoped_lock lock(s_mutex);
        return std::exchange(s_messages, {});
    }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("device not open"))) {
            std::scoped_lock lock(s_mutex);
            s_messages << message;
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_messages;
};
