#pragma once

#include "ksx/ksxactivitycounter.h"

// The library's counted network activity flag: every request turns it on while it runs.
class KsxNetworkActivityIndicator : public KsxCountedIndicator<KsxNetworkActivityIndicator>
{
};
