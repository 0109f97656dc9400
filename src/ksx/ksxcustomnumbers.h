#pragma once

#include <QHash>
#include <QImage>
#include <QString>

// Page numbers drawn from digit images: the ten digits are cut once from one strip image, and
// every number composed from them is kept by its text.
class KsxCustomNumbers
{
  public:
    explicit KsxCustomNumbers(bool isIpad);

    // The number's image, or a null image above 1000000 and for negative numbers.
    [[nodiscard]] QImage getImageForNumber(int number);
    // The two images side by side, overlapping by a few points as the digits' outlines need.
    [[nodiscard]] QImage mergeImage(const QImage& left, const QImage& right) const;

    [[nodiscard]] int imgHeight() const { return m_imgHeight; }
    [[nodiscard]] int overlap() const { return m_isIpad ? 17 : 9; }
    [[nodiscard]] int cachedCount() const { return static_cast<int>(m_imagesCache.size()); }

  private:
    bool m_isIpad;
    int m_imgHeight;
    bool m_isRetina = false;
    QImage m_imagesArray[10];
    QHash<QString, QImage> m_imagesCache;
};
