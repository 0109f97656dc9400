/*
 * Reports an export's progress and outcome as trace events; progress is written with three
 * decimals, so 0.5 appears as "0.500".
 */
#include "recording/exporttrace.h"

#include "platform/foundation/trace.h"

void ExportTrace::progress(double fraction)
{
    platform::Trace::event(QStringLiteral("export-progress"), QString::number(fraction, 'f', 3));
}

void ExportTrace::succeeded()
{
    platform::Trace::event(QStringLiteral("export"), QStringLiteral("ok"));
}

void ExportTrace::failed(const QString& why)
{
    platform::Trace::event(QStringLiteral("export"), QStringLiteral("failed: ") + why);
}
