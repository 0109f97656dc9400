#pragma once

#include <QByteArray>
#include <QIODevice>

#include <deque>
#include <functional>

namespace platform {

// What a Qt sink pulls from: the queued buffers as device bytes, in order. Tells its owner
// each time a whole buffer has been taken.
class QtOutputFeed : public QIODevice
{
    Q_OBJECT

  public:
    explicit QtOutputFeed(std::function<void(int bufferId)> taken, QObject* parent = nullptr);

    void push(int bufferId, QByteArray bytes);
    // Another content for a queued buffer the sink has not begun to take; false otherwise.
    bool replace(int bufferId, QByteArray bytes);
    void clear();
    [[nodiscard]] bool isEmpty() const { return m_queue.empty(); }
    [[nodiscard]] qint64 bytesAvailable() const override;

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    struct Queued
    {
        int id;
        QByteArray bytes;
        qint64 read = 0;
    };
    std::deque<Queued> m_queue;
    std::function<void(int)> m_taken;
};

} // namespace platform
