/*
 * Builds a group from its JSON object: id, title and colour as raw JSON values, and an item for
 * each element that has a friendId. A first pass builds the items, pins this application's own
 * item and collects install state per app class. A second pass hides editions and moves this app's
 * class siblings up. A stable sort by comparePositions then orders the list.
 * initWithKsxAppsGridGroup makes an empty page that shares the group's id, title and colour.
 */
#include "ksx/ksxappsgridgroup.h"

#include "ksx/ksxappsgridappclass.h"
#include "ksx/ksxjsonarrayext.h"

#include <QHash>

#include <algorithm>

namespace {
constexpr int kThisAppPosition = -100;
constexpr int kThisAppClassPosition = -99;
} // namespace

KsxAppsGridGroup::KsxAppsGridGroup(const QJsonObject& group, const QString& thisAppUrl)
    : m_groupId(group.value(QStringLiteral("id"))), m_title(group.value(QStringLiteral("title"))),
      m_color(group.value(QStringLiteral("color")))
{
    // A whole first pass fills the classes before any visibility decision, since one edition's
    // decision depends on another that may come later in the array.
    QHash<QString, KsxAppsGridAppClass> classes;
    const QJsonArray items =
        KsxJSONArrayExt::getArrayFromJSONDict(group, QStringLiteral("appGroupItems")).value_or(QJsonArray{});
    for (const QJsonValue& element : items) {
        const QJsonObject dict = element.toObject();
        const QString friendId = KsxJSONArrayExt::getStringFromJSONDict(dict, QStringLiteral("friendId"));
        // Elements that are not objects, or have no string friendId, are skipped.
        if (friendId.isNull())
            continue;
        auto item = std::make_shared<KsxAppsGridItem>(friendId);
        item->fillFromDictionary(dict);
        if (friendId == thisAppUrl) {
            item->setPositionInGrid(kThisAppPosition);
            item->setGiftIconEnabled(true);
        }
        if (!item->appClassId().isNull())
            classes[item->appClassId()].setInstallStateForAppItem(*item);
        m_appsGridItems.push_back(std::move(item));
    }

    for (const auto& item : m_appsGridItems) {
        // Items that the document already hides stay hidden and keep their position.
        if (item->isAppHidden() || item->appClassId().isNull())
            continue;
        const KsxAppsGridAppClass& appClass = classes[item->appClassId()];
        item->setAppHidden(!appClass.shouldShowAppInGrid(*item));
        // The other editions of this app follow right after its own item.
        if (appClass.thisAppClass() && item->positionInGrid() >= kThisAppClassPosition)
            item->setPositionInGrid(kThisAppClassPosition);
    }
    // The sort is stable, so items with equal positions keep their document order.
    std::stable_sort(
        m_appsGridItems.begin(), m_appsGridItems.end(),
        [](const KsxAppsGridItemPtr& a, const KsxAppsGridItemPtr& b) { return a->comparePositions(*b) < 0; });
}

std::shared_ptr<KsxAppsGridGroup> KsxAppsGridGroup::initWithKsxAppsGridGroup(const KsxAppsGridGroup& group)
{
    auto page = std::make_shared<KsxAppsGridGroup>();
    page->m_groupId = group.m_groupId;
    page->m_title = group.m_title;
    page->m_color = group.m_color;
    page->m_appsGridItems.reserve(20);
    return page;
}
