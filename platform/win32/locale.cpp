/*
 * Reports one fixed locale as the default of every user.
 */
#include "win32/locale.h"

LCID GetUserDefaultLCID() { return LOCALE_EN_US; }
