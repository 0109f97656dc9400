/*
 * Counts running network requests under one mutex and shows the platform's activity indicator
 * exactly while the count is nonzero; init() resets the count to zero.
 */
#include "ksx/ksxnetworkactivityindicator.h"

#include <QWidget>

#include "platform/ui/application.h"

#include <mutex>

namespace {
std::mutex g_mutex;
int g_count = 0;

void show(int count)
{
    platform::Application::shared().setNetworkActivityIndicatorVisible(count != 0);
}
} // namespace

void KsxNetworkActivityIndicator::init()
{
    std::scoped_lock lock(g_mutex);
    g_count = 0;
    show(g_count);
}

void KsxNetworkActivityIndicator::on()
{
    std::scoped_lock lock(g_mutex);
    ++g_count;
    show(g_count);
}

void KsxNetworkActivityIndicator::off()
{
    std::scoped_lock lock(g_mutex);
    // An unmatched off() leaves the count at zero rather than negative.
    if (g_count > 0)
        --g_count;
    show(g_count);
}

int KsxNetworkActivityIndicator::count()
{
    std::scoped_lock lock(g_mutex);
    return g_count;
}
