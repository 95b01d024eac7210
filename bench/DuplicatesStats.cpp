// varn-dupestats: what the duplicates search of DIR did within a memory budget: the reads of
// the logs, the most the items' states and signs took at once, and the items found. The
// process's own peak (the budget plus reading) is for /usr/bin/time to tell.
//
//   varn-dupestats DIR [BUDGET_MIB]     (BUDGET_MIB: 256 unless given)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DuplicateSearch.h"

namespace {

class TDiscard : public varn::ILogOutput {
public:
    void AddFileName(std::string_view, std::string_view) override {}
    void AddRecord(const varn::TReportRecord&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: varn-dupestats DIR [BUDGET_MIB]\n");
        return 2;
    }
    const std::size_t budget = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 256) << 20;
    varn::TDuplicateSearch search(varn::TSearchOptions{}, budget);
    TDiscard out;
    search.Run(argv[1], out, nullptr);
    std::printf("budget %zu MiB: %d reads, items' states and signs at most %.1f MiB, %llu items found\n",
                budget >> 20, search.Passes(), static_cast<double>(search.PeakBytes()) / (1 << 20),
                static_cast<unsigned long long>(search.SignCount()));
}
