#include "SearchResult.h"

#include <algorithm>

namespace varn {

void TSearchResult::BeginSearch(TSearchRequest parameters) {
    FSearches.push_back({FLines.FileCount(), std::move(parameters)});
}

void TSearchResult::Clear() {
    FLines.Clear();
    FRecords.Clear();
    FSearches.clear();
}

const TSearchRequest* TSearchResult::Parameters(qint64 line) const { return ParametersOf(FLines.Origin(line)); }

const TSearchRequest* TSearchResult::ParametersOf(const std::optional<TStoredOrigin>& origin) const {
    if (!origin) return nullptr;
    // The last search whose listing starts at or before the file: a search that listed no
    // file shares its start with the next one, which is the one that listed it.
    const auto after = std::upper_bound(FSearches.begin(), FSearches.end(), origin->File,
                                        [](std::size_t file, const TSearch& search) { return file < search.FirstFile; });
    return after == FSearches.begin() ? nullptr : &std::prev(after)->Parameters;
}

}  // namespace varn
