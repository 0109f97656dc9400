#pragma once

#include "ksx/ksxappsgriditem.h"

#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <vector>

using KsxAppsGridItemPtr = std::shared_ptr<KsxAppsGridItem>;

// One named group of the grid document: one page of the grid screen, or several when it is long.
class KsxAppsGridGroup
{
  public:
    KsxAppsGridGroup() = default;
    // Builds the group and its items: this application's own item first, the editions of each
    // app class shown or hidden by what is installed, the rest by position.
    KsxAppsGridGroup(const QJsonObject& group, const QString& thisAppUrl);
    // A new, empty page that copies the group's id, title and colour.
    [[nodiscard]] static std::shared_ptr<KsxAppsGridGroup>
    initWithKsxAppsGridGroup(const KsxAppsGridGroup& group);

    void addAppsGridItem(KsxAppsGridItemPtr item) { m_appsGridItems.push_back(std::move(item)); }

    [[nodiscard]] QJsonValue groupId() const { return m_groupId; }
    [[nodiscard]] QJsonValue title() const { return m_title; }
    [[nodiscard]] QJsonValue color() const { return m_color; }
    [[nodiscard]] const std::vector<KsxAppsGridItemPtr>& appsGridItems() const { return m_appsGridItems; }

  private:
    QJsonValue m_groupId;
    QJsonValue m_title;
    QJsonValue m_color;
    std::vector<KsxAppsGridItemPtr> m_appsGridItems;
};
