#pragma once
// The six search options from the low six bits of a fuzz input's first byte.
#include "SearchOptions.h"

inline varn::TReportOptions ReportOptions(unsigned flags) {
    return {.DropGet = (flags & 1) != 0,
            .DeletedDeposit = (flags & 2) != 0,
            .BuySell = (flags & 4) != 0,
            .TradeStore = (flags & 8) != 0,
            .Related = (flags & 16) != 0,
            .GetAdena = (flags & 32) != 0};
}
