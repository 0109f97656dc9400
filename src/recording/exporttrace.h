#pragma once

#include <QString>

// A movie export as the trace tells it, whichever way it was started (the share screen, the stage
// driver's export-movie): "export-progress" with the fraction done as the person sees it move,
// then one "export" with "ok" or "failed: " and why. Main thread only, as the trace is.
class ExportTrace
{
  public:
    static void progress(double fraction);
    static void succeeded();
    static void failed(const QString& why);
};
