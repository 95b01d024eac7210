// varn-loggen: writes a deterministic set of realistic cached item log files for the
// throughput benchmark, and names.txt with the names to search for (a heavy one, a
// typical one and the most active Cyrillic one) and how often they occur.
//
//   varn-loggen --seed 1 --size 1073741824 --files 8 --out /tmp/varn-bench/logs
//
// The shape of the data, which changes what a search costs, has knobs (the defaults give
// the same files as before they existed):
//   --files N            number of files (up to 28 one a day, more numbered within the days)
//   --line-length BYTES  mean line length; lines are padded in the account column and in a
//                        trailing column (default: unpadded, about 162 bytes)
//   --drop-share F       share of lines that are drops and pick-ups, 0 to 1 (default 0.22)
//   --cyrillic-share F   share of names that are Cyrillic (default 0.2)
//   --syllables LO-HI    syllables a name has, which sets its length (default 2-4)
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "Utf8.h"

namespace {

// splitmix64: small, fast and the same on every platform.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>((Next() >> 32) * n >> 32); }
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<std::uint32_t>(hi - lo + 1))); }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t FState;
};

// A character name in the log's code page (CP1251) and in UTF-8 for the command line.
struct TName {
    std::string Cp1251, Utf8;
    std::string Info;  // race and class, shown in brackets
    bool Cyrillic = false;
};

constexpr const char* kLatinSyllables[] = {"ka", "ri", "on", "el", "dra", "mor", "th", "an", "is",
                                           "val", "ze", "lu", "gor", "fin", "ra", "sha", "dow",
                                           "ny", "ex", "ar", "tor", "mi", "le", "qu"};
// Cyrillic syllables as Unicode code points (А..я are U+0410..U+044F).
constexpr const char16_t* kCyrillicSyllables[] = {u"ва", u"ся", u"пе", u"тя", u"ми", u"ха", u"ил",
                                                  u"ко", u"ст", u"ян", u"ол", u"ег", u"на", u"та",
                                                  u"ша", u"ёж", u"ри", u"да", u"лю", u"бо"};
constexpr const char* kInfos[] = {"Human Fighter", "Human Mage", "Elf Fighter", "Elf Mystic",
                                  "Dark Elf Fighter", "Dark Elf Mystic", "Orc Fighter",
                                  "Orc Mystic", "Dwarf Fighter"};

struct TShape {
    std::uint64_t LineLength = 0;  // 0: unpadded
    double DropShare = -1;         // below 0: the weights of kActions as they stand
    double CyrillicShare = 0.2;
    int SyllablesLo = 2, SyllablesHi = 4;
};

TName MakeName(TRandom& rnd, bool cyrillic, const TShape& shape) {
    TName n;
    n.Cyrillic = cyrillic;
    const int syllables = rnd.Between(shape.SyllablesLo, shape.SyllablesHi);
    for (int s = 0; s < syllables; ++s) {
        if (cyrillic) {
            for (const char16_t* p = kCyrillicSyllables[rnd.Below(std::size(kCyrillicSyllables))]; *p; ++p) {
                char16_t c = *p;
                if (n.Utf8.empty() && c >= u'а' && c <= u'я') c = static_cast<char16_t>(c - 0x20);
                if (n.Utf8.empty() && c == u'ё') c = u'Ё';
                varn::AppendUtf8CodePoint(n.Utf8, c);
            }
        } else {
            std::string syl = kLatinSyllables[rnd.Below(std::size(kLatinSyllables))];
            if (n.Cp1251.empty()) syl[0] = static_cast<char>(syl[0] - 32);
            n.Cp1251 += syl;
        }
    }
    if (cyrillic) {
        n.Cp1251 = varn::TCodePage::Default().FromUtf8(n.Utf8);
    } else {
        if (rnd.Below(3) == 0) n.Cp1251 += std::to_string(rnd.Between(1, 99));
        n.Utf8 = n.Cp1251;
    }
    n.Info = kInfos[rnd.Below(std::size(kInfos))];
    return n;
}

