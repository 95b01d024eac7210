#pragma once
// The six search options from the low six bits of a fuzz input's first byte.
#include "uLogParser.h"

inline void SetOptions(varn::TLogParser& p, unsigned flags) {
    p.FDropGet = flags & 1;
    p.FDeletedDeposit = flags & 2;
    p.FBuySell = flags & 4;
    p.FTradeStore = flags & 8;
    p.FRelated = flags & 16;
    p.FGetAdena = flags & 32;
}
