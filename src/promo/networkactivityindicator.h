#pragma once

#include "ksx/ksxactivitycounter.h"

// The program's own counted network activity flag, kept apart from the library's count.
class NetworkActivityIndicator : public KsxCountedIndicator<NetworkActivityIndicator>
{
};
