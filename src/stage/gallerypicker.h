#pragma once

#include "platform/ui/imagebutton.h"

#include <QPointer>
#include <QWidget>

// The source bubble of the user-video button: Photos or Camera. It only reports which one was
// touched, and only to the news desk.
class GalleryPicker : public QWidget
{
    Q_OBJECT

  public:
    enum Tag { TagPhotos = 0, TagCamera = 1 };

    // Only the frame's origin counts: the bubble's picture gives the size.
    GalleryPicker(const QRect& frame, QObject* delegate, QWidget* parent = nullptr);

    void setDelegate(QObject* delegate) { m_delegate = delegate; }
    [[nodiscard]] QObject* delegate() const { return m_delegate; }
    // Photos opens the library, Camera the camera; any other tag does nothing.
    void buttonSelected(int tag);
    [[nodiscard]] platform::ImageButton* btnPhotos() const { return m_btnPhotos; }
    [[nodiscard]] platform::ImageButton* btnCamera() const { return m_btnCamera; }

  private:
    platform::ImageButton* addButton(const QString& name, const QString& image, QPoint at, int tag);

    QPointer<QObject> m_delegate;
    platform::ImageButton* m_btnPhotos = nullptr;
    platform::ImageButton* m_btnCamera = nullptr;
};
