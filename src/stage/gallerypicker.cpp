/*
 * Builds a small speech-bubble popup that offers a choice between the photo gallery and the
 * camera. The widget takes its size from the bundled bubble image and uses only the top-left of
 * the given frame. Two image buttons are placed on it at fixed, device-dependent points. A press
 * is routed through buttonSelected to the delegate, which must be a VellumcastViewController, and
 * that controller then opens the camera or the gallery.
 */
#include "stage/gallerypicker.h"

#include "platform/foundation/paths.h"
#include "platform/ui/device.h"
#include "platform/ui/imageview.h"
#include "stage/vellumcastviewcontroller.h"

namespace {

// The tablet or phone file name is chosen from the device, and the path is resolved in the bundle.
QImage bundleImage(const QString& tabletName, const QString& phoneName)
{
    return QImage(platform::Paths::bundlePath(platform::Device::isTablet() ? tabletName : phoneName));
}

} // namespace

GalleryPicker::GalleryPicker(const QRect& frame, QObject* delegate, QWidget* parent)
    : QWidget(parent), m_delegate(delegate)
{
    setObjectName(QStringLiteral("galleryPicker"));
    const bool tablet = platform::Device::isTablet();
    const QImage bubble = bundleImage(QStringLiteral("bubbleNewIpad.png"), QStringLiteral("bubbleNew.png"));
    auto* background = new platform::ImageView(this);
    background->setImage(bubble);
    background->setGeometry(QRect(QPoint(0, 0), bubble.size()));
    // The frame's size is ignored, and the widget is exactly as large as the bubble picture.
    setGeometry(QRect(frame.topLeft(), bubble.size()));
    m_btnPhotos = addButton(QStringLiteral("btnPhotos"),
                            tablet ? QStringLiteral("PhotosIpad.png") : QStringLiteral("Photos.png"),
                            tablet ? QPoint(174, 41) : QPoint(87, 20), TagPhotos);
    m_btnCamera = addButton(QStringLiteral("btnCamera"),
                            tablet ? QStringLiteral("CameraIpad.png") : QStringLiteral("Camera.png"),
                            tablet ? QPoint(64, 41) : QPoint(32, 20), TagCamera);
}

platform::ImageButton* GalleryPicker::addButton(const QString& name, const QString& image, QPoint at, int tag)
{
    auto* button = new platform::ImageButton(this);
    button->setObjectName(name);
    const QImage picture(platform::Paths::bundlePath(image));
    button->setImage(picture);
    button->setGeometry(QRect(at, picture.size()));
    // raise keeps the button above the background image view that was created earlier.
    button->raise();
    // Touch-up inside.
    connect(button, &QAbstractButton::clicked, this, [this, tag] { buttonSelected(tag); });
    return button;
}

void GalleryPicker::buttonSelected(int tag)
{
    // If the delegate is null or is not a VellumcastViewController, the press does nothing.
    auto* desk = qobject_cast<VellumcastViewController*>(m_delegate.data());
    if (!desk) {
        return;
    }
    // Tags other than the two known ones are ignored.
    if (tag == TagCamera) {
        desk->openCamera();
    } else if (tag == TagPhotos) {
        desk->openGallery();
    }
}