// ~20,000 distinct names, a share of them Cyrillic, spread evenly: name i is Cyrillic when
// the count of Cyrillic names up to it steps (counted in millionths, so the default fifth
// is exactly every fifth name).
std::vector<TName> MakeNames(TRandom& rnd, std::size_t count, const TShape& shape) {
    const auto ppm = static_cast<std::uint64_t>(std::llround(shape.CyrillicShare * 1e6));
    std::vector<TName> names;
    names.reserve(count);
    while (names.size() < count) {
        const std::uint64_t i = names.size();
        TName n = MakeName(rnd, (i + 1) * ppm / 1'000'000 > i * ppm / 1'000'000, shape);
        names.push_back(std::move(n));
    }
    // Make them unique by a numeric suffix where syllables collided.
    std::vector<std::string> original;
    for (const auto& n : names) original.push_back(n.Cp1251);
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return original[a] < original[b]; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (original[order[k]] != original[order[k - 1]]) continue;
        std::string suffix = "_";
        suffix += std::to_string(k);
        names[order[k]].Cp1251 += suffix;
        names[order[k]].Utf8 += suffix;
    }
    return names;
}

// Who acts on a line: one heavy character on about 4.5 % of lines, the rest by a Zipf law.
class TCharacterPicker {
public:
    static constexpr double kHeavyShare = 0.045;

    explicit TCharacterPicker(std::size_t count) : FCumulative(count - 1) {
        double sum = 0;
        for (std::size_t r = 0; r < FCumulative.size(); ++r) FCumulative[r] = sum += 1.0 / (r + 1.0);
        for (auto& c : FCumulative) c /= sum;
    }
    std::size_t Pick(TRandom& rnd) const {
        if (rnd.Unit() < kHeavyShare) return 0;
        const double u = rnd.Unit();
        const auto it = std::lower_bound(FCumulative.begin(), FCumulative.end(), u);
        return 1 + static_cast<std::size_t>(std::min<std::ptrdiff_t>(
                       it - FCumulative.begin(), static_cast<std::ptrdiff_t>(FCumulative.size()) - 1));
    }
    // The rank whose share of lines is closest to share.
    std::size_t RankWithShare(double share) const {
        double prev = 0;
        for (std::size_t r = 0; r < FCumulative.size(); ++r) {
            if ((FCumulative[r] - prev) * (1 - kHeavyShare) < share) return r + 1;
            prev = FCumulative[r];
        }
        return FCumulative.size();
    }

private:
    std::vector<double> FCumulative;
};

struct TAction {
    int Code;
    int Weight;
};
// Report cases and a realistic share of other activity.
constexpr TAction kActions[] = {
    {906, 180}, {908, 60}, {901, 40}, {902, 40}, {903, 50}, {907, 35}, {909, 15}, {910, 15},
    {931, 15},  {932, 15}, {940, 10}, {911, 90}, {912, 110}, {913, 30}, {914, 30}, {915, 20},
    {916, 20},  {917, 20}, {918, 20}, {930, 25}, {934, 15},  {935, 15}, {1101, 40}, {1105, 30},
    {1111, 30}, {1115, 25}, {1120, 35}, {0, 20},  {811, 20}};

constexpr int kItemTypes[] = {57, 57, 57, 1060, 1061, 1864, 1865, 1869, 736, 365, 2626, 80,
                              1835, 3947, 1463, 5592, 728, 1539, 4037, 6577, 2508, 1341};

struct TDrop {
    std::int32_t ItemId, ItemType, Amount;
};

// The action weights, with drops (908) and pick-ups (906) given a share of the lines when
// asked: they keep their 1 : 3 ratio, the other actions theirs.
std::vector<TAction> ActionWeights(double dropShare) {
    std::vector<TAction> weights(std::begin(kActions), std::end(kActions));
    if (dropShare < 0) return weights;
    const auto isDrop = [](const TAction& a) { return a.Code == 906 || a.Code == 908; };
    int drops = 0, others = 0;
    for (const auto& a : weights) (isDrop(a) ? drops : others) += a.Weight;
    for (auto& a : weights) {
        const double share = isDrop(a) ? dropShare * a.Weight / drops : (1 - dropShare) * a.Weight / others;
        a.Weight = static_cast<int>(std::lround(share * 1e6));
    }
    return weights;
}

