#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>

#include <memory>

// One news item of the grid document: the splash's texts, its picture's address and its link.
class KsxNewsItem
{
  public:
    [[nodiscard]] static std::shared_ptr<KsxNewsItem> newsItemWithDictionary(const QJsonObject& dict);

    QString newsTitle;
    QString newsDescription;
    QString newsImageUrl;
    QString newsImageBigUrl;
    QString newsActionUrl;
    QString newsActionButtonText;
    QString newsCloseButtonText;
    QString newsAppId;
    qint64 newsTimestamp = 0;
    QImage newsUIImage;
    // The object the item was read from, as it is stored.
    QJsonObject dictionary;

    // The big picture when there is one, else the small one, in the retina size on a retina screen.
    [[nodiscard]] QString getImageUrlForNews() const;
    // On a retina screen, "194" in the file name becomes "388".
    [[nodiscard]] static QString getRetinaImageUrl(const QString& url);
    [[nodiscard]] bool isAppWithNewsAppIdInstalled() const;
};

using KsxNewsItemPtr = std::shared_ptr<KsxNewsItem>;
