#include "stage/progressviewcontroller.h"

#include "ksx/ksxresources.h"
#include "platform/ui/device.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>

namespace {
// The bar's resolution: a thousand steps are finer than its width in pixels.
constexpr int kBarSteps = 1000;
} // namespace

ProgressViewController::ProgressViewController(int frames, QWidget* parent)
    : QWidget(parent), m_frames(frames > 0 ? frames : 1)
{
    setObjectName(QStringLiteral("promoProgress"));
    const QSize screen = platform::Device::screenSize();
    setGeometry(0, 0, screen.width(), screen.height());
    const int middle = screen.height() / 2;

    m_label = new QLabel(QObject::tr("Preparing video, please wait."), this);
    m_label->setObjectName(QStringLiteral("promoProgressLabel"));
    m_label->setGeometry(0, middle - 30, screen.width(), 30);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(20);
    m_label->setFont(font);
    // A painted shadow: a graphics effect is cut short when the window scales the stage.
    KsxResources::styleShadowedLabel(m_label, Qt::white, Qt::black);

    m_progressView = new QProgressBar(this);
    m_progressView->setObjectName(QStringLiteral("promoProgressBar"));
    m_progressView->setRange(0, kBarSteps);
    m_progressView->setValue(0);
    m_progressView->setTextVisible(false);
    const int height = m_progressView->sizeHint().height();
    m_progressView->setGeometry((screen.width() - 200) / 2, middle, 200, height);
}

void ProgressViewController::updateFrameCount(int count)
{
    // No count, or a broken one, leaves the bar's scale as it was rather than dividing by it.
    if (count > 0) {
        m_frames = 2 * count;
    }
}

void ProgressViewController::updateProgress(int value)
{
    const double share = std::clamp(double(value) / m_frames, 0.0, 1.0);
    m_progressView->setValue(int(share * kBarSteps));
}

double ProgressViewController::progress() const
{
    return double(m_progressView->value()) / kBarSteps;
}

void ProgressViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.7 * 255)));
}
