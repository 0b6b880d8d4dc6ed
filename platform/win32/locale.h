// Locales. The platform writes dates, times and numbers in one locale only,
// English (United States), so that is every user's default.
#pragma once

#include "com/types.h"

constexpr LCID LOCALE_EN_US = 0x0409;

LCID GetUserDefaultLCID();
