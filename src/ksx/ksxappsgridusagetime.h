#pragma once

// How long the program was in the foreground, reported in seconds with the next grid request
// ("ut"). The unreported seconds survive termination in the user defaults ("g_cut", and "g_put"
// for a report that failed and is repeated). Main thread only.
class KsxAppsGridUsageTime
{
  public:
    void loadUsageTimeData();
    void resetUsageTimeStartTime();
    void updateUsageTime(bool save);
    void saveUsageTimeData() const;
    // The seconds the next grid request reports: a failed report again, else the time counted.
    [[nodiscard]] int getUserUsageTimeForUrl();
    // What the grid's answer means for the seconds reported with its request.
    void usageTimeGridUpdateSuccess();
    void usageTimeGridUpdateFailure();
    [[nodiscard]] double usageTimeCurrent() const { return m_usageTimeCurrent; }
    [[nodiscard]] double usageTimePrevious() const { return m_usageTimePrevious; }

  private:
    void resetUsageTimeData();

    double m_usageTimeCurrent = 0;
    double m_usageTimePrevious = 0;
    double m_usageTimeStartTime = 0;
    // The usage seconds the request in flight reports, and whether they were a repeated report.
    int m_reportedUsage = 0;
    bool m_reportedPrevious = false;
};
