/*
 * Keeps one server's scripted rules, request records, concurrency counts and endless-byte total
 * behind a single mutex. A condition variable with a reset counter lets reset wake every pending
 * delay.
 */
#include "routescript.h"

#include <chrono>

namespace {
bool matches(const std::string& pattern, const std::string& path)
{
    if (!pattern.empty() && pattern.back() == '*')
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}
} // namespace

void RouteScript::setRule(const Rule& rule)
{
    std::scoped_lock lock(m_mutex);
    m_rules[rule.path] = rule;
}

void RouteScript::reset()
{
    std::scoped_lock lock(m_mutex);
    m_rules.clear();
    m_records.clear();
    // The peak restarts from the requests still in flight, so their later leave keeps the count
    // consistent.
    m_max = m_current;
    m_endlessBytes = 0;
    ++m_resets;
    m_resetSeen.notify_all();
}

void RouteScript::delay(int ms)
{
    std::unique_lock lock(m_mutex);
    const unsigned resets = m_resets;
    // Waking on a changed counter, not on the notification alone, ignores spurious wakeups and
    // lets every waiter from before the reset return.
    m_resetSeen.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_resets != resets; });
}

std::optional<RouteScript::Rule> RouteScript::ruleFor(const std::string& path) const
{
    std::scoped_lock lock(m_mutex);
    if (const auto it = m_rules.find(path); it != m_rules.end())
        return it->second;
    std::optional<Rule> best;
    for (const auto& [pattern, rule] : m_rules) {
        if (matches(pattern, path) && (!best || pattern.size() > best->path.size()))
            best = rule;
    }
    return best;
}

void RouteScript::record(Record record)
{
    std::scoped_lock lock(m_mutex);
    m_records.push_back(std::move(record));
}

int RouteScript::hits(const std::string& path) const
{
    std::scoped_lock lock(m_mutex);
    int count = 0;
    for (const Record& r : m_records) {
        // An empty path counts every record.
        if (path.empty() || matches(path, r.path))
            ++count;
    }
    return count;
}

std::vector<RouteScript::Record> RouteScript::records() const
{
    std::scoped_lock lock(m_mutex);
    return m_records;
}

void RouteScript::enter()
{
    std::scoped_lock lock(m_mutex);
    ++m_current;
    if (m_current > m_max)
        m_max = m_current;
}

void RouteScript::leave()
{
    std::scoped_lock lock(m_mutex);
    --m_current;
}

int RouteScript::maxConcurrent() const
{
    std::scoped_lock lock(m_mutex);
    return m_max;
}

void RouteScript::addEndlessBytes(std::size_t bytes)
{
    std::scoped_lock lock(m_mutex);
    m_endlessBytes += bytes;
}

unsigned long long RouteScript::endlessBytes() const
{
    std::scoped_lock lock(m_mutex);
    return m_endlessBytes;
}
