#include "ksx/ksxnetworkactivityindicator.h"

#include <QWidget>

#include "platform/ui/application.h"

namespace {
int g_count = 0;
}

void KsxNetworkActivityIndicator::init()
{
    g_count = 0;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
}

void KsxNetworkActivityIndicator::on()
{
    ++g_count;
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void KsxNetworkActivityIndicator::off()
{
    if (g_count > 0)
        --g_count;
    platform::Application::shared().setNetworkActivityIndicatorVisible(g_count > 0);
}