class TLogWriter {
public:
    TLogWriter(std::uint64_t seed, std::size_t nameCount, const TShape& shape)
        : FRnd(seed), FNames(MakeNames(FRnd, nameCount, shape)), FPicker(nameCount),
          FActions(ActionWeights(shape.DropShare)), FLineLength(shape.LineLength) {
        for (const auto& a : FActions) FActionTotal += a.Weight;
        FHeavy = 0;
        FTypical = FPicker.RankWithShare(0.0003);
        // When every name is Cyrillic or short, the rank's own name has to do.
        const std::size_t rank = FTypical;
        while (FTypical < FNames.size() && !FairToGrep(FTypical)) ++FTypical;
        if (FTypical == FNames.size()) FTypical = rank;
        while (FCyrillic < FNames.size() && !FNames[FCyrillic].Cyrillic) ++FCyrillic;
        if (FLineLength != 0) {
            for (int i = 0; i < 4096; ++i) FFiller += "abcdefghijklmnopqrstuvwxyz0123456789"[FRnd.Below(36)];
        }
    }

    const TName& Heavy() const { return FNames[FHeavy]; }
    const TName& Typical() const { return FNames[FTypical]; }
    // The most active Cyrillic name, if any: searched for to check the case-blind compare.
    const TName* Cyrillic() const { return FCyrillic < FNames.size() ? &FNames[FCyrillic] : nullptr; }
    std::uint64_t CyrillicLines() const { return FCyrillicLines; }
    std::uint64_t HeavyLines() const { return FHeavyLines; }
    std::uint64_t TypicalLines() const { return FTypicalLines; }
    std::uint64_t Lines() const { return FLines; }

    // Writes about bytes of lines of one day into path.
    void WriteFile(const std::filesystem::path& path, int day, std::uint64_t bytes) {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        if (!f) throw std::runtime_error("cannot create " + path.string());
        std::string buf;
        buf.reserve(1 << 21);
        std::uint64_t written = 0;
        std::uint64_t ms = 0;
        const std::uint64_t msPerLine = std::max<std::uint64_t>(1, 86'400'000ull * 164 / std::max<std::uint64_t>(bytes, 164));
        while (written < bytes) {
            const std::size_t before = buf.size();
            AppendLine(buf, day, ms);
            written += buf.size() - before;
            ms = std::min<std::uint64_t>(ms + FRnd.Below(static_cast<std::uint32_t>(2 * msPerLine + 1)), 86'399'999);
            if (buf.size() >= (1 << 20)) Flush(f, buf);
        }
        Flush(f, buf);
        if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path.string());
    }

