#include "ksx/ksxactivitycounter.h"

#include "platform/ui/application.h"

namespace {
void show(int count)
{
    platform::Application::shared().setNetworkActivityIndicatorVisible(count != 0);
}
} // namespace

void KsxActivityCounter::init()
{
    std::scoped_lock lock(m_mutex);
    m_count = 0;
    show(m_count);
}

void KsxActivityCounter::on()
{
    std::scoped_lock lock(m_mutex);
    ++m_count;
    show(m_count);
}

void KsxActivityCounter::off()
{
    // Never below zero: an off without its on leaves the flag hidden.
    std::scoped_lock lock(m_mutex);
    if (m_count > 0) {
        --m_count;
    }
    show(m_count);
}

int KsxActivityCounter::count() const
{
    std::scoped_lock lock(m_mutex);
    return m_count;
}
