#pragma once

#include "platform/media/photoalbum.h"

#include <QStringList>

#include <memory>

namespace platform {

// An album for tests: movies are compatible unless told otherwise, saves succeed unless given
// an error, and every saved path is kept. Answers come through the scheduler.
class FakePhotoAlbum : public PhotoAlbum
{
  public:
    ~FakePhotoAlbum() override;

    [[nodiscard]] bool isVideoCompatible(const QString&) const override { return m_compatible; }
    void saveVideo(const QString& path, Completion completion) override;
    void saveImage(const QImage& image, Completion completion) override;

    void setCompatible(bool compatible) { m_compatible = compatible; }
    void setSaveError(QString error) { m_error = std::move(error); }
    [[nodiscard]] const QStringList& savedVideos() const { return m_videos; }
    [[nodiscard]] int savedImages() const { return m_images; }

  private:
    void answer(const QString& path, Completion completion);
    bool m_compatible = true;
    QString m_error;
    QStringList m_videos;
    int m_images = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

} // namespace platform