private:
    // A name that grep -F -c finds as fast and as often as it would an ordinary one: Latin
    // (grep's speed on CP1251 bytes depends on the locale), not unusually short (grep skips
    // ahead by the pattern's length), and inside no other name (so it counts exactly the
    // lines of this character).
    bool FairToGrep(std::size_t index) const {
        const TName& n = FNames[index];
        if (n.Cyrillic || n.Cp1251.size() < 7) return false;
        for (std::size_t i = 0; i < FNames.size(); ++i)
            if (i != index && FNames[i].Cp1251.find(n.Cp1251) != std::string::npos) return false;
        return true;
    }

    static void Flush(std::FILE* f, std::string& buf) {
        if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) throw std::runtime_error("write failed");
        buf.clear();
    }

    void Int(std::string& out, std::int64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        out.append(tmp, r.ptr);
    }
    void Two(std::string& out, int v) {
        out += static_cast<char>('0' + v / 10);
        out += static_cast<char>('0' + v % 10);
    }

    int PickAction() {
        int r = FRnd.Between(0, FActionTotal - 1);
        for (const auto& a : FActions) {
            if (r < a.Weight) return a.Code;
            r -= a.Weight;
        }
        return FActions[0].Code;
    }

    // Brings a line (without its line end) that began at `start` to a length near the mean
    // asked for: half of what is missing goes into the account column, which ends at
    // `account`, half into a column of its own at the end.
    void Pad(std::string& out, std::size_t start, std::size_t account) {
        const auto want = static_cast<std::size_t>(FLineLength * (0.75 + 0.5 * FRnd.Unit()));
        const std::size_t length = out.size() - start;
        if (want <= length + 1) return;
        const std::size_t pad = want - length - 1;
        const auto piece = [&](std::size_t n) {
            n = std::min(n, FFiller.size());
            return std::string_view(FFiller).substr(FRnd.Below(static_cast<std::uint32_t>(FFiller.size() - n + 1)), n);
        };
        out.insert(account, piece(pad / 2));
        out += ',';
        out += piece(pad - pad / 2);
    }

    void AppendLine(std::string& out, int day, std::uint64_t ms) {
        const std::size_t start = out.size();
        const int action = PickAction();
        const std::size_t who = FPicker.Pick(FRnd);
        std::size_t peer = SIZE_MAX;
        if (action == 909 || action == 910 || action == 931 || action == 932) peer = FPicker.Pick(FRnd);

        std::int32_t itemType = kItemTypes[FRnd.Below(std::size(kItemTypes))];
        std::int32_t amount = itemType == 57 ? FRnd.Between(1, 200000) : (FRnd.Below(4) ? 1 : FRnd.Between(2, 50));
        std::int32_t itemId = 268435456 + static_cast<std::int32_t>(FRnd.Below(400'000'000));
        // Gets often pick up something dropped a moment ago, by someone else.
        if (action == 906 && !FDrops.empty() && FRnd.Below(3) == 0) {
            const TDrop& d = FDrops[FRnd.Below(static_cast<std::uint32_t>(FDrops.size()))];
            itemId = d.ItemId;
            itemType = d.ItemType;
            amount = -d.Amount;
        }
        const bool outgoing = action == 902 || action == 903 || action == 907 || action == 908 ||
                              action == 909 || action == 931 || action == 940;
        if (outgoing) amount = -amount;
        if (action == 908) {
            if (FDrops.size() < 64) FDrops.push_back({itemId, itemType, amount});
            else FDrops[FRnd.Below(64)] = {itemId, itemType, amount};
        }

        ++FLines;
        if (who == FHeavy || peer == FHeavy) ++FHeavyLines;
        if (who == FTypical || peer == FTypical) ++FTypicalLines;
        if (who == FCyrillic || peer == FCyrillic) ++FCyrillicLines;

        const int month = 11, year = 2026;
        const std::uint64_t s = ms / 1000;
        Two(out, month); out += '/'; Two(out, day); out += '/'; Int(out, year); out += ' ';
        Two(out, static_cast<int>(s / 3600)); out += ':';
        Two(out, static_cast<int>(s / 60 % 60)); out += ':';
        Two(out, static_cast<int>(s % 60)); out += ',';
        Int(out, action); out += ',';
        Int(out, FRnd.Between(1, 9)); out += ',';                       // server
        Int(out, 100000 + static_cast<std::int64_t>(who)); out += ',';  // character object id
        Int(out, FRnd.Between(-120000, 120000)); out += ',';            // x, y, z
        Int(out, FRnd.Between(-250000, 250000)); out += ',';
        Int(out, FRnd.Between(-4000, 4000)); out += ',';
        Int(out, FRnd.Below(4) == 0 ? FRnd.Between(1, 9999) : 0); out += ',';  // pet
        Int(out, 200000 + static_cast<std::int64_t>(who % 997)); out += ',';    // clan
        out += "acc_"; Int(out, 1000000 + static_cast<std::int64_t>(who) * 37);
        const std::size_t account = out.size();
        out += ",192.168.";
        Int(out, FRnd.Between(0, 255)); out += '.'; Int(out, FRnd.Between(1, 254)); out += ',';
        for (int c = 11; c <= 18; ++c) { Int(out, FRnd.Between(0, 99)); out += ','; }
        Int(out, itemType); out += ',';
        Int(out, amount); out += ',';
        Int(out, FRnd.Below(8) == 0 ? FRnd.Between(1, 16) : 0); out += ',';
        out += FNames[who].Cp1251; out += ',';
        out += FNames[who].Info; out += ',';
        if (peer != SIZE_MAX) { out += FNames[peer].Cp1251; out += ','; out += FNames[peer].Info; }
        else out += ',';
        out += ',';
        Int(out, itemId);
        out += ",0,0";
        if (FLineLength != 0) Pad(out, start, account);
        out += "\r\n";
    }

    TRandom FRnd;
    std::vector<TName> FNames;
    TCharacterPicker FPicker;
    std::vector<TDrop> FDrops;
    std::vector<TAction> FActions;
    int FActionTotal = 0;
    std::uint64_t FLineLength = 0;
    std::string FFiller;  // text the padding is cut from
    std::size_t FHeavy = 0, FTypical = 0, FCyrillic = 0;
    std::uint64_t FLines = 0, FHeavyLines = 0, FTypicalLines = 0, FCyrillicLines = 0;
};

