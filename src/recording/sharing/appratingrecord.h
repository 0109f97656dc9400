#pragma once

#include <QString>

// The record of the rate prompt, "properties.plist" in Documents: how often the user answered
// it and when last, so that it comes back at most every 16 hours, at most three times, and
// never again once the user chose to rate.
class AppRatingRecord
{
  public:
    AppRatingRecord() = delete;

    // Whether the prompt is not to be shown now.
    [[nodiscard]] static bool hasUserRatedApplication();
    // Writes the user's answer.
    static void userWasAskedToRateApplication(bool willRate);
    // The store's review page for this edition.
    [[nodiscard]] static QString reviewPageUrl();
};
