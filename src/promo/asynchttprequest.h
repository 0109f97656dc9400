#pragma once

#include "ksx/ksxasynchttprequest.h"

// The program's name for the library's request; it behaves exactly like it.
using AsyncHttpRequest = KsxAsyncHttpRequest;