// On stdout with status 0 when asked for (--help, -h), else on stderr with status 2.
[[noreturn]] void Usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: varn-loggen --out DIR [--seed N] [--size BYTES] [--files N] [--names N]\n"
                 "                   [--line-length BYTES] [--drop-share F] [--cyrillic-share F]\n"
                 "                   [--syllables LO-HI]\n");
    if (asked)
        std::printf("Writes generated *cached*.log files of about BYTES in all (default 1 GiB) into DIR,\n"
                    "and names.txt with the nicknames a benchmark searches for.\n");
    std::exit(asked ? 0 : 2);
}

std::uint64_t Number(const char* s) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (!end || *end) Usage();
    return v;
}

double Share(const char* s) {
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (!end || *end || !(v >= 0 && v <= 1)) Usage();
    return v;
}

// The file names: one a day up to 28 files, beyond that numbered files spread over the days.
std::string FileName(std::uint64_t file, std::uint64_t files) {
    char name[64];
    if (files <= 28) std::snprintf(name, sizeof name, "item_cached_2026-11-%02d.log", static_cast<int>(file + 1));
    else std::snprintf(name, sizeof name, "item_cached_2026-11-%06llu.log", static_cast<unsigned long long>(file));
    return name;
}
int FileDay(std::uint64_t file, std::uint64_t files) {
    return files <= 28 ? static_cast<int>(file + 1) : static_cast<int>(1 + file * 28 / files);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1, size = 1ull << 30, files = 8, nameCount = 20000;
    TShape shape;
    std::filesystem::path out;
    for (int i = 1; i < argc; i += 2)  // where an option stands, not a value
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") Usage(true);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view opt = argv[i];
        if (opt == "--seed") seed = Number(argv[i + 1]);
        else if (opt == "--size") size = Number(argv[i + 1]);
        else if (opt == "--files") files = Number(argv[i + 1]);
        else if (opt == "--names") nameCount = Number(argv[i + 1]);
        else if (opt == "--out") out = argv[i + 1];
        else if (opt == "--line-length") shape.LineLength = Number(argv[i + 1]);
        else if (opt == "--drop-share") shape.DropShare = Share(argv[i + 1]);
        else if (opt == "--cyrillic-share") shape.CyrillicShare = Share(argv[i + 1]);
        else if (opt == "--syllables") {
            if (std::sscanf(argv[i + 1], "%d-%d", &shape.SyllablesLo, &shape.SyllablesHi) != 2) Usage();
        } else Usage();
    }
    if (argc % 2 == 0 || out.empty() || files == 0 || files > 1'000'000 || nameCount < 100 ||
        shape.SyllablesLo < 1 || shape.SyllablesHi < shape.SyllablesLo || shape.SyllablesHi > 20 ||
        shape.LineLength > 1'000'000)
        Usage();

    try {
        std::filesystem::create_directories(out);
        TLogWriter writer(seed, nameCount, shape);
        for (std::uint64_t f = 0; f < files; ++f)
            writer.WriteFile(out / FileName(f, files), FileDay(f, files), size / files);
        std::FILE* n = std::fopen((out / "names.txt").string().c_str(), "wb");
        if (!n) throw std::runtime_error("cannot write names.txt");
        std::fprintf(n, "lines %llu\n", static_cast<unsigned long long>(writer.Lines()));
        std::fprintf(n, "heavy %llu %s\n", static_cast<unsigned long long>(writer.HeavyLines()),
                     writer.Heavy().Utf8.c_str());
        std::fprintf(n, "typical %llu %s\n", static_cast<unsigned long long>(writer.TypicalLines()),
                     writer.Typical().Utf8.c_str());
        if (const TName* c = writer.Cyrillic())
            std::fprintf(n, "cyrillic %llu %s\n", static_cast<unsigned long long>(writer.CyrillicLines()),
                         c->Utf8.c_str());
        std::fclose(n);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varn-loggen: %s\n", e.what());
        return 1;
    }
    return 0;
}
